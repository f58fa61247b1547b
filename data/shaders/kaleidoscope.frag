#version 150

// Kaleidoscope: the picture seen through `sides` mirrored wedges round the middle (sides is
// rounded to a whole number, at least 1). Each wedge shows the part of the picture that starts at
// the point (shift, shift) of the frame and opens towards its lower right; `rotation` turns the
// whole pattern (radians). Angles are measured in pixels, so the wedges stay true at any aspect;
// samples beyond the frame fold back into it.
uniform sampler2D tex;
uniform float sides;
uniform float shift;
uniform float rotation;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

void main() {
    vec2 size = max(dimensions, vec2(1.0));
    vec2 aspect = vec2(size.x / size.y, 1.0);
    vec2 p = (coord - 0.5) * aspect;

    float count = max(floor(sides + 0.5), 1.0);
    float wedge = 6.2831853 / count;
    float angle = mod(atan(p.y, p.x) + rotation, wedge);
    angle = min(angle, wedge - angle);
    vec2 q = length(p) * vec2(cos(angle), sin(angle));

    vec2 uv = vec2(shift) + q / aspect;
    uv = 1.0 - abs(1.0 - mod(uv, 2.0));
    outputColor = texture(tex, uv);
}
