#version 150

// Color Mask: keys the input against "chromaKey".
//   distance = length(rgb - key rgb) / sqrt(3), 0 for the key itself and 1 between black and white;
//   match = distance <= tolerance, inverted while "invert" is 1;
//   a matching pixel shows the auxiliary picture "auxTex" while "drawBackground" is 1, else it is
//   transparent; a missing pixel shows the input while "drawTex" is 1, else it is transparent.
uniform sampler2D tex;
uniform sampler2D auxTex;
uniform float tolerance;
uniform int drawTex;
uniform int drawBackground;
uniform int invert;
uniform vec4 chromaKey;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

void main() {
    ivec2 size = ivec2(max(dimensions, vec2(1.0)));
    ivec2 texel = clamp(ivec2(floor(coord * vec2(size))), ivec2(0), size - 1);
    vec4 color = texelFetch(tex, texel, 0);
    float distance = length(color.rgb - chromaKey.rgb) / sqrt(3.0);
    bool match = distance <= tolerance;
    if (invert != 0) match = !match;
    if (match)
        outputColor = drawBackground != 0 ? texture(auxTex, coord) : vec4(0.0);
    else
        outputColor = drawTex != 0 ? color : vec4(0.0);
}
