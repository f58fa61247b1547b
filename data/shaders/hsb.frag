#version 150

// Hue, saturation and brightness: turns the hue by hsbScalar.x (a whole turn at 1), scales the
// saturation by hsbScalar.y and the brightness by hsbScalar.z; amount mixes from the input (0) to
// the adjusted picture (1). Alpha passes through unchanged.
uniform sampler2D tex;
uniform vec3 hsbScalar;
uniform float amount;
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
    // The input's own texel under this pixel: no filtering, so the neutral settings are exact.
    ivec2 size = ivec2(max(dimensions, vec2(1.0)));
    ivec2 texel = clamp(ivec2(floor(coord * vec2(size))), ivec2(0), size - 1);
    vec4 color = texelFetch(tex, texel, 0);

    vec3 hsv = rgbToHsv(color.rgb);
    hsv.x = fract(hsv.x + hsbScalar.x);
    hsv.y = clamp(hsv.y * hsbScalar.y, 0.0, 1.0);
    hsv.z = max(hsv.z * hsbScalar.z, 0.0);
    vec3 adjusted = clamp(hsvToRgb(hsv), 0.0, 1.0);

    float weight = clamp(amount, 0.0, 1.0);
    outputColor = vec4(color.rgb * (1.0 - weight) + adjusted * weight, color.a);
}
