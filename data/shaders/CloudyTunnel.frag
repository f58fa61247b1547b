#version 150

// CloudyTunnel: a flight down a tunnel of billowing clouds towards a bright light at its end.
// Two layers of cloud wall turn slowly at different depths; the light warms the clouds near it.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

float hash(vec3 p) {
    p = fract(p * vec3(0.1031, 0.1030, 0.0973));
    p += dot(p, p.yxz + 33.33);
    return fract((p.x + p.y) * p.z);
}

float noise(vec3 p) {
    vec3 i = floor(p);
    vec3 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(mix(hash(i), hash(i + vec3(1, 0, 0)), f.x),
                   mix(hash(i + vec3(0, 1, 0)), hash(i + vec3(1, 1, 0)), f.x), f.y),
               mix(mix(hash(i + vec3(0, 0, 1)), hash(i + vec3(1, 0, 1)), f.x),
                   mix(hash(i + vec3(0, 1, 1)), hash(i + vec3(1, 1, 1)), f.x), f.y), f.z);
}

float fbm(vec3 p) {
    float sum = 0.0;
    float amp = 0.55;
    for (int i = 0; i < 4; i++) {
        sum += amp * noise(p);
        p = p * 2.1 + vec3(3.1, 1.7, 0.4);
        amp *= 0.48;
    }
    return sum;
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    // coord's y grows downwards: turn it so that positive y is up.
    vec2 uv = vec2(coord.x - 0.5, 0.5 - coord.y) * vec2(aspect, 1.0);
    // The tunnel's end wanders a little.
    uv -= 0.08 * vec2(sin(time * 0.3), cos(time * 0.23));
    float r = length(uv);
    float a = atan(uv.y, uv.x);

    vec3 color = vec3(0.0);
    float remaining = 1.0;
    for (int layer = 0; layer < 2; layer++) {
        float fl = float(layer);
        float depth = (0.35 + fl * 0.25) / max(r, 0.02) + time * (0.9 - fl * 0.3);
        float turn = a + time * (0.05 + fl * 0.04) * (fl > 0.5 ? -1.0 : 1.0);
        vec3 p = vec3(cos(turn) * 2.5, sin(turn) * 2.5, depth * 1.5);
        float density = smoothstep(0.4, 0.75, fbm(p + fl * 11.0));
        float nearLight = exp(-r * 3.0);
        vec3 lit = mix(vec3(0.15, 0.2, 0.45), vec3(1.0, 0.7, 0.55), nearLight);
        lit = mix(lit, vec3(0.9, 0.5, 0.8), 0.3 * (1.0 - nearLight) * fl);
        lit *= 0.3 + 1.0 * smoothstep(0.3, 0.8, fbm(p * 1.7 + 4.0));
        lit *= 0.4 + 0.6 * smoothstep(1.0, 0.1, r);
        float alpha = density * smoothstep(0.03, 0.2, r);
        color += remaining * alpha * lit;
        remaining *= 1.0 - alpha * 0.85;
    }
    // The light at the end of the tunnel, seen through what the clouds leave open.
    vec3 glow = vec3(1.0, 0.85, 0.7) * (0.03 / (r * r + 0.01)) + vec3(0.05, 0.08, 0.2);
    color += remaining * glow * 0.5;
    color = 1.0 - exp(-color * 1.3);
    color += texture(tex, coord).rgb * 0.03;
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
