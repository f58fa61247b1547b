#version 150

// Full House draws its trails of circles on the processor; this program is loaded with the node
// but never bound. It leaves the quad transparent.
in vec2 coord;

out vec4 outputColor;

void main() {
    outputColor = vec4(0.0);
}
