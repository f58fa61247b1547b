#version 150

// Circle Blur: a round, lens-like (bokeh) blur. Samples on a disc of `blurRadius` (a fraction of
// the picture's height, round whatever its shape) are averaged; samples brighter than
// `threshold` weigh more, so highlights bloom into bright discs. The pattern turns by `rotation`
// and slowly with time, and `spiral` twists it with distance from the middle for a swirling blur.
// With `channelSeparation` red and blue are taken from a larger and a smaller disc than green,
// for colour fringes, and `chromaticStrength` mixes those fringes in. `hueShift` turns the hue of
// the result (0 to 1 is a full turn).
uniform sampler2D tex;
uniform float blurRadius;
uniform float channelSeparation;
uniform float threshold;
uniform float rotation;
uniform float spiral;
uniform float hueShift;
uniform float chromaticStrength;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const int Samples = 12;

// Twelve points spread evenly over the unit disc (a golden-angle spiral): direction and radius.
const vec3 Disc[12] = vec3[12](
    vec3(1.000, 0.000, 0.204), vec3(-0.737, 0.675, 0.354), vec3(0.087, -0.996, 0.456), vec3(0.608, 0.794, 0.540),
    vec3(-0.985, -0.174, 0.612), vec3(0.844, -0.537, 0.677), vec3(-0.260, 0.966, 0.736), vec3(-0.461, -0.887, 0.791),
    vec3(0.939, 0.343, 0.842), vec3(-0.924, 0.382, 0.890), vec3(0.424, -0.906, 0.935), vec3(0.299, 0.954, 0.979));

vec3 turnHue(vec3 color, float turn) {
    float angle = turn * 6.2831853;
    vec3 k = vec3(0.57735);
    float c = cos(angle);
    return color * c + cross(k, color) * sin(angle) + k * dot(k, color) * (1.0 - c);
}

void main() {
    vec2 toUv = vec2(dimensions.y / max(dimensions.x, 1.0), 1.0);
    float radius = max(blurRadius, 0.0);
    float fringe = clamp(channelSeparation, 0.0, 1.0) * clamp(chromaticStrength, 0.0, 1.0) * 0.35;
    vec2 fromMiddle = (coord - 0.5) / toUv;
    float twist = spiral * 6.0 * length(fromMiddle);
    float spin = rotation + time * 0.2;
    mat2 turn = mat2(cos(spin), sin(spin), -sin(spin), cos(spin));

    // Red comes from a disc widened by the fringe, blue from one narrowed by it, green and
    // alpha from both.
    vec4 sum = vec4(0.0);
    vec2 redBlue = vec2(0.0);
    float weights = 0.0;
    for (int i = 0; i < Samples; ++i) {
        float r = Disc[i].z;
        vec2 direction = turn * Disc[i].xy;
        if (twist != 0.0) {
            float bend = twist * r;
            direction = mat2(cos(bend), sin(bend), -sin(bend), cos(bend)) * direction;
        }
        vec2 offset = direction * r * radius * toUv;
        vec4 outer = texture(tex, coord + offset * (1.0 + fringe));
        vec4 inner = fringe > 0.0 ? texture(tex, coord + offset * (1.0 - fringe)) : outer;
        vec4 s = 0.5 * (outer + inner);
        float luma = dot(s.rgb, vec3(0.299, 0.587, 0.114));
        float weight = 1.0 + 6.0 * smoothstep(threshold, threshold + 0.15, luma) * s.a;
        sum += vec4(s.rgb * s.a, s.a) * weight;
        redBlue += vec2(outer.r * outer.a, inner.b * inner.a) * weight;
        weights += weight;
    }
    sum /= weights;
    redBlue /= weights;
    vec3 premultiplied = vec3(redBlue.x, sum.g, redBlue.y);
    vec3 rgb = sum.a > 0.0001 ? premultiplied / sum.a : vec3(0.0);
    outputColor = vec4(clamp(turnHue(rgb, hueShift), 0.0, 1.0), sum.a);
}
