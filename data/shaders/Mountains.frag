#version 150

// Mountains: ranges of mountains one behind the other, sliding past under a sky of `color`
// (its alpha the sky's opacity). Peaks are drawn in `mountainColor`, the low ground and valleys in
// `valleyColor`, lit from the side. `heightScale` raises the peaks, `yTranslate` lifts the ranges,
// `zDistance` spreads them into the distance, `rotateX` crinkles the ridges, `rotateY` stretches
// them sideways, `rotateZ` slides them (and with time), `rotateW` turns the light, and `fade` is
// the haze that melts the far ranges into the sky. The input picture tints faintly.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform vec4 color;
uniform vec3 mountainColor;
uniform vec3 valleyColor;
uniform float heightScale;
uniform float yTranslate;
uniform float zDistance;
uniform float rotateX;
uniform float rotateY;
uniform float rotateZ;
uniform float rotateW;
uniform float fade;

in vec2 coord;

out vec4 outputColor;

const int RANGES = 6;

float hash(float x) {
    x = fract(x * 0.1031);
    x *= x + 33.33;
    x *= x + x;
    return fract(x);
}

float noise(float x) {
    float i = floor(x);
    float f = x - i;
    f = f * f * (3.0 - 2.0 * f);
    return mix(hash(i), hash(i + 1.0), f);
}

// Ridge line of range k at x: a sharp-crested fractal profile of `octaves` octaves.
float ridge(float x, float k, float crinkle, int octaves) {
    float h = 0.0;
    float a = 0.5;
    float f = 1.0;
    for (int i = 0; i < 5; i++) {
        if (i >= octaves) break;
        float n = noise(x * f + k * 13.7);
        float crest = 1.0 - abs(n * 2.0 - 1.0);
        h += a * crest * crest * 1.4;
        f *= 2.0 + crinkle * 0.3;
        a *= 0.45 + crinkle * 0.05;
    }
    return h;
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = vec2(coord.x * aspect, 1.0 - coord.y);
    float stretch = 0.4 + 1.6 * clamp(rotateY, 0.0, 1.0);
    float crinkle = clamp(rotateX, 0.0, 3.0);
    vec3 sky = color.rgb + vec3(0.04, 0.05, 0.08) * (1.0 - uv.y);
    vec3 result = vec3(0.0);
    float cover = 0.0;
    float lightSide = cos(rotateW * 3.14159);
    float pixel = 1.0 / max(dimensions.y, 1.0);

    // Near ranges first; each shows where the nearer ones leave the view open.
    for (int i = 0; i < RANGES; i++) {
        float k = float(i);  // 0 near .. 5 far
        float depth = 1.0 + k * max(zDistance, 0.05) * 0.6;
        float drift = (time * 0.05 + rotateZ) * 2.0 / depth;
        float x = (uv.x / stretch) * (0.6 + k * 0.2) + drift + k * 3.1;
        float base = 0.12 + 0.09 * k * max(zDistance, 0.05) + (yTranslate - 1.0) * 0.2;
        float amplitude = heightScale * (0.8 - k * 0.09);
        float h = base + ridge(x, k, crinkle, 5) * amplitude;
        // The slope over a wide step of the broad octaves: the faces of the range, not every crinkle.
        float e = 0.04;
        float slope = (ridge(x + e, k, crinkle, 2) - ridge(x - e, k, crinkle, 2)) / (2.0 * e) * amplitude;
        float inside = smoothstep(h + pixel, h - pixel, uv.y);
        {
            // Height above the range's foot picks valley or peak colour; the slope's facing lights it.
            float altitude = clamp((uv.y - base + 0.1) / max(h - base + 0.1, 1e-3), 0.0, 1.0);
            vec3 rock = mix(valleyColor * 0.2, mountainColor, altitude * altitude);
            float lit = 0.6 + 0.4 * clamp(-slope * lightSide, -1.0, 1.0);
            vec3 c = rock * lit * (0.6 + 0.4 * (1.0 - k / float(RANGES)));
            // Snow-line glow along the crest.
            c += mountainColor * 0.25 * smoothstep(h - 0.02, h, uv.y);
            float haze = clamp(k * fade * 0.45, 0.0, 0.95);
            c = mix(c, sky + vec3(0.08, 0.08, 0.1), haze);
            result += (1.0 - cover) * inside * c;
            cover += (1.0 - cover) * inside;
        }
        if (cover > 0.999) break;
    }
    result += (1.0 - cover) * sky;
    float alpha = mix(color.a, 1.0, cover);
    result *= mix(vec3(1.0), texture(tex, coord).rgb, 0.08);
    outputColor = vec4(clamp(result, 0.0, 1.0), alpha);
}
