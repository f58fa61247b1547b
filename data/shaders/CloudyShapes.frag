#version 150

// CloudyShapes: soft cloud shapes drifting across a dusk sky: a ring, a triangle, a star and a
// box made of billowing vapour, slowly turning, blurring and reforming. "time" (already scaled by
// the node's speed) drives the drift and the billows. The input picture tints the sky faintly.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const int kShapes = 4;

float hash12(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

float noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash12(i), hash12(i + vec2(1, 0)), f.x), mix(hash12(i + vec2(0, 1)), hash12(i + vec2(1, 1)), f.x), f.y);
}

float fbm(vec2 p) {
    float v = 0.0, a = 0.5;
    for (int i = 0; i < 4; i++) {
        v += a * noise(p);
        p = p * 2.03 + vec2(1.7, 9.2);
        a *= 0.5;
    }
    return v;
}

mat2 rot(float a) {
    float c = cos(a), s = sin(a);
    return mat2(c, -s, s, c);
}

// Distance to shape k (0 ring, 1 triangle, 2 five-pointed star, 3 rounded box), size about 1.
float shape(int k, vec2 p) {
    if (k == 0) return abs(length(p) - 0.75) - 0.22;
    if (k == 1) {
        const float s3 = 1.7320508;
        p.x = abs(p.x) - 0.9;
        p.y = p.y + 0.9 / s3;
        if (p.x + s3 * p.y > 0.0) p = vec2(p.x - s3 * p.y, -s3 * p.x - p.y) / 2.0;
        p.x -= clamp(p.x, -1.8, 0.0);
        return -length(p) * sign(p.y) + 0.05;
    }
    if (k == 2) {
        float a = atan(p.x, p.y);
        float sector = 6.2831853 / 5.0;
        float m = abs(mod(a + sector * 0.5, sector) - sector * 0.5) / (sector * 0.5);
        return length(p) - mix(0.45, 1.0, pow(1.0 - m, 1.6));
    }
    vec2 q = abs(p) - vec2(0.65, 0.5);
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - 0.18;
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);
    float t = time * 0.12;

    // Dusk sky: deep blue above, peach near the horizon.
    float up = 1.0 - coord.y;
    vec3 sky = mix(vec3(0.98, 0.62, 0.5), vec3(0.16, 0.2, 0.45), smoothstep(0.0, 0.9, up));
    sky = mix(sky, vec3(0.06, 0.06, 0.2), smoothstep(0.7, 1.1, up));
    sky *= mix(vec3(1.0), 0.7 + 0.6 * texture(tex, coord).rgb, 0.08);

    // Billowing: the shapes are read through a field that wobbles their edges.
    vec2 warp = vec2(fbm(uv * 3.0 + vec2(t * 1.3, -t)), fbm(uv * 3.0 + vec2(5.2 - t, t * 0.7 + 1.3))) - 0.5;
    float puff = fbm(uv * 7.0 + warp * 2.0 - vec2(t * 2.0, 0.0));

    vec3 col = sky;
    for (int k = 0; k < kShapes; k++) {
        float fk = float(k);
        // Each shape drifts along a wide, slow loop.
        vec2 centre = vec2(0.55 * aspect * sin(t * (0.5 + fk * 0.13) + fk * 1.9),
                           0.18 * cos(t * (0.7 + fk * 0.11) + fk * 2.7) + 0.05);
        float size = 0.17 + 0.03 * sin(t * 1.3 + fk);
        vec2 p = rot(t * (fk - 1.5) * 0.4) * (uv - centre + warp * 0.12) / size;
        float d = shape(k, p) * size;
        float cloud = smoothstep(0.06, -0.05, d - (puff - 0.5) * 0.09);
        float core = smoothstep(0.0, -0.12, d);
        // Lit from the low sun: bright rims, shaded bellies.
        vec3 lit = mix(vec3(0.55, 0.5, 0.65), vec3(1.0, 0.93, 0.88), clamp(puff * 1.4 - 0.2 + (p.y * 0.15), 0.0, 1.0));
        lit = mix(lit, lit * vec3(1.0, 0.85, 0.8), core * 0.5);
        col = mix(col, lit, cloud * 0.9);
    }
    // A thin haze in front of everything.
    col = mix(col, vec3(1.0, 0.85, 0.8), 0.1 * fbm(uv * 2.0 + t * 0.5));
    outputColor = vec4(col, 1.0);
}
