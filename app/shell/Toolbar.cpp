#include "app/shell/Toolbar.h"

#include <imgui.h>

#include "app/client/NodeEditorViewModel.h"
#include "app/design/Controls.h"
#include "app/design/DSSupport.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Symbols.h"

namespace {

constexpr float IconSize = 14;
constexpr float Spacing = 16;
constexpr float UndoRedoSpacing = 4;
constexpr float SeparatorHeight = 20;
constexpr float HitPad = 4;

}  // namespace

const std::vector<ToolbarView::Description>& ToolbarView::items() {
    static const std::vector<Description> table = {
        {Item::undo, "arrow.uturn.backward", "Undo (Ctrl+Z)", "undo-button"},
        {Item::redo, "arrow.uturn.forward", "Redo (Ctrl+Shift+Z)", "redo-button"},
        {Item::sidebar, "sidebar.leading", "Toggle Browser Sidebar", "sidebar-toggle"},
        {Item::audioPanel, "waveform", "Toggle Audio Panel", "audio-panel-toggle"},
        {Item::stageMode, "slider.horizontal.2.rectangle.and.arrow.triangle.2.circlepath", "Stage Mode (Ctrl+Shift+S)",
         "stage-mode-toggle"},
        {Item::deleteSelection, "trash", "Delete selected (Delete)", "delete-button"},
    };
    return table;
}

ToolbarView::ToolbarView(std::shared_ptr<NodeEditorViewModel> viewModel) : viewModel_(std::move(viewModel)) {}

std::vector<ToolbarView::Item> ToolbarView::shownItems() const {
    std::vector<Item> shown = {Item::undo, Item::redo, Item::sidebar, Item::audioPanel, Item::stageMode};
    if (!viewModel_->selectedNodeIds->empty() || viewModel_->selectedConnectionId->has_value())
        shown.push_back(Item::deleteSelection);
    return shown;
}

bool ToolbarView::isEnabled(Item item) const {
    switch (item) {
        case Item::undo: return viewModel_->canUndo();
        case Item::redo: return viewModel_->canRedo();
        case Item::sidebar: return !*viewModel_->stageModeEnabled;
        default: return true;
    }
}

Color ToolbarView::color(Item item, const ColorTokens& colors) const {
    const auto toggled = [&](bool on) { return on ? colors.accent : colors.textSecondary; };
    switch (item) {
        case Item::sidebar: return toggled(*viewModel_->showSidebar);
        case Item::audioPanel: return toggled(*viewModel_->showAudioPanel);
        case Item::stageMode: return toggled(*viewModel_->stageModeEnabled);
        case Item::deleteSelection: return colors.destructive;
        default: return colors.textSecondary;
    }
}

void ToolbarView::perform(Item item) {
    if (!isEnabled(item)) return;
    NodeEditorViewModel& model = *viewModel_;
    switch (item) {
        case Item::undo: model.undo(); break;
        case Item::redo: model.redo(); break;
        case Item::sidebar: model.showSidebar.set(!*model.showSidebar); break;
        case Item::audioPanel: model.toggleAudioPanel(); break;
        case Item::stageMode: model.toggleStageMode(); break;
        case Item::deleteSelection: model.deleteSelected(); break;
    }
}

void ToolbarView::draw(ui::Rect strip, ThemeManager& theme) {
    const ColorTokens& colors = theme.colors();
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(ImVec2(strip.x, strip.y), ImVec2(strip.x + strip.w, strip.y + strip.h),
                        ds::u32(colors.backgroundSecondary));
    ImFont* symbols = ds::symbols(IconSize);
    const float centreY = strip.y + strip.h / 2;
    float x = strip.x + 16;
    const auto separator = [&] {
        list->AddRectFilled(ImVec2(x, centreY - SeparatorHeight / 2), ImVec2(x + 1, centreY + SeparatorHeight / 2),
                            ds::u32(colors.border));
        x += 1 + Spacing;
    };
    for (Item item : shownItems()) {
        const Description& description = items()[size_t(item)];
        if (item == Item::deleteSelection) separator();
        const std::string glyph = ui::symbolText(description.symbol);
        const ImVec2 size = ds::textSize(symbols, glyph);
        const Color ink = color(item, colors);
        const bool enabled = isEnabled(item);
        ImGui::SetCursorScreenPos(ImVec2(x, centreY - size.y / 2 - HitPad));
        DSEnabledScope scope(enabled);
        ui::setNextControlId(description.id);
        DSPlainHitAreaButton(
            description.id, ui::Vec2{size.x, size.y},
            [&](ui::Vec2 at) {
                ds::drawText(list, symbols, ImVec2(at.x, at.y), ds::u32(enabled ? ink : ink.withOpacity(0.4)), glyph);
            },
            [&] { perform(item); });
        ui::draw::tooltip(description.tooltip);
        x += size.x + 2 * HitPad + (item == Item::undo ? UndoRedoSpacing : Spacing);
        if (item == Item::redo) separator();
    }
    if (const auto& name = *viewModel_->currentWorkspaceName) {
        ImFont* font = ds::font(Font::system(12, FontWeight::medium));
        const ImVec2 size = ds::textSize(font, *name);
        const ImVec2 at(strip.x + strip.w - 16 - size.x, centreY - size.y / 2);
        ds::drawText(list, font, at, ds::u32(colors.textSecondary), *name);
        ui::setNextControlId("workspace-name");
        ds::recordControl(at, ImVec2(at.x + size.x, at.y + size.y), *name, true);
    }
}
