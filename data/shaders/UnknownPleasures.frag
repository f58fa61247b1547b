#version 150

// UnknownPleasures: the pulsar plot. Stacked white lines on black, each with a range of jagged
// peaks in its middle; every line hides the lines behind it, so the peaks stand out as a ridged
// landscape. The peaks roll slowly as the signal changes. "height" the height of the peaks,
// "lineDensity" how many lines are stacked, "noiseIntensity" how jagged they are,
// "waveFrequency" how many peaks a line has, "timeScale" how fast they change. The input
// picture tints the lines faintly.
uniform sampler2D tex;
uniform float height;
uniform float lineDensity;
uniform float noiseIntensity;
uniform float waveFrequency;
uniform float timeScale;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const int kMaxLines = 120;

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

// Lift of line n at x (0 at the edges of the plot, peaks in its middle).
float lift(float n, float x, float t) {
    float envelope = exp(-pow((x - 0.5) * 4.2, 2.0));
    float waves = noise(vec2(x * 5.0 * waveFrequency, n * 0.9 + t)) * 0.7
                + noise(vec2(x * 13.0 * waveFrequency, n * 1.9 - t * 1.3)) * 0.3;
    float jag = noise(vec2(x * 45.0, n * 5.3 + t * 2.0));
    float v = mix(waves, waves * 0.75 + jag * 0.35, clamp(noiseIntensity, 0.0, 1.0));
    v = pow(v, 2.2) * 2.2;
    float flutter = 0.015 * noise(vec2(x * 40.0, n * 2.0 + t));
    return (envelope * v + flutter) * 0.16 * height;
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    float px = 1.0 / max(dimensions.y, 1.0);
    // The plot: a square-ish area in the middle of the picture, lines stacked bottom to top.
    vec2 uv = vec2((coord.x - 0.5) * aspect, 1.0 - coord.y);
    float x = uv.x / 0.72 + 0.5;
    float y = uv.y;
    float t = time * timeScale * 0.35;

    int lines = int(clamp(lineDensity * 90.0, 6.0, float(kMaxLines)));
    float bottom = 0.1, top = 0.76;
    float gap = (top - bottom) / float(lines);
    float maxLift = 0.16 * max(height, 0.0) * 2.4 + 0.01;
    float thick = max(px * 0.9, 0.0009);

    vec3 ink = vec3(0.0);
    bool inside = x > 0.0 && x < 1.0;
    if (inside) {
        // Front lines first (lowest on the screen); skip the lines that cannot reach this pixel.
        int first = int(clamp(floor((y - maxLift - thick - bottom) / gap), 0.0, float(lines)));
        for (int k = 0; k < kMaxLines; k++) {
            int i = first + k;
            if (i >= lines) break;
            float n = float(lines - i);  // line identity, stable as the stack fills
            float base = bottom + float(i) * gap;
            if (base > y + thick) break;  // this and every line behind start above the pixel
            float curve = base + lift(n, x, t);
            float d = y - curve;
            if (abs(d) < thick * 1.5) {
                ink = vec3(1.0) * smoothstep(thick * 1.5, thick * 0.3, abs(d));
                break;
            }
            if (d < 0.0) break;  // hidden under this line's black fill
        }
    }
    // The faintest glow of the page.
    vec3 col = ink * mix(vec3(1.0), 0.7 + 0.6 * texture(tex, coord).rgb, 0.1) + vec3(0.012);
    outputColor = vec4(col, 1.0);
}
