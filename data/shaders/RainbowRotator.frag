#version 150

// Colour spin: turns every colour's hue, by an amount that runs down the picture as a rainbow and
// keeps spinning. frequency is the spin rate (a fifth of a turn a second at 1), height is how many
// rainbows run down the picture at once. Greys are tinted, so the rainbow shows on any picture;
// brightness and alpha stay as they are.
uniform sampler2D tex;
uniform float frequency;
uniform float height;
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

vec3 hsvToRgb(vec3 c) {
    vec3 p = abs(fract(c.xxx + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}

void main() {
    ivec2 size = ivec2(max(dimensions, vec2(1.0)));
    ivec2 texel = clamp(ivec2(floor(coord * vec2(size))), ivec2(0), size - 1);
    vec4 color = texelFetch(tex, texel, 0);

    float turn = 0.2 * time * frequency + height * coord.y;
    vec3 hsv = rgbToHsv(color.rgb);
    hsv.x = fract(hsv.x + turn);
    hsv.y = max(hsv.y, 0.55);
    outputColor = vec4(hsvToRgb(hsv), color.a);
}
