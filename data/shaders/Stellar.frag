#version 150

// Stellar: starlight streaming out of the picture's bright parts. Every pixel gathers, on the way
// towards `center` (0..1 across and down the picture), the parts brighter than `threshold`;
// `density` is how far along that way it looks, `weight` how much each sample adds and `decay` how
// fast the samples further away fade (1 does not fade). The shafts are broken into the spikes of
// a star's corona that turn slowly with time.
uniform sampler2D tex;
uniform float threshold;
uniform float decay;
uniform float density;
uniform float weight;
uniform vec2 center;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const int Samples = 24;

float hash(float n) {
    n = fract(n * 0.1031);
    n *= n + 33.33;
    n *= n + n;
    return fract(n);
}

float noise(float x) {
    float i = floor(x);
    float f = fract(x);
    return mix(hash(i), hash(i + 1.0), f * f * (3.0 - 2.0 * f));
}

void main() {
    vec4 color = texture(tex, coord);
    vec2 stride = (coord - center) * density / float(Samples);
    vec2 uv = coord;
    float cut = clamp(threshold, 0.0, 0.99);
    float fade = 1.0;
    vec3 light = vec3(0.0);
    for (int i = 0; i < Samples; ++i) {
        uv -= stride;
        vec4 s = texture(tex, uv);
        float luma = dot(s.rgb, vec3(0.299, 0.587, 0.114));
        float bright = max(luma - cut, 0.0) / (1.0 - cut) * s.a;
        light += s.rgb * bright * fade * weight;
        fade *= decay;
    }

    vec2 aspect = vec2(dimensions.x / max(dimensions.y, 1.0), 1.0);
    vec2 fromCentre = (coord - center) * aspect;
    float angle = atan(fromCentre.y, fromCentre.x) / 6.2831853;
    float spikes = 0.55 + 0.45 * noise(angle * 48.0 + time * 0.6) + 0.25 * noise(angle * 13.0 - time * 0.25);
    light *= spikes;

    vec3 rgb = color.rgb + light * vec3(1.0, 0.95, 0.85);
    float alpha = max(color.a, clamp(dot(light, vec3(0.333)), 0.0, 1.0));
    outputColor = vec4(clamp(rgb, 0.0, 1.0), alpha);
}
