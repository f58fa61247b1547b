#version 150

// ColorWheel: a wheel of glowing balls in every hue, turning around the centre, with a smaller
// wheel turning the other way inside it. Each ball swells with its band of the spectrum (lows on
// the outer wheel's first balls, highs towards its last), scaled by amount; ballDistance sets how
// far the balls stand from the centre. With all levels at 1 (no audio) the balls stand full size.
uniform float audio[256];
uniform float amount;
uniform sampler2D tex;
uniform float ballDistance;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const float TAU = 6.2831853;

vec3 hue(float h) {
    return clamp(abs(mod(h * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0);
}

// The light of one ring of `count` balls at distance `ring`, turned by `turn`; bands start at `first`.
vec3 wheel(vec2 p, float count, float ring, float turn, float first, float stride, float maxSize) {
    float r = length(p);
    float a = atan(p.y, p.x) - turn;
    float step = TAU / count;
    float nearest = floor(a / step + 0.5);
    vec3 light = vec3(0.0);
    for (int k = -1; k <= 1; k++) {
        float index = mod(nearest + float(k), count);
        float angle = (nearest + float(k)) * step + turn;
        vec2 center = ring * vec2(cos(angle), sin(angle));
        int band = int(clamp(first + index * stride, 0.0, 255.0));
        float level = clamp(audio[band] * amount, 0.0, 1.6);
        float radius = maxSize * (0.3 + 0.7 * level);
        float d = length(p - center);
        vec3 tint = hue(index / count);
        float ball = smoothstep(radius, radius * 0.85, d);
        float shade = 0.75 + 0.25 * smoothstep(radius, 0.0, length(p - center - radius * vec2(-0.3, 0.3)));
        light += tint * ball * shade;
        light += tint * 0.5 * radius * radius / (d * d + radius * radius * 0.5) * (0.3 + 0.5 * level);
    }
    return light;
}

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    // coord's y grows downwards: turn it so that positive y is up.
    vec2 uv = vec2(coord.x - 0.5, 0.5 - coord.y) * vec2(aspect, 1.0);
    float ring = 0.1 + 0.12 * ballDistance;

    vec3 color = vec3(0.0);
    color += wheel(uv, 24.0, ring, time * 0.3, 1.0, 3.0, 0.045);
    color += wheel(uv, 12.0, ring * 0.55, -time * 0.45, 4.0, 9.0, 0.035) * 0.8;

    // A faint colour wheel glowing behind, brighter with the overall level.
    float level = 0.0;
    for (int i = 0; i < 16; i++) level += audio[i * 8];
    level = clamp(level / 16.0 * amount, 0.0, 1.5);
    float r = length(uv);
    vec3 disc = hue(atan(uv.y, uv.x) / TAU + time * 0.05);
    color += disc * (0.06 + 0.12 * level) * smoothstep(ring * 1.5, 0.0, r);
    color += disc * 0.04 * (0.5 + 0.5 * level) * exp(-abs(r - ring) * 6.0);
    color += texture(tex, coord).rgb * 0.03;
    outputColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
