#version 150

// Isofractal: an isometric (hexagonal) lattice folded into itself a fixed number of times. alpha
// sets the colour cycling, beta and gamma the fold offsets, delta the zoom, and time turns and
// drifts the pattern. The input picture is not read.
uniform float time;
uniform vec2 dimensions;
uniform float alpha;
uniform float beta;
uniform float gamma;
uniform float delta;

in vec2 coord;

out vec4 outputColor;

// Distance to the edges of the hexagonal cell around p.
float hexEdge(vec2 p) {
    const vec2 k = vec2(0.8660254, 0.5);
    p = abs(p);
    return max(dot(p, k), p.y);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (coord - 0.5) * vec2(aspect, 1.0) * (3.0 / max(delta, 0.05));
    float t = time * 0.25;

    float trap = 10.0;
    float glow = 0.0;
    float zoom = 1.0;
    for (int i = 0; i < 7; i++) {
        // Fold into the positive sextant of the lattice, offset, and turn.
        uv = abs(uv) - vec2(0.55 + 0.12 * beta, 0.45 + 0.12 * gamma);
        float a = t + float(i) * 0.7 + alpha * 0.15;
        float ca = cos(a);
        float sa = sin(a);
        uv = vec2(ca * uv.x - sa * uv.y, sa * uv.x + ca * uv.y) * 1.45;
        zoom *= 1.45;
        float edge = abs(hexEdge(uv) - 0.6) / zoom;
        trap = min(trap, edge);
        glow += exp(-edge * 40.0) * 0.18;
    }

    float shade = clamp(1.0 - trap * 6.0, 0.0, 1.0);
    vec3 palette = 0.5 + 0.5 * cos(6.2831853 * (vec3(0.0, 0.33, 0.67) + trap * (2.0 + alpha) + t * 0.3));
    vec3 color = palette * (0.25 + 0.75 * shade) + vec3(glow);
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
