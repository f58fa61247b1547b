#version 150

// Wobble: the picture sways in crossing waves, as if painted on a flag. amount sets how far (up
// to 4% of the picture's height at 2), speed how fast. Waves are measured in pixels, so they keep
// their shape at any aspect; the picture folds back at its borders instead of smearing.
uniform sampler2D tex;
uniform float speed;
uniform float amount;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

void main() {
    vec2 size = max(dimensions, vec2(1.0));
    vec2 p = coord * size / size.y;
    float t = time * speed * 2.5;
    vec2 push = vec2(sin(p.y * 9.0 + t) + 0.5 * sin(p.y * 17.0 - t * 1.3 + p.x * 3.0),
                     cos(p.x * 7.0 + t * 0.9) + 0.5 * cos(p.x * 13.0 + t * 1.7 - p.y * 2.0));
    vec2 uv = coord + push * (0.0133 * amount) * vec2(size.y / size.x, 1.0);
    uv = 1.0 - abs(1.0 - mod(uv, 2.0));
    outputColor = texture(tex, uv);
}
