#version 150

// Solar Wave: solarises the picture with a cosine curve. Each channel's level, amplified by
// `drive` about mid grey and moved by `bias`, runs through 0.5 - 0.5 cos(2 pi frequency x + phase):
// at frequency 1 the highlights fold back to dark, higher frequencies fold again and again.
// `phaseSpread` gives red and blue phases of their own for coloured bands, and a slow wave of
// phase rolls outwards from the middle of the picture. `mixAmount` mixes with the input.
uniform sampler2D tex;
uniform float frequency;
uniform float phase;
uniform float phaseSpread;
uniform float drive;
uniform float bias;
uniform float mixAmount;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const float TwoPi = 6.2831853;

void main() {
    vec4 color = texture(tex, coord);
    vec3 level = (color.rgb - 0.5) * drive + 0.5 + bias;

    vec2 aspect = vec2(dimensions.x / max(dimensions.y, 1.0), 1.0);
    float r = length((coord - 0.5) * aspect);
    float roll = 0.6 * sin(r * 9.0 - time * 1.3);
    vec3 phases = phase + roll + vec3(-phaseSpread, 0.0, phaseSpread);

    vec3 solar = 0.5 - 0.5 * cos(TwoPi * frequency * level + phases);
    outputColor = vec4(mix(color.rgb, solar, clamp(mixAmount, 0.0, 1.0)), color.a);
}
