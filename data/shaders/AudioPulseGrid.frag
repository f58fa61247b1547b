#version 150

// AudioPulseGrid: a grid of glowing dots, one column per band of the spectrum, that swell with the
// music like an equaliser of lights while the rows scroll slowly upward. Without audio the grid
// breathes in a slow travelling wave. "columns" sets the bands, "dotSize" and "pulseStrength" the
// dots, "glowFalloff" how tight their glow is, "colorShift" the palette, "audioSensitivity" the
// gain, "brightness" the light, "decay" the scroll speed. The input picture tints the dots faintly.
uniform sampler2D tex;
uniform float audio[256];
uniform int columns;
uniform float dotSize;
uniform float pulseStrength;
uniform float glowFalloff;
uniform float colorShift;
uniform float audioSensitivity;
uniform float brightness;
uniform float decay;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

// Spectrum level at x in 0..1, spread so the low bins get more room.
float spectrum(float x) {
    float bin = clamp(x * x * 120.0 + 1.0, 0.0, 254.0);
    int i = int(bin);
    return mix(audio[i], audio[i + 1], fract(bin));
}

vec3 palette(float x) {
    return 0.5 + 0.5 * cos(6.2831853 * (x + vec3(0.0, 0.33, 0.67)));
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 st = vec2(coord.x, 1.0 - coord.y);
    float cols = float(clamp(columns, 1, 64));
    float cellSize = 1.0 / cols;
    float rows = floor(1.0 / (cellSize * aspect) + 0.5);
    vec2 grid = vec2(st.x * cols, st.y * rows + time * decay);
    vec2 cell = floor(grid);
    vec2 f = fract(grid) - 0.5;
    f.y *= (rows / cols) * aspect > 0.0 ? 1.0 / ((rows / cols) * aspect) : 1.0;

    float x = (cell.x + 0.5) / cols;
    float level = clamp(spectrum(x) * audioSensitivity, 0.0, 1.5);
    // Height of the dot's row on the screen: the lit part of a column grows with its level.
    float rowY = (cell.y - time * decay + 0.5) / rows;
    float lit = smoothstep(level + 0.05, level - 0.05, rowY);
    float idle = 0.5 + 0.5 * sin(time * 1.5 - cell.x * 0.45 + cell.y * 0.7);
    float pulse = 0.25 + 0.35 * idle + pulseStrength * (level * 0.5 + lit * level * 0.6);

    float radius = 0.22 * dotSize * pulse;
    float d = length(f);
    float core = smoothstep(radius, radius * 0.6, d);
    float glow = exp(-max(d - radius, 0.0) * glowFalloff * 6.0) * (0.35 + lit * level);

    vec3 c = palette(colorShift + x * 0.7 + 0.55);
    vec3 color = c * (core * (0.6 + lit * 0.8) + glow * 0.7);
    color += vec3(1.0) * core * lit * level * 0.3;

    vec3 feed = texture(tex, coord).rgb;
    color *= mix(vec3(1.0), 0.6 + 0.8 * feed, 0.1);
    color *= brightness;
    color = 1.0 - exp(-color * 1.3);
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
