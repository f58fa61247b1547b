#version 150

// Fireflies: a summer night at the edge of a wood. Fireflies drift and blink over the dark
// grass in soft mist, some close and out of focus, most small and sharp further away.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

float hash(float n) {
    return fract(sin(n * 91.3458) * 47453.5453);
}

float noise(float x) {
    float i = floor(x);
    float f = fract(x);
    return mix(hash(i), hash(i + 1.0), f * f * (3.0 - 2.0 * f));
}

// sin(x) by a parabola per half wave, bent once more towards the sine: each fly needs three.
vec3 wave(vec3 x) {
    vec3 u = fract(x * 0.15915494 + 0.5) - 0.5;
    vec3 y = 8.0 * u - 16.0 * u * abs(u);
    return 0.225 * (y * abs(y) - y) + y;
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    // coord's y grows downwards: y here is 0 at the bottom and 1 at the top.
    vec2 uv = vec2(coord.x * aspect, 1.0 - coord.y);

    // Night sky over a tree line and grass.
    vec3 color = mix(vec3(0.02, 0.06, 0.08), vec3(0.01, 0.015, 0.05), uv.y);
    float trees = 0.55 + 0.12 * noise(uv.x * 6.0) + 0.06 * noise(uv.x * 19.0) + 0.02 * noise(uv.x * 60.0);
    color = mix(color, vec3(0.005, 0.02, 0.02), smoothstep(trees + 0.004, trees, uv.y));
    float grass = 0.18 + 0.05 * noise(uv.x * 4.0) + 0.03 * abs(sin(uv.x * 140.0 + sin(uv.x * 13.0) * 3.0));
    color = mix(color, vec3(0.0, 0.012, 0.008), smoothstep(grass + 0.004, grass, uv.y));
    // Mist drifting low.
    float mist = noise(uv.x * 3.0 + time * 0.05) * 0.5 + noise(uv.x * 7.0 - time * 0.08) * 0.5;
    color += vec3(0.03, 0.06, 0.08) * mist * smoothstep(0.6, 0.15, uv.y);

    // The flies keep to lanes across the picture, three to a lane; one's light reaches 0.2 and it
    // drifts up to 0.14, so a pixel only looks at the flies of its own lane and two on either side.
    const float kLanes = 9.0;
    float laneWidth = aspect / kLanes;
    float lane = floor(uv.x / laneWidth);
    float lit = 0.0;     // the flies' light
    float warmer = 0.0;  // the part of it that takes the warmer tint
    for (int i = 0; i < 15; i++) {
        float laneIndex = lane + float(i / 3 - 2);
        float fi = laneIndex * 3.0 + float(i - (i / 3) * 3);
        // Cheap per-fly numbers, spread evenly by an additive recurrence.
        vec4 rnd = fract(fi * vec4(0.7548776, 0.5698403, 0.4142136, 0.7320508) + vec4(0.5, 0.5, 0.73, 0.41));
        float near = step(0.86, rnd.w);
        float speed = 0.15 + 0.2 * rnd.z;
        float ph = time * speed + fi;
        vec3 w = wave(vec3(ph, ph * 1.3 + fi, time * (0.8 + rnd.z * 1.5) + fi * 4.0));
        vec2 drift = w.xy * vec2(0.07, 0.05) * (1.0 + near);
        vec2 pos = vec2((laneIndex + rnd.x) * laneWidth, 0.08 + 0.6 * rnd.y) + drift;
        vec2 delta = uv - pos;
        float d2 = dot(delta, delta);
        float b = 0.5 + 0.5 * w.z;
        b *= b * b;
        float blink = 0.1 + 0.9 * b * b;
        float size = mix(0.006, 0.035, near);
        float core = smoothstep(size * size, size * size * 0.09, d2) * mix(1.0, 0.35, near);
        float halo = 0.0012 / (d2 + 0.0012) * mix(0.5, 0.2, near) * smoothstep(0.04, 0.01, d2);
        float l = (core + halo) * blink;
        lit += l;
        warmer += l * rnd.x * rnd.y;
    }
    vec3 light = vec3(0.75, 1.0, 0.25) * lit + vec3(0.25, -0.15, 0.05) * warmer;
    color += light;
    color = 1.0 - exp(-color * 1.5);
    color += texture(tex, coord).rgb * 0.03;
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
