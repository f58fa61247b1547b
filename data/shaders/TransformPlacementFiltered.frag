#version 150

// Transform's placement of an uncropped input in one pass, scaled or moved by a fraction of a
// pixel, as its crop buffer would show it: the buffer holds the input blended over transparent
// black in 8 bits (the colour times alpha, alpha squared) and is read with linear filtering clamped
// to its edges; the kit blends this over the canvas as it blends the buffer.
uniform sampler2D tex;

in vec2 coord;

out vec4 outputColor;

vec4 held(vec4 color) {
    return floor(vec4(color.rgb * color.a, color.a * color.a) * 255.0 + 0.5) / 255.0;
}

void main() {
    ivec2 size = textureSize(tex, 0);
    vec2 texel = coord * vec2(size) - 0.5;
    ivec2 first = ivec2(floor(texel));
    vec2 weight = texel - floor(texel);
    ivec2 last = size - 1;
    vec4 c00 = texelFetch(tex, clamp(first, ivec2(0), last), 0);
    vec4 c10 = texelFetch(tex, clamp(first + ivec2(1, 0), ivec2(0), last), 0);
    vec4 c01 = texelFetch(tex, clamp(first + ivec2(0, 1), ivec2(0), last), 0);
    vec4 c11 = texelFetch(tex, clamp(first + ivec2(1, 1), ivec2(0), last), 0);
    // Four opaque texels inside the picture: the buffer holds them as they are, and the filtered
    // read of the input is the buffer's own.
    bool inside = all(greaterThanEqual(first, ivec2(0))) && all(lessThan(first, last));
    if (inside && min(min(c00.a, c10.a), min(c01.a, c11.a)) == 1.0) {
        outputColor = texture(tex, coord);
    } else {
        outputColor = mix(mix(held(c00), held(c10), weight.x), mix(held(c01), held(c11), weight.x), weight.y);
    }
}
