#version 150

// Bubbles: soap bubbles drifting up through deep water, layer behind layer. Each bubble is a thin
// film that catches rainbow colours at its rim and a bright window of light on its shoulder.
// "maxIterations" the number of layers, "nearPlane" how close the front layer is (larger draws
// more, smaller bubbles), "fadeIntensity" how fast far layers fade, "bubbleOpacity" the films'
// strength, "bubbleSize" and "bubbleSpeed" the bubbles, "colorIntensity" the film colours,
// "lightIntensity" the highlights. The input picture tints the water faintly.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float maxIterations;
uniform float nearPlane;
uniform float fadeIntensity;
uniform float bubbleOpacity;
uniform float bubbleSize;
uniform float bubbleSpeed;
uniform float colorIntensity;
uniform float lightIntensity;

in vec2 coord;

out vec4 outputColor;

const int kMaxLayers = 24;

vec2 hash22(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * vec3(0.1031, 0.1030, 0.0973));
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.xx + p3.yz) * p3.zy);
}

// sin(2 pi x) by a parabola per half wave, bent once more towards the sine: the layers need many,
// and true sines are dear.
vec3 wave(vec3 x) {
    vec3 u = fract(x + 0.5) - 0.5;
    vec3 y = 8.0 * u - 16.0 * u * abs(u);
    return 0.225 * (y * abs(y) - y) + y;
}

vec3 film(float x) {
    return 0.5 + 0.5 * wave(x + vec3(0.25, 0.58, 0.92));
}

// A soft round spot: a cheap stand-in for exp(-x * k) near its peak.
float spotOf(vec2 q, float k) {
    float f = max(1.0 - dot(q, q) * k * 0.25, 0.0);
    f *= f;
    return f * f;
}

// The angle of v round the origin, in turns (-0.5 .. 0.5), to within a few thousandths.
float angleTurns(vec2 v) {
    vec2 a = abs(v);
    float r = min(a.x, a.y) / max(max(a.x, a.y), 1e-8);
    float s = r * r;
    float t = r * (0.1591549 - s * (0.0491 - s * 0.0124));  // atan(r) / (2 pi), r in 0..1
    t = a.y > a.x ? 0.25 - t : t;
    t = v.x < 0.0 ? 0.5 - t : t;
    return v.y < 0.0 ? -t : t;
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 st = vec2(coord.x, 1.0 - coord.y);
    vec2 uv = (st - 0.5) * vec2(aspect, 1.0);

    vec3 color = mix(vec3(0.0, 0.04, 0.1), vec3(0.02, 0.2, 0.32), st.y);
    color += vec3(0.05, 0.12, 0.12) * pow(max(0.0, sin(uv.x * 9.0 + time * 0.3 + sin(uv.x * 23.0 - time * 0.2))), 6.0) * st.y;
    color *= mix(vec3(1.0), 0.6 + 0.8 * texture(tex, coord).rgb, 0.1);

    int layers = int(clamp(maxIterations, 1.0, float(kMaxLayers)));
    float radius = clamp(bubbleSize, 0.05, 1.0) * 0.42;
    // Back to front, so near bubbles cover far ones.
    for (int j = 0; j < kMaxLayers; j++) {
        if (j >= layers) break;
        int i = layers - 1 - j;
        float depth = max(nearPlane, 0.5) + float(i) * 0.9;
        float fade = exp(-float(i) * fadeIntensity * 0.35);
        vec2 p = uv * depth * 0.45 + vec2(float(i) * 7.31, float(i) * 3.17);
        p.y -= time * bubbleSpeed * 4.0 / (1.0 + float(i) * 0.15);
        vec2 cell = floor(p);
        vec2 seed = hash22(cell + float(i) * 13.0);
        if (seed.x > 0.4) continue;  // most cells are empty
        vec2 centre = cell + 0.5 + (seed - 0.5) * 0.4;
        float u = fract((time * 1.3 + seed.y * 20.0 + p.y) * 0.15915494 + 0.5) - 0.5;
        centre.x += 0.12 * (8.0 * u - 16.0 * u * abs(u));  // a parabola sine: a sway needs no better
        float r = radius * (0.6 + 0.5 * seed.y);
        vec2 q = p - centre;
        float d = length(q) / r;
        if (d > 1.05) continue;
        float rim = smoothstep(0.7, 1.0, d) * smoothstep(1.05, 0.98, d);
        float body = smoothstep(1.02, 0.96, d);
        vec3 tint = film(d * 1.5 + angleTurns(q) * 0.9424778 + time * 0.1 + seed.x * 3.0);
        tint = mix(vec3(0.8, 0.9, 1.0), tint, clamp(colorIntensity / 3.0, 0.0, 1.0));
        vec3 filmColor = tint * (0.2 + rim * colorIntensity * 0.6);
        // Highlight: a window of light on the upper left shoulder, and a faint one opposite.
        float spot = spotOf(q / r - vec2(-0.38, 0.42), 40.0);
        float spot2 = spotOf(q / r - vec2(0.45, -0.5), 60.0) * 0.4;
        vec3 highlight = vec3(1.0) * (spot + spot2) * lightIntensity * 0.5;
        float alpha = clamp(bubbleOpacity, 0.0, 1.0) * fade * body * (0.15 + rim * 0.85);
        color = mix(color, filmColor, alpha);
        color += highlight * fade * body * bubbleOpacity;
    }

    color = 1.0 - exp(-color * 1.5);
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
