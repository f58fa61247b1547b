#version 150

// Liquid: the picture seen through moving water. Layered waves push the picture about by up to
// `intensity` times a tenth of its height; flowSpeed sets how fast they flow and turbulence how
// fine and restless they get (0: one broad swell). The slopes of the water catch a little light.
uniform sampler2D tex;
uniform float intensity;
uniform float flowSpeed;
uniform float turbulence;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

// A smooth vector field of layered, mutually turned waves at position p (in picture heights).
vec2 flow(vec2 p, float t, float turb) {
    vec2 offset = vec2(0.0);
    float amplitude = 1.0;
    float frequency = 3.0;
    float total = 0.0;
    for (int i = 0; i < 4; ++i) {
        float layer = float(i);
        vec2 q = p * frequency + vec2(layer * 1.7, layer * 2.3);
        offset += amplitude * vec2(sin(q.y + t * (1.0 + 0.3 * layer) + sin(q.x * 0.7 + t)),
                                   cos(q.x - t * (0.8 + 0.2 * layer) + cos(q.y * 0.6 - t)));
        total += amplitude;
        // Turbulence: finer layers weigh more and spin on faster.
        amplitude *= 0.25 + 0.2 * turb;
        frequency *= 1.6 + 0.35 * turb;
        p = mat2(0.8, -0.6, 0.6, 0.8) * p;
    }
    return offset / total;
}

void main() {
    vec2 size = max(dimensions, vec2(1.0));
    vec2 aspect = vec2(size.x / size.y, 1.0);
    vec2 p = coord * aspect;
    float t = time * flowSpeed;
    float turb = clamp(turbulence, 0.0, 3.0);

    float strength = clamp(intensity, 0.0, 1.0);
    vec2 field = flow(p, t, turb);
    vec2 uv = coord + field * strength * 0.1 / aspect;
    // Fold back at the borders so the picture never smears.
    uv = 1.0 - abs(1.0 - mod(uv, 2.0));
    vec4 color = texture(tex, uv);

    // Light on the slopes: how fast the push changes towards the light, brightest on rising water.
    float e = 2.0 / size.y;
    vec2 ahead = flow(p + vec2(e), t, turb);
    float slope = dot(ahead - field, vec2(0.7071)) / e;
    float shine = clamp(slope * strength * 0.012, 0.0, 0.15);
    outputColor = vec4(min(color.rgb + shine * color.a, vec3(1.0)), color.a);
}
