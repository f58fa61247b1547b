#version 150

// Darken: pulls the picture towards black. The shadows sink first (a curve that steepens with
// `amount`), and a soft vignette, round whatever the picture's shape, closes in from the edges
// and breathes slowly. Amount 0 leaves the picture as it is.
uniform sampler2D tex;
uniform float amount;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

void main() {
    vec4 color = texture(tex, coord);
    float a = clamp(amount, 0.0, 1.0);
    vec3 deeper = pow(max(color.rgb, vec3(0.0)), vec3(1.0 + 2.0 * a)) * (1.0 - 0.55 * a);

    vec2 aspect = vec2(dimensions.x / max(dimensions.y, 1.0), 1.0);
    float r = length((coord - 0.5) * aspect);
    float reach = mix(1.1, 0.45, a) + 0.04 * sin(time * 0.7);
    float vignette = 1.0 - smoothstep(reach * 0.35, reach, r) * 0.85;

    outputColor = vec4(mix(color.rgb, deeper * vignette, a), color.a);
}
