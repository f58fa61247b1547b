#version 150

// Limbo: hypnotic rings drifting out of a dark centre, rocked by waves. `waveFrequency` and
// `waveAmplitude` shape the waves that bend the rings, `ringDensity` sets how many rings there
// are and `ringOffset` shifts them; `colorWarp` lets the waves bend the colours too, which cycle
// at `colorSpeed` from `colorPhase`. The input picture tints faintly.
uniform sampler2D tex;
uniform float colorWarp;
uniform float time;
uniform vec2 dimensions;
uniform float waveFrequency;
uniform float waveAmplitude;
uniform float ringDensity;
uniform float ringOffset;
uniform float colorSpeed;
uniform float colorPhase;

in vec2 coord;

out vec4 outputColor;

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0) * 2.0;
    float a = atan(uv.y, uv.x);
    float r = length(uv);

    // Waves travel round the rings and bend them in and out.
    float f = waveFrequency * 12.0;
    float wave = sin(a * 3.0 + r * f - time * 1.2) + 0.5 * sin(a * 5.0 - r * f * 0.7 + time * 0.8);
    float bend = wave * waveAmplitude * 0.04;
    float rr = r + bend;

    float rings = rr * ringDensity * 9.0 - time * 0.6 + ringOffset;
    float band = abs(fract(rings) - 0.5) * 2.0;
    float line = smoothstep(0.35, 0.95, band);
    float glow = exp(-(1.0 - band) * 4.0);

    float hue = colorPhase + time * colorSpeed * 0.05 + floor(rings) * 0.07 + wave * colorWarp * 0.12;
    vec3 tint = 0.5 + 0.5 * cos(6.2831853 * (hue + vec3(0.0, 0.33, 0.67)));
    vec3 color = tint * (line * 0.8 + glow * 0.5);
    // The void in the middle and the fade at the rim.
    color *= smoothstep(0.05, 0.5, r) * (1.2 - 0.3 * r);
    color += tint * 0.15 * exp(-r * 2.0);
    color *= mix(vec3(1.0), texture(tex, coord).rgb, 0.08);
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
