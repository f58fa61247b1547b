#version 150

// Blur in two passes of this program: "direction" 0 blurs along x, 1 along y; run one after the
// other they make a Gaussian blur.
//   "amount": the radius in pixels (0 leaves the picture as it is); 13 taps spread evenly over
//             -radius..radius, read with linear filtering and weighed by a Gaussian of sigma =
//             radius / 2;
//   "brightness": multiplies the colour in the second pass (1 leaves it);
//   "dimensions": the size of "tex" in pixels.
// "time" does not move the blur; a clock that is not a number passes the picture through.
uniform sampler2D tex;
uniform float amount;
uniform float brightness;
uniform float time;
uniform vec2 dimensions;
uniform int direction;

in vec2 coord;

out vec4 outputColor;

void main() {
    vec2 size = max(dimensions, vec2(1.0));
    float radius = clamp(amount, 0.0, 100.0);
    if (time != time) radius = 0.0;
    vec2 axis = direction == 0 ? vec2(1.0 / size.x, 0.0) : vec2(0.0, 1.0 / size.y);
    vec4 sum = vec4(0.0);
    float total = 0.0;
    if (radius < 0.5) {
        sum = texture(tex, coord);
        total = 1.0;
    } else {
        // Tap i lies i / 6 of the radius away, i / 3 sigmas: its weight depends on i alone.
        for (int i = -6; i <= 6; ++i) {
            float weight = exp(-float(i * i) / 18.0);
            sum += texture(tex, coord + axis * (float(i) / 6.0 * radius)) * weight;
            total += weight;
        }
    }
    vec4 color = sum / total;
    if (direction == 1) color.rgb *= max(brightness, 0.0);
    outputColor = color;
}
