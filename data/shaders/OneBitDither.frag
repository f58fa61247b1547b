#version 150

// OneBitDither: the picture in two colours only, like an early black-and-white computer
// screen. Brightness is turned into a pattern of lightColor and darkColor dots by an 8x8
// ordered (Bayer) dither; scale sets the size of the dots (1 is one screen pixel per dot).
// A faint grain that changes over time keeps flat areas alive. Transparent parts of the picture
// stay transparent.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float scale;
uniform vec4 lightColor;
uniform vec4 darkColor;

in vec2 coord;

out vec4 outputColor;

float bayer2(vec2 a) {
    a = floor(a);
    return fract(dot(a, vec2(0.5, a.y * 0.75)));
}

float bayer8(vec2 a) {
    return bayer2(0.25 * a) * 0.0625 + bayer2(0.5 * a) * 0.25 + bayer2(a);
}

float hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

void main() {
    float dotSize = max(scale, 0.25);
    vec2 cell = floor(coord * dimensions / dotSize);
    vec2 uv = (cell + 0.5) * dotSize / dimensions;
    vec4 color = texture(tex, uv);
    float lum = dot(color.rgb, vec3(0.299, 0.587, 0.114));
    // A little contrast so that mid greys do not all become the same grey pattern.
    lum = clamp((lum - 0.5) * 1.15 + 0.5, 0.0, 1.0);

    float threshold = bayer8(cell) + 0.5 / 64.0;
    float grain = (hash(cell + floor(time * 12.0) * 7.31) - 0.5) * 0.06;
    float light = step(threshold, lum + grain);

    vec4 result = mix(darkColor, lightColor, light);
    outputColor = vec4(result.rgb, result.a * color.a);
}
