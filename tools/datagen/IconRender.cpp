// Draws the icon catalogue at build time: every icon named in the list is a glyph of the Material
// Icons font, written as a white picture on a transparent ground, at full size into
// <out>/<category>/<name>.png and as a 100 by 100 preview into <out>/<category>/previews/<name>.png.
//
// Usage: veloran_iconrender <font.ttf> <codepoints.scss> <icons.txt> <out folder>
// The list has one category a line, "<category>: <icon> <icon> ...", with "#" comments; icon names
// are the font's ligature names, written to disk with "-" in place of "_"; "file=glyph" writes the
// glyph under a name of its own ("heart-fill=favorite" gives heart-fill.png).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace fs = std::filesystem;

namespace {

constexpr int FullSize = 256;
constexpr int PreviewSize = 100;

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Reads the "name": hex lines of the font's code point map.
std::map<std::string, unsigned long> readCodepoints(const std::string& path) {
    std::map<std::string, unsigned long> points;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        size_t open = line.find('"');
        size_t close = open == std::string::npos ? open : line.find('"', open + 1);
        size_t colon = close == std::string::npos ? close : line.find(':', close);
        if (colon == std::string::npos) continue;
        std::string hex = trim(line.substr(colon + 1));
        if (!hex.empty() && hex.back() == ',') hex.pop_back();
        try {
            points[line.substr(open + 1, close - open - 1)] = std::stoul(hex, nullptr, 16);
        } catch (const std::exception&) {
        }
    }
    return points;
}

bool render(FT_Face face, unsigned long codepoint, int size, const fs::path& file) {
    if (FT_Set_Pixel_Sizes(face, 0, size) || FT_Load_Char(face, codepoint, FT_LOAD_RENDER)) return false;
    const FT_Bitmap& glyph = face->glyph->bitmap;
    std::vector<unsigned char> pixels(static_cast<size_t>(size) * size * 4, 0);
    const int w = static_cast<int>(glyph.width), h = static_cast<int>(glyph.rows);
    const int x0 = (size - w) / 2, y0 = (size - h) / 2;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int px = x0 + x, py = y0 + y;
            if (px < 0 || py < 0 || px >= size || py >= size) continue;
            unsigned char* p = &pixels[(static_cast<size_t>(py) * size + px) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = glyph.buffer[y * glyph.pitch + x];
        }
    }
    fs::create_directories(file.parent_path());
    return stbi_write_png(file.c_str(), size, size, 4, pixels.data(), size * 4) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <font.ttf> <codepoints.scss> <icons.txt> <out folder>\n", argv[0]);
        return 2;
    }
    const auto points = readCodepoints(argv[2]);
    if (points.empty()) {
        std::fprintf(stderr, "no code points in %s\n", argv[2]);
        return 1;
    }
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face)) {
        std::fprintf(stderr, "cannot open font %s\n", argv[1]);
        return 1;
    }

    const fs::path out(argv[4]);
    std::ifstream list(argv[3]);
    std::string line;
    int failures = 0;
    while (std::getline(list, line)) {
        line = trim(line.substr(0, line.find('#')));
        size_t colon = line.find(':');
        if (line.empty() || colon == std::string::npos) continue;
        const std::string category = trim(line.substr(0, colon));
        std::istringstream names(line.substr(colon + 1));
        for (std::string token; names >> token;) {
            const size_t equals = token.find('=');
            const std::string name = equals == std::string::npos ? token : token.substr(equals + 1);
            auto it = points.find(name);
            std::string fileName = (equals == std::string::npos ? token : token.substr(0, equals)) + ".png";
            for (char& c : fileName)
                if (c == '_') c = '-';
            if (it == points.end() || !render(face, it->second, FullSize, out / category / fileName) ||
                !render(face, it->second, PreviewSize, out / category / "previews" / fileName)) {
                std::fprintf(stderr, "cannot draw icon %s\n", name.c_str());
                ++failures;
            }
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return failures ? 1 : 0;
}
