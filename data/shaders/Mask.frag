#version 150

// Mask: cuts the picture "tex" by the mask picture "maskTex".
//   coverage = mask alpha * the brightest of the mask's red, green and blue
//   (white keeps, black and transparent cut);
//   out rgb = the picture's; out alpha = picture alpha * mix(1, coverage, blend).
// "tex2" is the picture a library fill binds: the callers bind it to the same picture as "tex"
// (the Texture Masker's library picture, or the masked picture itself), and it is read in its
// place where "tex" has nothing (alpha 0). A picture of the size "dimensions" is read texel for
// texel; any other (a library picture, an icon's fill) is stretched over the area.
uniform sampler2D tex;
uniform sampler2D tex2;
uniform sampler2D maskTex;
uniform float blend;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

vec4 picture(sampler2D sampler) {
    ivec2 size = textureSize(sampler, 0);
    if (ivec2(dimensions) == size) {
        ivec2 texel = clamp(ivec2(floor(coord * vec2(size))), ivec2(0), size - 1);
        return texelFetch(sampler, texel, 0);
    }
    return texture(sampler, fract(coord));
}

void main() {
    vec4 mask = texture(maskTex, coord);
    vec4 fill = picture(tex);
    if (fill.a <= 0.0) fill = picture(tex2);
    float coverage = mask.a * max(max(mask.r, mask.g), mask.b);
    outputColor = vec4(fill.rgb, fill.a * mix(1.0, coverage, clamp(blend, 0.0, 1.0)));
}
