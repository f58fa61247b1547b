#version 150

// Digital glitch: horizontal bands tear sideways, rectangles of the picture jump to other places
// and the torn parts split into red, green and blue. amount is how much of the picture glitches
// (0 none), blockSize the size of bands and rectangles (a 12th of the height at 1), speed how
// often the pattern changes (8 times a second at 1; 0 freezes it), aberrationAmount how far the
// colours split in torn parts (a little split shows everywhere).
uniform sampler2D tex;
uniform float amount;
uniform float blockSize;
uniform float aberrationAmount;
uniform float speed;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

float hash(vec3 p) {
    p = fract(p * vec3(0.1031, 0.1030, 0.0973));
    p += dot(p, p.yzx + 33.33);
    return fract((p.x + p.y) * p.z);
}

vec4 sampleClamped(vec2 uv) {
    return texture(tex, clamp(uv, vec2(0.0), vec2(1.0)));
}

void main() {
    vec2 size = max(dimensions, vec2(1.0));
    float strength = clamp(amount, 0.0, 1.0);
    float tick = floor(time * speed * 8.0);
    float band = max(blockSize, 0.01) * size.y / 12.0;
    vec2 pixel = coord * size;
    vec2 uv = coord;
    float torn = 0.0;

    // Bands: each row of bands tears with a chance that grows with amount.
    float row = floor(pixel.y / band);
    if (hash(vec3(row, tick, 1.0)) < strength * 0.6) {
        uv.x += (hash(vec3(row, tick, 2.0)) - 0.5) * 0.25 * strength;
        torn = 1.0;
    }

    // Rectangles of 4 x 2 bands: a few take the picture of another place.
    vec2 rect = floor(pixel / (band * vec2(4.0, 2.0)));
    if (hash(vec3(rect, tick + 7.0)) < strength * 0.25) {
        uv += (vec2(hash(vec3(rect, tick + 3.0)), hash(vec3(rect, tick + 5.0))) - 0.5) * 0.4;
        torn = 1.0;
    }

    float split = aberrationAmount * (0.0015 + 0.006 * torn) * (0.5 + hash(vec3(row, tick, 9.0)));
    vec4 red = sampleClamped(uv + vec2(split, 0.0));
    vec4 green = sampleClamped(uv);
    vec4 blue = sampleClamped(uv - vec2(split, 0.0));
    vec3 color = vec3(red.r, green.g, blue.b);

    // Some torn rectangles lose a channel, as broken decoders do.
    if (torn > 0.0 && hash(vec3(rect, tick + 11.0)) < strength * 0.3) color = color.gbr;
    outputColor = vec4(color, max(max(red.a, green.a), blue.a));
}
