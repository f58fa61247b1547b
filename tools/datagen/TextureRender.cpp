// Draws the shader texture library's pictures at build time: procedural surfaces (bark, granite,
// gravel and a few more), 256 by 256, opaque, written as <out>/<name>.png. Each is made from a
// seeded value noise, so every build draws the same pictures.
//
// Usage: veloran_texturerender <out folder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace fs = std::filesystem;

namespace {

constexpr int Size = 256;

struct Rgb {
    float r, g, b;
};

// Blends linearly from a (t = 0) to b (t = 1). t is not clamped, so a value outside 0..1 goes past
// the end colours.
Rgb mixRgb(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// A hash of a lattice point, 0..1.
float hash(int x, int y, uint32_t seed) {
    // Unsigned arithmetic makes the overflow of these products wrap, which is defined and gives
    // the same value on every build.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // Keeps the low 16 bits, so both 0 and 1 can come out.
    return static_cast<float>((h ^ (h >> 16)) & 0xffffu) / 65535.0f;
}

// Value noise that tiles over `period` lattice cells, so the pictures repeat without seams.
float noise(float x, float y, int period, uint32_t seed) {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    // The second modulo brings negative indices into range: with a period of 8, -1 gives -1, then
    // 7, and 8 gives 0.
    auto at = [&](int i, int j) { return hash(((i % period) + period) % period, ((j % period) + period) % period, seed); };
    // Smoothstep weights have no slope at either end, which hides the lattice lines: 0.25 becomes
    // 0.156 and 0.5 stays 0.5.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Octaves of noise over the picture (u, v in 0..1), starting at `cells` lattice cells across.
float fractal(float u, float v, int cells, int octaves, uint32_t seed) {
    float sum = 0, weight = 0.5f, total = 0;
    for (int o = 0; o < octaves; ++o) {
        // Doubling keeps a whole number of cells across the picture, so every octave tiles: 8
        // cells and 4 octaves give 8, 16, 32 and 64.
        const int period = cells << o;
        sum += weight * noise(u * static_cast<float>(period), v * static_cast<float>(period), period, seed + static_cast<uint32_t>(o));
        total += weight;
        weight *= 0.5f;
    }
    // The weights add up to less than 1 (0.9375 for four octaves), so dividing by their sum keeps
    // the result within 0..1.
    return sum / total;
}

using Painter = std::function<Rgb(float u, float v)>;

struct Picture {
    // Used unchanged as the file name, spaces and capitals included.
    const char* name;
    Painter paint;
};

const std::vector<Picture>& pictures() {
    static const std::vector<Picture> list = {
        {"bark1",
         [](float u, float v) {
             // Long vertical fibres broken by cracks.
             const float fibres = fractal(u * 0.25f, v, 8, 4, 11);
             // Zero where the noise crosses 0.5, which draws thin dark lines. The small exponent
             // climbs steeply beside them: noise of 0.6 already gives 0.57.
             const float crack = std::pow(std::fabs(fractal(u, v * 0.2f, 12, 3, 17) - 0.5f) * 2, 0.35f);
             const float t = std::clamp(std::pow(fibres * crack, 0.7f), 0.0f, 1.0f);
             return mixRgb({0.22f, 0.15f, 0.1f}, {0.95f, 0.84f, 0.68f}, t);
         }},
        {"Granite",
         [](float u, float v) {
             const float base = fractal(u, v, 16, 4, 23);
             // Scaling by Size turns u and v back into pixel indices, so each pixel draws its own
             // value: about 7% become dark specks and 4% pink ones.
             const float speck = hash(static_cast<int>(u * Size), static_cast<int>(v * Size), 29);
             Rgb c = mixRgb({0.35f, 0.33f, 0.34f}, {0.72f, 0.68f, 0.66f}, base);
             if (speck > 0.93f) c = {0.1f, 0.1f, 0.12f};
             if (speck < 0.04f) c = {0.85f, 0.6f, 0.55f};
             return c;
         }},
        {"Gravel Path",
         [](float u, float v) {
             // Pebbles: cells of a jittered grid, each shaded by its own tone and rounded.
             const int cells = 16;
             const float x = u * cells, y = v * cells;
             // Farther than any candidate can be, as the pixel's own cell always holds a point
             // less than 1.5 away.
             float nearest = 9, tone = 0;
             for (int j = -1; j <= 1; ++j)
                 for (int i = -1; i <= 1; ++i) {
                     const int cx = static_cast<int>(std::floor(x)) + i, cy = static_cast<int>(std::floor(y)) + j;
                     // Only the hash input wraps; the position below keeps the unwrapped cell. At
                     // x = 0.2 the left neighbour is cell -1: it takes the jitter of cell 15 but
                     // stays to the left, so pebbles continue across the edge.
                     const int wx = (cx % cells + cells) % cells, wy = (cy % cells + cells) % cells;
                     const float px = static_cast<float>(cx) + hash(wx, wy, 31), py = static_cast<float>(cy) + hash(wx, wy, 37);
                     const float d = std::hypot(x - px, y - py);
                     if (d < nearest) nearest = d, tone = hash(wx, wy, 41);
                 }
             // Full tone up to about 0.14 from the pebble's point, half at 0.5, and only the dark
             // ground beyond about 0.86.
             const float shade = std::clamp(1.2f - nearest * 1.4f, 0.0f, 1.0f);
             return mixRgb({0.18f, 0.16f, 0.13f}, mixRgb({0.5f, 0.46f, 0.4f}, {0.78f, 0.74f, 0.68f}, tone), shade);
         }},
        {"Marble",
         [](float u, float v) {
             // Three whole sine cycles across u, bent by noise that tiles, so left and right edges
             // meet. A fractional count would show a seam.
             const float veins = std::sin((u + fractal(u, v, 4, 5, 43) * 1.5f) * 6.2831853f * 3);
             // Dark veins lie where the sine crosses zero, and the low power keeps them narrow:
             // 0.1 already gives 0.5.
             const float t = std::pow(std::fabs(veins), 0.3f);
             return mixRgb({0.3f, 0.32f, 0.38f}, {0.93f, 0.92f, 0.9f}, t);
         }},
        {"Rust",
         [](float u, float v) {
             const float t = fractal(u, v, 8, 5, 53);
             // A hard threshold rather than a blend: above 0.62 the colour goes 70% of the way to
             // grey, below it stays plain rust.
             const float pits = fractal(u, v, 32, 2, 59);
             return mixRgb(mixRgb({0.3f, 0.12f, 0.05f}, {0.72f, 0.36f, 0.12f}, t), {0.2f, 0.2f, 0.22f},
                           pits > 0.62f ? 0.7f : 0.0f);
         }},
        {"Water",
         [](float u, float v) {
             const float ripple = std::sin((v + fractal(u, v, 6, 3, 61) * 0.4f) * 6.2831853f * 8) * 0.5f + 0.5f;
             // Squaring widens the dark troughs and narrows the bright crests: a ripple of 0.5
             // mixes in only 0.25 of the light colour.
             return mixRgb({0.02f, 0.18f, 0.32f}, {0.45f, 0.75f, 0.9f}, ripple * ripple);
         }},
    };
    return list;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <out folder>\n", argv[0]);
        return 2;
    }
    const fs::path out = argv[1];
    fs::create_directories(out);
    // One buffer serves all pictures; the loops overwrite every byte, alpha included, before each
    // write.
    std::vector<unsigned char> pixels(Size * Size * 4);
    for (const Picture& picture : pictures()) {
        for (int y = 0; y < Size; ++y)
            for (int x = 0; x < Size; ++x) {
                // Samples pixel centres, from 0.5/256 to 255.5/256, so the step from the last
                // column round to the first equals any other.
                const Rgb c = picture.paint((static_cast<float>(x) + 0.5f) / Size, (static_cast<float>(y) + 0.5f) / Size);
                unsigned char* p = &pixels[static_cast<size_t>((y * Size + x) * 4)];
                // Clamping first keeps the conversion within a byte, and adding 0.5 rounds to
                // nearest: 0.5 gives 128 and 1 gives 255.
                p[0] = static_cast<unsigned char>(std::clamp(c.r, 0.0f, 1.0f) * 255.0f + 0.5f);
                p[1] = static_cast<unsigned char>(std::clamp(c.g, 0.0f, 1.0f) * 255.0f + 0.5f);
                p[2] = static_cast<unsigned char>(std::clamp(c.b, 0.0f, 1.0f) * 255.0f + 0.5f);
                p[3] = 255;
            }
        const std::string file = (out / (std::string(picture.name) + ".png")).string();
        // The last argument is the row length in bytes. The first failure ends the run, leaving
        // the pictures already written in place.
        if (!stbi_write_png(file.c_str(), Size, Size, 4, pixels.data(), Size * 4)) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
