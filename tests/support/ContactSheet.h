#pragma once
// A labelled grid of pictures, saved as a PNG beside the test program to be looked at: every cell
// has a label line over a row of tiles.
//
//   ContactSheet sheet(entries, 2);            // two tiles per cell
//   sheet.place(i, 0, fbo.getTexture());
//   sheet.label(i, "Name");
//   sheet.save("things_contact_sheet.png");
// Needs the test's GL context current.
#include <filesystem>
#include <string>

#include "platform/kit/ofFbo.h"
#include "platform/kit/ofTrueTypeFont.h"

namespace veloran::test {

class ContactSheet {
public:
    ContactSheet(int cells, int tilesPerCell, int perRow = 4, int tileWidth = 192, int tileHeight = 108);

    // Draws the picture, scaled, into the cell's tile.
    void place(int cell, int tile, const ofTexture& picture);
    void label(int cell, const std::string& text);
    // Writes the sheet beside the test program; its path, empty when it could not be written.
    std::filesystem::path save(const std::string& fileName);

private:
    float cellX(int cell) const;
    float cellY(int cell) const;

    int tiles_, perRow_, tileWidth_, tileHeight_;
    int cellWidth_, cellHeight_;
    ofFbo sheet_;
    ofTrueTypeFont font_;
};

}  // namespace veloran::test
