#version 150

// CircleMix: "tex2" inside a circle about the centre, "tex" outside it.
//   p = (coord - 0.5) in pixels of "dimensions", over half the shorter side (so radius 1
//   touches the shorter edges);
//   warp bends the circle: p.x is scaled by aspect^(warp - 1), so 1 keeps it round, 0 widens
//   it to the frame's shape and 2 narrows it as much; a bent edge ripples by 5 % of |warp - 1|
//   with sin(4 * angle + time);
//   inside = 1 - smoothstep(radius - feather, radius, length(p)); out = mix(tex, tex2, inside).
uniform sampler2D tex;
uniform sampler2D tex2;
uniform float radius;
uniform float warp;
uniform float feather;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

void main() {
    vec2 size = max(dimensions, vec2(1.0));
    float shorter = min(size.x, size.y);
    vec2 p = (coord - 0.5) * size / (0.5 * shorter);
    float bend = warp - 1.0;
    p.x *= pow(size.x / size.y, bend);
    float angle = atan(p.y, p.x);
    float d = length(p) * (1.0 + 0.05 * abs(bend) * sin(4.0 * angle + time));
    float f = max(feather, 0.0001);
    float inside = 1.0 - smoothstep(radius - f, radius, d);
    outputColor = mix(texture(tex, coord), texture(tex2, coord), inside);
}
