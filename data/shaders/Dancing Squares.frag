#version 150

// Dancing Squares: a floor of coloured tiles that dance to the music. Each tile listens to its
// own band of the spectrum (low in the middle, high at the edges), swells, turns and lights up
// with it; without audio the tiles sway in a slow wave rolling across the floor. The program
// reads no input picture.
uniform float time;
uniform vec2 dimensions;
uniform float audio[256];

in vec2 coord;

out vec4 outputColor;

mat2 rot(float a) {
    float c = cos(a), s = sin(a);
    return mat2(c, -s, s, c);
}

float boxDist(vec2 p, float halfSize) {
    vec2 q = abs(p) - vec2(halfSize);
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0);
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 uv = (vec2(coord.x, 1.0 - coord.y) - 0.5) * vec2(aspect, 1.0);
    float px = 1.0 / max(dimensions.y, 1.0);

    float cells = 7.0;  // rows of tiles
    vec2 grid = uv * cells;
    vec2 id = floor(grid);
    vec2 local = fract(grid) - 0.5;

    // The tile's band: by its distance from the middle of the floor.
    float ring = length(id + 0.5) / (cells * 0.5 * max(aspect, 1.0) * 1.3);
    int bin = clamp(int(ring * ring * 120.0 + 2.0 + mod(id.x + id.y * 3.0, 4.0)), 0, 255);
    float level = clamp(audio[bin] * (1.2 + ring * 2.0), 0.0, 1.2);

    // Idle dance: a wave rolling across the floor.
    float wave = 0.5 + 0.5 * sin(time * 1.6 - ring * 6.0 + id.x * 0.4);
    float beat = max(level, wave * 0.35);

    float halfSize = 0.14 + 0.19 * min(beat, 1.0);
    float turn = time * 0.6 * (mod(id.x + id.y, 2.0) < 0.5 ? 1.0 : -1.0) + level * 2.0 + ring * 3.0;
    vec2 p = rot(turn) * local;
    float d = boxDist(p, halfSize) - 0.03;

    vec3 hue = 0.5 + 0.5 * cos(6.2831853 * (ring * 0.8 - time * 0.05 + vec3(0.0, 0.33, 0.67)));
    float aa = px * cells * 1.5;
    float fill = smoothstep(aa, -aa, d);
    float outline = smoothstep(aa * 2.0, 0.0, abs(d + 0.03)) * 0.6;
    float glow = exp(-max(d, 0.0) * 14.0) * (0.15 + 0.6 * level);

    vec3 col = vec3(0.02, 0.015, 0.04);
    col += hue * glow * 0.6;
    col = mix(col, hue * (0.35 + 0.9 * beat), fill);
    col += vec3(1.0) * outline * (0.2 + level);
    // Fine floor lines between tiles.
    vec2 edge = abs(fract(grid) - 0.5);
    col += vec3(0.05, 0.04, 0.1) * smoothstep(0.5 - aa, 0.5, max(edge.x, edge.y));
    col = 1.0 - exp(-col * 1.5);
    outputColor = vec4(col, 1.0);
}
