#version 150

// Heptagons: nested seven-sided frames turning against each other round the centre, like a
// kaleidoscope of neon heptagons sinking into the screen. Where the frames' pattern runs above
// "colorThreshold" the cells light up in colour; below it they stay dark glass. "color" tints
// the glow and the background (black leaves the neon palette alone). The input picture tints the
// glass faintly.
uniform sampler2D tex;
uniform vec3 color;
uniform float colorThreshold;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const float kTau = 6.2831853;
const float kSides = 7.0;
const int kFrames = 9;

// Distance-like value of a regular heptagon (its apothem scaled to 1) at radius r and angle a.
float heptagon(float r, float a) {
    float sector = kTau / kSides;
    float local = mod(a + sector * 0.5, sector) - sector * 0.5;
    return r * cos(local) / cos(sector * 0.5);
}

vec3 neon(float x) {
    return 0.5 + 0.5 * cos(kTau * (x + vec3(0.0, 0.33, 0.67)));
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);

    vec3 tint = clamp(color, 0.0, 1.0);
    vec3 col = vec3(0.01, 0.012, 0.03) + tint * 0.12 * (1.0 - length(uv));
    col *= mix(vec3(1.0), 0.7 + 0.6 * texture(tex, coord).rgb, 0.1);

    // Frames sink inwards forever: each frame's scale runs from large to small, then wraps.
    float flow = fract(time * 0.12);
    float radius = length(uv);
    float angle = atan(uv.y, uv.x);
    for (int i = 0; i < kFrames; i++) {
        float k = (float(i) + flow) / float(kFrames);
        float size = 0.06 * exp(k * 3.2);
        float turn = (mod(float(i), 2.0) < 0.5 ? 1.0 : -1.0) * time * 0.2 + float(i) * 0.45;
        float h = heptagon(radius / size, angle + turn);
        float fade = smoothstep(0.0, 0.15, k) * smoothstep(1.0, 0.8, k);
        // The frame's line, thin and glowing.
        float w = 0.035;
        float line = exp(-abs(h - 1.0) / w * 1.2) + 0.25 * exp(-abs(h - 1.0) * 6.0);
        vec3 hue = neon(float(i) * 0.11 + time * 0.03 + k * 0.4);
        hue = mix(hue, hue * 0.4 + tint, step(0.001, dot(tint, tint)) * 0.5);
        col += hue * line * fade * 0.9;
        // Inside the frame, a band of the pattern lights up where it passes the threshold.
        float pattern = 0.5 + 0.5 * sin(h * 9.0 - time * 0.8 + angle * 7.0);
        float lit = smoothstep(colorThreshold, colorThreshold + 0.08, pattern);
        float inside = smoothstep(1.0, 0.96, h) * smoothstep(0.55, 0.75, h);
        col += hue * lit * inside * fade * 0.35;
    }
    col = 1.0 - exp(-col * 1.4);
    outputColor = vec4(col, 1.0);
}
