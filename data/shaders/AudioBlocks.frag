#version 150

// Blocks: rows of glowing blocks sliding past at different depths, bouncing with the low band of
// the audio (audioLow) and flashing with the high band (audioHigh). size is the size of the
// blocks, speed how fast the rows slide, ySpread how far the blocks scatter up and down; "audio"
// carries the size once more and sets how far the blocks bounce.
uniform sampler2D tex;
uniform float size;
uniform float speed;
uniform float ySpread;
uniform float audio;
uniform float time;
uniform vec2 dimensions;
uniform float audioLow;
uniform float audioHigh;

in vec2 coord;

out vec4 outputColor;

const float TAU = 6.2831853;

float hash(float n) {
    return fract(sin(n * 91.3458) * 47453.5453);
}

vec3 hue(float h) {
    return 0.5 + 0.5 * cos(TAU * (h + vec3(0.0, 0.33, 0.67)));
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    // coord's y grows downwards: turn it so that positive y is up.
    vec2 uv = vec2(coord.x - 0.5, 0.5 - coord.y) * vec2(aspect, 1.0);
    float low = clamp(audioLow, 0.0, 2.0);
    float high = clamp(audioHigh, 0.0, 2.0);
    float beat = 0.5 + 0.5 * sin(time * 4.0);

    vec3 color = mix(vec3(0.02, 0.01, 0.05), vec3(0.05, 0.02, 0.1), coord.y);
    // Rows from far to near, so the near ones cover the far ones.
    for (int row = 0; row < 4; row++) {
        float fr = float(row);
        float depth = 0.45 + fr * 0.25;
        float baseY = 0.28 - fr * 0.18;
        float width = 0.09 * max(size, 0.05) * depth;
        float pitch = width * 1.6;
        float x = uv.x + time * speed * 0.05 * depth * (mod(fr, 2.0) < 0.5 ? 1.0 : -1.0) + fr * 3.7;
        float id = floor(x / pitch);
        float local = x - (id + 0.5) * pitch;
        float h = hash(id + fr * 17.0);
        float bounce = (0.2 * beat + 0.8 * low) * audio * 0.04 * depth * h;
        float y = baseY + (h - 0.5) * ySpread * 0.25 + bounce;
        float height = width * (0.8 + 0.6 * hash(id * 3.3 + fr)) * (1.0 + 0.5 * low);
        vec2 d = vec2(abs(local), abs(uv.y - y)) - vec2(width * 0.5, height * 0.5);
        float box = length(max(d, 0.0)) + min(max(d.x, d.y), 0.0);
        vec3 tint = hue(h * 0.3 + fr * 0.15 + time * 0.02 + 0.55);
        float flash = high * step(0.6, hash(id + floor(time * 6.0) + fr));
        vec3 face = tint * (0.35 + 0.4 * depth) * (1.0 + 0.6 * smoothstep(-height * 0.5, height * 0.5, uv.y - y));
        face += vec3(1.0) * flash * 0.6;
        float inside = smoothstep(0.002, -0.002, box);
        float rim = exp(-abs(box) * 220.0);
        float glow = exp(-max(box, 0.0) * 30.0) * 0.25;
        color = mix(color, face, inside);
        color += tint * (rim * 0.8 + glow) * (0.6 + flash);
    }
    color += texture(tex, coord).rgb * 0.03;
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
