/*
 * Lays catalogue entries out as a scrolling grid of preview tiles and reports the one clicked. The
 * tile grid calls back with an index and a rectangle, and the callback fetches or makes that
 * entry's tile, then draws it.
 */
#include "app/widgets/PreviewGrid.h"

#include "app/widgets/TileGrid.h"

std::optional<size_t> drawPreviewGrid(const char* id, ui::Rect area, const std::vector<AvailableShaderInfo>& entries,
                                      bool isSource, const PreviewGridStyle& look, PreviewTiles& tiles,
                                      ViewContext& context, std::optional<float> scrollTo) {
    context.previews.attach(context.browsers, context.textures);
    GridStyle style;
    style.columns = look.columns;
    style.columnSpacing = style.rowSpacing = look.spacing;
    style.padTop = style.padBottom = style.padLeading = style.padTrailing = look.padding;
    style.pinnedHeaders = false;
    style.tileHeight = [](float width) { return PreviewTileView::heightFor(width); };
    std::optional<size_t> picked;
    drawTileGrid(id, area, {GridSection{std::nullopt, false, entries.size(), std::nullopt}}, style,
                 {[&](size_t, size_t index, ui::Rect rect) {
                      const auto& entry = entries[index];
                      // The key comes from the kind, not from the position, so a tile keeps its
                      // view and preview when a search moves it to another index.
                      auto& tile = tiles.show(BrowserPreviewManager::previewKey(entry.shaderTypeRaw, isSource), [&] {
                          return new PreviewTileView(entry.name, entry.shaderTypeRaw, isSource);
                      });
                      if (tile.draw(context, rect.w)) picked = index;
                  },
                  {}},
                 scrollTo);
    // Must follow the drawing, which marks the tiles in use; unmarked ones are destroyed here,
    // even when there are no entries.
    tiles.endFrame();
    return picked;
}
