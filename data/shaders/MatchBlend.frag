#version 150

// Match Blend: compares input A ("tex") with input B ("tex2") pixel by pixel and blends by the
// result. The difference d (0 = alike, 1 = as far apart as the metric goes) by "metric":
//   0 RGB Distance  length(A.rgb - B.rgb) / sqrt(3)
//   1 Luminance     |luma(A) - luma(B)|, luma = 0.299 r + 0.587 g + 0.114 b
//   2 Hue           the shorter way round the hue circle between A and B, times 2 (HSV hue 0..1)
//   3 Saturation    |sat(A) - sat(B)| (HSV saturation, max - min over max)
//   other values count as 0.
// The match m is 1 while d <= threshold and falls linearly to 0 at d = threshold + w, the soft
// edge w = smoothness / 4 (at least 1/10000); "invert" 1 takes 1 - m.
// "showMask" 1: the match as opaque grey (m, m, m, 1). Otherwise mix(A, B, m x strength): B shows
// where the pictures match. "time" does not change the picture; a clock that is not a number
// shows A alone. "dimensions" is the size of A in pixels; B is stretched over it.
uniform sampler2D tex;
uniform sampler2D tex2;
uniform int metric;
uniform float threshold;
uniform float smoothness;
uniform float strength;
uniform int invert;
uniform int showMask;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

vec2 hueSat(vec3 c) {
    float hi = max(c.r, max(c.g, c.b));
    float lo = min(c.r, min(c.g, c.b));
    float chroma = hi - lo;
    float hue = 0.0;
    if (chroma > 0.0) {
        if (hi == c.r)
            hue = mod((c.g - c.b) / chroma, 6.0);
        else if (hi == c.g)
            hue = (c.b - c.r) / chroma + 2.0;
        else
            hue = (c.r - c.g) / chroma + 4.0;
    }
    return vec2(hue / 6.0, hi > 0.0 ? chroma / hi : 0.0);
}

float difference(vec3 a, vec3 b) {
    if (metric == 1) return abs(luma(a) - luma(b));
    if (metric == 2) {
        float h = abs(hueSat(a).x - hueSat(b).x);
        return 2.0 * min(h, 1.0 - h);
    }
    if (metric == 3) return abs(hueSat(a).y - hueSat(b).y);
    return length(a - b) / sqrt(3.0);
}

void main() {
    // Both pictures are read at the centres of A's pixels ("dimensions"), B stretched over A.
    vec2 size = max(dimensions, vec2(1.0));
    vec2 at = (floor(coord * size) + 0.5) / size;
    vec4 a = texture(tex, at);
    vec4 b = texture(tex2, at);
    float w = max(smoothness * 0.25, 0.0001);
    float m = clamp((threshold + w - difference(a.rgb, b.rgb)) / w, 0.0, 1.0);
    if (invert != 0) m = 1.0 - m;
    if (time != time) m = 0.0;
    if (showMask != 0)
        outputColor = vec4(vec3(m), 1.0);
    else
        outputColor = mix(a, b, m * clamp(strength, 0.0, 1.0));
}
