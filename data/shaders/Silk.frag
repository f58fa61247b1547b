#version 150

// Silk: a sheet of silk rippling in a slow draught. The cloth's folds come from a flow field that
// pushes the weave round on itself; light runs along the folds with the anisotropic sheen of silk.
// "scale" sets the size of the folds, "flow" how far the draught twists them, "hueShift" the dye,
// "sheen" the glint along the ridges, "brightness" the light. The input picture tints the cloth
// faintly.
uniform sampler2D tex;
uniform float scale;
uniform float flow;
uniform float hueShift;
uniform float sheen;
uniform float brightness;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

// The cloth's fold phase at p: the flow field advects the coordinates a few times.
float folds(vec2 p, float t) {
    float amount = clamp(flow, 0.0, 0.2) * 22.0;
    for (int i = 1; i < 7; i++) {
        float fi = float(i);
        p.x += amount / fi * sin(fi * 0.9 * p.y + t * 0.6 + 0.3 * fi);
        p.y += amount / fi * cos(fi * 0.7 * p.x + t * 0.45 + 1.7 * fi);
    }
    return p.x * 0.9 + p.y * 0.45;
}

vec3 hueRotate(vec3 c, float a) {
    const vec3 k = vec3(0.57735);
    float ca = cos(a);
    return c * ca + cross(k, c) * sin(a) + k * dot(k, c) * (1.0 - ca);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 p = (coord - 0.5) * vec2(aspect, 1.0) * 3.0 / max(scale, 0.1);
    float t = time;

    // The cloth's surface: height is a sine of the fold phase; its slope gives the normal.
    float e = 0.01;
    float f0 = folds(p, t);
    float fx = folds(p + vec2(e, 0.0), t);
    float fy = folds(p + vec2(0.0, e), t);
    vec2 grad = vec2(fx - f0, fy - f0) / e;
    float phase = f0 * 2.2;
    float height = sin(phase);
    vec2 slope = cos(phase) * grad * 2.2 * 0.18;
    vec3 n = normalize(vec3(-slope, 1.0));

    // Dye: deep crimson in the troughs to rose gold on the ridges.
    vec3 trough = vec3(0.22, 0.01, 0.08);
    vec3 ridge = vec3(0.85, 0.32, 0.36);
    vec3 dye = mix(trough, ridge, 0.5 + 0.5 * height);
    dye = max(hueRotate(dye, hueShift * 6.2831853), 0.0);

    vec3 light = normalize(vec3(-0.4, 0.6, 0.7));
    float diffuse = 0.35 + 0.65 * max(dot(n, light), 0.0);

    // Anisotropic sheen: the threads run across the folds, so the glint stretches along them.
    vec2 thread = normalize(vec2(-grad.y, grad.x) + 1e-4);
    vec3 tangent = normalize(vec3(thread, 0.0) - n * dot(vec3(thread, 0.0), n));
    vec3 halfway = normalize(light + vec3(0.0, 0.0, 1.0));
    float th = dot(tangent, halfway);
    float aniso = pow(sqrt(max(1.0 - th * th, 0.0)), 40.0);
    float glint = pow(max(dot(n, halfway), 0.0), 8.0);

    vec3 color = dye * diffuse;
    color += mix(dye, vec3(1.0, 0.92, 0.85), 0.6) * aniso * sheen * 4.0 * glint;
    color += vec3(1.0, 0.95, 0.9) * pow(glint, 6.0) * sheen * 1.5;

    // Soft shadow in the folds and a gentle vignette.
    color *= 0.75 + 0.25 * smoothstep(-1.0, 0.6, height);
    vec2 v = coord - 0.5;
    color *= 1.0 - 0.4 * dot(v, v);

    vec3 feed = texture(tex, coord).rgb;
    color *= mix(vec3(1.0), 0.6 + 0.8 * feed, 0.1);
    color *= brightness * 0.8;
    color = 1.0 - exp(-color * 1.4);
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
