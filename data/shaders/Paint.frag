#version 150

// Paint: light painting. Each pixel keeps the brighter of the painting so far ("baseTex") and the
// new input ("newTex"), by luma 0.299 r + 0.587 g + 0.114 b, so bright strokes stay where they
// passed; a transparent new pixel leaves the painting as it is.
uniform sampler2D newTex;
uniform sampler2D baseTex;

in vec2 coord;

out vec4 outputColor;

float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

void main() {
    vec4 base = texture(baseTex, coord);
    vec4 fresh = texture(newTex, coord);
    bool paints = fresh.a > 0.0 && (base.a == 0.0 || luma(fresh.rgb) >= luma(base.rgb));
    outputColor = paints ? fresh : base;
}
