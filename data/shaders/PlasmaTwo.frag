#version 150

// Plasma Two: a liquid plasma of interfering waves with bright seams. `delta` sets the waves'
// frequency, `gamma` the contrast of the colours, `alpha` the opacity of the picture. The input
// picture tints faintly.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float alpha;
uniform float gamma;
uniform float delta;

in vec2 coord;

out vec4 outputColor;

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);
    float k = 2.0 + 4.0 * max(delta, 0.0);
    vec2 p = uv * k;
    float t = time * 0.6;

    // Iterated waves: each pass bends the plane by the one before.
    for (int i = 1; i < 6; i++) {
        float fi = float(i);
        p += vec2(0.6 / fi * sin(fi * p.y + t + 0.3 * fi) + 0.8, 0.4 / fi * sin(fi * p.x + t * 1.1 + 0.3 * fi) - 0.8);
    }
    float v = sin(p.x) * sin(p.y);
    vec3 color = vec3(0.5 + 0.5 * sin(p.x + vec3(0.0, 2.1, 4.2) + t * 0.2));
    color = mix(color, vec3(1.0, 0.95, 0.9), exp(-abs(v) * 8.0) * 0.6);
    color = pow(clamp(color, 0.0, 1.0), vec3(max(gamma, 0.05)));
    color *= mix(vec3(1.0), texture(tex, coord).rgb, 0.08);
    outputColor = vec4(color, clamp(alpha, 0.0, 1.0));
}
