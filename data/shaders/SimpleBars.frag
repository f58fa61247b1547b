#version 150

// Simple bars: the generator draws its bars on the processor and never binds this program; run on
// its own it shows ten green bars across the frame.
in vec2 coord;

out vec4 outputColor;

void main() {
    float inBar = step(0.5, fract(coord.x * 10.0));
    outputColor = vec4(vec3(0.1, 0.5, 0.2) * inBar, inBar);
}
