#version 150

// Luma Mask: keeps the pixels whose brightness lies in the window lower..upper (both ends in).
//   luma = 0.299 r + 0.587 g + 0.114 b (Rec. 601 weights);
//   kept = lower <= luma <= upper, inverted while "flip" is 1;
//   "drawTex" 1: kept pixels show the input, the rest is transparent;
//   "drawTex" 0: the mask itself, opaque white where kept and transparent black elsewhere;
//   a transparent input pixel is never kept.
uniform sampler2D tex;
uniform float lower;
uniform float upper;
uniform int flip;
uniform int drawTex;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

void main() {
    ivec2 size = ivec2(max(dimensions, vec2(1.0)));
    ivec2 texel = clamp(ivec2(floor(coord * vec2(size))), ivec2(0), size - 1);
    vec4 color = texelFetch(tex, texel, 0);
    float luma = dot(color.rgb, vec3(0.299, 0.587, 0.114));
    bool kept = luma >= lower && luma <= upper;
    if (flip != 0) kept = !kept;
    kept = kept && color.a > 0.0;
    if (!kept)
        outputColor = vec4(0.0);
    else
        outputColor = drawTex != 0 ? color : vec4(1.0);
}
