#version 150

// Colour pass: keeps the colours whose hue lies between hue1 and hue2 (a range that wraps
// through red when hue1 > hue2). The rest, and colours too grey to have a hue, are the misses:
// with drawMiss 1 they are drawn in grey, with a fine moving film grain; with drawMiss 0 they are
// left out (transparent). invert 1 swaps what passes and what misses.
uniform sampler2D tex;
uniform float hue1;
uniform float hue2;
uniform int drawMiss;
uniform int invert;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

vec3 rgbToHsv(vec3 c) {
    vec4 k = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
    vec4 p = mix(vec4(c.bg, k.wz), vec4(c.gb, k.xy), step(c.b, c.g));
    vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
    float d = q.x - min(q.w, q.y);
    return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + 1e-10)), d / (q.x + 1e-10), q.x);
}

float grain(vec2 pixel, float t) {
    return fract(sin(dot(pixel + fract(t * 7.31) * 97.0, vec2(12.9898, 78.233))) * 43758.5453) - 0.5;
}

void main() {
    ivec2 size = ivec2(max(dimensions, vec2(1.0)));
    ivec2 texel = clamp(ivec2(floor(coord * vec2(size))), ivec2(0), size - 1);
    vec4 color = texelFetch(tex, texel, 0);
    vec3 hsv = rgbToHsv(color.rgb);

    float low = clamp(hue1, 0.0, 1.0);
    float high = clamp(hue2, 0.0, 1.0);
    bool inRange = low <= high ? (hsv.x >= low && hsv.x <= high) : (hsv.x >= low || hsv.x <= high);
    bool passes = inRange && hsv.y > 0.08;
    if (invert != 0) passes = !passes;

    if (passes) {
        outputColor = color;
    } else if (drawMiss != 0) {
        float grey = dot(color.rgb, vec3(0.299, 0.587, 0.114)) + 0.03 * grain(vec2(texel), time);
        outputColor = vec4(vec3(clamp(grey, 0.0, 1.0)), color.a);
    } else {
        outputColor = vec4(0.0);
    }
}
