#version 150

// Iridescent: layers of thin glowing waves, like light on a soap film or an oscilloscope in
// colour. Every layer is one wave line across the picture, offset in phase, detuned and tinted
// along a rainbow. "angle" turns the whole pattern (radians), "layerCount" the number of lines,
// "frequency", "amplitude" and "amplitudeWobble" the waves, "thickness" the lines; "hueShift",
// "colorSpread", "layerHueOffset", "colorCycleSpeed" and "brightness" the colour; "waveShape"
// morphs sine to triangle to square to saw, "harmonics" adds overtones, "warpAmount" and
// "warpFreq" frequency-modulate the waves, "skew" leans them, "turbulence" roughens them and
// "detune" spreads the layers' frequencies. The input picture tints the lines faintly.
uniform sampler2D tex;
uniform float angle;
uniform float layerCount;
uniform float frequency;
uniform float amplitude;
uniform float amplitudeWobble;
uniform float thickness;
uniform float hueShift;
uniform float colorSpread;
uniform float layerHueOffset;
uniform float colorCycleSpeed;
uniform float brightness;
uniform float waveShape;
uniform float harmonics;
uniform float warpAmount;
uniform float warpFreq;
uniform float skew;
uniform float turbulence;
uniform float detune;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const int kMaxLayers = 40;
const float kTau = 6.2831853;

vec3 hue(float h) {
    return clamp(abs(mod(h * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0);
}

// sin(2 pi x) by a parabola per half wave: the eye cannot tell it from the sine in a line this thin,
// and it costs a fraction.
float wave(float x) {
    float u = fract(x + 0.5) - 0.5;
    return 8.0 * u - 16.0 * u * abs(u);
}

// One period of the morphing waveform at phase x (in cycles): 0 sine, 1 triangle, 2 square, 3 saw.
float shape(float x) {
    float s = wave(x);
    float tri = 1.0 - 4.0 * abs(fract(x + 0.25) - 0.5);
    float sq = clamp(s * 6.0, -1.0, 1.0);
    float saw = 2.0 * fract(x + 0.5) - 1.0;
    float m = clamp(waveShape, 0.0, 3.0);
    float v = mix(s, tri, clamp(m, 0.0, 1.0));
    v = mix(v, sq, clamp(m - 1.0, 0.0, 1.0));
    return mix(v, saw, clamp(m - 2.0, 0.0, 1.0));
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);
    float ca = cos(angle);
    float sa = sin(angle);
    uv = vec2(ca * uv.x + sa * uv.y, -sa * uv.x + ca * uv.y);

    float t = time;
    int layers = int(clamp(layerCount, 1.0, float(kMaxLayers)));
    float n = float(layers);
    float width = max(thickness, 0.0005);
    float falloff = 1.442695 / width;  // exp(-d / width) as exp2(-d * falloff)
    // Turbulence: a cheap wandering offset shared by all layers.
    float rough = (sin(uv.x * 23.0 + t * 1.7) * 0.5 + sin(uv.x * 41.0 - t * 2.3) * 0.3 + sin(uv.x * 67.0 + t * 3.1) * 0.2) * turbulence * 0.08;

    float layerWeight = 0.8 * inversesqrt(n);
    vec3 color = vec3(0.0);
    for (int i = 0; i < kMaxLayers; i++) {
        if (i >= layers) break;
        float k = float(i) / max(n - 1.0, 1.0);
        float fr = frequency * (1.0 + detune * (k - 0.5) * 0.6);
        float phase = uv.x * fr * 0.5 + t * 0.2 + k * 0.7;
        phase += warpAmount * 0.15 * wave((uv.x * warpFreq * kTau * 0.5 + t * 0.6 + k * 2.0) / kTau);
        phase += skew * 0.15 * uv.y;
        float w = shape(phase);
        w += harmonics * (0.5 * shape(phase * 2.0 + 0.1 * k) + 0.25 * shape(phase * 3.0 + 0.3));
        w /= 1.0 + harmonics * 0.75;
        float amp = amplitude * (1.0 + amplitudeWobble * wave((t * 0.7 + k * 4.0 + uv.x * 1.3) / kTau));
        float center = (k - 0.5) * 0.12 * min(n, 12.0) / 6.0;
        float y = center + w * amp + rough;
        float d = abs(uv.y - y);
        float line = width / (d + width * 0.5);
        line = line * line * 0.25 + exp2(-d * falloff) * 0.6;
        vec3 c = hue(fract(hueShift + uv.x * colorSpread * 0.3 + k * layerHueOffset + t * colorCycleSpeed * 0.05));
        color += c * line * layerWeight;
    }

    vec3 feed = texture(tex, coord).rgb;
    color *= mix(vec3(1.0), 0.6 + 0.8 * feed, 0.1);
    color *= brightness;
    color = 1.0 - exp(-color * 1.2);
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
