#version 150

// Lighten: lifts the picture towards white. The highlights open first (a screen-like curve that
// steepens with `amount`), and a soft glow, round whatever the picture's shape, spreads from the
// middle and breathes slowly. Amount 0 leaves the picture as it is.
uniform sampler2D tex;
uniform float amount;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

void main() {
    vec4 color = texture(tex, coord);
    float a = clamp(amount, 0.0, 1.0);
    vec3 lifted = 1.0 - pow(max(1.0 - color.rgb, vec3(0.0)), vec3(1.0 + 2.5 * a));

    vec2 aspect = vec2(dimensions.x / max(dimensions.y, 1.0), 1.0);
    float r = length((coord - 0.5) * aspect);
    float reach = mix(0.4, 1.1, a) + 0.04 * sin(time * 0.7);
    float glow = (1.0 - smoothstep(0.0, reach, r)) * 0.35 * a;
    lifted = lifted + (1.0 - lifted) * glow;

    outputColor = vec4(mix(color.rgb, lifted, a), color.a);
}
