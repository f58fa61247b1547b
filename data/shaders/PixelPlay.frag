#version 150

// PixelPlay: the picture breaks into pixel blocks that play: each block slides away from its
// place by an amount its own brightness and a slowly changing pattern decide, so bright areas
// scatter while dark ones stay put, and the blocks drift back and forth over time.
// displaceFactor sets how far the blocks travel (and how large they are), amount blends from the
// untouched picture (0) to the full effect (1).
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float displaceFactor;
uniform float amount;

in vec2 coord;

out vec4 outputColor;

float hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

float luma(vec3 c) {
    return dot(c, vec3(0.299, 0.587, 0.114));
}

void main() {
    float factor = clamp(displaceFactor, 0.0, 1.0);
    vec2 px = coord * dimensions;
    float size = floor(mix(4.0, 24.0, factor));
    vec2 cell = floor(px / size);
    vec2 cellCentre = (cell + 0.5) * size / dimensions;
    vec4 cellColor = texture(tex, cellCentre);
    float bright = luma(cellColor.rgb) * cellColor.a;

    // Each block moves along its own direction; the distance follows its brightness and a slow
    // wave through the picture.
    float angle = hash(cell) * 6.2831853;
    float wave = 0.5 + 0.5 * sin(time * 1.3 + hash(cell + 17.0) * 6.2831853 + cell.x * 0.3);
    float dist = bright * wave * factor * 0.12;
    vec2 offset = vec2(cos(angle), sin(angle)) * dist * vec2(dimensions.y / max(dimensions.x, 1.0), 1.0);

    // Read the block that lands here: each pixel takes the pixel of the picture its block came
    // from, snapped to the block grid, so the blocks stay crisp.
    vec2 src = coord - offset;
    vec2 snapped = (floor(src * dimensions / size) + 0.5) * size / dimensions;
    vec4 played = texture(tex, clamp(snapped, 0.0, 1.0));

    outputColor = mix(texture(tex, coord), played, clamp(amount, 0.0, 1.0));
}
