/*
 * Draws a small browser of effects or sources inside an area, and a container that dims the area
 * behind it and centres it on a card. Each frame the browser computes its rows, draws the search
 * field and chips, which change the search text and category, and then fetches the matching
 * entries for the grid, so a change shows in the same frame. Entries are cached until an input or
 * the catalogue's revision changes. Picking or cancelling ends the browser for good: the previews
 * are destroyed first, then the callback runs, and later draws do nothing.
 */
#include "app/widgets/InlineBrowser.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <optional>

#include "app/widgets/Catalogue.h"
#include "app/client/EditorBrowsers.h"
#include "app/client/TextureProvider.h"
#include "app/design/DSSupport.h"
#include "app/design/Environment.h"
#include "app/design/Theme.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Symbols.h"

namespace {

// The search row: symbol and field, padded 8 across and 6 down.
constexpr float SearchPadX = 8, SearchPadY = 6, SearchSpacing = 6, SearchSymbolSize = 10, SearchTextSize = 11;
// The chips: 9-point names padded 7 across and 3 down, 4 apart, in a row padded 8 across and 4 down.
constexpr float ChipTextSize = 9, ChipPadX = 7, ChipPadY = 3, ChipSpacing = 4, ChipRowPadX = 8, ChipRowPadY = 4;
// The grid: two columns 8 apart, rows 8 apart, padded 8.
constexpr float GridSpacing = 8, GridPad = 8;
// Cancel: an 11-point text padded 5 down, across the whole width.
constexpr float CancelTextSize = 11, CancelPadY = 5;
constexpr float Divider = 1;

// A line is 1.25 times the font's point size, so an 11-point font gives 13.75. The layout and the
// search field's padding both use this, which keeps the field as high as its row expects.
float lineHeight(float size) { return ds::pointSize(ds::font(Font::system(size, FontWeight::regular))) * 1.25f; }

void divider(ImDrawList* list, float x, float y, float width, const ColorTokens& colors) {
    list->AddRectFilled(ImVec2(x, y), ImVec2(x + width, y + Divider), ds::u32(colors.border));
}

// The table takes a position and a size, so the corners are converted: (10, 20) to (30, 50)
// becomes 10, 20, 20, 30. The control is recorded as enabled in every case.
void record(const std::string& id, ImVec2 min, ImVec2 max, const std::string& text, bool selected = false) {
    ui::ControlTable::shared().record(id, ui::Rect{min.x, min.y, max.x - min.x, max.y - min.y}, text, true, selected);
}


// The browser's rows, top to bottom: a divider, the search row, the chips, a divider, the grid, a
// divider and Cancel. The grid gives up height in an area too low for all of it; the stack stands
// in the middle of the area.
struct BrowserLayout {
    float searchRow, chipHeight, chipRow, cancelRow, gridHeight;
    // Tops are screen positions, already including the area's own offset, so the drawing code uses
    // them without adding anything.
    float topDivider, searchTop, chipsTop, gridDivider, gridTop, cancelDivider, cancelTop;
};

BrowserLayout layoutOf(ui::Rect area) {
    BrowserLayout l;
    l.searchRow = SearchPadY + lineHeight(SearchTextSize) + SearchPadY;
    l.chipHeight = ChipPadY + lineHeight(ChipTextSize) + ChipPadY;
    l.chipRow = ChipRowPadY + l.chipHeight + ChipRowPadY;
    l.cancelRow = CancelPadY + lineHeight(CancelTextSize) + CancelPadY;
    // Everything but the grid, with one divider height for each of the three dividers. A row added
    // to the browser must be counted here as well as in the steps below, or the grid takes its
    // space and the stack runs past the area.
    const float rows = Divider + l.searchRow + l.chipRow + Divider + Divider + l.cancelRow;
    // With point sizes of exactly 11 and 9, the other rows take 77.75. An area 60 high then leaves
    // -17.75, which is clamped to a grid of 0.
    l.gridHeight = std::clamp(area.h - rows, 0.f, NodeInlineBrowserView::GridHeight);
    const float stack = rows + l.gridHeight;
    // The spare height is halved to centre the stack. It is held at 0 or more so that a stack too
    // high starts at the area's top and loses its lower end to the clipping, instead of losing the
    // search row.
    float y = area.y + std::max(0.f, (area.h - stack) / 2);
    l.topDivider = y;
    y += Divider;
    l.searchTop = y;
    y += l.searchRow;
    l.chipsTop = y;
    y += l.chipRow;
    l.gridDivider = y;
    y += Divider;
    l.gridTop = y;
    y += l.gridHeight;
    l.cancelDivider = y;
    y += Divider;
    l.cancelTop = y;
    return l;
}

// The magnifying glass and the field, on a half-clear field colour.
void drawSearchRow(ui::Rect area, const BrowserLayout& l, std::string& searchText, const ColorTokens& colors) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    const float y = l.searchTop, right = area.maxX();
    list->AddRectFilled(ImVec2(area.x, y), ImVec2(right, y + l.searchRow), ds::u32(colors.background.withOpacity(0.5)));
    ImFont* searchFont = ds::font(Font::system(SearchTextSize, FontWeight::regular));
    ImFont* symbols = ds::symbols(SearchSymbolSize);
    const std::string glyph = ui::symbolText("magnifyingglass");
    const ImVec2 symbol = ds::textSize(symbols, glyph);
    const float centre = y + l.searchRow / 2;
    ds::drawText(list, symbols, ImVec2(area.x + SearchPadX, centre - symbol.y / 2), ds::u32(colors.textSecondary), glyph);
    const float fieldX = area.x + SearchPadX + symbol.x + SearchSpacing;
    ImGui::SetCursorScreenPos(ImVec2(fieldX, y + SearchPadY));
    ImGui::PushFont(searchFont);
    // Half of what the line height adds to the point size goes above the text and half below: for
    // 11 points, 1.375 each. The field then fills the row between its paddings.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, (lineHeight(SearchTextSize) - ds::pointSize(searchFont)) / 2));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Text, ds::u32(colors.textPrimary));
    ImGui::PushStyleColor(ImGuiCol_TextDisabled, ds::u32(colors.textTertiary));
    // In a narrow area the remaining width can reach zero or less, which ImGui would read as a
    // default or right-aligned width, so at least 10 is asked for.
    ImGui::SetNextItemWidth(std::max(10.f, right - SearchPadX - fieldX));
    // Edits the caller's string in place, so the entries fetched later in this frame already use
    // the new text.
    ImGui::InputTextWithHint("##search", "Search...", &searchText);
    ImGui::PopStyleColor(3);
    ImGui::PopStyleVar(2);
    ImGui::PopFont();
    // The pops above submit no item, so the last item is still the field.
    record("inline-browser-search", ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), searchText);
}

// The chips, in a row that scrolls sideways (the wheel scrolls it too); returns the category of
// a chip clicked.
std::optional<std::string> drawChips(ui::Rect area, const BrowserLayout& l, const std::vector<std::string>& categories,
                                     const std::string& selectedCategory, const ColorTokens& colors) {
    std::optional<std::string> chosen;
    ImGui::SetCursorScreenPos(ImVec2(area.x, l.chipsTop));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::BeginChild("chips", ImVec2(area.w, l.chipRow), false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
    const ImGuiIO& io = ImGui::GetIO();
    // An ordinary wheel turn is made to scroll sideways, 20 per notch; a turn of 1 moves the row
    // back by 20. Movement that already has a sideways part is not converted.
    if (ImGui::IsWindowHovered() && io.MouseWheel != 0 && io.MouseWheelH == 0)
        ImGui::SetScrollX(ImGui::GetScrollX() - io.MouseWheel * 20);
    ImDrawList* chips = ImGui::GetWindowDrawList();
    // Positions come from the child's cursor, which includes its scroll offset, so the chips and
    // their hit areas move together.
    const float top = ImGui::GetCursorScreenPos().y + ChipRowPadY, chipHeight = l.chipHeight;
    float x = ImGui::GetCursorScreenPos().x + ChipRowPadX;
    for (const std::string& category : categories) {
        const bool selected = category == selectedCategory;
        ImFont* font = ds::font(Font::system(ChipTextSize, selected ? FontWeight::semibold : FontWeight::regular));
        const ImVec2 text = ds::textSize(font, category);
        const ImVec2 chipMin(x, top), chipMax(x + ChipPadX + text.x + ChipPadX, top + chipHeight);
        // All chips use the same label for their hit area, so the category name on the ID stack is
        // what tells them apart.
        ImGui::PushID(category.c_str());
        bool hovered = false, held = false;
        const bool clicked = ds::hitArea("##chip", chipMin, chipMax, true, &hovered, &held);
        ImGui::PopID();
        const Color fill = selected ? colors.accent : colors.surface;
        ui::draw::fillRoundedRect(chips, chipMin, chipMax, chipHeight / 2, ds::u32(held ? fill.withOpacity(0.6) : fill));
        ds::drawText(chips, font, ImVec2(x + ChipPadX, top + (chipHeight - text.y) / 2),
                     ds::u32(selected ? colors.textOnAccent : colors.textPrimary), category);
        record("inline-browser-chip-" + category, chipMin, chipMax, category, selected);
        // Only noted here, so the remaining chips are still drawn with the old selection and the
        // child window is closed properly. The caller applies the choice after the row.
        if (clicked) chosen = category;
        x = chipMax.x + ChipSpacing;
    }
    // The row's width, for its scrolling.
    ImGui::SetCursorScreenPos(ImVec2(x - ChipSpacing, top));
    // The item starts at the last chip's right edge and is as wide as the row's side padding, so
    // scrolling fully to the end leaves 8 after that chip, as at the start.
    ImGui::Dummy(ImVec2(ChipRowPadX, chipHeight));
    ImGui::EndChild();
    ImGui::PopStyleVar();
    return chosen;
}

// Cancel across the whole width; returns whether it was clicked.
bool drawCancelRow(ui::Rect area, const BrowserLayout& l, const ColorTokens& colors) {
    const float y = l.cancelTop;
    const ImVec2 rowMin(area.x, y), rowMax(area.maxX(), y + l.cancelRow);
    bool hovered = false, held = false;
    const bool cancelled = ds::hitArea("##cancel", rowMin, rowMax, true, &hovered, &held);
    ImFont* font = ds::font(Font::system(CancelTextSize, FontWeight::regular));
    const std::string title = "Cancel";
    const ImVec2 text = ds::textSize(font, title);
    const Color ink = colors.textSecondary;
    ds::drawText(ImGui::GetWindowDrawList(), font, ImVec2(area.x + (area.w - text.x) / 2, y + (l.cancelRow - text.y) / 2),
                 ds::u32(held ? ink.withOpacity(ink.opacity * 0.6) : ink), title);
    record("inline-browser-cancel", rowMin, rowMax, title);
    return cancelled;
}

}  // namespace

NodeInlineBrowserView::NodeInlineBrowserView(BrowserPreviewManager& previews, bool isShaderBrowser, OnSelect onSelect,
                                             OnCancel onCancel)
    : previews_(previews),
      isShaderBrowser_(isShaderBrowser),
      onSelect_(std::move(onSelect)),
      onCancel_(std::move(onCancel)) {}

NodeInlineBrowserView::~NodeInlineBrowserView() {
    // Gone from the screen: no engine preview outlives the browser.
    if (holdsPreviews_) previews_.destroyAllPreviews();
}

std::vector<std::string> NodeInlineBrowserView::categories(const EditorBrowsers& browsers, bool isShaderBrowser) {
    std::vector<std::string> list;
    if (isShaderBrowser) {
        for (const auto& category : effectCategories()) list.emplace_back(category.name);
        return list;
    }
    // The chips offer All and the generator categories, without the Input entry that the sidebar's
    // menu adds.
    list.emplace_back(AllCategory);
    for (auto& category : catalogue::sourceCategories(browsers.availableShaderSources())) list.push_back(std::move(category));
    return list;
}

int64_t NodeInlineBrowserView::categoryCode(const std::string& category) {
    // The reverse of the table's name lookup: Glitch gives the glitch code, and a name the table
    // lacks gives the code for All, so it shows the whole list.
    for (const auto& known : effectCategories())
        if (category == known.name) return known.code;
    return VLR_SHADER_CATEGORY_ALL;
}

std::vector<AvailableShaderInfo> NodeInlineBrowserView::entries(const EditorBrowsers& browsers, bool isShaderBrowser,
                                                                const std::string& category, const std::string& search) {
    // The favourites switches keep their default of false, so this browser lists entries whether
    // or not they are favourites.
    CatalogueFilters filters;
    filters.searchText = search;
    if (isShaderBrowser) {
        filters.shaderCategory = categoryCode(category);
        return catalogue::filteredShaders(browsers, filters);
    }
    filters.sourceCategory = category;
    return catalogue::filteredSources(browsers, filters);
}

const std::vector<AvailableShaderInfo>& NodeInlineBrowserView::shown(const EditorBrowsers& browsers) {
    const uint64_t read = browsers.catalogues.revision();
    // Must come before the block below, which overwrites the revision tested here. The categories
    // depend on the catalogue alone, so typing or choosing a chip does not ask for them again.
    if (!cache_.valid || cache_.catalogueRevision != read) cache_.categories = categories(browsers, isShaderBrowser_);
    if (!cache_.valid || cache_.category != selectedCategory || cache_.search != searchText ||
        cache_.catalogueRevision != read) {
        cache_.valid = true;
        cache_.catalogueRevision = read;
        cache_.category = selectedCategory;
        cache_.search = searchText;
        cache_.entries = entries(browsers, isShaderBrowser_, selectedCategory, searchText);
    }
    // The reference points into the cache, and a later call may refill the list behind it, so
    // indexes from an earlier call must not be used after that.
    return cache_.entries;
}

void NodeInlineBrowserView::end() {
    // Set first, as draw, select and cancel all test it. This is what limits a browser to one
    // outcome: after a pick, a cancel calls nothing, and the other way round.
    ended_ = true;
    // Every preview goes at once; the tiles' holds go with them.
    previews_.destroyAllPreviews();
    holdsPreviews_ = false;
    tiles_.clear();
}

void NodeInlineBrowserView::select(int64_t shaderTypeRaw) {
    if (ended_) return;
    end();
    // Called last, when the previews and tiles are already gone, so the callback finds the browser
    // finished. An empty callback is skipped, but the browser has ended all the same.
    if (onSelect_) onSelect_(shaderTypeRaw);
}

void NodeInlineBrowserView::cancel() {
    if (ended_) return;
    end();
    if (onCancel_) onCancel_();
}

void NodeInlineBrowserView::draw(ui::Rect area, ViewContext& context) {
    if (ended_) return;
    DSThemeScope theme(context.theme);
    const ColorTokens& colors = context.theme.colors();
    const BrowserLayout l = layoutOf(area);
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 min(area.x, area.y), max(area.maxX(), area.maxY());
    // Intersected with the clip already in force, so rows that do not fit a low area are cut at
    // its edge without drawing outside an enclosing clip.
    list->PushClipRect(min, max, true);
    ImGui::PushID("inline-browser");
    list->AddRectFilled(min, max, ds::u32(colors.backgroundSecondary));
    record("inline-browser", min, max, "");

    divider(list, area.x, l.topDivider, area.w, colors);
    drawSearchRow(area, l, searchText, colors);
    shown(context.browsers);  // the categories, asked once
    if (auto chosen = drawChips(area, l, cache_.categories, selectedCategory, colors))
        selectedCategory = std::move(*chosen);
    // A tile is made as it comes into view.
    divider(list, area.x, l.gridDivider, area.w, colors);
    // Asked again because a chip may just have changed the category; without a change this only
    // compares the cache's keys. The picked index refers to this same list.
    const auto& items = shown(context.browsers);
    // Set before the grid can take its first preview, so that the destructor knows to release
    // them.
    holdsPreviews_ = true;
    const auto picked = drawPreviewGrid("grid", ui::Rect{area.x, l.gridTop, area.w, l.gridHeight}, items, !isShaderBrowser_,
                                        PreviewGridStyle{2, GridSpacing, GridPad}, tiles_, context);
    divider(list, area.x, l.cancelDivider, area.w, colors);
    const bool cancelled = drawCancelRow(area, l, colors);

    ImGui::PopID();
    list->PopClipRect();
    // What a click does waits for the end of the frame: nothing drawn after it takes a preview again.
    if (picked)
        select(items[*picked].shaderTypeRaw);
    else if (cancelled)
        cancel();
}

// ---------------------------------------------------------------------------------------------

InlineBrowserContainer::InlineBrowserContainer(View& content, Sizing sizing)
    : content_(content), sizing_(std::move(sizing)) {}

ui::Vec2 InlineBrowserContainer::offer(ui::Rect area) {
    // The padding comes off both sides, and an area smaller than that offers 0 instead of a
    // negative size.
    return ui::Vec2{std::max(0.f, area.w - 2 * Padding), std::max(0.f, area.h - 2 * Padding)};
}

ui::Rect InlineBrowserContainer::panelRect(ui::Rect area, ui::Vec2 size) {
    // For an area of 400 by 300 at the origin and a size of 200 by 100, the centre is (200, 150)
    // and the panel starts at (100, 100). The size is not limited to the area.
    const ui::Vec2 centre = area.center();
    return ui::Rect{centre.x - size.x / 2, centre.y - size.y / 2, size.x, size.y};
}

void InlineBrowserContainer::draw(ui::Rect area, ViewContext& context) {
    const ColorTokens& colors = context.theme.colors();
    const ImVec2 min(area.x, area.y), max(area.maxX(), area.maxY());
    // A window of its own over the area, so that nothing drawn before it takes the pointer; the
    // dimming takes the clicks on it, and does nothing with them.
    ImGui::SetCursorScreenPos(min);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    // ImGui reads a child size of 0 as the remaining space and a negative one as a distance from
    // the far edge, so an empty area is raised to 1 to keep it from growing.
    ImGui::BeginChild("##inline-browser-container", ImVec2(std::max(1.f, area.w), std::max(1.f, area.h)), false,
                      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    // The padding is read when the child begins, so it can be popped here and does not reach
    // windows opened by the content.
    ImGui::PopStyleVar();
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(min, max, ds::u32(Color::black(0.4)));
    bool hovered = false, held = false;
    ds::hitArea("##inline-browser-dimming", min, max, true, &hovered, &held);
    record("inline-browser-dimming", min, max, "");

    const ui::Vec2 offered = offer(area);
    // Without a sizing function the panel takes the whole size offered.
    const ui::Rect panel = panelRect(area, sizing_ ? sizing_(offered) : offered);
    const ImVec2 pmin(panel.x, panel.y), pmax(panel.maxX(), panel.maxY());
    ui::draw::softShadow(list, pmin, pmax, Radius, ds::u32(Color::black(0.5)), 20, ImVec2(0, 8));
    // A frosted card: the panel's colour, nearly opaque.
    ui::draw::fillRoundedRect(list, pmin, pmax, Radius, ds::u32(colors.backgroundSecondary.withOpacity(0.96)));
    // The panel in a window of its own over the dimming, clipped to the card.
    ImGui::SetCursorScreenPos(pmin);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::BeginChild("##inline-browser-panel", ImVec2(std::max(1.f, panel.w), std::max(1.f, panel.h)), false,
                      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleVar();
    // The content is given the panel's rectangle in screen points, not one relative to the child
    // window, matching how the browser places its rows.
    content_.draw(panel, context);
    ImGui::EndChild();
    ImGui::EndChild();
}
