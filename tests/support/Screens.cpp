/*
 * Reads each picture into memory as RGBA, shrinks it by averaging blocks of pixels, and copies the
 * result into its cell of one white sheet, which is written as a PNG. The first pass loads
 * everything because the sheet's size depends on the largest picture.
 */
#include "tests/support/Screens.h"

#include <stb/stb_image.h>
#include <stb_image_write.h>

#include <algorithm>

#include "tests/support/Processes.h"

namespace veloran::test {

std::filesystem::path screensFolder() {
    const auto folder = buildDir() / "screens";
    std::filesystem::create_directories(folder);
    return folder;
}

void writeContactSheet(const std::vector<std::filesystem::path>& pictures, const std::filesystem::path& out) {
    constexpr int Scale = 4, Columns = 2, Gap = 8;
    struct Picture {
        int w = 0, h = 0;
        unsigned char* pixels = nullptr;
    };
    std::vector<Picture> loaded;
    int cellW = 0, cellH = 0;
    for (const auto& path : pictures) {
        Picture p;
        int channels = 0;
        p.pixels = stbi_load(path.c_str(), &p.w, &p.h, &channels, 4);
        if (!p.pixels) continue;
        // The largest shrunken picture sets the size of every cell. The division drops a
        // remainder: a height of 1083 gives 270, and the last three rows of pixels are not read.
        cellW = std::max(cellW, p.w / Scale);
        cellH = std::max(cellH, p.h / Scale);
        loaded.push_back(p);
    }
    if (loaded.empty()) return;
    // Rounds up, so five pictures take (5 + 1) / 2 = 3 rows and the last cell stays white.
    const int rows = int(loaded.size() + Columns - 1) / Columns;
    const int width = Columns * (cellW + Gap) + Gap, height = rows * (cellH + Gap) + Gap;
    std::vector<unsigned char> sheet(size_t(width) * height * 4, 255);
    for (size_t i = 0; i < loaded.size(); ++i) {
        const Picture& p = loaded[i];
        const int ox = Gap + int(i % Columns) * (cellW + Gap), oy = Gap + int(i / Columns) * (cellH + Gap);
        for (int y = 0; y < p.h / Scale; ++y)
            for (int x = 0; x < p.w / Scale; ++x)
                for (int c = 0; c < 4; ++c) {
                    int sum = 0;
                    for (int dy = 0; dy < Scale; ++dy)
                        for (int dx = 0; dx < Scale; ++dx)
                            sum += p.pixels[((size_t(y) * Scale + dy) * p.w + size_t(x) * Scale + dx) * 4 + c];
                    // Sixteen samples of at most 255 sum to 4080, so the average fits a byte
                    // again.
                    sheet[((size_t(oy) + y) * width + ox + x) * 4 + c] = (unsigned char)(sum / (Scale * Scale));
                }
        stbi_image_free(p.pixels);
    }
    stbi_write_png(out.c_str(), width, height, 4, sheet.data(), width * 4);
}

}  // namespace veloran::test
