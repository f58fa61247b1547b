#version 150

// Swirl: twists the picture around its centre like water running down a drain. amount sets the
// strength and the direction of the twist (negative turns the other way); the twist is strongest
// in the middle and fades out towards the edge of the swirl's circle, which keeps its shape on
// wide pictures. Over time the swirl slowly breathes.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float amount;

in vec2 coord;

out vec4 outputColor;

void main() {
    float aspect = dimensions.x / max(dimensions.y, 1.0);
    vec2 p = (coord - 0.5) * vec2(aspect, 1.0);
    float radius = 0.5 * max(aspect, 1.0) * 1.05;
    float r = length(p);
    float falloff = clamp(1.0 - r / radius, 0.0, 1.0);
    falloff = falloff * falloff * (3.0 - 2.0 * falloff);

    float breathe = 1.0 + 0.15 * sin(time * 0.7);
    float angle = amount * 6.2831853 * falloff * falloff * breathe;
    float c = cos(angle);
    float s = sin(angle);
    vec2 q = vec2(c * p.x - s * p.y, s * p.x + c * p.y);
    vec2 uv = q / vec2(aspect, 1.0) + 0.5;
    outputColor = texture(tex, clamp(uv, 0.0, 1.0));
}
