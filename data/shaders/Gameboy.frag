#version 150

// Gameboy: the picture as a handheld console's LCD screen shows it: about 144 lines of chunky
// pixels in a few shades, ordered dithering between them and the faint grid between the
// pixels. mode 1 uses the classic four greens, mode 0 the greys of the later pocket model;
// levels sets the number of shades (2 to 8), ditherAmount how much ordered dithering blends
// them, pixelGrid how visible the grid between the pixels is, scale the pixel size (1 gives
// 144 lines), tintColor colours the screen with its alpha as the strength. A library picture on
// tex2 lends the screen its surface; a slow glare passes over the glass.
uniform sampler2D tex;
uniform sampler2D tex2;
uniform int mode;
uniform float time;
uniform float scale;
uniform vec2 dimensions;
uniform vec4 tintColor;
uniform int levels;
uniform float ditherAmount;
uniform float pixelGrid;

in vec2 coord;

out vec4 outputColor;

float bayer2(vec2 a) {
    a = floor(a);
    return fract(dot(a, vec2(0.5, a.y * 0.75)));
}

float bayer4(vec2 a) {
    return bayer2(0.5 * a) * 0.25 + bayer2(a);
}

// The screen's shades from darkest (0) to lightest (1).
vec3 palette(float t) {
    if (mode == 0) return mix(vec3(0.09, 0.09, 0.08), vec3(0.78, 0.79, 0.74), t);
    vec3 c0 = vec3(0.059, 0.220, 0.059);
    vec3 c1 = vec3(0.188, 0.384, 0.188);
    vec3 c2 = vec3(0.545, 0.675, 0.059);
    vec3 c3 = vec3(0.608, 0.737, 0.059);
    float x = clamp(t, 0.0, 1.0) * 3.0;
    if (x < 1.0) return mix(c0, c1, x);
    if (x < 2.0) return mix(c1, c2, x - 1.0);
    return mix(c2, c3, x - 2.0);
}

float luma(vec3 c) {
    return dot(c, vec3(0.299, 0.587, 0.114));
}

void main() {
    float cellSize = max(scale * max(dimensions.y, 1.0) / 144.0, 1.0);
    vec2 px = coord * dimensions;
    vec2 cell = floor(px / cellSize);
    vec2 uv = (cell + 0.5) * cellSize / dimensions;
    vec4 color = texture(tex, clamp(uv, 0.0, 1.0));

    // Shade with ordered dithering between the levels.
    float steps = float(max(levels, 2)) - 1.0;
    float lum = clamp((luma(color.rgb) - 0.5) * 1.1 + 0.5, 0.0, 1.0);
    lum += (bayer4(cell) - 0.5) * clamp(ditherAmount, 0.0, 1.0) / steps;
    float shade = floor(clamp(lum, 0.0, 1.0) * steps + 0.5) / steps;
    vec3 rgb = palette(shade);

    // The grid between the LCD pixels shows the empty screen's colour.
    vec2 f = fract(px / cellSize);
    float lineWidth = min(1.0 / cellSize, 0.35);
    float onGrid = 1.0 - step(lineWidth, f.x) * step(lineWidth, f.y);
    rgb = mix(rgb, palette(1.0) * 0.92, clamp(pixelGrid, 0.0, 1.0) * onGrid * 0.7);

    // The screen's surface from a library picture. Without one, tex2 reads the input itself,
    // which leaves the screen plain.
    vec4 surface = texture(tex2, fract(coord * vec2(dimensions.x / max(dimensions.y, 1.0), 1.0)));
    vec4 underneath = texture(tex, fract(coord * vec2(dimensions.x / max(dimensions.y, 1.0), 1.0)));
    float hasSurface = step(0.001, dot(abs(surface - underneath), vec4(1.0)));
    rgb *= mix(1.0, 0.85 + 0.3 * luma(surface.rgb), 0.6 * hasSurface);

    // Tint, then a faint glare sweeping diagonally over the glass.
    rgb = mix(rgb, rgb * tintColor.rgb, clamp(tintColor.a, 0.0, 1.0));
    float glare = smoothstep(0.12, 0.0, abs(fract((coord.x + coord.y) * 0.5 - time * 0.05) - 0.5));
    rgb += glare * 0.04;

    outputColor = vec4(clamp(rgb, 0.0, 1.0), color.a);
}
