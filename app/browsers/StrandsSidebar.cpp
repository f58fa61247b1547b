/*
 * Draws the sidebar's Strands tab anew each frame and turns clicks into changes of the saved list.
 * Control enters at draw, which settles the mode, then hands the remaining area to the community
 * feed or to drawLocal, and finishes with drawAlerts. A card's menu does not act on a strand
 * itself: the begin methods store its id, the alert stays up while that state is set, and the
 * confirm and cancel methods clear it, which closes the alert on the next frame. Because the state
 * holds ids and not references, it survives a reload of the list.
 */
#include "app/browsers/StrandsSidebar.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>

#include "app/widgets/Search.h"
#include "app/widgets/TileGrid.h"
#include "app/browsers/BrowserControls.h"
#include "app/client/EditorBrowsers.h"
#include "app/client/EditorCanvas.h"
#include "app/client/EditorCommunity.h"
#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Symbols.h"

namespace {
// These texts are both the heading shown and the ImGui popup id that opening, testing and
// beginning the alert share, so the two must differ from each other.
constexpr const char* RenameAlert = "Rename Strand";
constexpr const char* DeleteAlert = "Delete Strand?";
}  // namespace

// Returns copies in the order of the saved list, so the grid's references stay good even if the
// model's list is replaced during the frame.
std::vector<StrandInfo> StrandsSidebarView::filteredStrands(const EditorBrowsers& browsers) const {
    std::vector<StrandInfo> list;
    for (const auto& strand : *browsers.strandsList)
        if (nameMatches(strand.name, searchText)) list.push_back(strand);
    return list;
}

// Counts the whole list and not the search result: with 12 saved and 3 matching it still says "12
// strands".
std::string StrandsSidebarView::countText(const EditorBrowsers& browsers) {
    return std::to_string(browsers.strandsList->size()) + " strands";
}

// Hiding the row also drops its text; otherwise the list would stay filtered with no field on
// screen to show why.
void StrandsSidebarView::toggleSearch() {
    searchVisible = !searchVisible;
    if (!searchVisible) searchText.clear();
}

void StrandsSidebarView::clearSearch() {
    searchText.clear();
    searchVisible = false;
}

// Setting renameStrandId is what makes drawAlerts open the rename alert. The field starts with the
// present name, and the focus request waits until the alert draws that field.
void StrandsSidebarView::beginRename(const StrandInfo& strand) {
    renameText = strand.name;
    renameStrandId = strand.id;
    focusRename_.request();
}

void StrandsSidebarView::confirmRename(EditorBrowsers& browsers) {
    // The name goes as typed; an empty one changes nothing.
    if (renameStrandId && !renameText.empty()) browsers.renameStrand(*renameStrandId, renameText);
    // Cleared after an empty name too, so the button closes the alert in either case.
    renameStrandId.reset();
}

// The alert looks at showDeleteConfirm and the deletion at deleteStrandId, so the two are set
// together here and cleared together in confirmDelete and cancelDelete.
void StrandsSidebarView::beginDelete(const StrandInfo& strand) {
    deleteStrandId = strand.id;
    showDeleteConfirm = true;
}

void StrandsSidebarView::confirmDelete(EditorBrowsers& browsers) {
    if (deleteStrandId) browsers.deleteStrand(*deleteStrandId);
    deleteStrandId.reset();
    showDeleteConfirm = false;
}

void StrandsSidebarView::cancelDelete() {
    deleteStrandId.reset();
    showDeleteConfirm = false;
}

void StrandsSidebarView::drawLocal(ui::Rect area, ViewContext& context) {
    EditorBrowsers& browsers = context.browsers;
    const ColorTokens& colors = context.theme.colors();
    const float icon = 12, rowHeight = browserui::symbolButtonSize("magnifyingglass", icon).y;
    float y = area.y + 4;
    // The tint is worked out before the click is handled, so it follows one frame later, while the
    // search row below already appears or goes in this frame.
    if (browserui::symbolButton("strands-search-toggle", ui::Vec2{area.x + 10, y}, "magnifyingglass", icon,
                                searchVisible ? colors.accent : colors.textSecondary))
        toggleSearch();
    const Font countFont = Font::system(11, FontWeight::regular);
    const std::string count = countText(browsers);
    const ImVec2 cs = ds::textSize(ds::font(countFont), count);
    browserui::label("strands-count",
                     ui::Vec2{area.x + 10 + browserui::symbolButtonSize("magnifyingglass", icon).x + 6, y + (rowHeight - cs.y) / 2},
                     count, countFont, colors.textSecondary);
    y += rowHeight + 4;
    if (searchVisible) {
        if (browserui::searchRow(context.theme, "strands-search", ui::Vec2{area.x + 10, y}, area.w - 20, searchText,
                                 "Search strands..."))
            clearSearch();
        // clearSearch may just have hidden the row, but it was drawn in this frame, so its height
        // still counts and the rule below moves only on the next one.
        y += browserui::searchRowHeight();
    }
    browserui::rule(ui::Vec2{area.x, y}, area.w, colors.border);
    y += 1;
    // Kept at least 1 point high, so a very short panel never passes on a zero or negative height.
    const ui::Rect rest{area.x, y, area.w, std::max(1.f, area.y + area.h - y)};
    const auto strands = filteredStrands(browsers);
    if (strands.empty()) {
        // Each frame ends the tile set exactly once: here, after the grid, or in draw while the
        // feed is shown. A new early return needs the same call.
        tiles_.endFrame();
        browserui::emptyState("strands-empty", rest,
                              {"rectangle.stack", 32, colors.textTertiary, "No strands saved yet",
                               Font::system(13, FontWeight::medium), colors.textSecondary,
                               {"Right-click a node and choose", "\"Save Strand\" to save one."},
                               Font::system(11, FontWeight::regular), colors.textTertiary});
        return;
    }
    GridStyle style;
    style.minColumnWidth = 76;
    style.pinnedHeaders = false;
    // The tile itself gives the height for a column's width, so the grid's cells and the drawn
    // cards agree.
    style.tileHeight = [](float width) { return StrandTileView::heightFor(width); };
    // Menu choices are held here and carried out once the grid and the tile set are finished, so
    // no alert state changes while cards are being drawn.
    std::optional<StrandInfo> rename, remove;
    drawTileGrid("strands-grid", rest, {GridSection{std::nullopt, false, strands.size(), std::nullopt}}, style,
                 {[&](size_t, size_t index, ui::Rect rect) {
                      const StrandInfo& strand = strands[index];
                      // A renamed strand, or one with a new preview, is a new card.
                      const std::string key = strand.id + '\n' + strand.name + '\n' + strand.imagePath.value_or("");
                      // A tile receives its strand only when constructed and has no way to take a
                      // new one. A changed name or image path therefore has to change the key, or
                      // the old card would go on showing stale data.
                      auto& tile = tiles_.show(key, [&] { return new StrandTileView(strand); });
                      tile.draw(context, rect.w);
                      // ImGui ties this menu to the last item submitted, so nothing else may be
                      // submitted between the tile and this call.
                      if (ImGui::BeginPopupContextItem("##strand-menu")) {
                          // The position is read before the entry, since MenuItem moves the
                          // cursor, and the size after it, when the item's rectangle is known. The
                          // Delete entry does the same.
                          const ImVec2 at = ImGui::GetCursorScreenPos();
                          if (ImGui::MenuItem("Rename...")) rename = strand;
                          ui::ControlTable::shared().record("strand-rename-" + strand.id,
                                                            ui::Rect{at.x, at.y, ImGui::GetItemRectSize().x,
                                                                     ImGui::GetItemRectSize().y},
                                                            "Rename...", true);
                          ImGui::Separator();
                          const ImVec2 deleteAt = ImGui::GetCursorScreenPos();
                          ImGui::PushStyleColor(ImGuiCol_Text, ds::u32(colors.destructive));
                          if (ImGui::MenuItem("Delete")) remove = strand;
                          ImGui::PopStyleColor();
                          ui::ControlTable::shared().record("strand-delete-" + strand.id,
                                                            ui::Rect{deleteAt.x, deleteAt.y, ImGui::GetItemRectSize().x,
                                                                     ImGui::GetItemRectSize().y},
                                                            "Delete", true);
                          ImGui::EndPopup();
                      }
                  },
                  {}});
    tiles_.endFrame();
    if (rename) beginRename(*rename);
    if (remove) beginDelete(*remove);
}

// Runs on every frame, even with nothing to ask, because a popup can only be closed from inside
// its own begin and end.
void StrandsSidebarView::drawAlerts(ViewContext& context) {
    const ColorTokens& colors = context.theme.colors();
    EditorBrowsers& browsers = context.browsers;
    const auto alert = [&](const char* title, bool shown, const std::string& message,
                           const std::function<void()>& body) {
        // Opens the popup when the state turns on, and again should it be closed while the state
        // is still set; the alert goes away only through the confirm and cancel methods.
        if (shown && !ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
        // A height of 0 lets the window fit its content. The width of 280 less 16 of padding on
        // both sides leaves the 248 used for the rows below.
        ImGui::SetNextWindowSize(ImVec2(280, 0));
        // Pushed before the popup begins and popped outside its branch, so the style stacks
        // balance whether or not it is open.
        ImGui::PushStyleColor(ImGuiCol_PopupBg, ds::u32(colors.surface));
        ImGui::PushStyleColor(ImGuiCol_Text, ds::u32(colors.textPrimary));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(16, 16));
        if (ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                                       ImGuiWindowFlags_AlwaysAutoResize)) {
            // Reached on the frame after a button cleared the state: body runs with the value of
            // shown taken before the click.
            if (!shown) {
                ImGui::CloseCurrentPopup();
            } else {
                const ImVec2 at = ImGui::GetCursorScreenPos();
                browserui::label("strands-alert-title", ui::Vec2{at.x, at.y}, title, Font::system(13, FontWeight::bold),
                                 colors.textPrimary);
                ImGui::Dummy(ImVec2(248, 20));
                const ImVec2 messageAt = ImGui::GetCursorScreenPos();
                browserui::label("strands-alert-message", ui::Vec2{messageAt.x, messageAt.y}, message,
                                 Font::system(11, FontWeight::regular), colors.textSecondary);
                ImGui::Dummy(ImVec2(248, 18));
                body();
            }
            ImGui::EndPopup();
        }
        ImGui::PopStyleVar();
        ImGui::PopStyleColor(2);
    };
    alert(RenameAlert, renameStrandId.has_value(), "Enter a new name for this strand.", [&] {
        ImGui::TextUnformatted("Name");
        ImGui::SetNextItemWidth(248);
        focusRename_.apply();
        const ImVec2 fieldAt = ImGui::GetCursorScreenPos();
        ImGui::InputText("##rename", &renameText, ImGuiInputTextFlags_AutoSelectAll);
        ui::ControlTable::shared().record("strands-rename-field", ui::Rect{fieldAt.x, fieldAt.y, 248, 20}, renameText, true);
        ImGui::Dummy(ImVec2(248, 6));
        ui::setNextControlId("strands-rename-cancel");
        if (DSButton("Cancel", DSButtonVariant::secondary, DSButtonSize::sm)) cancelRename();
        ImGui::SameLine();
        ui::setNextControlId("strands-rename-confirm");
        if (DSButton("Rename", DSButtonVariant::primary, DSButtonSize::sm)) confirmRename(browsers);
    });
    alert(DeleteAlert, showDeleteConfirm, "This strand will be permanently deleted.", [&] {
        ui::setNextControlId("strands-delete-cancel");
        if (DSButton("Cancel", DSButtonVariant::secondary, DSButtonSize::sm)) cancelDelete();
        ImGui::SameLine();
        ui::setNextControlId("strands-delete-confirm");
        if (DSButton("Delete", DSButtonVariant::destructive, DSButtonSize::sm)) confirmDelete(browsers);
    });
}

void StrandsSidebarView::draw(ui::Rect area, ViewContext& context) {
    EditorBrowsers& browsers = context.browsers;
    // Nothing in this class resets the flag, so one view object reads the list once, and a later
    // reread needs a new object.
    if (!appeared_) {
        appeared_ = true;
        browsers.refreshStrands();
    }
    // 1. The mode switch.
    using Mode = EditorCommunity::StrandViewMode;
    // The picker edits this copy, which is written back to the model below. The rest of the frame
    // uses the copy, so a switch takes effect at once.
    Mode mode = *context.community.strandViewMode;
    const float pickerHeight = browserui::pickerHeight(context.theme, false);
    browserui::within(ui::Vec2{area.x + 10, area.y + 6}, area.w - 20, pickerHeight, [&] {
        ui::setNextControlId("strands-mode");
        DSPicker(mode, {{Mode::local, "Local"}, {Mode::community, "Community"}}, std::nullopt, DSPickerStyle::segmented,
                 DSPickerSize::sm);
    });
    context.community.strandViewMode.set(mode);
    const float top = area.y + 6 + pickerHeight + 6;
    const ui::Rect rest{area.x, top, area.w, std::max(1.f, area.y + area.h - top)};
    if (mode == Mode::community) {
        tiles_.endFrame();
        // The feed lives only while its mode is on. Returning to Local destroys it, so community()
        // gives null there and the next visit starts with a new view.
        if (!community_) community_ = std::make_unique<CommunityStrandListView>();
        community_->draw(rest, context);
    } else {
        community_.reset();
        drawLocal(rest, context);
    }
    // Comes after both branches, so a choice made in a card's menu opens its alert in the same
    // frame, and an open alert is still served if the mode changes.
    drawAlerts(context);
}
