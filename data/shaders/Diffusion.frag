#version 150

// Diffusion: a soft diffusion filter. The picture is mixed with a blurred copy of itself, its
// highlights weighted up, so that light bleeds gently into the darker parts around it.
uniform sampler2D tex;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const int Taps = 8;
const vec2 Directions[8] = vec2[8](vec2(1.0, 0.0), vec2(0.707, 0.707), vec2(0.0, 1.0), vec2(-0.707, 0.707),
                                   vec2(-1.0, 0.0), vec2(-0.707, -0.707), vec2(0.0, -1.0), vec2(0.707, -0.707));

void main() {
    vec2 pixel = 1.0 / max(dimensions, vec2(1.0));
    vec4 color = texture(tex, coord);
    vec3 bloom = vec3(0.0);
    for (int i = 0; i < Taps; ++i) {
        vec4 s = texture(tex, coord + Directions[i] * pixel * (i % 2 == 0 ? 6.0 : 3.0));
        bloom += s.rgb * s.rgb * s.a;
    }
    bloom /= float(Taps);
    vec3 rgb = 1.0 - (1.0 - color.rgb) * (1.0 - 0.6 * bloom);
    outputColor = vec4(rgb, color.a);
}
