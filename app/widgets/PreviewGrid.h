#pragma once
// The browsers' grid of live preview tiles: one PreviewTileView per catalogue entry, in a fixed
// count of columns, drawn lazily in a scrolling area (TileGrid.h), so that a tile, and the engine
// preview it holds, exists only while it is in view. Main thread, inside an ImGui window.
#include <cstdint>
#include <optional>
#include <vector>

#include "app/client/Mirrors.h"
#include "app/client/View.h"
#include "app/widgets/OnScreen.h"
#include "app/widgets/PreviewTile.h"

struct PreviewGridStyle {
    int columns = 2;
    float spacing = 8;  // between columns and between rows
    float padding = 8;  // around the tiles
};

// The tiles a grid keeps while they are in view, by preview key.
using PreviewTiles = OnScreen<int64_t, PreviewTileView>;

// Draws the entries' tiles over `area` (window points); `scrollTo` moves the scroll offset first.
// Returns the index of the entry whose tile was clicked this frame.
std::optional<size_t> drawPreviewGrid(const char* id, ui::Rect area, const std::vector<AvailableShaderInfo>& entries,
                                      bool isSource, const PreviewGridStyle& style, PreviewTiles& tiles,
                                      ViewContext& context, std::optional<float> scrollTo = std::nullopt);
