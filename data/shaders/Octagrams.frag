#version 150

// Octagrams: a tunnel of eight-pointed stars. Star outlines come at the viewer out of the dark,
// each one turned a little against the one before, glowing in shifting neon and leaving a faint
// light in their points. The input picture tints the depths faintly.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const int kLayers = 14;
const float kTau = 6.2831853;

// Signed distance to a star polygon {8/3} of radius r (exact in its sector).
float octagram(vec2 p, float r) {
    const float n = 8.0;
    const float m = 3.0;
    float an = 3.14159265 / n;
    float en = 3.14159265 / m;
    vec2 acs = vec2(cos(an), sin(an));
    vec2 ecs = vec2(cos(en), sin(en));
    float bn = mod(atan(p.x, p.y), 2.0 * an) - an;
    p = length(p) * vec2(cos(bn), abs(sin(bn)));
    p -= r * acs;
    p += ecs * clamp(-dot(p, ecs), 0.0, r * acs.y / ecs.y);
    return length(p) * sign(p.x);
}

mat2 rot(float a) {
    float c = cos(a), s = sin(a);
    return mat2(c, -s, s, c);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);
    // The tunnel's axis drifts a little, so the stars sway.
    uv += 0.05 * vec2(sin(time * 0.31), cos(time * 0.27));

    vec3 col = vec3(0.0);
    float travel = time * 0.35;
    float base = floor(travel);
    for (int i = 0; i < kLayers; i++) {
        // Layer depth: far layers small, near ones big; they move towards the viewer.
        float id = base + float(i);
        float z = float(i) - fract(travel);  // 0 nearest .. kLayers far
        float depth = z + 0.6;
        float scale = 1.0 / depth;
        vec2 p = rot(id * 0.39 + time * 0.1) * uv;
        float d = octagram(p / scale, 0.8) * scale;
        float fog = exp(-depth * 0.18) * smoothstep(0.0, 0.6, z + 0.6);
        vec3 hue = 0.5 + 0.5 * cos(kTau * (id * 0.11 + vec3(0.0, 0.3, 0.6)));
        float line = 0.004 / (abs(d) + 0.003);
        float fill = smoothstep(0.0, -0.03 * scale, d) * 0.05 + exp(-abs(d) * 40.0) * 0.15;
        col += hue * (line * 0.6 + fill) * fog;
    }
    col += vec3(0.05, 0.02, 0.1) * exp(-length(uv) * 4.0);
    col *= mix(vec3(1.0), 0.7 + 0.6 * texture(tex, coord).rgb, 0.08);
    col = 1.0 - exp(-col * 1.3);
    outputColor = vec4(col, 1.0);
}
