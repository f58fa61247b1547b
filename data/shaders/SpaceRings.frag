#version 150

// SpaceRings: rings of glowing particles wheeling round a faint core in deep space, each ring
// tilted its own way and turning at its own pace, over a dusting of stars. Particles on the near
// side of a ring are bigger and brighter. "particleSize" the particles' size, "ringCount" how
// many rings (1 to 10; a fraction fades the last in), "colorVariation" how far the rings' colours
// spread from ice blue. The input picture tints the space faintly.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float particleSize;
uniform float ringCount;
uniform float colorVariation;

in vec2 coord;

out vec4 outputColor;

const int kMaxRings = 10;
const float kTau = 6.2831853;

float hash12(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);

    // Stars and a faint core.
    vec2 cell = floor(coord * dimensions / 3.0);
    float star = step(0.996, hash12(cell)) * (0.4 + 0.6 * hash12(cell + 7.0));
    vec3 col = vec3(star) * vec3(0.8, 0.85, 1.0) * 0.7;
    col += vec3(0.5, 0.35, 0.9) * exp(-length(uv) * 6.0) * 0.5 + vec3(0.01, 0.01, 0.03);
    col *= mix(vec3(1.0), 0.7 + 0.6 * texture(tex, coord).rgb, 0.1);

    float rings = clamp(ringCount, 1.0, float(kMaxRings));
    float size = max(particleSize, 0.002);
    for (int i = 0; i < kMaxRings; i++) {
        float fi = float(i);
        if (fi >= ceil(rings)) break;
        float presence = clamp(rings - fi, 0.0, 1.0);
        float radius = 0.16 + fi * 0.06 + 0.02 * sin(time * 0.3 + fi);
        float tilt = 1.15 + 0.22 * sin(fi * 2.3 + time * 0.1);  // how flat the ring looks
        float roll = 0.4 * sin(fi * 1.7 + time * 0.07) + 0.25 * sin(time * 0.05);
        float spin = time * (0.5 - fi * 0.035) * (mod(fi, 2.0) < 0.5 ? 1.0 : -1.0);
        float n = floor(10.0 + fi * 5.0);  // particles on the ring

        // Into the ring's plane: undo the roll, then unsquash the tilt.
        float cr = cos(roll), sr = sin(roll);
        vec2 q = mat2(cr, sr, -sr, cr) * uv;
        float squash = cos(tilt);
        vec2 plane = vec2(q.x, q.y / max(squash, 0.05));
        float a = atan(plane.y, plane.x);
        float k0 = floor((a - spin) / kTau * n);
        vec3 hue = 0.5 + 0.5 * cos(kTau * (fi * 0.19 * colorVariation * 2.0 + vec3(0.55, 0.62, 0.72)));
        hue = mix(vec3(0.6, 0.8, 1.0), hue * 1.3, clamp(colorVariation * 1.6, 0.0, 1.0));
        // The two particles whose slots bracket this angle.
        for (int j = 0; j < 2; j++) {
            float k = k0 + float(j);
            float pa = k / n * kTau + spin;
            vec2 pp = vec2(cos(pa), sin(pa)) * radius;
            float front = 0.5 + 0.5 * sin(pa);  // near side of the ring is its lower half on screen
            vec2 screen = vec2(pp.x, pp.y * squash);
            screen = mat2(cr, -sr, sr, cr) * screen;
            float twinkle = 0.75 + 0.25 * sin(time * 3.0 + k * 1.7 + fi);
            float r = size * (0.5 + 0.6 * (1.0 - front));
            float d = length(uv - screen);
            float glow = r * r / (d * d + r * r * 0.08);
            col += hue * glow * 0.06 * twinkle * presence * (0.5 + 0.7 * (1.0 - front));
        }
        // The faint trail of the ring itself.
        float ringD = abs(length(plane) - radius) * squash;
        col += hue * exp(-ringD / (size * 0.3)) * 0.05 * presence;
    }
    col = 1.0 - exp(-col * 1.3);
    outputColor = vec4(col, 1.0);
}
