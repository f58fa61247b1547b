#version 150

// GlowBeat: neon polygons that kick outwards on a steady 120 bpm beat and settle back, turning
// in alternate directions around a pulsing core, with light rays on every kick.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const float TAU = 6.2831853;

vec3 hue(float h) {
    return 0.5 + 0.5 * cos(TAU * (h + vec3(0.0, 0.33, 0.67)));
}

// Distance to the outline of a regular polygon with the given number of sides.
float polygon(vec2 p, float sides, float radius) {
    float a = atan(p.y, p.x);
    float seg = TAU / sides;
    float r = length(p) * cos(mod(a + seg * 0.5, seg) - seg * 0.5);
    return abs(r - radius);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    // coord's y grows downwards: turn it so that positive y is up.
    vec2 uv = vec2(coord.x - 0.5, 0.5 - coord.y) * vec2(aspect, 1.0);
    float beats = time * 2.0;
    float phase = fract(beats);
    float bar = floor(beats);
    float kick = exp(-phase * 5.0);
    float accent = mod(bar, 4.0) < 0.5 ? 1.4 : 1.0;

    vec3 color = vec3(0.0);
    for (int i = 0; i < 6; i++) {
        float fi = float(i);
        float dir = mod(fi, 2.0) < 0.5 ? 1.0 : -1.0;
        float a = dir * time * (0.2 + fi * 0.05) + bar * 0.3 * dir;
        vec2 p = mat2(cos(a), sin(a), -sin(a), cos(a)) * uv;
        float radius = 0.07 + fi * 0.065 + kick * 0.02 * (fi + 1.0) * accent;
        float d = polygon(p, 3.0 + mod(fi, 4.0), radius);
        float w = 0.003 + 0.002 * kick;
        vec3 tint = hue(fi * 0.12 + time * 0.05 + bar * 0.07);
        color += tint * (w / (d + w) * exp(-d * 12.0) + w * w / (d * d + w * w)) * (0.3 + 0.6 * kick * accent);
    }

    float r = length(uv);
    float ang = atan(uv.y, uv.x);
    float rays = pow(0.5 + 0.5 * cos(ang * 12.0 + time * 0.5), 8.0);
    color += hue(time * 0.05 + 0.5) * rays * kick * accent * 0.3 * exp(-r * 2.0);
    color += hue(time * 0.05 + 0.6) * (0.02 + 0.05 * kick) / (r * r * 20.0 + 0.05);
    color += vec3(0.1, 0.05, 0.2) * kick * accent * 0.3;

    color = 1.0 - exp(-color * 1.3);
    color += texture(tex, coord).rgb * 0.03;
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
