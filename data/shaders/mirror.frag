#version 150

// Mirror: with mirrorXEnabled 1 the left half of the output shows a half-width window of the
// picture and the right half shows it flipped; offset.x slides that window from the left half of
// the picture (0) to its right half (1). mirrorYEnabled and offset.y do the same from top to
// bottom. Pixels are copied texel for texel, without filtering.
uniform sampler2D tex;
uniform int mirrorXEnabled;
uniform int mirrorYEnabled;
uniform vec2 offset;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

void main() {
    vec2 uv = coord;
    if (mirrorXEnabled != 0) uv.x = 0.5 - abs(uv.x - 0.5) + 0.5 * clamp(offset.x, 0.0, 1.0);
    if (mirrorYEnabled != 0) uv.y = 0.5 - abs(uv.y - 0.5) + 0.5 * clamp(offset.y, 0.0, 1.0);
    ivec2 size = ivec2(max(dimensions, vec2(1.0)));
    ivec2 texel = clamp(ivec2(floor(uv * vec2(size))), ivec2(0), size - 1);
    outputColor = texelFetch(tex, texel, 0);
}
