#version 150

// Snowfall: white flakes falling over the input, three layers of them, the nearer ones larger and
// faster, swaying sideways with "time". "dimensions" is the picture's size in pixels. The node
// draws its flakes as small copies of the input with the kit; this program is what the node's
// live editing opens.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }

void main() {
    vec2 size = max(dimensions, vec2(1.0));
    vec4 color = texture(tex, coord);
    float snow = 0.0;
    for (int layer = 0; layer < 3; ++layer) {
        float l = float(layer);
        float cell = 24.0 + 16.0 * l;
        vec2 p = coord * size;
        p.y -= time * (30.0 + 25.0 * l);
        p.x += sin(time * 0.7 + p.y * 0.02 + l) * 6.0;
        vec2 id = floor(p / cell);
        vec2 centre = (id + 0.2 + 0.6 * vec2(hash(id + l), hash(id + l + 7.0))) * cell;
        float radius = 1.5 + l;
        snow = max(snow, 1.0 - smoothstep(radius - 1.0, radius, length(p - centre)));
    }
    outputColor = vec4(mix(color.rgb, vec3(1.0), snow), max(color.a, snow));
}
