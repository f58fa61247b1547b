#version 150

// Fractal: a slowly turning Julia set with glowing orbit traps. With enableAudio on the 14 mel
// bands steer it: the lows bend its constant and make it breathe, the mids turn its colours and
// the highs make its filaments flare. Silence (all bands 0) leaves it drifting on its own.
uniform float audio[14];
uniform sampler2D tex;
uniform float enableAudio;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const float TAU = 6.2831853;

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (coord - 0.5) * vec2(aspect, 1.0);

    float lows = 0.0;
    float mids = 0.0;
    float highs = 0.0;
    for (int i = 0; i < 14; i++) {
        float v = clamp(audio[i], 0.0, 1.5);
        if (i < 4) lows += v * 0.25;
        else if (i < 9) mids += v * 0.2;
        else highs += v * 0.2;
    }
    float gate = clamp(enableAudio, 0.0, 1.0);
    lows *= gate;
    mids *= gate;
    highs *= gate;

    // The constant swings along the circle where the set stays connected and rich.
    float angle = 2.3 + 0.75 * sin(time * 0.06) + lows * 0.25;
    vec2 c = 0.7885 * vec2(cos(angle), sin(angle)) * (1.0 - 0.03 * lows);
    float zoom = 0.8 + 0.1 * sin(time * 0.13) - 0.08 * lows;
    float turn = time * 0.03;
    vec2 z = mat2(cos(turn), sin(turn), -sin(turn), cos(turn)) * uv * 2.0 * zoom;

    float trap = 10.0;
    float escaped = 0.0;
    float n = 0.0;
    for (int i = 0; i < 72; i++) {
        z = vec2(z.x * z.x - z.y * z.y, 2.0 * z.x * z.y) + c;
        float m = dot(z, z);
        trap = min(trap, abs(z.x * z.y));
        if (m > 64.0) {
            escaped = 1.0;
            n = float(i) - log2(log2(m)) + 4.0;
            break;
        }
    }

    // Far from the set: deep blue; close to it: bright bands of the palette; inside: dark violet.
    vec3 palette = 0.5 + 0.5 * cos(TAU * (n * 0.045 + vec3(0.0, 0.12, 0.25) + time * 0.02 + mids * 0.5));
    float near = escaped > 0.5 ? smoothstep(2.0, 25.0, n) : 1.0;
    vec3 color = mix(vec3(0.01, 0.01, 0.05), palette * 1.2, near);
    if (escaped < 0.5) color = vec3(0.08, 0.02, 0.12);
    float glow = exp(-trap * (30.0 - 15.0 * clamp(highs, 0.0, 1.0)));
    color += vec3(0.6, 0.8, 1.0) * glow * (0.35 + 0.8 * highs) * (escaped > 0.5 ? 1.0 : 0.5);
    color += texture(tex, coord).rgb * 0.03;
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
