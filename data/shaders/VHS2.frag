#version 150

// VHS, second pass: the tape's sync faults and softness, mixed over the first pass by "amount".
//   sync jitter: every row slides sideways by up to hsyncJitter x jitterIntensity x 8 pixels,
//                wavering "jitterFrequency" times as fast with "time"; a tracking band rolls up
//                the picture where rows slide three times as far;
//   blur:        a 5-tap smear along the row, taps "blurIntensity" pixels apart; "kernelBias"
//                (-1..1) leans its weight to the left or the right taps;
//   "dimensions": the picture's size in pixels.
uniform sampler2D tex;
uniform float time;
uniform float hsyncJitter;
uniform vec2 dimensions;
uniform float blurIntensity;
uniform float jitterIntensity;
uniform float jitterFrequency;
uniform float kernelBias;
uniform float amount;

in vec2 coord;

out vec4 outputColor;

float hash(float n) { return fract(sin(n * 12.9898) * 43758.5453); }

void main() {
    vec2 size = max(dimensions, vec2(1.0));
    float row = floor(coord.y * size.y);
    float t = time * jitterFrequency;
    float wobble = sin(row * 0.11 + t * 7.0) * 0.6 + (hash(row + floor(t * 20.0)) - 0.5) * 0.8;
    float band = fract(t * 0.1);
    float inBand = step(abs(coord.y - (1.0 - band)), 0.03);
    float shift = wobble * hsyncJitter * jitterIntensity * 8.0 * (1.0 + 2.0 * inBand) / size.x;

    vec4 sum = vec4(0.0);
    float total = 0.0;
    float bias = clamp(kernelBias, -1.0, 1.0);
    for (int i = -2; i <= 2; ++i) {
        float w = 1.0 + bias * float(i) * 0.45;
        sum += texture(tex, coord + vec2(shift + float(i) * blurIntensity / size.x, 0.0)) * w;
        total += w;
    }
    vec4 tape = sum / total;
    vec4 clean = texture(tex, coord);
    outputColor = mix(clean, tape, clamp(amount, 0.0, 1.0));
}
