#version 150

// Two-input mix: tex2_mix is the weight of the first input "tex" (1 shows only "tex", 0 only
// "tex2"), applied to colour and alpha alike. "tex" is read texel for texel at its own size; the
// second input is stretched over the same area, whatever its size.
uniform sampler2D tex;
uniform sampler2D tex2;
uniform float tex2_mix;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

void main() {
    ivec2 size = ivec2(max(dimensions, vec2(1.0)));
    ivec2 texel = clamp(ivec2(floor(coord * vec2(size))), ivec2(0), size - 1);
    vec4 first = texelFetch(tex, texel, 0);
    vec4 second = texture(tex2, coord);
    float weight = clamp(tex2_mix, 0.0, 1.0);
    outputColor = first * weight + second * (1.0 - weight);
}
