#version 150

// Plasmor: a morphing plasma of interfering waves in shifting rainbow colours. beta warps the
// waves into each other (calm bands at 0, liquid swirls at 1); gamma moves the palette and
// sharpens its bands.
uniform float beta;
uniform float gamma;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const float TAU = 6.2831853;

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    vec2 p = (coord - 0.5) * vec2(aspect, 1.0) * 6.0;
    float t = time * 0.6;

    // Fold the plane into itself a little, more with beta.
    for (int i = 0; i < 3; i++) {
        float fi = float(i) + 1.0;
        p += beta * 0.6 / fi * sin(p.yx * (0.9 + 0.3 * fi) + vec2(t * 0.7, -t * 0.5) + fi);
    }

    float v = sin(p.x + t);
    v += sin((p.y + t) * 0.5);
    v += sin((p.x + p.y + t) * 0.5);
    vec2 c = p + vec2(sin(t / 3.0), cos(t / 2.0)) * 3.0;
    v += sin(sqrt(dot(c, c) + 1.0) + t);
    v *= 0.5;

    float contrast = 1.0 + gamma * 2.0;
    vec3 color = 0.5 + 0.5 * cos(v * 3.14159 * contrast + TAU * (vec3(0.0, 0.33, 0.67) + gamma + time * 0.02));
    color = pow(color, vec3(1.2));
    outputColor = vec4(color, 1.0);
}
