// Draws the pictures of the shader texture library at build time: procedural, seamlessly tiling
// 256 x 256 PNG files, written as <out>/<name>.png.
//
// Usage: veloran_texturerender <out folder>
//   bark1    brown bark: long vertical ridges split by dark furrows, with fine grain
//   Granite  speckled grey stone: grains of black, white and rose feldspar over a mottled ground
#include <algorithm>
#include <array>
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

namespace {

constexpr int Size = 256;

// A hash of a lattice point to 0..1.
float hash(int x, int y, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xffffff) / static_cast<float>(0xffffff);
}

// Value noise over a lattice of `cellsX` x `cellsY` cells that wraps at the picture's edges.
float periodicNoise(float u, float v, int cellsX, int cellsY, int seed) {
    const float x = u * static_cast<float>(cellsX), y = v * static_cast<float>(cellsY);
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    auto at = [&](int i, int j) { return hash(((i % cellsX) + cellsX) % cellsX, ((j % cellsY) + cellsY) % cellsY, seed); };
    const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Octaves of periodic noise, each twice as fine and half as strong; 0..1.
float fractal(float u, float v, int cellsX, int cellsY, int octaves, int seed) {
    float sum = 0, weight = 0, amplitude = 1;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * periodicNoise(u, v, cellsX << o, cellsY << o, seed + o * 31);
        weight += amplitude;
        amplitude *= 0.5f;
    }
    return sum / weight;
}

using Rgb = std::array<float, 3>;

Rgb mix(const Rgb& a, const Rgb& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

Rgb bark(float u, float v) {
    // Ridges run along v; the warp bends them and the furrows between them are narrow and dark.
    const float warp = fractal(u, v, 4, 2, 3, 7) - 0.5f;
    const float ridges = 0.5f + 0.5f * std::sin((u + warp * 0.12f) * 2.0f * 3.14159265f * 9.0f);
    const float furrow = std::pow(1.0f - ridges, 6.0f);
    const float grain = fractal(u, v, 32, 4, 3, 11);
    const float patches = fractal(u, v, 3, 3, 2, 19);
    Rgb colour = mix(Rgb{0.36f, 0.24f, 0.15f}, Rgb{0.58f, 0.44f, 0.30f}, ridges * 0.6f + grain * 0.4f);
    colour = mix(colour, Rgb{0.45f, 0.42f, 0.36f}, (patches - 0.55f) * 2.0f);  // greyer weathered patches
    return mix(colour, Rgb{0.08f, 0.05f, 0.03f}, furrow * 1.4f);
}

Rgb granite(float u, float v) {
    const float ground = fractal(u, v, 8, 8, 4, 3);
    Rgb colour = mix(Rgb{0.50f, 0.49f, 0.50f}, Rgb{0.74f, 0.72f, 0.71f}, ground);
    // Grains: cells of fine noise above a threshold take one of three mineral colours.
    const float grains = fractal(u, v, 48, 48, 2, 5);
    const float kind = periodicNoise(u, v, 40, 40, 23);
    if (grains > 0.62f) {
        const Rgb mineral = kind < 0.45f ? Rgb{0.08f, 0.08f, 0.09f} : (kind < 0.75f ? Rgb{0.93f, 0.92f, 0.90f}
                                                                                    : Rgb{0.78f, 0.55f, 0.50f});
        colour = mix(colour, mineral, (grains - 0.62f) * 8.0f);
    }
    const float speck = hash(static_cast<int>(u * Size), static_cast<int>(v * Size), 41);
    if (speck > 0.985f) colour = mix(colour, Rgb{0.05f, 0.05f, 0.05f}, 0.8f);
    return colour;
}

bool write(const std::filesystem::path& path, const std::function<Rgb(float, float)>& draw) {
    std::vector<uint8_t> pixels(static_cast<size_t>(Size * Size * 4));
    for (int y = 0; y < Size; ++y) {
        for (int x = 0; x < Size; ++x) {
            const Rgb c = draw(static_cast<float>(x) / Size, static_cast<float>(y) / Size);
            uint8_t* p = &pixels[static_cast<size_t>((y * Size + x) * 4)];
            for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>(std::clamp(c[static_cast<size_t>(i)], 0.0f, 1.0f) * 255.0f + 0.5f);
            p[3] = 255;
        }
    }
    return stbi_write_png(path.string().c_str(), Size, Size, 4, pixels.data(), Size * 4) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <out folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    const bool ok = write(out / "bark1.png", bark) && write(out / "Granite.png", granite);
    if (!ok) std::fprintf(stderr, "could not write the textures into %s\n", argv[1]);
    return ok ? 0 : 1;
}
