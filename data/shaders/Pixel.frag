#version 150

// Pixelate: the picture in square blocks of `size` pixels (of the input), counted from the top
// left corner; each block takes the colour of the input pixel at its middle. gradient shades
// every block from light at its top left to dark at its bottom right, like raised tiles (0: flat).
uniform sampler2D tex;
uniform float size;
uniform float gradient;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

void main() {
    vec2 picture = max(dimensions, vec2(1.0));
    float block = max(size, 1.0);
    vec2 position = coord * picture / block;
    vec2 cell = floor(position);
    ivec2 middle = clamp(ivec2(floor((cell + 0.5) * block)), ivec2(0), ivec2(picture) - 1);
    vec4 color = texelFetch(tex, middle, 0);

    vec2 inside = position - cell;
    float shade = 1.0 + clamp(gradient, 0.0, 1.0) * 0.6 * (0.5 - 0.5 * (inside.x + inside.y));
    outputColor = vec4(clamp(color.rgb * shade, 0.0, 1.0), color.a);
}
