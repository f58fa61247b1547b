#version 150

// Multi-Mix: the weighted sum of up to ten inputs, colour and alpha alike:
//   out = sum over i of mix_i * tex_i, clamped to 0..1.
// A slot without an input has weight 0. "tex_0" is read texel for texel at "dimensions"; the
// other inputs are stretched over the same area.
uniform sampler2D tex_0;
uniform sampler2D tex_1;
uniform sampler2D tex_2;
uniform sampler2D tex_3;
uniform sampler2D tex_4;
uniform sampler2D tex_5;
uniform sampler2D tex_6;
uniform sampler2D tex_7;
uniform sampler2D tex_8;
uniform sampler2D tex_9;
uniform float mix_0;
uniform float mix_1;
uniform float mix_2;
uniform float mix_3;
uniform float mix_4;
uniform float mix_5;
uniform float mix_6;
uniform float mix_7;
uniform float mix_8;
uniform float mix_9;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

void main() {
    ivec2 size = ivec2(max(dimensions, vec2(1.0)));
    ivec2 texel = clamp(ivec2(floor(coord * vec2(size))), ivec2(0), size - 1);
    vec4 sum = mix_0 * texelFetch(tex_0, texel, 0);
    sum += mix_1 * texture(tex_1, coord);
    sum += mix_2 * texture(tex_2, coord);
    sum += mix_3 * texture(tex_3, coord);
    sum += mix_4 * texture(tex_4, coord);
    sum += mix_5 * texture(tex_5, coord);
    sum += mix_6 * texture(tex_6, coord);
    sum += mix_7 * texture(tex_7, coord);
    sum += mix_8 * texture(tex_8, coord);
    sum += mix_9 * texture(tex_9, coord);
    outputColor = clamp(sum, 0.0, 1.0);
}
