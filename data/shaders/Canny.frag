#version 150

// Canny: clean, thin outlines of the picture on a plain background, by the Canny edge
// detector. Brightness gradients are measured with a Sobel filter, thinned to one-pixel lines
// along the gradient (non-maximum suppression) and kept by two thresholds: lines stronger than
// maxThresh always show, lines above minThresh show where they touch a strong line. Edges take
// edgeColor, the rest backgroundColor (alpha of both used as given). Around the lines a soft
// glow of the edge colour slowly breathes.
uniform sampler2D tex;
uniform vec4 backgroundColor;
uniform vec4 edgeColor;
uniform float time;
uniform float minThresh;
uniform float maxThresh;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

float lumAt(vec2 uv) {
    vec4 c = texture(tex, uv);
    // Transparent parts count as dark, so the outline of a cut-out shape shows.
    return dot(c.rgb, vec3(0.299, 0.587, 0.114)) * c.a;
}

void main() {
    vec2 texel = 1.0 / max(dimensions, vec2(1.0));

    // A 5x5 neighbourhood of brightness, enough for the gradients of the 3x3 centre pixels.
    float l[25];
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i)
            l[j * 5 + i] = lumAt(coord + vec2(float(i - 2), float(j - 2)) * texel);

    vec2 g[9];
    float m[9];
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            int c = (j + 1) * 5 + (i + 1);
            float gx = (l[c - 4] + 2.0 * l[c + 1] + l[c + 6]) - (l[c - 6] + 2.0 * l[c - 1] + l[c + 4]);
            float gy = (l[c + 4] + 2.0 * l[c + 5] + l[c + 6]) - (l[c - 6] + 2.0 * l[c - 5] + l[c - 4]);
            g[j * 3 + i] = vec2(gx, gy);
            m[j * 3 + i] = length(vec2(gx, gy));
        }

    // Non-maximum suppression: the centre must be the strongest along its gradient.
    float mag = m[4];
    vec2 dir = g[4] / max(mag, 1e-5);
    vec2 stepDir = vec2(abs(dir.x) > 0.3827 ? sign(dir.x) : 0.0, abs(dir.y) > 0.3827 ? sign(dir.y) : 0.0);
    int forward = int((1.0 + stepDir.y) * 3.0 + (1.0 + stepDir.x));
    int backward = int((1.0 - stepDir.y) * 3.0 + (1.0 - stepDir.x));
    float peak = step(m[forward] + 1e-6, mag) * step(m[backward], mag + 1e-6);

    // Double threshold with hysteresis to the eight neighbours.
    float strongNear = 0.0;
    for (int k = 0; k < 9; ++k)
        if (k != 4) strongNear = max(strongNear, step(maxThresh, m[k]));
    float strong = step(maxThresh, mag);
    float weak = step(minThresh, mag) * strongNear;
    float edge = peak * max(strong, weak) * step(0.0001, mag);

    // The glow: near a strong line but not on one.
    float glow = strongNear * (1.0 - edge) * (0.12 + 0.08 * sin(time * 1.7));

    vec4 color = mix(backgroundColor, edgeColor, clamp(edge + glow, 0.0, 1.0));
    outputColor = color;
}
