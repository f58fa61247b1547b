#version 150

// Colour half tone: the picture printed in cyan, magenta, yellow and black dots on white paper,
// each ink on its own screen angle; black takes the part the three colours share, so grey
// pictures print in black dots. A dot's area follows the ink under its cell's centre. dotSize
// scales the screens (cells of dotSize * height / 64 pixels), contrast steepens the tones (0.5
// leaves them as they are), softness blurs the dots' edges. The screens turn slowly at `speed`
// (a tenth of a radian a second at 1) and sway on a circle of `radius` cells, going round at
// `speed` too. The input's alpha is kept.
uniform sampler2D tex;
uniform float speed;
uniform float radius;
uniform float dotSize;
uniform float contrast;
uniform float softness;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

// The ink amounts (c, m, y, k) of a colour, with the shared part moved into black.
vec4 inks(vec3 rgb) {
    vec3 cmy = 1.0 - rgb;
    float k = min(min(cmy.r, cmy.g), cmy.b);
    vec3 rest = (cmy - k) / max(1.0 - k, 1e-4);
    return clamp(0.5 + (vec4(rest, k) - 0.5) * (2.0 * contrast), 0.0, 1.0);
}

// The coverage (0 paper .. 1 ink) of the screen of ink `channel`, turned by `angle`, at this pixel.
float screen(vec2 pixel, float angle, int channel, float cell, vec2 sway, vec2 size) {
    mat2 toScreen = mat2(cos(angle), -sin(angle), sin(angle), cos(angle));
    vec2 p = toScreen * pixel / cell + sway;
    vec2 centre = floor(p) + 0.5;
    vec2 samplePixel = transpose(toScreen) * ((centre - sway) * cell);
    float ink = inks(texture(tex, clamp(samplePixel / size, vec2(0.0), vec2(1.0))).rgb)[channel];
    // A dot of this radius covers the share `ink` of its cell; once dots touch they grow on
    // towards the cell's corners, so full ink covers the cell.
    float r = ink < 0.785 ? sqrt(ink / 3.14159265) : mix(0.5, 0.7072, (ink - 0.785) / 0.215);
    float edge = max(softness, 0.01) * 0.5;
    return 1.0 - smoothstep(r - edge, r + edge, length(p - centre));
}

void main() {
    vec2 size = max(dimensions, vec2(1.0));
    vec2 pixel = coord * size;
    float cell = max(dotSize, 0.1) * size.y / 64.0;
    float phase = time * speed;
    vec2 sway = radius * vec2(cos(phase), sin(phase));

    float spin = 0.1 * phase;
    float c = screen(pixel, radians(15.0) + spin, 0, cell, sway, size);
    float m = screen(pixel, radians(75.0) + spin, 1, cell, sway, size);
    float y = screen(pixel, spin, 2, cell, sway, size);
    float k = screen(pixel, radians(45.0) + spin, 3, cell, sway, size);
    vec3 color = (1.0 - vec3(c, m, y)) * (1.0 - k);

    outputColor = vec4(color, texture(tex, coord).a);
}
