#version 150

// Scratchy: worn film. Scratches run down the picture (or across it when `direction` is 1), each
// a thin, wavering line that lives for a few frames of an 18-frame-a-second clock, mostly light,
// sometimes dark; dust specks pop up and the exposure flickers. `amount` sets how many scratches
// (up to 16) and specks there are and how strongly the picture flickers. Sizes are in pixels.
uniform sampler2D tex;
uniform float amount;
uniform int direction;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const int MaxScratches = 16;

float hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

void main() {
    vec2 size = max(dimensions, vec2(1.0));
    float level = clamp(amount, 0.0, 1.0);
    float frame = floor(time * 18.0);
    vec4 color = texture(tex, coord);

    bool across = direction != 0;
    float along = across ? coord.x : coord.y;
    float position = across ? coord.y * size.y : coord.x * size.x;
    float span = across ? size.y : size.x;

    float light = 0.0;
    float dark = 0.0;
    int count = int(ceil(level * float(MaxScratches)));
    for (int i = 0; i < MaxScratches; ++i) {
        if (i >= count) break;
        float id = float(i);
        float life = floor(frame / (2.0 + floor(hash(vec2(id, 1.0)) * 6.0)));
        float seed = hash(vec2(id, life));
        float centre = seed * span + sin(along * 7.0 + id * 3.1 + frame * 0.3) * 2.0;
        float width = 0.5 + 1.3 * hash(vec2(life, id + 5.0));
        float start = hash(vec2(id + 11.0, life)) * 0.7 - 0.2;
        float end = start + 0.3 + 0.8 * hash(vec2(id + 17.0, life));
        float inside = smoothstep(start, start + 0.05, along) * (1.0 - smoothstep(end - 0.05, end, along));
        float line = 1.0 - smoothstep(width * 0.5, width * 0.5 + 1.0, abs(position - centre));
        float grain = 0.55 + 0.45 * hash(vec2(floor(along * span * 0.25), id + life));
        float mark = line * inside * grain;
        if (hash(vec2(id + 23.0, life)) < 0.75) light = max(light, mark);
        else dark = max(dark, mark);
    }

    // Dust: at most one speck in every cell of 28 pixels, shown on some frames.
    vec2 cellCoord = coord * size / 28.0;
    vec2 cell = floor(cellCoord);
    float shown = step(hash(cell + frame * 0.731), level * 0.08);
    vec2 spot = vec2(hash(cell + frame + 3.0), hash(cell + frame + 7.0));
    float radius = (0.6 + 1.8 * hash(cell - frame)) / 28.0;
    float speck = shown * (1.0 - smoothstep(radius * 0.6, radius, length(fract(cellCoord) - spot)));

    float flicker = 1.0 + (hash(vec2(frame, 0.5)) - 0.5) * 0.12 * level;
    vec3 rgb = color.rgb * flicker;
    rgb = mix(rgb, vec3(0.95, 0.93, 0.88), light * 0.85);
    rgb = mix(rgb, vec3(0.06, 0.05, 0.04), max(dark * 0.8, speck * 0.9));
    outputColor = vec4(clamp(rgb, 0.0, 1.0), max(color.a, max(light, max(dark, speck)) * 0.9));
}
