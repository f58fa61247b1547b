#version 150

// Paints the picture's shape in one colour: the texture's own colour is mixed toward `color` by
// `colorMix` (1 paints it wholly in `color`), and its alpha is kept, scaled by the colour's alpha.
uniform sampler2D tex;
uniform vec4 color;
uniform float colorMix;

in vec2 coord;

out vec4 outputColor;

void main() {
    vec4 texel = texture(tex, coord);
    outputColor = vec4(mix(texel.rgb, color.rgb, colorMix), texel.a * color.a);
}
