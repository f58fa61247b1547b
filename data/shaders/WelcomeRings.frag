#version 150

// Glowing Rings: neon rings folded into themselves. The plane is folded `cycles` times (the last
// fold fades in with the fractional part); in every fold thin rings of `ringFrequency` glow with a
// falloff set by `glowIntensity` and `glowSharpness`, coloured from one of eight palettes. `zoom`
// scales the picture, `speed` sets how fast the rings run. The input picture tints faintly.
uniform sampler2D tex;
uniform float cycles;
uniform int palette;
uniform float zoom;
uniform float ringFrequency;
uniform float glowIntensity;
uniform float glowSharpness;
uniform float speed;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

// Phase vectors of the cosine palettes a + b * cos(2 pi (c t + d)).
const vec3 PHASES[8] = vec3[8](
    vec3(0.263, 0.416, 0.557), vec3(0.0, 0.33, 0.67), vec3(0.0, 0.1, 0.2), vec3(0.3, 0.2, 0.2),
    vec3(0.8, 0.9, 0.3), vec3(0.5, 0.2, 0.25), vec3(0.6, 0.1, 0.9), vec3(0.05, 0.25, 0.55));

vec3 ringPalette(float t, int index) {
    vec3 d = PHASES[clamp(index, 0, 7)];
    return 0.5 + 0.5 * cos(6.2831853 * (t + d));
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * 2.0 * vec2(aspect, 1.0) * (1.5 / max(zoom, 0.1));
    vec2 uv0 = uv;
    float t = time * speed;
    float folds = clamp(cycles, 1.0, 8.0);
    // The rings' frequency never falls so low that a fold can miss its rings altogether.
    float frequency = ringFrequency < 8.0 ? 6.0 + (max(ringFrequency, 1.0) - 1.0) * (2.0 / 7.0) : ringFrequency;

    vec3 color = vec3(0.0);
    for (int i = 0; i < 8; i++) {
        float fi = float(i);
        if (fi >= folds) {
            break;
        }
        float weight = clamp(folds - fi, 0.0, 1.0);
        uv = fract(uv * 1.5) - 0.5;
        float d = length(uv) * exp(-length(uv0));
        vec3 tint = ringPalette(length(uv0) + fi * 0.4 + t * 0.4, palette);
        d = sin(d * frequency + t) / frequency;
        d = abs(d);
        d = pow(max(glowIntensity, 1e-4) / max(d, 1e-4), glowSharpness);
        color += tint * min(d, 4.0) * weight;
    }

    color *= mix(vec3(1.0), texture(tex, coord).rgb, 0.08);
    color = 1.0 - exp(-color * 1.1);
    outputColor = vec4(color, 1.0);
}
