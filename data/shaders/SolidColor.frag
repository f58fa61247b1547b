#version 150

// Paints the picture's shape in one colour: the texture's own colour is mixed toward `color` by
// `colorMix` (1 paints it wholly in `color`), and its alpha is kept, scaled by the colour's alpha.
// With `colorTransparentPixels` on, the transparent parts are filled with the colour as well.
uniform sampler2D tex;
uniform vec4 color;
uniform float colorMix;
uniform int colorTransparentPixels;

in vec2 coord;

out vec4 outputColor;

void main() {
    vec4 texel = texture(tex, coord);
    vec3 painted = mix(texel.rgb, color.rgb, colorMix);
    float coverage = texel.a;
    if (colorTransparentPixels != 0) {
        // Where the picture is see-through the colour shows in full.
        painted = mix(color.rgb, painted, texel.a);
        coverage = 1.0;
    }
    outputColor = vec4(painted, coverage * color.a);
}
