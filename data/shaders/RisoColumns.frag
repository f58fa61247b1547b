#version 150

// RisoColumns: a risograph print of flowing ink columns. Two fluorescent inks are laid over warm
// paper with a slight misregistration, each in its own set of vertical columns that slide at their
// own pace; "colorFolds" folds the ink gradients into bands, "grainAmount" gives the stencil its
// speckled grain, "colorShift" walks the inks round the riso drum set. The input picture lends
// the paper a faint tint.
uniform sampler2D tex;
uniform float time;
uniform float columns;
uniform float colorFolds;
uniform float grainAmount;
uniform float colorShift;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

float hash12(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

float noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash12(i), hash12(i + vec2(1.0, 0.0)), f.x),
               mix(hash12(i + vec2(0.0, 1.0)), hash12(i + vec2(1.0, 1.0)), f.x), f.y);
}

// The riso ink set; colorShift picks a pair from it, blending between neighbours.
vec3 ink(float index) {
    const vec3 inks[6] = vec3[6](vec3(1.0, 0.28, 0.55),   // fluorescent pink
                                 vec3(0.0, 0.47, 0.75),   // blue
                                 vec3(1.0, 0.91, 0.0),    // yellow
                                 vec3(0.0, 0.66, 0.53),   // green
                                 vec3(1.0, 0.42, 0.2),    // orange
                                 vec3(0.38, 0.25, 0.6));  // purple
    float i = mod(index, 6.0);
    int a = int(floor(i));
    int b = int(mod(floor(i) + 1.0, 6.0));
    return mix(inks[a], inks[b], smoothstep(0.0, 1.0, fract(i)));
}

// Coverage of one ink layer: a gradient per column, folded into bands.
float layer(vec2 uv, float cols, float t, float seed) {
    float x = uv.x * cols;
    float col = floor(x);
    float fx = fract(x);
    float r = hash12(vec2(col, seed));
    float dir = r < 0.5 ? -1.0 : 1.0;
    // Each column is a tall gradient sliding up or down; its edges wobble a little.
    float g = uv.y * (0.6 + r) + dir * t * (0.08 + 0.12 * r) + 0.15 * sin(fx * 3.14159 + t * 0.7 + r * 6.0);
    g += 0.25 * noise(vec2(col * 3.1 + seed, uv.y * 2.0 + t * 0.2));
    float folds = max(colorFolds, 1.0);
    float v = abs(fract(g * folds * 0.5) * 2.0 - 1.0);  // a triangle fold of the gradient
    // Column gutters: paper shows between the columns.
    float gutter = smoothstep(0.0, 0.04, fx) * smoothstep(1.0, 0.96, fx);
    return v * gutter;
}

void main() {
    vec2 px = coord * max(dimensions, vec2(1.0));
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = coord;
    float t = time;
    float cols = max(columns, 1.0);

    // Misregistered second drum: shifted a pixel or two and slightly turned.
    vec2 uvB = uv + vec2(0.004 * sin(t * 0.3), 0.003);
    uvB.x += (uv.y - 0.5) * 0.006;

    float a = layer(uv, cols, t, 1.7);
    float b = layer(uvB + vec2(0.5 / cols, 0.0), cols, t * 0.8, 9.3);

    // Stencil grain: ink coverage is dithered against speckle at the print's own resolution.
    vec2 grainCell = floor(px / 1.5);
    float speck = hash12(grainCell) * 0.7 + 0.3 * noise(px * 0.08);
    float grain = clamp(grainAmount, 0.0, 0.5);
    // The grain dithers each ink's edge: the wider the grain, the rougher the tone's threshold.
    float jitter = (speck - 0.5) * grain * 3.0;
    a = smoothstep(0.42 + jitter, 0.62 + jitter, a);
    b = smoothstep(0.5 + jitter, 0.7 + jitter, b);
    a *= 1.0 - grain * 0.8 * step(0.75, hash12(grainCell + 11.0));
    b *= 1.0 - grain * 0.8 * step(0.75, hash12(grainCell + 23.0));

    vec3 paper = vec3(0.96, 0.93, 0.86) * (1.0 - grain * 0.4 * hash12(px + 3.0));
    vec3 inkA = ink(colorShift * 6.0);
    vec3 inkB = ink(colorShift * 6.0 + 1.0);

    // Inks multiply like overprinted riso layers.
    vec3 color = paper;
    color *= mix(vec3(1.0), inkA, a * 0.92);
    color *= mix(vec3(1.0), inkB, b * 0.85);

    // A soft paper fibre texture and a faint vignette.
    color *= 0.94 + 0.06 * noise(vec2(px.x * 0.02 * aspect, px.y * 0.4));
    vec2 v = coord - 0.5;
    color *= 1.0 - 0.25 * dot(v, v);

    vec3 feed = texture(tex, coord).rgb;
    color = mix(color, color * (0.7 + 0.6 * feed), 0.1);
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
