#version 150

// Ordered dither down to eight colours (each channel on or off), in dither pixels of about a
// 180th of the picture's height. shape morphs the threshold pattern from the fine cross-hatch of
// an 8 x 8 Bayer matrix (0) to round clustered dots on a 45 degree screen (1). A faint flicker on
// the thresholds keeps flat areas alive. Alpha is kept.
uniform sampler2D tex;
uniform float shape;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

// The 8 x 8 Bayer threshold of a cell, 0..1.
float bayer(ivec2 p) {
    float value = 0.0;
    float weight = 16.0;
    for (int i = 0; i < 3; ++i) {
        ivec2 bit = (p >> i) & 1;
        value += weight * float((bit.x ^ bit.y) * 2 + bit.y);
        weight *= 0.25;
    }
    return (value + 0.5) / 64.0;
}

// Clustered dots: low thresholds in the middle of each dot of a 45 degree screen, 0..1.
float clustered(vec2 p) {
    vec2 q = mat2(0.7071, 0.7071, -0.7071, 0.7071) * p * (6.2831853 / 6.0);
    return 0.5 - 0.25 * (cos(q.x) + cos(q.y));
}

float flicker(vec2 p, float t) {
    return fract(sin(dot(p, vec2(12.9898, 78.233)) + floor(t * 12.0) * 1.618) * 43758.5453) - 0.5;
}

void main() {
    vec2 size = max(dimensions, vec2(1.0));
    float dot = max(1.0, floor(size.y / 180.0));
    vec2 cell = floor(coord * size / dot);
    vec4 color = texture(tex, clamp((cell + 0.5) * dot / size, vec2(0.0), vec2(1.0)));

    float threshold = mix(bayer(ivec2(cell) & 7), clustered(cell), clamp(shape, 0.0, 1.0));
    threshold += 0.04 * flicker(cell, time);
    vec3 levels = step(vec3(threshold), color.rgb);
    outputColor = vec4(levels, color.a);
}
