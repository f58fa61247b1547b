#version 150

// Ferro: a pool of ferrofluid pulled into spikes by a wandering magnet. The black liquid rises in a
// hexagonal crown of glossy cones where the field is strong and lies flat elsewhere; coloured studio
// lights glint off it. "scale" sets the spike spacing, "warp" how far the field bends the lattice,
// "detailAmount" the fine ripples on the surface, "hueShift", "saturation" and "brightness" the
// lights. The input picture tints the reflections faintly.
uniform sampler2D tex;
uniform float scale;
uniform float warp;
uniform float detailAmount;
uniform float hueShift;
uniform float saturation;
uniform float brightness;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

float hash12(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

float noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash12(i), hash12(i + vec2(1.0, 0.0)), f.x),
               mix(hash12(i + vec2(0.0, 1.0)), hash12(i + vec2(1.0, 1.0)), f.x), f.y);
}

// Strength of the magnetic field: two drifting poles plus a slow wobble.
float field(vec2 p) {
    float t = time * 0.35;
    vec2 a = vec2(sin(t * 0.9) * 0.45, cos(t * 0.7) * 0.2);
    vec2 b = vec2(cos(t * 0.6 + 2.0) * 0.5, sin(t * 0.8 + 1.0) * 0.22);
    float f = exp(-dot(p - a, p - a) * 9.0) + 0.85 * exp(-dot(p - b, p - b) * 12.0);
    f += 0.3 * (noise(p * 3.0 + t) - 0.5);
    return clamp(f, 0.0, 1.2);
}

// Height of the fluid at p (in spike-lattice units; lattice cells per unit of the picture).
float fluidHeight(vec2 p, float lattice) {
    float t = time * 0.35;
    // The field bends the lattice so the crown swirls instead of standing in rows.
    vec2 bend = vec2(noise(p * 0.35 + t), noise(p * 0.35 - t + 4.0)) - 0.5;
    vec2 q = p + bend * warp * 1.5;

    const vec2 r = vec2(1.0, 1.7320508);
    vec2 h = r * 0.5;
    vec2 a = mod(q, r) - h;
    vec2 b = mod(q - h, r) - h;
    vec2 gv = dot(a, a) < dot(b, b) ? a : b;
    vec2 id = q - gv;

    float m = field(id / lattice);
    float radius = 0.25 + 0.3 * m;
    float cone = max(0.0, 1.0 - length(gv) / radius);
    float spike = smoothstep(0.15, 0.9, m) * pow(cone, 1.5) * 2.2;

    // The liquid body swells under the magnet; fine ripples ride on top.
    float body = 0.6 * field(p / lattice);
    float ripple = (noise(p * 2.5 + t * 2.0) + 0.5 * noise(p * 5.0 - t * 3.0)) * 0.025 * detailAmount;
    return body + spike + ripple;
}

vec3 hue(float h) {
    return clamp(abs(mod(h * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (coord - 0.5) * vec2(aspect, 1.0);
    float s = max(scale, 0.1);
    float lattice = 7.0 * s;
    vec2 p = uv * lattice;

    float e = 0.02;
    float h0 = fluidHeight(p, lattice);
    float hx = fluidHeight(p + vec2(e, 0.0), lattice);
    float hy = fluidHeight(p + vec2(0.0, e), lattice);
    vec3 n = normalize(vec3(-(hx - h0) / e, -(hy - h0) / e, 3.5));

    // Studio lights: two coloured soft boxes and a white key light overhead.
    vec3 view = normalize(vec3(uv * 0.6, 1.0));
    vec3 refl = reflect(-view, n);
    float sat = clamp(saturation, 0.0, 2.0);
    vec3 c1 = mix(vec3(0.6), hue(hueShift + 0.55), min(sat, 1.0));
    vec3 c2 = mix(vec3(0.6), hue(hueShift + 0.9), min(sat, 1.0));
    c1 = max(mix(vec3(dot(c1, vec3(0.333))), c1, max(sat, 1.0)), 0.0);
    c2 = max(mix(vec3(dot(c2, vec3(0.333))), c2, max(sat, 1.0)), 0.0);
    vec3 l1 = normalize(vec3(-0.8, 0.5, 0.35));
    vec3 l2 = normalize(vec3(0.8, -0.4, 0.3));
    vec3 l3 = normalize(vec3(0.1, 0.6, 0.8));
    float s1 = pow(max(dot(refl, l1), 0.0), 40.0);
    float s2 = pow(max(dot(refl, l2), 0.0), 30.0);
    float s3 = pow(max(dot(refl, l3), 0.0), 90.0);

    float fres = pow(1.0 - max(n.z, 0.0), 2.0);
    vec3 color = vec3(0.012, 0.012, 0.018);
    color += c1 * s1 * 2.0 + c2 * s2 * 1.6 + vec3(s3) * 2.5;
    // A dim studio ceiling mirrored in the glossy black.
    color += vec3(0.05, 0.05, 0.06) * smoothstep(-0.2, 0.9, refl.y) * (0.3 + fres);
    // The coloured walls of the room run round the horizon and streak every spike.
    float az = atan(refl.y, refl.x);
    float horizon = exp(-pow((refl.z - 0.22) / 0.14, 2.0));
    color += mix(c1, c2, 0.5 + 0.5 * sin(az * 2.0 + time * 0.3)) * horizon * 0.55;
    // A hint of the colour bouncing off the floor around the crown.
    color += mix(c1, c2, coord.x) * 0.04 * (1.0 - h0);

    vec3 feed = texture(tex, coord).rgb;
    color *= mix(vec3(1.0), 0.6 + 0.8 * feed, 0.12);

    color *= brightness;
    color = color / (1.0 + color * 0.35);
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
