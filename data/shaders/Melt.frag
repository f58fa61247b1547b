#version 150

// Melt: psychedelic colour bands that melt and drip into one another. The picture is folded by a
// few rounds of sine warping and coloured by a cycling rainbow. "spread" how far the warping
// reaches, "cycles" how many colour bands run across it, "speed" the melt, "smoothness" how sharp
// the bands are (0 soft, 1 hard), "offset" shifts the colours. The input picture tints the colours
// faintly.
uniform sampler2D tex;
uniform float time;
uniform float spread;
uniform float cycles;
uniform float speed;
uniform float smoothness;
uniform float offset;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 p = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0) * 3.0;
    float t = time * speed * 0.3;

    for (int i = 1; i < 8; i++) {
        float fi = float(i);
        p.x += spread * 0.6 / fi * sin(fi * p.y + t + 0.3 * fi) + 0.8;
        p.y += spread * 0.6 / fi * cos(fi * p.x + t * 0.8 + 0.5 * fi) - 0.4;
    }

    float v = (sin(p.x) + sin(p.y)) * 0.25 + 0.5;
    float band = fract(v * max(cycles, 0.01) + offset + t * 0.1);
    // Harden the bands: with smoothness 0 the rainbow flows, with 1 it splits into flat stripes.
    float hard = clamp(smoothness, 0.0, 1.0);
    float steps = 6.0;
    float stepped = (floor(band * steps) + smoothstep(0.5 - 0.5 * (1.0 - hard), 0.5 + 0.5 * (1.0 - hard), fract(band * steps))) / steps;
    band = mix(band, stepped, hard);
    vec3 color = 0.5 + 0.5 * cos(6.2831853 * (band + vec3(0.0, 0.33, 0.67)));
    color *= 0.75 + 0.25 * sin(p.x * 0.5 + p.y * 0.5);

    color *= mix(vec3(1.0), 0.6 + 0.8 * texture(tex, coord).rgb, 0.1);
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
