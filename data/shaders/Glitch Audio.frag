#version 150

// Glitch Audio: the music tears the picture. Each row band listens to one band of the spectrum;
// while that band is louder than audioThreshold, a noise field shifts the red, green and blue
// channels sideways, each read from its own place in the noise (noiseOffsetR/G/B). noiseScale
// sets how fine the tears are, noiseXOffset/noiseYOffset move the noise field,
// displacementExponent makes the tears sparse and sharp, displacementScale sets how far they
// reach. Silence leaves the picture untouched.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float audio[256];
uniform float noiseScale;
uniform float noiseXOffset;
uniform float noiseYOffset;
uniform float audioThreshold;
uniform float displacementExponent;
uniform float displacementScale;
uniform float noiseOffsetR;
uniform float noiseOffsetG;
uniform float noiseOffsetB;

in vec2 coord;

out vec4 outputColor;

float hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

float noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    float a = hash(i);
    float b = hash(i + vec2(1.0, 0.0));
    float c = hash(i + vec2(0.0, 1.0));
    float d = hash(i + vec2(1.0, 1.0));
    return mix(mix(a, b, u.x), mix(c, d, u.x), u.y) * 2.0 - 1.0;
}

// Sideways shift of one channel: the noise, read at the channel's own offset, sharpened by the
// exponent so that only its peaks tear.
float shift(vec2 field, float channelOffset) {
    float n = noise(field + vec2(channelOffset * 1.37, channelOffset));
    n = 0.65 * n + 0.35 * noise(field * 2.3 + vec2(channelOffset, 5.1));
    float e = max(displacementExponent, 0.01);
    return sign(n) * min(pow(abs(n) * 2.2, e), 25.0) * displacementScale;
}

void main() {
    float scale = max(noiseScale, 0.0);
    // Row bands: each band of rows follows one band of the lower spectrum, where the beat is.
    float bands = 6.0 + scale * 6.0;
    float row = floor(coord.y * bands);
    int bin = int(clamp(floor(hash(vec2(row, 7.0)) * 48.0), 0.0, 255.0));
    float level = audio[bin];
    float gate = clamp((level - audioThreshold) / max(1.0 - audioThreshold, 0.05), 0.0, 1.0);
    gate = gate > 0.0 ? 0.25 + 0.75 * gate : 0.0;

    // The noise field: coarse across, fine down, drifting with the music's clock.
    float strips = 24.0 + scale * 24.0;
    float stripY = floor(coord.y * strips) / strips;
    vec2 field = vec2(coord.x * scale * 0.35, mix(coord.y, stripY, 0.85) * scale * 6.0)
               + vec2(noiseXOffset, noiseYOffset) + vec2(0.0, floor(time * 12.0) * 0.173);

    // Shifts move whole pixels, as a broken signal does.
    float width = max(dimensions.x, 1.0);
    vec2 uvR = coord + vec2(floor(shift(field, noiseOffsetR) * gate * width) / width, 0.0);
    vec2 uvG = coord + vec2(floor(shift(field, noiseOffsetG) * gate * width) / width, 0.0);
    vec2 uvB = coord + vec2(floor(shift(field, noiseOffsetB) * gate * width) / width, 0.0);

    vec4 r = texture(tex, fract(uvR));
    vec4 g = texture(tex, fract(uvG));
    vec4 b = texture(tex, fract(uvB));
    outputColor = vec4(r.r, g.g, b.b, max(max(r.a, g.a), b.a));
}
