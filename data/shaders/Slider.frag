#version 150

// Slider: the picture scrolls sideways (or, with vertical 1, downwards) and wraps round, one whole
// picture width every 1 / speed seconds.
uniform sampler2D tex;
uniform float speed;
uniform int vertical;
uniform float time;

in vec2 coord;

out vec4 outputColor;

void main() {
    float shift = fract(time * speed);
    vec2 uv = coord;
    if (vertical != 0) uv.y = fract(uv.y - shift);
    else uv.x = fract(uv.x - shift);
    outputColor = texture(tex, uv);
}
