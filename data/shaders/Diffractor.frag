#version 150

// Diffractor: light through a handful of pinholes. Each hole sends out circular waves; where they
// meet they build bright and dark fringes, and since red, green and blue have different
// wavelengths the fringes split into rainbow edges. "count" holes (1 to 10) stand on a ring of
// radius "spacing", "scramble" shakes them out of the ring and lets them wander, "scale" widens
// the wavelengths, "speed" runs the waves outwards. "red", "green" and "blue" weigh the three
// colours. The input picture tints the light faintly.
uniform sampler2D tex;
uniform float spacing;
uniform float speed;
uniform float scale;
uniform int count;
uniform float scramble;
uniform float time;
uniform vec2 dimensions;
uniform float red;
uniform float green;
uniform float blue;

in vec2 coord;

out vec4 outputColor;

const int kMaxHoles = 10;
const float kTau = 6.2831853;

vec2 hash21(float n) {
    return fract(sin(vec2(n * 12.9898, n * 78.233)) * 43758.5453);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);

    int holes = clamp(count, 1, kMaxHoles);
    // Wavelengths of red, green and blue, in picture heights.
    vec3 lambda = vec3(0.034, 0.028, 0.023) * max(scale, 0.05);
    float phase = time * speed * 0.6;

    vec3 sumCos = vec3(0.0);
    vec3 sumSin = vec3(0.0);
    for (int i = 0; i < kMaxHoles; i++) {
        if (i >= holes) break;
        float fi = float(i);
        float angle = kTau * fi / float(holes) + time * 0.05;
        vec2 ring = vec2(cos(angle), sin(angle)) * spacing * 0.5;
        vec2 jitter = hash21(fi + 1.0) - 0.5;
        vec2 wander = vec2(sin(time * 0.23 + fi * 2.1), cos(time * 0.19 + fi * 1.7));
        vec2 hole = ring + (jitter * 0.6 + wander * 0.15) * scramble;
        float d = length(uv - hole);
        // Waves of each colour: phase = distance over wavelength, running outwards in time.
        vec3 w = kTau * d / lambda - phase;
        float fall = 1.0 / (1.0 + d * 2.0);
        sumCos += cos(w) * fall;
        sumSin += sin(w) * fall;
    }
    // Intensity of the summed waves, normalised by the number of holes.
    vec3 intensity = (sumCos * sumCos + sumSin * sumSin) / float(holes * holes);
    // Plus the wave crests themselves, faintly, so even one hole shows its rings.
    intensity = intensity * 0.85 + 0.35 / float(holes) * (sumCos * sumCos) / float(holes * holes);
    intensity = pow(intensity, vec3(0.8)) * 1.6;

    vec3 color = intensity * vec3(red, green, blue);
    // A soft halo round the holes keeps the middle bright.
    color += vec3(red, green, blue) * 0.08 / (1.0 + dot(uv, uv) * 12.0);
    color *= mix(vec3(1.0), 0.7 + 0.6 * texture(tex, coord).rgb, 0.08);
    color = 1.0 - exp(-color * 1.4);
    outputColor = vec4(color, 1.0);
}
