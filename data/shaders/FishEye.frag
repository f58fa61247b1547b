#version 150

// Fish-eye lens: magnifies the middle of the picture and squeezes its rim, while the corners stay
// where they are. amount 0 leaves the picture as it is; at 1 the middle is magnified four times.
// The lens breathes a little over time. Distances are measured in pixels, so circles stay round.
uniform sampler2D tex;
uniform float amount;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

void main() {
    vec2 size = max(dimensions, vec2(1.0));
    // Centred position in pixels, scaled so that the corners lie at distance 1.
    vec2 p = (coord - 0.5) * size;
    float reach = 0.5 * length(size);
    float r = length(p) / reach;

    float k = clamp(amount, 0.0, 1.0) * 0.75 * (1.0 + 0.04 * sin(time * 0.8));
    // r -> r (1 - k + k r^2): monotonic, fixes r = 1, magnification 1 / (1 - k) at the centre.
    float scale = 1.0 - k + k * r * r;
    vec2 uv = clamp(0.5 + p * scale / size, vec2(0.0), vec2(1.0));
    outputColor = texture(tex, uv);
}
