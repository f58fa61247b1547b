#version 150

// Smoke Ring: a ring of turbulent smoke rolling in place. `radius` sets the ring's size and
// `colorFactor` tints the smoke from cool blue (-2) through white (0) to ember (2). The input
// picture tints faintly.
uniform sampler2D tex;
uniform float radius;
uniform float colorFactor;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

float hash(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

float noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), f.x),
               mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), f.x), f.y);
}

float fbm(vec2 p) {
    float v = 0.0;
    float a = 0.5;
    for (int i = 0; i < 5; i++) {
        v += a * noise(p);
        p = mat2(1.6, 1.2, -1.2, 1.6) * p + 3.1;
        a *= 0.5;
    }
    return v;
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);
    float ringRadius = 0.05 + 0.2 * max(radius, 0.0);
    float r = length(uv);
    float a = atan(uv.y, uv.x);

    // Coordinates across (s) and along (a) the ring; the smoke rolls across the ring.
    float s = (r - ringRadius) / (0.03 + ringRadius * 0.16);
    vec2 polar = vec2(cos(a), sin(a));
    vec2 p = polar * 3.0 + vec2(s * 0.8, 0.0);
    float roll = fbm(p + vec2(time * 0.3, s * 1.5 - time * 0.6));
    float puff = fbm(p * 2.0 + roll * 2.5 + vec2(0.0, time * 0.2));
    float ring = exp(-s * s * (2.0 - roll * 1.2)) * (0.35 + 0.9 * puff * roll * 2.0);
    // Wisps that leave the ring.
    ring += smoothstep(0.55, 0.9, puff) * exp(-abs(s) * 0.9) * 0.3;

    float f = clamp(colorFactor, -2.0, 2.0);
    vec3 tint = mix(vec3(0.85, 0.9, 1.0), f > 0.0 ? vec3(1.0, 0.45, 0.12) : vec3(0.25, 0.5, 1.0), abs(f) * 0.5);
    vec3 color = tint * ring * (0.6 + 0.5 * puff);
    // The inner edge catches light.
    color += tint * exp(-abs(s + 0.6) * 6.0) * roll * 0.4;
    color *= mix(vec3(1.0), texture(tex, coord).rgb, 0.08);
    color = 1.0 - exp(-color * 1.4);
    outputColor = vec4(color, 1.0);
}
