#version 150

// Warpspeed: stars stretched into streaks as the ship jumps. Streaks fly out of the centre at
// `speed`, wound by `twist`; `tunnelDepth` sets how deep the tunnel reaches, `noiseScale` how many
// streaks it holds, `contrast` how thin and sparse they are. `centerGlow` lights the vanishing
// point, `brightness` the whole; the streaks are drawn in `starColor` over `bgColor`. The input
// picture tints faintly.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float speed;
uniform float twist;
uniform float tunnelDepth;
uniform float noiseScale;
uniform float contrast;
uniform float centerGlow;
uniform float brightness;
uniform vec3 bgColor;
uniform vec3 starColor;

in vec2 coord;

out vec4 outputColor;

float hash(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

// Value noise, periodic in x with the period `period` (the angle wraps round the tunnel).
float noise(vec2 p, float period) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    float x0 = mod(i.x, period);
    float x1 = mod(i.x + 1.0, period);
    float a = hash(vec2(x0, i.y));
    float b = hash(vec2(x1, i.y));
    float c = hash(vec2(x0, i.y + 1.0));
    float d = hash(vec2(x1, i.y + 1.0));
    return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);
    float r = max(length(uv), 1e-3);
    float depth = tunnelDepth * 40.0 / r;
    float angle = atan(uv.y, uv.x) / 6.2831853 + twist * depth * 0.1;

    float lanes = floor(max(noiseScale, 1.0) * 8.0);
    float z = depth - time * speed * 1.2;
    float streaks = 0.0;
    for (int layer = 0; layer < 2; layer++) {
        float fl = float(layer);
        vec2 p = vec2(fract(angle + fl * 0.37) * lanes * (1.0 + fl), z * (2.0 + fl) + fl * 17.0);
        float n = noise(p, lanes * (1.0 + fl));
        streaks += pow(n, max(contrast, 1.0)) * (1.0 - fl * 0.4);
    }
    // Streaks appear out of the depth and brighten towards the rim.
    streaks *= smoothstep(0.02, 0.25, r) * 3.0;

    vec3 color = bgColor + starColor * streaks;
    color += starColor * centerGlow * 0.02 / (r * r + 0.01) * vec3(0.7, 0.85, 1.0);
    color *= brightness;
    color *= mix(vec3(1.0), texture(tex, coord).rgb, 0.08);
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
