#version 150

// RGB shift: the red and blue channels slide apart in opposite directions round the green one,
// circling at `speed` while the gap breathes. amount sets the gap (about 4% of the picture's
// height at 1). Alpha follows the widest of the three channels, so colour fringes show over
// transparent parts too.
uniform sampler2D tex;
uniform float speed;
uniform float amount;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

void main() {
    vec2 size = max(dimensions, vec2(1.0));
    float angle = time * speed;
    float gap = amount * 0.04 * (0.75 + 0.25 * sin(time * speed * 1.7));
    vec2 offset = vec2(cos(angle), sin(angle)) * gap * vec2(size.y / size.x, 1.0);

    vec4 red = texture(tex, clamp(coord + offset, vec2(0.0), vec2(1.0)));
    vec4 green = texture(tex, coord);
    vec4 blue = texture(tex, clamp(coord - offset, vec2(0.0), vec2(1.0)));
    outputColor = vec4(red.r, green.g, blue.b, max(max(red.a, green.a), blue.a));
}
