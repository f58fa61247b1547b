#version 150

// Mask: makes a mask m (1 = matched) from input A ("tex"), or from A and input B ("tex2"), and
// shows it or uses it. "swapInputs" 1 exchanges A and B before anything else.
// "sourceMode":
//   0 Luma:      v = A's brightness (0.299 r + 0.587 g + 0.114 b), saturation (HSV), red, green or
//                blue by "metric" 0..4; matched while lower <= v <= upper.
//   1 Color Key: d = A's distance from "keyColor" by "metric": 0 YUV Chroma (the distance of the
//                U and V of BT.601, over 0.9), 1 RGB (length / sqrt(3)), 2 Hue (shorter way round,
//                times 2), 3 Saturation (difference); matched while d <= tolerance.
//   2 Match:     d = the difference of A and B by "metric" as in Match Blend (0 RGB Distance,
//                1 Luminance, 2 Hue, 3 Saturation); matched while d <= threshold.
//   A metric beyond a list counts as its first entry.
// Edges fall linearly to 0 over w = softness / 4 (at least 1/10000) outside the matched range.
// "invert" 1 takes 1 - m; then m is multiplied by "strength".
// "showMask" 1: the mask as opaque grey (m, m, m, 1).
// "outputMode" 0 (Mask): mix(unmatched, matched, m), each picked by "matchedSource" and
//   "unmatchedSource": 0 input A, 1 input B, 2 transparent.
// "outputMode" 1 (Blend): mix(A, B, m).
// "time" does not change the picture; a clock that is not a number shows no match.
uniform sampler2D tex;
uniform sampler2D tex2;
uniform int sourceMode;
uniform int outputMode;
uniform int metric;
uniform float lower;
uniform float upper;
uniform float tolerance;
uniform float threshold;
uniform float softness;
uniform float strength;
uniform int invert;
uniform int swapInputs;
uniform int showMask;
uniform int matchedSource;
uniform int unmatchedSource;
uniform vec4 keyColor;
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

float hueDistance(vec3 a, vec3 b) {
    float h = abs(hueSat(a).x - hueSat(b).x);
    return 2.0 * min(h, 1.0 - h);
}

vec2 chroma(vec3 c) { return vec2(dot(c, vec3(-0.14713, -0.28886, 0.436)), dot(c, vec3(0.615, -0.51499, -0.10001))); }

float lumaValue(vec3 c) {
    if (metric == 1) return hueSat(c).y;
    if (metric == 2) return c.r;
    if (metric == 3) return c.g;
    if (metric == 4) return c.b;
    return luma(c);
}

float keyDistance(vec3 c) {
    if (metric == 1) return length(c - keyColor.rgb) / sqrt(3.0);
    if (metric == 2) return hueDistance(c, keyColor.rgb);
    if (metric == 3) return abs(hueSat(c).y - hueSat(keyColor.rgb).y);
    return length(chroma(c) - chroma(keyColor.rgb)) / 0.9;
}

float matchDistance(vec3 a, vec3 b) {
    if (metric == 1) return abs(luma(a) - luma(b));
    if (metric == 2) return hueDistance(a, b);
    if (metric == 3) return abs(hueSat(a).y - hueSat(b).y);
    return length(a - b) / sqrt(3.0);
}

vec4 pick(int source, vec4 a, vec4 b) {
    if (source == 0) return a;
    if (source == 1) return b;
    return vec4(0.0);
}

void main() {
    // Both pictures are read at the centres of A's pixels ("dimensions"), B stretched over A.
    vec2 size = max(dimensions, vec2(1.0));
    vec2 at = (floor(coord * size) + 0.5) / size;
    vec4 a = texture(tex, at);
    vec4 b = texture(tex2, at);
    if (swapInputs != 0) {
        vec4 t = a;
        a = b;
        b = t;
    }
    float w = max(softness * 0.25, 0.0001);
    float m;
    if (sourceMode == 0) {
        float v = lumaValue(a.rgb);
        m = clamp(min(v - lower + w, upper + w - v) / w, 0.0, 1.0);
    } else if (sourceMode == 1) {
        m = clamp((tolerance + w - keyDistance(a.rgb)) / w, 0.0, 1.0);
    } else {
        m = clamp((threshold + w - matchDistance(a.rgb, b.rgb)) / w, 0.0, 1.0);
    }
    if (invert != 0) m = 1.0 - m;
    m *= clamp(strength, 0.0, 1.0);
    if (time != time) m = 0.0;
    if (showMask != 0)
        outputColor = vec4(vec3(m), 1.0);
    else if (outputMode == 0)
        outputColor = mix(pick(unmatchedSource, a, b), pick(matchedSource, a, b), m);
    else
        outputColor = mix(a, b, m);
}
