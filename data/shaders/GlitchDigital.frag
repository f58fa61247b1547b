#version 150

// GlitchDigital: a broken digital stream. The picture falls apart into blocks, the way a
// damaged compressed video does: blocks jump to the wrong place, smear, lose colour channels or
// show raw block noise. The library picture tex2 is the noise that decides which blocks break:
// blocks whose noise lies above threshold break, amount sets how many of the rest follow and how
// hard they break. The pattern changes in jumps over time.
uniform sampler2D tex;
uniform sampler2D tex2;
uniform float time;
uniform vec2 dimensions;
uniform float amount;
uniform float threshold;

in vec2 coord;

out vec4 outputColor;

float hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

float luma(vec3 c) {
    return dot(c, vec3(0.299, 0.587, 0.114));
}

void main() {
    vec2 px = coord * dimensions;
    float frame = floor(time * 10.0);

    // Two block sizes: wide slabs and small macro blocks, both in the stream's 8-pixel rhythm.
    vec2 slab = floor(px / vec2(64.0, 16.0));
    vec2 block = floor(px / 16.0);
    vec2 noiseUv = slab * vec2(0.071, 0.113) + vec2(hash(vec2(frame, 1.0)), hash(vec2(frame, 2.0)));
    float slabNoise = luma(texture(tex2, fract(noiseUv)).rgb);
    float blockNoise = luma(texture(tex2, fract(block * vec2(0.047, 0.031) + noiseUv * 1.7)).rgb);

    // Which blocks break: above the threshold, and more of them the larger the amount.
    float chance = amount * amount;
    float broken = step(threshold, slabNoise) * step(hash(slab + frame), chance + 0.15 * amount);
    float brokenSmall = step(threshold, blockNoise) * step(hash(block + frame * 1.3), chance * 0.5);

    vec2 uv = coord;
    // Broken slabs jump sideways and take a block of the picture from elsewhere.
    uv.x += broken * (hash(slab + frame + 4.0) - 0.5) * 0.4 * amount;
    uv.y += broken * (hash(slab + frame + 9.0) - 0.5) * 0.08 * amount;
    // Broken macro blocks freeze on their top-left pixel (a smear of one colour).
    vec2 blockUv = (block * 16.0 + 0.5) / dimensions;
    uv = mix(uv, blockUv, brokenSmall);

    vec4 color = texture(tex, fract(uv));
    vec3 rgb = color.rgb;

    // Damage to the colour: lost channels, swapped channels, raw noise in the block.
    float kind = hash(slab * 1.7 + frame);
    if (broken > 0.5) {
        if (kind < 0.3) rgb = rgb.brg;
        else if (kind < 0.55) rgb = vec3(rgb.r, 0.0, rgb.b);
        else if (kind < 0.7) rgb = vec3(luma(rgb)) * vec3(0.3, 1.0, 0.6);
    }
    vec3 raw = texture(tex2, fract(px / 8.0 * 0.013 + frame * 0.37)).rgb;
    rgb = mix(rgb, raw, brokenSmall * 0.5 * step(0.7, hash(block + frame * 2.1)));

    // Whole rows of fine digital static over the broken slabs.
    float line = step(0.92, hash(vec2(floor(px.y / 2.0), frame))) * broken;
    rgb = mix(rgb, vec3(hash(floor(px / vec2(4.0, 2.0)) + frame)), line * 0.8);

    outputColor = vec4(rgb, color.a);
}
