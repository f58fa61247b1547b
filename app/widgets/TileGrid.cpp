/*
 * Computes where headers and tiles go, then submits to ImGui only those in view. GridLayout::of
 * stacks the sections down the content, and drawTileGrid combines its result with the scroll
 * offset to find the visible headers and rows, handing each rectangle to a callback in screen
 * coordinates. SectionFolds keeps an animation per section name, and its value from 0 to 1 has the
 * form GridSection::openness takes. A folding section takes up only that share of its body's
 * height, which moves everything below it.
 */
#include "app/widgets/TileGrid.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

GridLayout GridLayout::of(const std::vector<GridSection>& sections, const GridStyle& style, float width) {
    GridLayout layout;
    layout.left = style.padLeading;
    layout.columnSpacing = style.columnSpacing;
    layout.rowSpacing = style.rowSpacing;
    const float inner = std::max(1.f, width - style.padLeading - style.padTrailing);
    // At width 300 with the default style, inner is 288 and (288 + 4) / (78 + 4) gives 3 columns,
    // each (288 - 8) / 3 = 93.3 wide. The spacing added to inner makes up for the last column
    // having no gap after it.
    layout.columns = style.columns > 0
                         ? style.columns
                         : std::max(1, int(std::floor((inner + style.columnSpacing) /
                                                      (style.minColumnWidth + style.columnSpacing))));
    layout.columnWidth = std::max(1.f, (inner - style.columnSpacing * float(layout.columns - 1)) / float(layout.columns));
    layout.tileHeight = style.tileHeight ? style.tileHeight(layout.columnWidth) : layout.columnWidth;
    float y = style.padTop;
    for (const auto& section : sections) {
        Section placed;
        placed.headerTop = y;
        if (section.header) y += style.headerHeight;
        placed.bodyTop = y;
        const float open = std::clamp(section.openness.value_or(section.collapsed ? 0.f : 1.f), 0.f, 1.f);
        // Rounds up, so 7 tiles in 3 columns take 3 rows. A part-open section keeps its full row
        // count; a shut one has none, which is how drawTileGrid skips it.
        placed.rows = open > 0 ? (section.count + size_t(layout.columns) - 1) / size_t(layout.columns) : 0;
        if (placed.rows > 0) {
            // Sections follow each other one row spacing apart; a folding one shows part of it.
            y += open * (float(placed.rows) * layout.tileHeight + float(placed.rows) * style.rowSpacing);
        }
        placed.bodyBottom = placed.bottom = y;
        layout.sections.push_back(placed);
    }
    layout.contentHeight = y + style.padBottom;
    return layout;
}

float SectionFolds::openness(const std::string& name, bool collapsed) {
    const float target = collapsed ? 0.f : 1.f;
    // A new name starts at its target, so it does not animate. Sections of the same name share one
    // fold.
    auto [fold, added] = folds_.try_emplace(name, target);
    if (!added) fold->second.animateTo(target, ui::Animation::easeInOut(0.2));
    if (fold->second.isAnimating()) ui::noteMoving();
    return fold->second.value();
}

ui::Rect GridLayout::item(size_t section, size_t index) const {
    const Section& s = sections[section];
    const size_t row = index / size_t(columns), column = index % size_t(columns);
    return ui::Rect{left + float(column) * (columnWidth + columnSpacing),
                    s.bodyTop + float(row) * (tileHeight + rowSpacing), columnWidth, tileHeight};
}

GridLayout drawTileGrid(const char* id, ui::Rect area, const std::vector<GridSection>& sections,
                        const GridStyle& style, const GridCallbacks& callbacks, std::optional<float> scrollTo) {
    ImGui::SetCursorScreenPos(ImVec2(area.x, area.y));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    ImGui::BeginChild(id, ImVec2(std::max(1.f, area.w), std::max(1.f, area.h)), false,
                      ImGuiWindowFlags_NoBackground);
    // The layout leaves room for the scroll bar once the content is taller than the view.
    GridLayout layout = GridLayout::of(sections, style, area.w);
    if (layout.contentHeight > area.h) layout = GridLayout::of(sections, style, area.w - ImGui::GetStyle().ScrollbarSize);
    if (scrollTo) ImGui::SetScrollY(*scrollTo);
    const float scroll = ImGui::GetScrollY();
    const ImVec2 origin(area.x, area.y - scroll);  // content (0, 0) on screen
    const float viewTop = scroll, viewBottom = scroll + area.h;
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->ChannelsSplit(2);

    // Headers first, so that a pinned one takes the pointer over the tiles beneath it; drawn on
    // the upper channel.
    list->ChannelsSetCurrent(1);
    for (size_t s = 0; s < sections.size(); ++s) {
        if (!sections[s].header) continue;
        const auto& placed = layout.sections[s];
        float top = placed.headerTop;
        // A pinned header stops at the view's top until its section's end pushes it up: with
        // height 22, a section ending at 500 and the view at 490, it sits at 478, 12 points out of
        // view.
        if (style.pinnedHeaders && top < viewTop) top = std::min(viewTop, placed.bottom - style.headerHeight);
        if (top + style.headerHeight < viewTop || top > viewBottom) continue;
        const ui::Rect rect{origin.x, origin.y + top, area.w, style.headerHeight};
        ImGui::SetCursorScreenPos(ImVec2(rect.x, rect.y));
        ImGui::PushID(int(s));
        if (callbacks.header) callbacks.header(s, rect);
        ImGui::PopID();
    }
    list->ChannelsSetCurrent(0);
    for (size_t s = 0; s < sections.size(); ++s) {
        const auto& placed = layout.sections[s];
        if (placed.rows == 0 || placed.bottom < viewTop || placed.bodyTop > viewBottom) continue;
        const float rowStep = layout.tileHeight + style.rowSpacing;
        // With a row step of 97, a body at 28 and the view at 300, floor(272 / 97) starts at row
        // 2. The limit of zero covers a body that begins below the view's top, where a negative
        // quotient must not become a size_t.
        const size_t firstRow = size_t(std::max(0.f, std::floor((viewTop - placed.bodyTop) / rowStep)));
        // A folding section's tiles are cut where its body ends.
        const bool cut = placed.bodyBottom < placed.bodyTop + float(placed.rows) * rowStep - 0.5f;
        // A fully open body ends at rows times rowStep, give or take float rounding, which the
        // half point absorbs. The clip also keeps the pointer off the hidden parts.
        if (cut)
            ImGui::PushClipRect(ImVec2(area.x, std::max(area.y, origin.y + placed.bodyTop)),
                                ImVec2(area.x + area.w, std::min(area.y + area.h, origin.y + placed.bodyBottom)), true);
        for (size_t row = firstRow; row < placed.rows; ++row) {
            const float top = placed.bodyTop + float(row) * rowStep;
            if (top > viewBottom || top >= placed.bodyBottom) break;
            if (top + layout.tileHeight < viewTop) continue;
            for (int column = 0; column < layout.columns; ++column) {
                const size_t index = row * size_t(layout.columns) + size_t(column);
                if (index >= sections[s].count) break;
                const ui::Rect rect{origin.x + style.padLeading + float(column) * (layout.columnWidth + style.columnSpacing),
                                    origin.y + top, layout.columnWidth, layout.tileHeight};
                ImGui::SetCursorScreenPos(ImVec2(rect.x, rect.y));
                ImGui::PushID(int(s * 100000 + index));
                if (callbacks.item) callbacks.item(s, index, rect);
                ImGui::PopID();
            }
        }
        if (cut) ImGui::PopClipRect();
    }
    list->ChannelsMerge();
    // The content's extent, for the scroll bar.
    ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y));
    // Only tiles in view were submitted, so without this item the scroll range would not cover the
    // rest.
    ImGui::Dummy(ImVec2(1, layout.contentHeight));
    ImGui::EndChild();
    ImGui::PopStyleVar(2);
    return layout;
}
