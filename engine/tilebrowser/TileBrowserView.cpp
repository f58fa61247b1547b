/*
 * Shows library tiles three to a row, either as one plain category or under collapsible headers of
 * which one is selected at a time. setTiles() sorts the tiles into categories and selects the
 * first; draw() then fixes the tile size for the frame and goes through drawGrouped() or
 * drawCategory() down to drawTile(). A tile reports a press to the selection handler, and a right
 * click offers contextActions. selectedCategory decides which header is open and is updated from
 * the header clicks. The define must precede the ImGui headers, because it enables the ImVec2
 * arithmetic used to place the overlays.
 */
#define IMGUI_DEFINE_MATH_OPERATORS
#include "engine/tilebrowser/TileBrowserView.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "engine/model/Identifiers.h"
#include "engine/model/ParameterService.h"
#include "engine/tilebrowser/Colors.h"
#include "engine/tilebrowser/CommonViews.h"
#include "engine/tilebrowser/UiContext.h"

namespace {

// Icon-font glyphs (UTF-8).
constexpr const char* CreditGlyph = "\xEE\xA2\x8E";       // U+E88E
constexpr const char* FavoriteGlyph = "\xEE\xA1\xBD";     // U+E87D
constexpr const char* NotFavoriteGlyph = "\xEE\xA1\xBE";  // U+E87E
constexpr const char* OnDiskGlyph = "\xEE\x85\xA1";       // U+E161
constexpr const char* OnlineGlyph = "\xEE\x8A\xBD";       // U+E2BD

constexpr ImGuiWindowFlags TileWindowFlags =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse;

// A button that the items drawn after it over the same place may take the mouse from.
bool overlappableButton(const std::string& label, const ImVec2& size) {
    // Without the flag and the call after it, the tile-sized button would keep the mouse, and the
    // credit and favourite glyphs on top of it could not be pressed.
    const bool pressed = ImGui::ButtonEx(label.c_str(), size, ImGuiButtonFlags_AllowItemOverlap);
    ImGui::SetItemAllowOverlap();
    return pressed;
}

// A finished download wins over the state value. State 1 shows the progress, so 0.42 reads "42 %",
// and anything else, including a tile without download state, gets the online glyph.
void drawDownloadBadge(const LibraryTileItem& tile) {
    const LibraryDownloadState* download = tile.download.get();
    if (download && download->downloaded.load()) {
        CommonViews::GlyphText(OnDiskGlyph);
    } else if (download && download->state.load() == 1) {
        // Text() would take the percent sign for the start of a printf conversion;
        // TextUnformatted() prints it as it is.
        ImGui::TextUnformatted((formatString("%.0f", download->progress.load() * 100.0f) + " %").c_str());
    } else {
        CommonViews::GlyphText(OnlineGlyph);
    }
}

}  // namespace

TileItem::TileItem(std::string title, std::string category, std::string name, void* texture, int shaderType, int kind)
    : title(std::move(title)),
      category(std::move(category)),
      name(std::move(name)),
      texture(texture),
      shaderType(shaderType),
      kind(kind) {}

// Fixes the kind to LibraryTile, which is what makes drawTile() look for a download badge. The
// download state is shared, so the badge follows its changes without a new call to setTiles().
LibraryTileItem::LibraryTileItem(std::string title, std::string category, std::string name, void* texture,
                                 int shaderType, std::string fileId, std::shared_ptr<const LibraryDownloadState> download)
    : TileItem(std::move(title), std::move(category), std::move(name), texture, shaderType, LibraryTile),
      fileId(std::move(fileId)),
      download(std::move(download)) {}

// The generated id goes into the child window labels, which keeps two browsers apart when they
// show tiles of the same names.
TileBrowserView::TileBrowserView(const std::vector<std::shared_ptr<TileItem>>& tiles, int mode)
    : id(generateUUID()), mode(mode) {
    setTiles(tiles);
}

// Replaces all tiles and moves the selection to the largest category. Null entries are dropped
// here, so the drawing code need not check for them.
void TileBrowserView::setTiles(const std::vector<std::shared_ptr<TileItem>>& tiles) {
    tilesByCategory.clear();
    categories.clear();
    for (const auto& tile : tiles) {
        if (!tile) continue;
        auto& list = tilesByCategory[tile->category];
        // A list is empty just after the lookup above has created it, so each category is recorded
        // once, in order of first appearance.
        if (list.empty()) categories.push_back(tile->category);
        list.push_back(tile);
    }
    // Largest category first, with ties left in order of appearance. Tiles of categories A, B, B,
    // C give B, A, C.
    std::stable_sort(categories.begin(), categories.end(), [this](const std::string& a, const std::string& b) {
        return tilesByCategory[a].size() > tilesByCategory[b].size();
    });
    // Titles compare by character code, so "Zoom" comes before "blur". Equal titles keep the
    // caller's order.
    for (auto& [category, list] : tilesByCategory)
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->title < b->title; });
    if (!categories.empty()) selectedCategory = categories.front();
}

void TileBrowserView::setTileSelectedHandler(std::function<void(std::shared_ptr<TileItem>)> handler) {
    onTileSelected = std::move(handler);
}

// Takes two gaps and 4 pixels off the width and splits the rest in three. A width of 320 with a
// spacing of 8 gives (320 - 4 - 16) / 3 = 100, and a height of 62.5.
std::pair<float, float> TileBrowserView::tileSize(float availableWidth, float itemSpacing) {
    const float width = (availableWidth - 4.0f - 2.0f * itemSpacing) / 3.0f;
    return {width, width * 0.625f};
}

void TileBrowserView::draw() {
    // Measured once, before any group or child window is begun, so all tiles of the frame have one
    // size.
    const auto [width, height] = tileSize(ImGui::GetContentRegionAvail().x, ImGui::GetStyle().ItemSpacing.x);
    tileWidth_ = width;
    tileHeight_ = height;
    // Both cases skip the headers. Flat mode draws the front category alone, which is the largest
    // after setTiles().
    if (categories.size() == 1 || mode == Flat) {
        if (!categories.empty()) drawCategory(categories.front());
    } else {
        drawGrouped();
    }
    ImGui::NewLine();
}

void TileBrowserView::drawGrouped() {
    // Walks a copy, because a selection handler run from drawTile() may call setTiles(), which
    // clears the member list.
    for (const std::string& category : std::vector<std::string>(categories)) {
        ImGui::PushFont(UiFonts::current().subtitle);
        const bool selected = category == selectedCategory;
        // The open state is imposed from selectedCategory on each frame. A header that then
        // returns something else must have been clicked, and the two tests below turn that into a
        // new selection or none.
        ImGui::SetNextItemOpen(selected, ImGuiCond_Always);
        if (selected) {
            ImGui::PushStyleColor(ImGuiCol_Header, Colors::ButtonSelected);
            ImGui::PushStyleColor(ImGuiCol_Border, Colors::NodeBorderColor);
        }
        const bool open = ImGui::CollapsingHeader(category.c_str());
        if (open && !selected) selectedCategory = category;
        if (!open && selected) selectedCategory.clear();
        // Uses the value from before the click, so the pops match the two pushes even if the
        // selection has just changed.
        if (selected) ImGui::PopStyleColor(2);
        ImGui::PopFont();
        // Compares again after the click, so a newly opened category shows its tiles in this frame
        // and a closed one does not.
        if (category == selectedCategory) drawCategory(category);
    }
}

void TileBrowserView::drawCategory(const std::string& category) {
    auto found = tilesByCategory.find(category);
    // The category can be gone if a handler replaced the tiles earlier in this frame.
    if (found == tilesByCategory.end()) return;
    // Copied for the same reason as the category list: the tiles stay alive and the loop stays
    // valid while handlers run.
    const std::vector<std::shared_ptr<TileItem>> tiles = found->second;
    ImGui::BeginGroup();
    for (size_t i = 0; i < tiles.size(); ++i) {
        // drawTile() leaves the cursor on the same line, so the row is broken here, before tiles
        // 3, 6, 9 and so on.
        if (i > 0 && i % 3 == 0) ImGui::NewLine();
        drawTile(tiles[i]);
    }
    ImGui::EndGroup();
    ImGui::NewLine();
}

// A tile with a texture is built in layers inside a child window: picture, dark veil, transparent
// button, then the glyphs. The order matters, since later items lie on top and take the mouse
// first.
void TileBrowserView::drawTile(const std::shared_ptr<TileItem>& tile) {
    const ImVec2 size(tileWidth_, tileHeight_);
    const std::string label = formatString("##tile_%s_%s", tile->name.c_str(), id.c_str());
    const std::string buttonLabel = formatString("%s##%s", tile->title.c_str(), tile->name.c_str());
    if (tile->texture) {
        // Taken before the child begins, as the later layers are all placed relative to this
        // corner.
        const ImVec2 p = ImGui::GetCursorScreenPos();
        ImGui::BeginChild(label.c_str(), size, false, TileWindowFlags);
        ImGui::Image(static_cast<ImTextureID>(tile->texture), size, ImVec2(0, 0), ImVec2(1, 1), ImVec4(1, 1, 1, 1),
                     ImVec4(0, 0, 0, 0));
        // Black at an alpha of 50 out of 255, about a fifth, sets the title off from a bright
        // picture.
        ImGui::GetWindowDrawList()->AddRectFilled(p, p + size, IM_COL32(0, 0, 0, 0x32));
        ImGui::SetCursorScreenPos(p);

        ImGui::PushFont(UiFonts::current().tile);
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 1, 1, 0.6f));
        ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0, 0, 0, 0));
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(1, 1, 1, 0.1f));
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(1, 1, 1, 0.2f));
        ImGui::PushID(tile->name.c_str());
        // The handler may be unset, in which case a press does nothing.
        if (overlappableButton(buttonLabel, size) && onTileSelected) onTileSelected(tile);
        ImGui::PopID();
        ImGui::PopStyleColor(4);
        ImGui::PopFont();
        if (tile->onDraw) tile->onDraw(tile->name);

        ImGui::SetCursorScreenPos(p + ImVec2(4, 4));
        const UiInputs& inputs = UiContext::currentInputs();
        const std::shared_ptr<const CommunityCredit> credit =
            inputs.communityCredit ? inputs.communityCredit(tile->shaderType) : nullptr;
        if (credit) {
            const std::string popup = formatString("##%s_tilepopup", tile->name.c_str());
            // Drawn in the same id scope as the OpenPopup() call below, since ImGui derives the
            // popup's id from the scope. A press therefore shows the popup on the next frame.
            drawCommunityCreditPopup(popup, credit);
            ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 1, 1, 0.5f));
            if (CommonViews::GlyphButton(CreditGlyph, tile->name)) ImGui::OpenPopup(popup.c_str());
            ImGui::PopStyleColor();
        } else {
            CommonViews::InvisibleIcon(formatString("##%s_invisible_icon", tile->name.c_str()));
        }

        if (tile->kind == TileItem::ShaderTile) {
            ImGui::SetCursorScreenPos(ImVec2(p.x + size.x - 24, p.y + 4));
            ParameterService* parameters = ParameterService::getInstance();
            // Read before the glyph is drawn, so a toggle becomes visible on the next frame.
            const bool favourite = parameters->isFavoriteShader(tile->shaderType);
            if (CommonViews::GlyphButton(favourite ? FavoriteGlyph : NotFavoriteGlyph, tile->title))
                parameters->toggleFavoriteShader(tile->shaderType);
        } else if (tile->kind == TileItem::LibraryTile) {
            ImGui::SetCursorScreenPos(p + ImVec2(4, 4));
            // The kind is a plain number that other constructors can set, so the cast is checked
            // and a tile of another class gets no badge.
            if (const auto* library = dynamic_cast<const LibraryTileItem*>(tile.get())) drawDownloadBadge(*library);
        }
        ImGui::EndChild();
    } else {
        ImGui::BeginChild(formatString("##tile_%s_%s_no_texture", tile->name.c_str(), id.c_str()).c_str(), size, false,
                          TileWindowFlags);
        // Counts bytes, not letters, so accented UTF-8 titles switch to the small font sooner. The
        // result is kept so that push and pop agree.
        const bool longTitle = tile->title.size() > 10;
        if (longTitle) ImGui::PushFont(UiFonts::current().small);
        ImGui::PushID(tile->name.c_str());
        if (ImGui::Button(buttonLabel.c_str(), size) && onTileSelected) onTileSelected(tile);
        ImGui::PopID();
        if (longTitle) ImGui::PopFont();
        if (tile->onDraw) tile->onDraw(tile->name);
        ImGui::EndChild();
    }

    // Attaches to the last item, which is the child window just ended, so nothing may be drawn in
    // between.
    if (ImGui::BeginPopupContextItem(label.c_str(), ImGuiPopupFlags_MouseButtonRight)) {
        for (const auto& [actionLabel, action] : contextActions)
            if (ImGui::MenuItem(actionLabel.c_str()) && action) action(tile);
        ImGui::EndPopup();
    }
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // After the child the cursor is back at the start of the line, so this asks whether a second
    // tile fits beside the first at all. The break after three tiles comes from drawCategory().
    if (ImGui::GetWindowContentRegionMax().x > ImGui::GetCursorPosX() + size.x + spacing) ImGui::SameLine();
}

// Must be called on each frame, open or not. BeginPopupModal() returns false while the popup is
// closed, and EndPopup() must then be left out.
void drawCommunityCreditPopup(const std::string& popupId, const std::shared_ptr<const CommunityCredit>& credit) {
    ImGui::SetNextWindowSize(ImVec2(400, 200), ImGuiCond_Always);
    if (!ImGui::BeginPopupModal(popupId.c_str(), nullptr,
                                ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                                    ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize))
        return;
    if (credit) {
        CommonViews::Title(credit->title, true);
        CommonViews::Title("Created by a community member named " + credit->creatorName, true);
        if (!credit->extraLine.empty()) CommonViews::Subtitle(credit->extraLine, true);
    }
    // Half the content width less 10 puts the button near the middle; a width of 384 gives 182.
    ImGui::SetCursorPosX(ImGui::GetContentRegionAvail().x / 2 - 10);
    // Clicks outside a modal popup do not dismiss it, so it needs a button of its own.
    if (ImGui::Button("Close")) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}
