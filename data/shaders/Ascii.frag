#version 150

// ASCII art: the picture as coloured characters on black. Each cell's brightness picks a
// character from a ramp of ten (" .:-+=%#*@"), drawn from a 5 x 5 font in the cell's own colour.
// Cells are 7 font pixels square; a font pixel is `size` times two pixels, rounded to whole
// pixels (at least one) so that the characters stay crisp.
uniform sampler2D tex;
uniform float size;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

// The characters from sparse to dense: bit (row * 5 + column) is set where the character has ink,
// row 0 at the top.
const int Glyphs[10] = int[10](0, 4194304, 131200, 14336, 145536, 459200, 27070835, 11512810, 22511061,
                               32436142);

void main() {
    vec2 picture = max(dimensions, vec2(1.0));
    float unit = max(1.0, floor(clamp(size, 0.0, 5.0) * 2.0 + 0.5));
    float cellSize = unit * 7.0;
    vec2 pixel = coord * picture;
    vec2 cell = floor(pixel / cellSize);
    vec4 color = texture(tex, clamp((cell + 0.5) * cellSize / picture, vec2(0.0), vec2(1.0)));

    float brightness = dot(color.rgb, vec3(0.299, 0.587, 0.114));
    int glyph = Glyphs[int(clamp(brightness, 0.0, 1.0) * 9.99)];

    // The font pixel under this pixel: a one-unit margin round the 5 x 5 character.
    ivec2 dot = ivec2(floor((pixel - cell * cellSize) / unit)) - 1;
    bool ink = all(greaterThanEqual(dot, ivec2(0))) && all(lessThan(dot, ivec2(5))) &&
               ((glyph >> (dot.y * 5 + dot.x)) & 1) != 0;
    vec3 tint = clamp(color.rgb * 1.5 + 0.1, 0.0, 1.0);
    outputColor = vec4(ink ? tint : vec3(0.0), color.a);
}
