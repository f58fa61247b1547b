#version 150

// AudioOscillator: an oscilloscope trace of the live waveform, drawn as a crisp line in the base
// colour inside a glowing outline. Without audio the trace rests as a softly breathing line.
// "baseColor" the trace, "outlineColor" and "outlineThickness" (in pixels) its halo. The input
// picture shows through faintly behind the trace.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform vec3 baseColor;
uniform vec3 outlineColor;
uniform float outlineThickness;
uniform float audio[256];

in vec2 coord;

out vec4 outputColor;

float sampleAt(int i, float idle) {
    int k = clamp(i, 0, 255);
    float x = float(k) / 255.0;
    float rest = idle * 0.03 * sin(x * 12.566 + time * 1.5) * sin(x * 3.1416);
    return clamp(audio[k], -1.0, 1.0) * 0.42 + rest;
}

void main() {
    vec2 size = max(dimensions, vec2(1.0));
    vec2 px = vec2(coord.x, 1.0 - coord.y) * size;

    // How loud is the signal? A quiet source gets the resting wave.
    float loud = 0.0;
    for (int i = 0; i < 16; i++) loud += abs(audio[i * 16 + 3]);
    float idle = 1.0 - smoothstep(0.0, 0.2, loud);

    // Distance in pixels to the trace's segments around this column.
    float fx = coord.x * 255.0;
    int i0 = int(floor(fx));
    float d = 1e5;
    for (int k = -3; k <= 3; k++) {
        int ia = i0 + k;
        vec2 a = vec2(float(ia) / 255.0 * size.x, (0.5 + sampleAt(ia, idle)) * size.y);
        vec2 b = vec2(float(ia + 1) / 255.0 * size.x, (0.5 + sampleAt(ia + 1, idle)) * size.y);
        vec2 pa = px - a;
        vec2 ba = b - a;
        float h = clamp(dot(pa, ba) / max(dot(ba, ba), 1e-4), 0.0, 1.0);
        d = min(d, length(pa - ba * h));
    }

    float core = 1.0 - smoothstep(1.0, 2.2, d);
    float outline = 1.0 - smoothstep(2.0 + outlineThickness, 3.5 + outlineThickness * 1.5, d);
    float halo = exp(-d / (4.0 + outlineThickness * 3.0)) * 0.35;

    vec3 color = vec3(0.01, 0.012, 0.02) + texture(tex, coord).rgb * 0.05;
    // A faint scope graticule.
    vec2 g = abs(fract(px / (size.y / 8.0)) - 0.5) * (size.y / 8.0);
    color += vec3(0.035, 0.05, 0.05) * (1.0 - smoothstep(0.0, 1.0, min(g.x, g.y)));
    color += outlineColor * (outline * 0.8 + halo) * (outlineThickness > 0.0 ? 1.0 : 0.3);
    color = mix(color, baseColor, core);
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
