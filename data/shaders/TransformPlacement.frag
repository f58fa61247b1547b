#version 150

// Transform's placement of an uncropped input in one pass, each texel onto one pixel, as its crop
// buffer would show it: the buffer holds the input blended over transparent black in 8 bits (the
// colour times alpha, alpha squared), and the kit blends this over the canvas as it blends the
// buffer.
uniform sampler2D tex;

in vec2 coord;

out vec4 outputColor;

void main() {
    vec4 color = texelFetch(tex, ivec2(coord * vec2(textureSize(tex, 0))), 0);
    outputColor = floor(vec4(color.rgb * color.a, color.a * color.a) * 255.0 + 0.5) / 255.0;
}
