#version 150

// AudioAurora: ribbons of aurora light that rise and ripple with the spectrum. Each ribbon is a
// bright wavering line whose height follows the spectrum along the picture, trailing a soft
// curtain of light above it. Without audio the ribbons drift in slow waves. "ribbonCount" the
// ribbons, "waveSpeed" their drift, "height" how far the audio lifts them, "thickness" their
// width, "colorShift" the palette, "audioSensitivity" the gain, "brightness" the light, "decay"
// how long the curtains trail. The input picture tints the light faintly.
uniform sampler2D tex;
uniform float audio[256];
uniform int ribbonCount;
uniform float waveSpeed;
uniform float height;
uniform float thickness;
uniform float colorShift;
uniform float audioSensitivity;
uniform float brightness;
uniform float decay;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

float spectrum(float x) {
    float bin = clamp(x * x * 100.0 + 1.0, 0.0, 254.0);
    int i = int(bin);
    return mix(audio[i], audio[i + 1], fract(bin));
}

vec3 hueRotate(vec3 c, float a) {
    const vec3 k = vec3(0.57735);
    float ca = cos(a);
    return c * ca + cross(k, c) * sin(a) + k * dot(k, c) * (1.0 - ca);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 st = vec2(coord.x, 1.0 - coord.y);
    float t = time * waveSpeed;
    int count = clamp(ribbonCount, 1, 10);
    float n = float(count);

    vec3 color = mix(vec3(0.01, 0.02, 0.05), vec3(0.0, 0.0, 0.015), st.y);
    for (int i = 0; i < 10; i++) {
        if (i >= count) break;
        float k = float(i) / max(n - 1.0, 1.0);
        // Each ribbon listens to the spectrum mirrored round the middle, so the bass sits centre.
        float x = abs(st.x - 0.5) * 2.0;
        float level = clamp(spectrum(x * 0.8 + k * 0.15) * audioSensitivity, 0.0, 1.5);
        float base = 0.2 + 0.5 * k;
        float wave = 0.05 * sin(st.x * aspect * 3.0 + t * (0.8 + k * 0.4) + k * 5.0)
                   + 0.03 * sin(st.x * aspect * 7.0 - t * 1.3 + k * 2.0);
        float y = base + wave + level * height * 0.35;
        float above = st.y - y;
        float w = max(thickness, 0.005) * (0.6 + level * 0.6);
        float line = exp(-above * above / (w * w * 0.15));
        float trail = above > 0.0 ? exp(-above / (0.03 + decay * 0.35)) : exp(above / (w * 0.5));
        float streaks = 0.6 + 0.4 * sin(st.x * aspect * 80.0 + t * 2.0 + k * 9.0) * sin(st.x * aspect * 23.0 - t);
        vec3 c = mix(vec3(0.1, 1.0, 0.5), vec3(0.6, 0.25, 1.0), k);
        c = max(hueRotate(c, colorShift * 6.2831853), 0.0);
        color += c * (line * 0.8 + trail * streaks * 0.25) * (0.7 + level);
    }

    vec3 feed = texture(tex, coord).rgb;
    color *= mix(vec3(1.0), 0.6 + 0.8 * feed, 0.1);
    color *= brightness * 0.8;
    color = 1.0 - exp(-color * 1.3);
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
