#version 150

// The test kind's program: "stripes" vertical stripes across the frame, every second one painted
// with "color" over the input, the others the input itself. "speed" slides them along with time.
uniform sampler2D tex;
uniform int stripes;
uniform vec4 color;
uniform float speed;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

void main() {
    vec4 picture = texture(tex, coord);
    float position = coord.x * float(max(stripes, 1)) + time * speed;
    outputColor = mod(floor(position), 2.0) < 1.0 ? picture : color;
}
