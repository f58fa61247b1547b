#version 150

// Wavy: the picture ripples as if seen through moving water. Two crossing sine waves, with a third
// slower one beneath, push the picture sideways and up and down by a few pixels; the waves are
// round whatever the picture's shape, and the picture is mirrored at its edges so nothing tears.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

void main() {
    vec2 size = max(dimensions, vec2(1.0));
    vec2 p = coord * size / size.y;
    vec2 push;
    push.x = sin(p.y * 14.0 + time * 1.9) + 0.5 * sin(p.y * 31.0 - time * 2.7 + p.x * 3.0);
    push.y = sin(p.x * 12.0 + time * 1.5) + 0.5 * sin(p.x * 27.0 + time * 2.3 - p.y * 4.0);
    push += 0.6 * sin(vec2(p.x + p.y, p.x - p.y) * 5.0 + time * 0.7);
    vec2 uv = coord + push * 0.012 * vec2(size.y / size.x, 1.0);
    uv = 1.0 - abs(1.0 - abs(uv));
    outputColor = texture(tex, uv);
}
