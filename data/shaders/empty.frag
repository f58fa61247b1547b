#version 150

// The placeholder generator: passes its input picture through unchanged.
uniform sampler2D tex;

in vec2 coord;

out vec4 outputColor;

void main() {
    outputColor = texture(tex, coord);
}
