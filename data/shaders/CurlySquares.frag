#version 150

// Curly: nested squares wound into a curling spiral. Each square turns a little further than
// the one around it, so the outlines curl into a vortex that breathes and turns. `size` sets the
// squares' spacing, `alpha` how fast they turn, `beta` how far they curl, `gamma` how many of them
// are lit at once (a travelling band); the gaps are filled with `color`. The input picture tints
// faintly.
uniform sampler2D tex;
uniform vec3 color;
uniform float time;
uniform float size;
uniform float alpha;
uniform float beta;
uniform float gamma;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);
    float spacing = 0.025 + 0.05 * max(size, 0.0);

    // Each square (a ring of the Chebyshev distance) is turned by an angle that grows inwards:
    // solve for the ring the point lies on after turning by that ring's angle, refined twice.
    float r = max(abs(uv.x), abs(uv.y));
    vec2 q = uv;
    float ring = 0.0;
    for (int i = 0; i < 3; i++) {
        ring = floor(r / spacing);
        float angle = time * alpha * 0.5 + beta * 1.2 / (1.0 + ring * 0.25) * sin(time * 0.3 + ring * 0.15)
                      + ring * beta * 0.12;
        float c = cos(angle);
        float s = sin(angle);
        q = mat2(c, -s, s, c) * uv;
        r = max(abs(q.x), abs(q.y));
    }
    float inRing = fract(r / spacing);
    float edge = min(inRing, 1.0 - inRing) * spacing;
    float pixel = 1.5 / max(dimensions.y, 1.0);
    float line = smoothstep(pixel * 1.5, 0.0, edge - pixel * 0.5);

    // A band of lit squares travels outwards.
    float count = max(gamma, 0.5);
    float band = 0.5 + 0.5 * cos(6.2831853 * (ring / count - time * 0.25));
    vec3 hue = 0.5 + 0.5 * cos(6.2831853 * (ring * 0.035 - time * 0.05 + vec3(0.0, 0.33, 0.67)));
    vec3 result = color * 0.5 * (1.0 - line) * (0.4 + 0.6 * band);
    result += hue * line * (0.35 + 0.9 * band);
    result += hue * exp(-edge / spacing * 8.0) * 0.25 * band;
    result *= mix(vec3(1.0), texture(tex, coord).rgb, 0.08);
    outputColor = vec4(clamp(result, 0.0, 1.0), 1.0);
}
