#version 150

// Cosmos: a young star blazing in a nebula, with layers of stars drifting past at different
// depths. Space ripples round the star as if it bent the light. "u_warp" the ripple of space,
// "u_sunSize" and "u_sunColor" the star's glow and colour, "u_sunSpread" how far its corona and
// nebula reach, "u_starCount" how many layers of stars (0 to 15; a fraction fades the last in),
// "u_starScale" their size, "u_starBrightness" their light. The input picture tints the nebula
// faintly.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float u_warp;
uniform float u_sunSize;
uniform vec3 u_sunColor;
uniform float u_sunSpread;
uniform float u_starCount;
uniform float u_starScale;
uniform float u_starBrightness;

in vec2 coord;

out vec4 outputColor;

const int kMaxLayers = 15;

float hash12(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

float noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash12(i), hash12(i + vec2(1, 0)), f.x), mix(hash12(i + vec2(0, 1)), hash12(i + vec2(1, 1)), f.x), f.y);
}

float fbm(vec2 p) {
    float v = 0.0, a = 0.5;
    for (int i = 0; i < 4; i++) {
        v += a * noise(p);
        p = p * 2.1 + vec2(3.1, 1.7);
        a *= 0.5;
    }
    return v;
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);
    float t = time;

    // Space ripples outwards from the star.
    float r = length(uv);
    vec2 dir = uv / max(r, 1e-4);
    vec2 w = uv + dir * u_warp * sin(r * 28.0 - t * 2.0) * exp(-r * 1.5);

    // Nebula: soft coloured clouds, lit by the star.
    float spread = max(u_sunSpread, 0.05);
    vec3 sun = max(u_sunColor, 0.0);
    float n1 = fbm(w * 2.2 + vec2(t * 0.02, -t * 0.015));
    float n2 = fbm(w * 4.0 - vec2(t * 0.03, 0.0) + n1 * 1.5);
    vec3 nebula = mix(mix(vec3(0.05, 0.02, 0.12), vec3(0.02, 0.16, 0.2), smoothstep(0.35, 0.7, n1)), sun * 0.25, n2) * n1 * n1 * 1.9;
    nebula *= 0.4 + 1.2 * exp(-length(w) / (spread * 1.2));
    vec3 col = nebula * mix(vec3(1.0), 0.7 + 0.6 * texture(tex, coord).rgb, 0.1);

    // Star layers, each drifting outward from the centre at its own depth.
    float layers = clamp(u_starCount, 0.0, float(kMaxLayers));
    for (int i = 0; i < kMaxLayers; i++) {
        float fi = float(i);
        if (fi >= ceil(layers)) break;
        float presence = clamp(layers - fi, 0.0, 1.0);
        float depth = fract(fi * 0.618 + t * 0.03);         // 0 far .. 1 near, then wraps
        float zoom = mix(18.0, 2.0, depth) / max(u_starScale, 0.05);
        vec2 p = w * zoom + vec2(fi * 17.3, fi * 9.1);
        vec2 cell = floor(p);
        vec2 f = fract(p) - 0.5;
        float h = hash12(cell + fi * 3.7);
        vec2 offset = (vec2(hash12(cell + 1.3), hash12(cell + 5.9)) - 0.5) * 0.7;
        float d = length(f - offset);
        float size = 0.025 + 0.04 * h;
        float starLight = smoothstep(size, 0.0, d) + 0.02 / (d * d * 90.0 + 0.3) * step(0.8, h);
        float fade = smoothstep(0.0, 0.25, depth) * smoothstep(1.0, 0.85, depth);
        vec3 starColor = mix(vec3(0.7, 0.8, 1.0), vec3(1.0, 0.85, 0.7), hash12(cell + 8.8));
        float twinkle = 0.7 + 0.3 * sin(t * (2.0 + 3.0 * h) + h * 40.0);
        col += starColor * starLight * twinkle * fade * presence * u_starBrightness * step(0.45, h) * 1.2;
    }

    // The star: a hot core in a wide corona.
    float sunR = length(w);
    float core = exp(-sunR * 60.0 / max(u_sunSize, 0.01));
    float corona = exp(-sunR / (spread * 0.35)) * 0.6;
    float rays = pow(max(0.0, 1.0 - abs(uv.x * uv.y) * 200.0), 4.0) * exp(-sunR * 4.0 / spread) * 0.3;
    col += sun * (core * 2.5 + corona * u_sunSize * 0.12 + rays * u_sunSize * 0.15);
    col += vec3(1.0) * core * 0.8;

    col = 1.0 - exp(-col * 1.2);
    outputColor = vec4(col, 1.0);
}
