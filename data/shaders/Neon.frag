#version 150

// Neon: redraws the picture's edges as glowing neon tubes over a darkened copy of it. A sharp
// edge gives the tube's core; rings of samples further out find edges nearby and add a halo that
// falls off as glow / distance, so `glow` widens and brightens the halo. The tubes' colour runs
// through the rainbow across the picture and drifts with time at `speed`; `intensity` scales
// the light. Edges of the picture's alpha light up too, and the halo spills into transparent parts.
uniform sampler2D tex;
uniform float intensity;
uniform float speed;
uniform float glow;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const int Rings = 3;
const int RingSamples = 6;
const float RingRadius[3] = float[3](2.0, 6.0, 14.0);
const vec2 RingDirection[6] = vec2[6](vec2(1.0, 0.0), vec2(0.5, 0.866), vec2(-0.5, 0.866), vec2(-1.0, 0.0),
                                      vec2(-0.5, -0.866), vec2(0.5, -0.866));

float lightAt(vec2 uv) {
    vec4 c = texture(tex, uv);
    return dot(c.rgb, vec3(0.299, 0.587, 0.114)) * c.a + c.a * 0.25;
}

vec3 rainbow(float hue) {
    return clamp(abs(mod(hue * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0);
}

void main() {
    vec2 pixel = 1.0 / max(dimensions, vec2(1.0));
    vec4 color = texture(tex, coord);
    float centre = lightAt(coord);

    float dx = lightAt(coord + vec2(pixel.x, 0.0)) - lightAt(coord - vec2(pixel.x, 0.0));
    float dy = lightAt(coord + vec2(0.0, pixel.y)) - lightAt(coord - vec2(0.0, pixel.y));
    float core = smoothstep(0.04, 0.3, length(vec2(dx, dy)));

    // Halo: the spread of brightness on rings of 2, 6 and 14 pixels tells how near an edge is.
    float halo = 0.0;
    for (int ring = 0; ring < Rings; ++ring) {
        float radius = RingRadius[ring];
        vec2 turn = ring == 1 ? vec2(0.866, 0.5) : vec2(1.0, 0.0);
        float lo = centre, hi = centre;
        for (int i = 0; i < RingSamples; ++i) {
            vec2 d = RingDirection[i];
            d = vec2(d.x * turn.x - d.y * turn.y, d.x * turn.y + d.y * turn.x);
            float v = lightAt(coord + d * radius * pixel);
            lo = min(lo, v);
            hi = max(hi, v);
        }
        float near = smoothstep(0.05, 0.35, hi - lo);
        halo += near * glow / (radius * pixel.y) * 0.35;
    }

    float hue = dot(coord, vec2(0.45, 0.25)) + centre * 0.3 + time * speed * 0.15;
    vec3 tube = rainbow(fract(hue));
    float strength = max(intensity, 0.0);
    vec3 light = tube * (core * 0.8 + halo) * strength + vec3(core * core) * 0.35 * strength;
    vec3 rgb = color.rgb * 0.12 + light;
    rgb = 1.0 - exp(-rgb * 1.4);

    float alpha = max(color.a, clamp(max(max(light.r, light.g), light.b), 0.0, 1.0));
    outputColor = vec4(rgb, alpha);
}
