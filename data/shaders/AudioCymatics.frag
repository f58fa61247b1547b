#version 150

// AudioCymatics: sand patterns on a vibrating plate. Standing-wave modes of a square plate are
// mixed by the energy of the spectrum's bands, and the sand gathers on the nodal lines where the
// plate stays still. Without audio the modes fade into one another slowly. "modeCount" the number
// of modes, "sharpness" how thin the sand lines are, "scale" the plate's size, "rotation" how fast
// it turns, "colorShift" the palette, "audioSensitivity" the gain, "brightness" the light, "decay"
// the soft afterglow round the lines. The input picture tints the plate faintly.
uniform sampler2D tex;
uniform float audio[256];
uniform int modeCount;
uniform float sharpness;
uniform float scale;
uniform float rotation;
uniform float colorShift;
uniform float audioSensitivity;
uniform float brightness;
uniform float decay;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const float kPi = 3.14159265;

float band(int index, int count) {
    float x = (float(index) + 0.5) / float(count);
    float bin = clamp(x * x * 90.0 + 1.0, 0.0, 253.0);
    int i = int(bin);
    return (audio[i] + audio[i + 1] + audio[i + 2]) / 3.0;
}

vec3 palette(float x) {
    return 0.5 + 0.5 * cos(6.2831853 * (x + vec3(0.0, 0.33, 0.67)));
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);
    float a = time * rotation * 0.3;
    uv = mat2(cos(a), sin(a), -sin(a), cos(a)) * uv;
    vec2 p = uv * 2.2 / max(scale, 0.1) * 1.6;

    int count = clamp(modeCount, 1, 12);
    float field = 0.0;
    float energy = 0.0;
    float total = 0.0;
    for (int i = 0; i < 12; i++) {
        if (i >= count) break;
        float fi = float(i);
        // Mode (n, m) of a free square plate: the pattern is the antisymmetric pair.
        float n = 1.0 + mod(fi * 2.0, 7.0) + floor(fi / 4.0);
        float m = 2.0 + mod(fi * 3.0 + 1.0, 5.0) + floor(fi / 3.0);
        float idle = 0.5 + 0.5 * sin(time * 0.35 + fi * 1.9);
        float level = clamp(band(i, count) * audioSensitivity, 0.0, 2.0);
        float w = idle * 0.6 + level * 1.5;
        field += w * (cos(n * kPi * p.x) * cos(m * kPi * p.y) - cos(m * kPi * p.x) * cos(n * kPi * p.y));
        energy += level;
        total += w;
    }
    field /= max(total, 0.1);

    float lines = exp(-abs(field) * sharpness * 12.0);
    float glow = exp(-abs(field) * sharpness * 1.5) * decay;

    // The plate: a dark disc with a rim; the sand glows in colour.
    float r = length(uv);
    float plate = smoothstep(0.47, 0.46, r);
    vec3 sand = palette(colorShift + r * 0.8 + time * 0.02 + energy * 0.05);
    vec3 color = vec3(0.015, 0.015, 0.02);
    color += plate * (vec3(0.03, 0.03, 0.04) + sand * (lines * (0.9 + energy * 0.3) + glow * 0.4));
    color += vec3(0.25) * smoothstep(0.01, 0.0, abs(r - 0.47)) ;

    vec3 feed = texture(tex, coord).rgb;
    color *= mix(vec3(1.0), 0.6 + 0.8 * feed, 0.1);
    color *= brightness;
    color = 1.0 - exp(-color * 1.3);
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
