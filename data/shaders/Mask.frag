#version 150

// Fills the shape of a mask picture with a texture: the mask's alpha (times its brightness) cuts
// the texture, which repeats across the picture. blend mixes from the mask's own colours (0) to
// the texture (1).
uniform sampler2D tex;
uniform sampler2D maskTex;
uniform float blend;

in vec2 coord;

out vec4 outputColor;

void main() {
    vec4 mask = texture(maskTex, coord);
    vec4 fill = texture(tex, fract(coord));
    float coverage = mask.a * max(max(mask.r, mask.g), mask.b);
    vec3 color = mix(mask.rgb, fill.rgb, clamp(blend, 0.0, 1.0));
    float alpha = mix(mask.a, coverage * fill.a, clamp(blend, 0.0, 1.0));
    outputColor = vec4(color, alpha);
}
