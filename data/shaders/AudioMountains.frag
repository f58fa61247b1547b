#version 150

// AudioMountains: ranges of mountains at dusk whose ridges are lifted by the music. Five ranges
// stand one behind the other, hazier with distance; the far ranges follow the high frequencies,
// the near ones the bass, so a loud passage throws up peaks across the landscape. Without audio
// the ranges rest at their own quiet shapes under a glowing sky. The program gets the spectrum
// only: no time, size or input picture.
uniform float audio[256];

in vec2 coord;

out vec4 outputColor;

const int kRanges = 5;

float hash11(float n) {
    n = fract(n * 0.1031);
    n *= n + 33.33;
    n *= n + n;
    return fract(n);
}

float noise1(float x) {
    float i = floor(x);
    float f = fract(x);
    f = f * f * (3.0 - 2.0 * f);
    return mix(hash11(i), hash11(i + 1.0), f);
}

// The resting shape of range r along x: a few octaves of ridge noise.
float ridge(float x, float r) {
    float v = 0.0, a = 0.5, f = 3.0 + r;
    for (int i = 0; i < 4; i++) {
        float n = noise1(x * f + r * 17.0);
        v += a * (1.0 - abs(n * 2.0 - 1.0));  // sharp crests
        f *= 2.1;
        a *= 0.5;
    }
    return v;
}

// The spectrum, smoothly read at a fractional bin.
float spectrum(float b) {
    float i = clamp(floor(b), 0.0, 254.0);
    float f = clamp(b - i, 0.0, 1.0);
    return mix(audio[int(i)], audio[int(i) + 1], f);
}

void main() {
    vec2 uv = vec2(coord.x, 1.0 - coord.y);

    // Dusk sky: violet above, an amber glow at the horizon, a low sun.
    vec3 col = mix(vec3(1.0, 0.55, 0.3), vec3(0.22, 0.12, 0.35), smoothstep(0.25, 0.85, uv.y));
    col = mix(col, vec3(0.06, 0.04, 0.14), smoothstep(0.75, 1.0, uv.y));
    vec3 haze = col;
    vec2 sunPos = vec2(0.68, 0.56);
    float sunD = length((uv - sunPos) * vec2(1.78, 1.0));
    col += vec3(1.0, 0.75, 0.45) * (smoothstep(0.075, 0.07, sunD) * 0.8 + exp(-sunD * 6.0) * 0.35);

    // Ranges from far (r = 0) to near (r = kRanges - 1), each painted over the last.
    for (int i = 0; i < kRanges; i++) {
        float r = float(i);
        float nearness = r / float(kRanges - 1);
        // Far ranges listen to high bins, near ones to low bins; the x position spreads the
        // range's bins across the picture, mirrored so both sides move.
        float across = abs(uv.x - 0.5) * 2.0;
        float bin = mix(90.0, 2.0, nearness) + across * mix(60.0, 24.0, nearness);
        float level = spectrum(bin) * mix(2.2, 1.1, nearness);
        float horizon = mix(0.48, 0.12, nearness);
        float height = horizon + ridge(uv.x, r) * mix(0.12, 0.2, nearness) + level * mix(0.18, 0.28, nearness);
        float aa = 0.0025;
        float inside = smoothstep(height + aa, height - aa, uv.y);
        // Rock colour: hazy violet far, deep indigo near; lit rims on the sun side.
        vec3 rock = mix(vec3(0.55, 0.35, 0.5), vec3(0.05, 0.03, 0.1), nearness);
        rock = mix(rock, haze, 0.35 * (1.0 - nearness));               // aerial haze
        float rim = exp(-(height - uv.y) * 90.0) * (0.25 + level * 1.5);
        rock += vec3(1.0, 0.6, 0.35) * rim * (1.0 - nearness * 0.5);
        // Mist pooling in the valleys of the range.
        rock = mix(rock, vec3(0.7, 0.45, 0.55), smoothstep(height - 0.02, horizon - 0.05, uv.y) * 0.25 * (1.0 - nearness));
        col = mix(col, rock, inside);
    }
    outputColor = vec4(clamp(col, 0.0, 1.0), 1.0);
}
