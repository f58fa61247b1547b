#version 150

// Retro PC: the picture as an old home computer would show it. It is cut into blocks of
// `pixelSize` screen pixels, corrected by `gamma`, turned in hue by `hueShift` (-1 to 1 is a full
// turn either way) and saturated by `saturation`, then matched to the nearest colour of an
// eight-bit era palette with an ordered (Bayer) dither of strength `ditherAmount`. `palette`
// picks: 0 ZX Spectrum, 1 CGA 0 (cyan/magenta), 2 CGA 1 (green/red), 3 Game Boy, 4 Commodore 64,
// 5 mono green, 6 mono amber, 7 mono white. A faint refresh band rolls down the screen.
uniform sampler2D tex;
uniform float gamma;
uniform float pixelSize;
uniform float ditherAmount;
uniform int palette;
uniform float hueShift;
uniform float saturation;
uniform float time;
uniform vec2 dimensions;

in vec2 coord;

out vec4 outputColor;

const int MaxColors = 16;

// Sixteen colours per palette (0..255); palettes with fewer repeat their last colour.
const vec3 Palettes[128] = vec3[128](
    // ZX Spectrum
    vec3(0, 0, 0), vec3(0, 0, 216), vec3(216, 0, 0), vec3(216, 0, 216), vec3(0, 216, 0), vec3(0, 216, 216),
    vec3(216, 216, 0), vec3(216, 216, 216), vec3(0, 0, 255), vec3(255, 0, 0), vec3(255, 0, 255),
    vec3(0, 255, 0), vec3(0, 255, 255), vec3(255, 255, 0), vec3(255, 255, 255), vec3(255, 255, 255),
    // CGA 0 (cyan/magenta)
    vec3(0, 0, 0), vec3(85, 255, 255), vec3(255, 85, 255), vec3(255, 255, 255), vec3(255, 255, 255),
    vec3(255, 255, 255), vec3(255, 255, 255), vec3(255, 255, 255), vec3(255, 255, 255), vec3(255, 255, 255),
    vec3(255, 255, 255), vec3(255, 255, 255), vec3(255, 255, 255), vec3(255, 255, 255), vec3(255, 255, 255),
    vec3(255, 255, 255),
    // CGA 1 (green/red)
    vec3(0, 0, 0), vec3(85, 255, 85), vec3(255, 85, 85), vec3(255, 255, 85), vec3(255, 255, 85),
    vec3(255, 255, 85), vec3(255, 255, 85), vec3(255, 255, 85), vec3(255, 255, 85), vec3(255, 255, 85),
    vec3(255, 255, 85), vec3(255, 255, 85), vec3(255, 255, 85), vec3(255, 255, 85), vec3(255, 255, 85),
    vec3(255, 255, 85),
    // Game Boy
    vec3(15, 56, 15), vec3(48, 98, 48), vec3(139, 172, 15), vec3(155, 188, 15), vec3(155, 188, 15),
    vec3(155, 188, 15), vec3(155, 188, 15), vec3(155, 188, 15), vec3(155, 188, 15), vec3(155, 188, 15),
    vec3(155, 188, 15), vec3(155, 188, 15), vec3(155, 188, 15), vec3(155, 188, 15), vec3(155, 188, 15),
    vec3(155, 188, 15),
    // Commodore 64
    vec3(0, 0, 0), vec3(255, 255, 255), vec3(136, 57, 50), vec3(103, 182, 189), vec3(139, 63, 150),
    vec3(85, 160, 73), vec3(64, 49, 141), vec3(191, 206, 114), vec3(139, 84, 41), vec3(87, 66, 0),
    vec3(184, 105, 98), vec3(80, 80, 80), vec3(120, 120, 120), vec3(148, 224, 137), vec3(120, 105, 196),
    vec3(159, 159, 159),
    // Mono green
    vec3(0, 8, 0), vec3(0, 60, 10), vec3(10, 120, 25), vec3(30, 180, 45), vec3(70, 230, 80),
    vec3(150, 255, 150), vec3(150, 255, 150), vec3(150, 255, 150), vec3(150, 255, 150), vec3(150, 255, 150),
    vec3(150, 255, 150), vec3(150, 255, 150), vec3(150, 255, 150), vec3(150, 255, 150), vec3(150, 255, 150),
    vec3(150, 255, 150),
    // Mono amber
    vec3(10, 4, 0), vec3(70, 32, 0), vec3(135, 70, 0), vec3(195, 110, 0), vec3(255, 160, 10),
    vec3(255, 210, 110), vec3(255, 210, 110), vec3(255, 210, 110), vec3(255, 210, 110), vec3(255, 210, 110),
    vec3(255, 210, 110), vec3(255, 210, 110), vec3(255, 210, 110), vec3(255, 210, 110), vec3(255, 210, 110),
    vec3(255, 210, 110),
    // Mono white
    vec3(6, 6, 8), vec3(60, 62, 66), vec3(120, 122, 128), vec3(180, 182, 188), vec3(225, 228, 232),
    vec3(250, 252, 255), vec3(250, 252, 255), vec3(250, 252, 255), vec3(250, 252, 255), vec3(250, 252, 255),
    vec3(250, 252, 255), vec3(250, 252, 255), vec3(250, 252, 255), vec3(250, 252, 255), vec3(250, 252, 255),
    vec3(250, 252, 255));

const int PaletteSize[8] = int[8](15, 4, 4, 4, 16, 6, 6, 6);

const float Bayer[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0, 3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);

vec3 turnHue(vec3 color, float turn) {
    float angle = turn * 6.2831853;
    vec3 k = vec3(0.57735);
    float c = cos(angle);
    return color * c + cross(k, color) * sin(angle) + k * dot(k, color) * (1.0 - c);
}

void main() {
    vec2 size = max(dimensions, vec2(1.0));
    float block = clamp(floor(pixelSize + 0.5), 1.0, 64.0);
    vec2 cell = floor(coord * size / block);
    vec4 color = texture(tex, (cell + 0.5) * block / size);

    vec3 rgb = pow(max(color.rgb, vec3(0.0)), vec3(1.0 / max(gamma, 0.05)));
    rgb = turnHue(rgb, hueShift);
    float luma = dot(rgb, vec3(0.299, 0.587, 0.114));
    rgb = clamp(mix(vec3(luma), rgb, max(saturation, 0.0)), 0.0, 1.0);

    int choice = clamp(palette, 0, 7);
    int count = PaletteSize[choice];
    ivec2 b = ivec2(mod(cell, 4.0));
    float threshold = (Bayer[b.y * 4 + b.x] + 0.5) / 16.0 - 0.5;
    rgb += threshold * clamp(ditherAmount, 0.0, 1.0) * (count <= 6 ? 0.45 : 0.3);

    vec3 best = vec3(0.0);
    float bestDistance = 1e9;
    for (int i = 0; i < MaxColors; ++i) {
        if (i >= count) break;
        vec3 candidate = Palettes[choice * MaxColors + i] / 255.0;
        vec3 d = (rgb - candidate) * vec3(0.3, 0.59, 0.11);
        float distance = dot(d, d) + 0.15 * dot(rgb - candidate, rgb - candidate);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = candidate;
        }
    }

    float band = fract(coord.y - time * 0.12);
    best *= 1.0 - 0.06 * smoothstep(0.0, 0.08, band) * (1.0 - smoothstep(0.08, 0.2, band));
    outputColor = vec4(best, color.a);
}
