#version 150

// Tile: the whole picture repeated `repeat` times across and down (a fractional count leaves
// part of a tile at the right and bottom). `spacing` is the gap between tiles in pixels of the
// picture (half of it at the borders); gaps are transparent. With `mirror` 1 every second tile is
// flipped, so neighbouring tiles meet edge to edge as mirror images.
uniform sampler2D tex;
uniform float repeat;
uniform float spacing;
uniform int mirror;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

void main() {
    vec2 size = max(dimensions, vec2(1.0));
    float count = max(repeat, 1.0);
    vec2 position = coord * count;
    vec2 tile = floor(position);
    vec2 inside = position - tile;

    // The gap in tile units, never more than most of a tile.
    vec2 margin = min(0.5 * max(spacing, 0.0) * count / size, vec2(0.45));
    if (any(lessThan(inside, margin)) || any(greaterThan(inside, 1.0 - margin))) {
        outputColor = vec4(0.0);
        return;
    }
    vec2 uv = (inside - margin) / (1.0 - 2.0 * margin);
    if (mirror != 0) uv = mix(uv, 1.0 - uv, mod(tile, 2.0));
    outputColor = texture(tex, uv);
}
