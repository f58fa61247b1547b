#version 150

// VHS, first pass: the tape's colour faults and noise, mixed over the input by "amount".
//   chroma bleed: the colour (YIQ I and Q) is averaged over every second one of the 8 pixels to
//                 the left, so colour smears to the right of edges as on tape; "chromaEmphasis"
//                 scales the colour's strength (1 leaves it);
//   cross colour: rainbow fringes where brightness changes fast along the row, their strength
//                 "crossColorIntensity", their hue drifting with "time";
//   noise:        white grain of strength "noiseIntensity", grains "noiseFrequency" pixels wide,
//                 new every frame of "time" (30 a second);
//   "dimensions": the input's size in pixels.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float chromaEmphasis;
uniform float noiseIntensity;
uniform float noiseFrequency;
uniform float crossColorIntensity;
uniform float amount;

in vec2 coord;

out vec4 outputColor;

const mat3 toYiq = mat3(0.299, 0.596, 0.211, 0.587, -0.274, -0.523, 0.114, -0.322, 0.312);
const mat3 toRgb = mat3(1.0, 1.0, 1.0, 0.956, -0.272, -1.106, 0.621, -0.647, 1.703);

float hash(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }

void main() {
    vec2 size = max(dimensions, vec2(1.0));
    vec2 px = 1.0 / size;
    vec4 original = texture(tex, coord);
    vec3 yiq = toYiq * original.rgb;

    vec2 chroma = vec2(0.0);
    for (int i = 0; i < 4; ++i) chroma += (toYiq * texture(tex, coord - vec2(px.x * float(2 * i), 0.0)).rgb).yz;
    chroma = chroma / 4.0 * chromaEmphasis;

    float right = (toYiq * texture(tex, coord + vec2(px.x, 0.0)).rgb).x;
    float left = (toYiq * texture(tex, coord - vec2(px.x, 0.0)).rgb).x;
    float change = abs(right - left);
    float phase = coord.x * size.x * 1.7 + time * 3.0;
    chroma += vec2(cos(phase), sin(phase)) * change * crossColorIntensity * 0.5;

    vec3 color = toRgb * vec3(yiq.x, chroma);
    vec2 grain = floor(coord * size / max(noiseFrequency, 1.0));
    float noise = hash(grain + floor(time * 30.0) * vec2(7.13, 3.71)) - 0.5;
    color += noise * noiseIntensity * 0.25;

    outputColor = vec4(mix(original.rgb, clamp(color, 0.0, 1.0), clamp(amount, 0.0, 1.0)), original.a);
}
