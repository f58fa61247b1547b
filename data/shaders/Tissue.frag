#version 150

// Tissue: living cells under the microscope, membranes folding and pulsing. The plane is folded
// by `cycles` rounds of waves (capped), bent by `distortionAmount` and rippled by `waveIntensity`;
// `modulationSpeed` sets how fast the tissue breathes. Stained in pinks and purples; the input
// picture tints faintly.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float modulationSpeed;
uniform float distortionAmount;
uniform float waveIntensity;
uniform int cycles;

in vec2 coord;

out vec4 outputColor;

const int MAX_CYCLES = 64;

// sin(x) by a parabola per half wave: the folds keep their soft shapes at a fraction of the cost.
vec2 wave(vec2 x) {
    vec2 u = fract(x * 0.15915494 + 0.5) - 0.5;
    return 8.0 * u - 16.0 * u * abs(u);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0) * 6.0;
    float t = time * modulationSpeed * 0.3;
    int rounds = clamp(cycles, 1, MAX_CYCLES);

    vec2 p = uv;
    float membrane = 0.0;
    for (int i = 0; i < MAX_CYCLES; i++) {
        if (i >= rounds) {
            break;
        }
        float fi = float(i) + 1.0;
        // Each round folds the plane a little with a wave crossing it.
        vec2 fold = wave(p.yx * (0.7 + 0.02 * fi) * distortionAmount + vec2(t, -t) + fi * 0.9);
        p += fold * 0.35 * inversesqrt(fi) + waveIntensity * 0.05 * wave(p.yx * 1.3 + t * 0.7 + 1.5707963);
        membrane += abs(wave(vec2(p.x + p.y)).x);
    }
    membrane /= float(rounds);
    // Cells: the folded plane's lattice; their walls are the membranes.
    vec2 cell = fract(p * 0.5) - 0.5;
    float wall = 1.0 - smoothstep(0.0, 0.35, min(abs(cell.x), abs(cell.y)));
    float nucleus = smoothstep(0.18, 0.05, length(cell));

    vec3 stain = mix(vec3(0.85, 0.35, 0.55), vec3(0.45, 0.2, 0.65), membrane);
    vec3 color = mix(vec3(0.98, 0.85, 0.9), stain, 0.5 + 0.4 * wall);
    color = mix(color, vec3(0.3, 0.1, 0.4), nucleus * 0.7);
    color *= 0.6 + 0.5 * membrane;
    color *= mix(vec3(1.0), texture(tex, coord).rgb, 0.08);
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
