/*
 * Shows one panel for two jobs, adding or swapping a shader node, and takes what to show from the
 * browsers model. Each draw lays the title, search field, category control and grid from top to
 * bottom by moving y down. The controls write the view's search and category fields, and lists()
 * turns these into the grid's entries, rebuilt only when an input changes. Clicks are only noted
 * while drawing. After the last widget, draw() hands a picked tile to pick() or a cancel to
 * cancel(), and both end by closing the browser in the model.
 */
#include "app/browsers/BrowserPanel.h"

#include <imgui.h>

#include <algorithm>

#include "app/widgets/Catalogue.h"
#include "app/widgets/PreviewGrid.h"
#include "app/widgets/Search.h"
#include "app/browsers/BrowserControls.h"
#include "app/client/EditorBrowsers.h"
#include "app/client/EditorCanvas.h"
#include "app/client/EditorGraph.h"
#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "app/design/TextStyles.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Draw.h"

namespace {
constexpr float Pad = 12, ChipSpacing = 6, GridSpacing = 12;
// The caps hold for the contents, not for the card. In an area of 800 by 700 the card fills all of
// it, while the controls and the grid keep to the 600 by 500 at its top left.
constexpr float MaxWidth = 600, MaxHeight = 500;
}  // namespace

// Sources are the fallback: showSourceBrowser is not consulted, so with both flags off this still
// answers sources.
BrowserPanelView::Kind BrowserPanelView::kind(const EditorBrowsers& browsers) {
    return *browsers.showShaderBrowser ? Kind::effects : Kind::sources;
}

std::string BrowserPanelView::title(const EditorBrowsers& browsers) {
    const bool swap = *browsers.browserMode == EditorBrowsers::BrowserMode::swap;
    if (kind(browsers) == Kind::effects) return swap ? "Swap Effect" : "Add Effect";
    return swap ? "Swap Source" : "Add Video Source";
}

std::string BrowserPanelView::searchPrompt(Kind kind) {
    return kind == Kind::effects ? "Search effects..." : "Search sources...";
}

std::vector<std::string> BrowserPanelView::chips(const EditorBrowsers& browsers) {
    std::vector<std::string> list = {AllCategory};
    // A source with an empty category gets no chip of its own and is reached through the "All"
    // chip or by search.
    for (auto& category : catalogue::sourceCategories(browsers.availableShaderSources()))
        if (!category.empty()) list.push_back(std::move(category));
    return list;
}

std::vector<AvailableShaderInfo> BrowserPanelView::entries(const EditorBrowsers& browsers, Kind kind,
                                                           int64_t effectCategory, const std::string& sourceCategory,
                                                           const std::string& search) {
    // The list is a copy, so erasing from it leaves the model alone. Effects arrive already
    // narrowed by category, as the model takes the code, while sources arrive whole and are
    // narrowed here. The search then applies to both.
    std::vector<AvailableShaderInfo> list;
    if (kind == Kind::effects) {
        list = browsers.availableShaders(effectCategory);
    } else {
        list = browsers.availableShaderSources();
        if (sourceCategory != AllCategory)
            std::erase_if(list, [&](const AvailableShaderInfo& e) { return e.category != sourceCategory; });
    }
    std::erase_if(list, [&](const AvailableShaderInfo& e) { return !nameMatches(e.name, search); });
    return list;
}

void BrowserPanelView::pick(ViewContext& context, const AvailableShaderInfo& entry) {
    EditorBrowsers& browsers = context.browsers;
    const Kind shown = kind(browsers);
    // The target is copied before the graph is touched. In swap mode without a target the test
    // below fails, and the entry is added as in add mode.
    const auto target = *browsers.swapTargetNodeId;
    if (*browsers.browserMode == EditorBrowsers::BrowserMode::swap && target) {
        if (shown == Kind::effects)
            context.graph.replaceShader(*target, entry.shaderTypeRaw);
        else
            context.graph.replaceVideoSource(*target, entry.shaderTypeRaw);
    } else if (shown == Kind::effects) {
        context.canvas.addShader(entry.shaderTypeRaw, EditorPoint{}, true);
    } else {
        context.canvas.addShaderSource(entry.shaderTypeRaw, EditorPoint{}, true);
    }
    // Closing comes last because the branches above still read the mode, the target and the entry,
    // which draw() passes as a reference into the cache.
    browsers.closeBrowsers();
}

void BrowserPanelView::cancel(ViewContext& context) { context.browsers.closeBrowsers(); }

// Returns the cached entries and chips, refreshed if the kind, a category, the search text or
// either model revision differs from the last build. The reference is to cache_ itself, so a later
// call in the same frame can change what an earlier caller holds. An input newly read by entries()
// or chips() has to join this key, or the panel would go on showing old lists.
const BrowserPanelView::Cache& BrowserPanelView::lists(ViewContext& context) {
    const Kind shown = kind(context.browsers);
    const uint64_t graph = context.graph.nodes.revision(), read = context.browsers.catalogues.revision();
    if (!cache_.valid || cache_.kind != shown || cache_.effectCategory != effectCategory ||
        cache_.sourceCategory != sourceCategory || cache_.search != searchText || cache_.graphRevision != graph ||
        cache_.catalogueRevision != read) {
        cache_.valid = true;
        cache_.kind = shown;
        cache_.effectCategory = effectCategory;
        cache_.sourceCategory = sourceCategory;
        cache_.search = searchText;
        cache_.graphRevision = graph;
        cache_.catalogueRevision = read;
        cache_.entries = entries(context.browsers, shown, effectCategory, sourceCategory, searchText);
        // Chips are drawn for sources alone, so for effects the list is emptied rather than left
        // over from an earlier kind.
        cache_.chips = shown == Kind::sources ? chips(context.browsers) : std::vector<std::string>{};
    }
    return cache_;
}

void BrowserPanelView::draw(ui::Rect area, ViewContext& context) {
    const ColorTokens& colors = context.theme.colors();
    DSThemeScope theme(context.theme);
    ImDrawList* list = ImGui::GetWindowDrawList();
    // The floating card: 12-point corners, a soft shadow, the secondary background.
    const ImVec2 min(area.x, area.y), max(area.x + area.w, area.y + area.h);
    ui::draw::softShadow(list, min, max, 12, IM_COL32(0, 0, 0, 102), 12, ImVec2(0, 4));
    ui::draw::fillRoundedRect(list, min, max, 12, ds::u32(colors.backgroundSecondary));
    const ui::Rect panel{area.x, area.y, std::min(area.w, MaxWidth), std::min(area.h, MaxHeight)};
    // The clip rectangle and the ID pushed next are both popped after the grid, before any click
    // is acted on. An early return between here and there would leave ImGui's stacks unbalanced.
    list->PushClipRect(min, max, true);
    ImGui::PushID("browser-panel");
    const Kind shown = kind(context.browsers);

    // 1. Title and Cancel. What a click does waits for the end of the frame, so that nothing
    // drawn after it takes a preview again.
    bool cancelled = false;
    float y = panel.y + Pad;
    const Font titleFont = Font::system(ds::pointSize(ds::font(systemTextFont(SystemTextStyle::title2))), FontWeight::semibold);
    const ui::Vec2 titleSize =
        browserui::label("browser-title", ui::Vec2{panel.x + Pad, y}, title(context.browsers), titleFont, colors.textPrimary);
    {
        const std::string cancelTitle = "Cancel";
        const ImVec2 cancelText = ds::textSize(ds::font(context.theme.typography().captionFont()), cancelTitle);
        // The width is worked out ahead because the button is placed from its right edge. It has
        // to match what DSButton lays out for this size, or the margin at the right would no
        // longer be Pad.
        const float cancelWidth = cancelText.x + 2 * float(context.theme.spacing().md);
        const float cancelHeight = float(context.theme.sizing().buttonHeightSm);
        ImGui::SetCursorScreenPos(
            ImVec2(panel.x + panel.w - Pad - cancelWidth, y + (titleSize.y - cancelHeight) / 2));
        ui::setNextControlId("browser-cancel");
        cancelled = DSButton(cancelTitle, DSButtonVariant::secondary, DSButtonSize::sm);
    }
    // The row is as tall as the taller of title and button, so neither can run into the search
    // field.
    y += std::max(titleSize.y, float(context.theme.sizing().buttonHeightSm)) + Pad;

    // 2. Search. Escape in the field closes the browser as Cancel does.
    browserui::searchField(context.theme, "browser-search", ui::Vec2{panel.x + Pad, y}, panel.w - 2 * Pad, searchText,
                           searchPrompt(shown));
    // IsItemDeactivated speaks of the last item submitted, so this line must directly follow the
    // search field. Escape pressed while the field is not being edited does not count here.
    const bool escaped = ImGui::IsItemDeactivated() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape));
    y += browserui::searchFieldHeight() + 8;

    // 3. Categories.
    const Cache& current = lists(context);
    if (shown == Kind::effects) {
        std::vector<DSPickerOption<int64_t>> options;
        for (const auto& category : effectCategories()) options.push_back({category.code, category.name});
        const float height = browserui::pickerHeight(context.theme, true);
        browserui::within(ui::Vec2{panel.x + Pad, y}, panel.w - 2 * Pad, height, [&] {
            ui::setNextControlId("browser-category");
            DSPicker(effectCategory, options, std::optional<std::string>("Category"), DSPickerStyle::segmented,
                     DSPickerSize::sm);
        });
        y += height + 8;
    } else {
        // A row of chips that scrolls sideways.
        ImGui::SetCursorScreenPos(ImVec2(panel.x, y));
        const ImFont* chipFont = ds::font(Font::system(12, FontWeight::semibold));
        // Line height plus 5 points above and below the text: a 12-point font gives 12 * 1.25 + 10
        // = 25. The semibold font is used for every chip, so selecting one does not change the
        // row's height.
        const float chipHeight = ds::pointSize(chipFont) * 1.25f + 10;
        ImGui::BeginChild("chips", ImVec2(panel.w, chipHeight), false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
        float x = ImGui::GetCursorScreenPos().x + Pad;
        const float chipTop = ImGui::GetCursorScreenPos().y;
        for (const auto& chip : current.chips) {
            const bool selected = chip == sourceCategory;
            const Font font = Font::system(12, selected ? FontWeight::semibold : FontWeight::regular);
            // Measured in the chip's own weight, so the chips after a selected one shift a little
            // when the selection moves.
            const ImVec2 text = ds::textSize(ds::font(font), chip);
            const float w = text.x + 20;
            ImGui::SetCursorScreenPos(ImVec2(x, chipTop));
            // Every hit area is named "##chip", and the category pushed here is what keeps their
            // IDs apart.
            ImGui::PushID(chip.c_str());
            bool hovered = false, held = false;
            const bool clicked =
                ds::hitArea("##chip", ImVec2(x, chipTop), ImVec2(x + w, chipTop + chipHeight), true, &hovered, &held);
            ImGui::PopID();
            ImDrawList* chipList = ImGui::GetWindowDrawList();
            const Color fill = selected ? colors.accent : colors.surface;
            const Color ink = selected ? Color::white() : colors.textPrimary;
            ui::draw::fillRoundedRect(chipList, ImVec2(x, chipTop), ImVec2(x + w, chipTop + chipHeight),
                                      chipHeight / 2, ds::u32(held ? fill.withOpacity(0.6) : fill));
            ds::drawText(chipList, ds::font(font), ImVec2(x + 10, chipTop + 5), ds::u32(ink), chip);
            ui::ControlTable::shared().record("browser-chip-" + chip, ui::Rect{x, chipTop, w, chipHeight}, chip, true,
                                              selected);
            if (clicked) sourceCategory = chip;
            x += w + ChipSpacing;
        }
        // An empty item after the last chip makes the child count the closing margin as content.
        // Without it the row would end flush with the last chip when scrolled fully.
        ImGui::SetCursorScreenPos(ImVec2(x, chipTop));
        ImGui::Dummy(ImVec2(Pad, chipHeight));
        ImGui::EndChild();
        y += chipHeight + 8;
    }

    // 4. The grid of tiles.
    const auto& items = lists(context).entries;
    // The height is held to at least 1, since the rows above can use up a low panel. The exchange
    // hands scrollTo over once and clears it, so the user can scroll freely afterwards.
    const auto picked = drawPreviewGrid("browser-grid", ui::Rect{panel.x, y, panel.w, std::max(1.f, panel.y + panel.h - y)},
                                        items, shown == Kind::sources, PreviewGridStyle{3, GridSpacing, Pad}, tiles_,
                                        context, std::exchange(scrollTo, std::nullopt));
    ImGui::PopID();
    list->PopClipRect();

    // A pick wins over a cancel in the same frame, so the browser is closed once. The index
    // belongs to items, which is still the list the grid was drawn from.
    if (picked)
        pick(context, items[*picked]);
    else if (cancelled || escaped)
        cancel(context);
}
