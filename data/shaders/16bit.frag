#version 150

// 16bit: the picture as a 16-bit games console drew it: low resolution with square pixels,
// colours cut to 16 bits (5 bits of red, 6 of green, 5 of blue) with ordered dithering between
// the steps, a little extra colour, and dark gaps between the pixel rows of the television.
// pixelFactor sets the console's resolution: 0.4 pixel rows per unit down the picture (150 gives
// 60 rows; more, finer pixels); the rows' gaps shimmer faintly over time.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float pixelFactor;

in vec2 coord;

out vec4 outputColor;

float bayer2(vec2 a) {
    a = floor(a);
    return fract(dot(a, vec2(0.5, a.y * 0.75)));
}

float bayer4(vec2 a) {
    return bayer2(0.5 * a) * 0.25 + bayer2(a);
}

void main() {
    float rows = clamp(pixelFactor * 0.4, 8.0, max(dimensions.y, 8.0));
    float cellSize = max(dimensions.y, 1.0) / rows;
    vec2 px = coord * dimensions;
    vec2 cell = floor(px / cellSize);
    vec2 uv = (cell + 0.5) * cellSize / dimensions;
    vec4 color = texture(tex, clamp(uv, 0.0, 1.0));

    // A touch more colour and contrast, as the consoles' bright palettes had.
    vec3 rgb = color.rgb;
    float grey = dot(rgb, vec3(0.299, 0.587, 0.114));
    rgb = clamp(mix(vec3(grey), rgb, 1.2), 0.0, 1.0);
    rgb = clamp((rgb - 0.5) * 1.08 + 0.5, 0.0, 1.0);

    // 5-6-5 colour with a 4x4 ordered dither of one step.
    vec3 steps = vec3(31.0, 63.0, 31.0);
    float threshold = bayer4(cell) - 0.5;
    rgb = floor(rgb * steps + 0.5 + threshold) / steps;

    // Gaps between the pixel rows, wider the larger the pixels.
    float f = fract(px.y / cellSize);
    float gap = smoothstep(0.7, 1.0, f) * clamp((cellSize - 1.5) / 3.0, 0.0, 1.0);
    float shimmer = 0.2 + 0.05 * sin(time * 3.0 + cell.y * 0.5);
    rgb *= 1.0 - gap * shimmer;

    outputColor = vec4(clamp(rgb, 0.0, 1.0), color.a);
}
