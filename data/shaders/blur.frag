#version 150

// Retro blur: a soft disc blur gathered from 12 taps on a golden-angle spiral. Its reach is a
// share of the picture's height that grows with `radius` ("Amount", 0 to 10) along a flat power
// curve: 2% at the default 0.01, 3.4% at 0.1, 5.8% at 1 and 10% at 10, so that even small amounts
// blur visibly at every output size. The spiral turns from pixel to pixel and from frame to frame,
// which trades banding for a fine, living film grain. Colours are averaged by their alpha, so
// transparent parts do not darken the edges they blur into. Below half a pixel the picture passes
// unchanged.
uniform sampler2D tex;
uniform float radius;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const int Taps = 12;
// Tap i at distance sqrt((i + 0.5) / 12) and angle i times the golden angle.
const vec2 Spiral[Taps] = vec2[Taps](
    vec2(0.2041, 0.0000), vec2(-0.2607, 0.2388), vec2(0.0399, -0.4547), vec2(0.3286, 0.4286),
    vec2(-0.6030, -0.1067), vec2(0.5712, -0.3634), vec2(-0.1911, 0.7107), vec2(-0.3644, -0.7016),
    vec2(0.7906, 0.2887), vec2(-0.8224, 0.3395), vec2(0.3965, -0.8472), vec2(0.2930, 0.9341));

void main() {
    vec2 size = max(dimensions, vec2(1.0));
    float amount = clamp(radius, 0.0, 10.0);
    float reach = amount > 0.0 ? 0.02 * pow(amount / 0.01, 0.233) * size.y : 0.0;
    vec4 centre = texture(tex, coord);
    if (reach < 0.5) {
        outputColor = centre;
        return;
    }

    // Interleaved gradient noise, moved on every frame, turns the spiral.
    vec2 pixel = coord * size + vec2(47.0, 17.0) * fract(time * 3.1);
    float turn = 6.2831853 * fract(52.9829189 * fract(dot(pixel, vec2(0.06711056, 0.00583715))));
    mat2 spin = mat2(cos(turn), sin(turn), -sin(turn), cos(turn)) * reach;
    vec2 texel = 1.0 / size;

    vec4 sum = vec4(centre.rgb * centre.a, centre.a);
    for (int i = 0; i < Taps; ++i) {
        vec4 c = texture(tex, clamp(coord + spin * Spiral[i] * texel, vec2(0.0), vec2(1.0)));
        sum += vec4(c.rgb * c.a, c.a);
    }
    float alpha = sum.a / float(Taps + 1);
    vec3 color = sum.a > 1e-5 ? sum.rgb / sum.a : centre.rgb;
    outputColor = vec4(color, alpha);
}
