#version 150

// Plasma: the classic demo-scene plasma, sine waves rippling through one another in cycling
// colour. "speed" its motion, "color" how colourful it is (0 grey), "alpha" the ripple from the
// centre, "gamma" the contrast, "beta" and "delta" the frequencies of the two wave fields. The
// pattern's scale follows the source's size so it keeps its look at any resolution.
uniform vec2 dimensions;
uniform vec2 sourceDimensions;
uniform float speed;
uniform float color;
uniform float time;
uniform float alpha;
uniform float gamma;
uniform float beta;
uniform float delta;

in vec2 coord;

out vec4 outputColor;

void main() {
    float aspect = dimensions.y > 0.0 ? dimensions.x / dimensions.y : 1.0;
    // Pixel position in the source, scaled to a fixed 360-line reference.
    vec2 px = vec2(coord.x, 1.0 - coord.y) * sourceDimensions / max(sourceDimensions.y, 1.0) * 360.0;
    vec2 p = (px / 360.0 - vec2(0.5 * aspect, 0.5)) * 8.0;
    float t = time * speed;

    float v = sin(p.x * beta + t);
    v += sin((p.y * delta + t) * 0.5);
    v += sin((p.x * beta + p.y * delta + t) * 0.5);
    vec2 c = p + 2.0 * vec2(sin(t * 0.33), cos(t * 0.5));
    v += sin(sqrt(dot(c, c) + 1.0) * (1.0 + alpha * 2.0) + t);
    v *= 0.5;

    vec3 rainbow = vec3(sin(v * 3.14159), sin(v * 3.14159 + 2.094), sin(v * 3.14159 + 4.188)) * 0.5 + 0.5;
    vec3 grey = vec3(0.5 + 0.5 * sin(v * 3.14159));
    vec3 rgb = mix(grey, rainbow, clamp(color, 0.0, 1.0));
    rgb = pow(clamp(rgb, 0.0, 1.0), vec3(max(gamma, 0.05)));
    outputColor = vec4(rgb, 1.0);
}
