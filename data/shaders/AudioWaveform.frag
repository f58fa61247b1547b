#version 150

// AudioWaveform: the sound's waveform drawn as a fan of glowing lines across the picture. Each
// line follows the waveform with its own delay along the picture and its own height, and the
// spectrum brightens the lines where the music is loud; without audio the lines ripple as slow
// sine waves. "thickness" the lines' width, "lineCount" how many (1 to 15), "amplitude" how far
// they swing, "colorShift" turns their colours, "glowIntensity" the glow round them; "time"
// (already scaled by the node's speed) moves the ripples. The program gets no picture size, so
// widths are in fractions of the picture's height. The input picture tints the lines faintly.
uniform sampler2D tex;
uniform float time;
uniform float thickness;
uniform int lineCount;
uniform float amplitude;
uniform float colorShift;
uniform float glowIntensity;
uniform float audio[256];
uniform float waveform[256];

in vec2 coord;

out vec4 outputColor;

const int kMaxLines = 15;

// The waveform at a fractional position 0 .. 1, read between two samples: its value and its
// slope per picture width.
vec2 waveAt(float x) {
    float b = clamp(x, 0.0, 1.0) * 254.0;
    int i = int(b);
    float a = waveform[i];
    float c = waveform[i + 1];
    return vec2(mix(a, c, fract(b)), (c - a) * 254.0);
}

float spectrumAt(float x) {
    float b = clamp(x, 0.0, 1.0) * 96.0;
    int i = int(b);
    return mix(audio[i], audio[i + 1], fract(b));
}

void main() {
    vec2 uv = vec2(coord.x, 1.0 - coord.y);
    int lines = clamp(lineCount, 1, kMaxLines);
    float width = max(thickness, 0.1) * 0.0035;
    float glowWidth = width * 6.0;

    // The loudness under this column of the picture, from the spectrum.
    float loud = clamp(spectrumAt(uv.x) * 1.5, 0.0, 1.0);
    // Lines taper towards the picture's edges.
    float taper = smoothstep(0.0, 0.12, uv.x) * smoothstep(1.0, 0.88, uv.x);

    vec3 col = vec3(0.01, 0.008, 0.02);
    for (int k = 0; k < kMaxLines; k++) {
        if (k >= lines) break;
        float fk = float(k);
        float spread = lines > 1 ? fk / float(lines - 1) - 0.5 : 0.0;   // -0.5 .. 0.5 across the fan
        float delay = fk / float(kMaxLines - 1) * 0.25;
        // The waveform, read a little further along for each line, and an idle ripple under it.
        vec2 w = waveAt(uv.x * 0.75 + delay);
        float phase = uv.x * 9.0 + time * 1.3 + fk * 0.7;
        float phase2 = uv.x * 23.0 - time * 2.1 + fk * 1.9;
        float ripple = 0.05 * sin(phase) + 0.025 * sin(phase2);
        float rippleSlope = 0.45 * cos(phase) + 0.575 * cos(phase2);
        float swing = amplitude * taper;
        float y = 0.5 + spread * 0.32 * (0.6 + 0.4 * amplitude) + (w.x * 0.3 + ripple) * swing;
        // Distance across the line rather than straight down, so steep stretches keep their width.
        float slope = (w.y * 0.3 * 0.75 + rippleSlope) * swing * (9.0 / 16.0);
        float d = abs(uv.y - y) / sqrt(1.0 + slope * slope);
        vec3 hue = 0.5 + 0.5 * cos(colorShift + 6.2831853 * (fk * 0.07 + uv.x * 0.25 + vec3(0.0, 0.33, 0.67)));
        float core = smoothstep(width, width * 0.25, d);
        float glow = exp(-d / glowWidth) * glowIntensity * 0.35;
        col += hue * (core * 0.9 + glow) * (0.75 + 0.9 * loud);
    }
    col *= mix(vec3(1.0), 0.7 + 0.6 * texture(tex, coord).rgb, 0.1);
    col = 1.0 - exp(-col * 1.3);
    outputColor = vec4(col, 1.0);
}
