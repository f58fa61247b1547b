/*
 * Draws a whole sheet into one off-screen frame buffer that the constructor sizes and clears once.
 * Placing a picture and writing a label each begin and end that buffer themselves, so they may
 * come in any order, and both find their spot through the same two cell-corner helpers. Saving
 * reads the buffer back, so it holds just what was drawn before the call.
 */
#include "tests/support/ContactSheet.h"

#include <iostream>

#include "engine/persistence/FontService.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofImage.h"

namespace veloran::test {
namespace {
constexpr int LabelHeight = 22;
constexpr int Gap = 6;
}  // namespace

ContactSheet::ContactSheet(int cells, int tilesPerCell, int perRow, int tileWidth, int tileHeight)
    : tiles_(tilesPerCell), perRow_(perRow), tileWidth_(tileWidth), tileHeight_(tileHeight) {
    // A gap stands on both sides of every tile: two tiles of 192 give 2 * 192 + 3 * 6 = 402.
    cellWidth_ = tiles_ * tileWidth_ + (tiles_ + 1) * Gap;
    cellHeight_ = tileHeight_ + LabelHeight + Gap;
    // Rounds up, so 9 cells at 4 per row take (9 + 3) / 4 = 3 rows; with no cells the height below
    // still counts one row.
    const int rows = (cells + perRow_ - 1) / perRow_;
    sheet_.allocate(perRow_ * cellWidth_, std::max(1, rows) * cellHeight_, GL_RGBA);
    sheet_.begin();
    ofClear(24, 24, 28, 255);
    sheet_.end();
    auto* fonts = FontService::getInstance();
    if (fonts->editorFonts.empty()) fonts->loadEditorFonts();
    const std::string path = fonts->fontPathForName("Roboto");
    if (path.empty() || !font_.load(path, 11)) std::cerr << "contact sheet: no label font\n";
}

float ContactSheet::cellX(int cell) const { return static_cast<float>(cell % perRow_ * cellWidth_); }
// The integer division must come first: it drops the column, so cells 4 to 7 share row 1 at four
// per row.
float ContactSheet::cellY(int cell) const { return static_cast<float>(cell / perRow_ * cellHeight_); }

void ContactSheet::place(int cell, int tile, const ofTexture& picture) {
    // Tile 1 of cell 5, with the default sizes, starts at 402 + 6 + 198 = 606.
    const float x = cellX(cell) + Gap + static_cast<float>(tile * (tileWidth_ + Gap));
    const float y = cellY(cell) + LabelHeight;
    sheet_.begin();
    ofSetColor(60);  // grey shows through transparent pixels
    ofDrawRectangle(x, y, static_cast<float>(tileWidth_), static_cast<float>(tileHeight_));
    ofSetColor(255);
    picture.draw(x, y, static_cast<float>(tileWidth_), static_cast<float>(tileHeight_));
    sheet_.end();
}

void ContactSheet::label(int cell, const std::string& text) {
    if (!font_.isLoaded()) return;
    sheet_.begin();
    ofSetColor(230, 230, 235);
    font_.drawString(text, cellX(cell) + Gap, cellY(cell) + LabelHeight - 6);
    ofSetColor(255);
    sheet_.end();
}

std::filesystem::path ContactSheet::save(const std::string& fileName) {
    ofPixels pixels;
    sheet_.readToPixels(pixels);
    // Resolved from the running program, so the working directory does not matter.
    const auto path = std::filesystem::read_symlink("/proc/self/exe").parent_path() / fileName;
    if (!ofSaveImage(pixels, path.string())) return {};
    std::cout << "[ sheet ] " << path.string() << "\n";
    return path;
}

}  // namespace veloran::test
