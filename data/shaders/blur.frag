#version 150

// Retro blur: a soft disc blur of `radius` hundredths of the picture's height, gathered from 16
// taps on a golden-angle spiral. The spiral turns from pixel to pixel and from frame to frame,
// which trades banding for a fine, living film grain. Colours are averaged by their alpha, so
// transparent parts do not darken the edges they blur into.
uniform sampler2D tex;
uniform float radius;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const int Taps = 16;

void main() {
    vec2 size = max(dimensions, vec2(1.0));
    float reach = clamp(radius, 0.0, 10.0) * 0.01 * size.y;
    vec2 texel = 1.0 / size;

    // Interleaved gradient noise, moved on every frame.
    vec2 pixel = coord * size + vec2(47.0, 17.0) * fract(time * 3.1);
    float turn = 6.2831853 * fract(52.9829189 * fract(dot(pixel, vec2(0.06711056, 0.00583715))));

    vec4 centre = texture(tex, coord);
    vec4 sum = vec4(centre.rgb * centre.a, centre.a);
    float weight = 1.0;
    for (int i = 0; i < Taps; ++i) {
        float r = sqrt((float(i) + 0.5) / float(Taps));
        float angle = float(i) * 2.3999632 + turn;
        vec2 uv = clamp(coord + vec2(cos(angle), sin(angle)) * r * reach * texel, vec2(0.0), vec2(1.0));
        vec4 c = texture(tex, uv);
        sum += vec4(c.rgb * c.a, c.a);
        weight += 1.0;
    }
    float alpha = sum.a / weight;
    vec3 color = sum.a > 1e-5 ? sum.rgb / sum.a : centre.rgb;
    outputColor = vec4(color, alpha);
}
