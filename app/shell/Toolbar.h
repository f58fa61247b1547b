#pragma once
// The strip across the top of the editor: undo and redo, the three panel toggles, Delete while
// something is selected, and the open workspace's name at the trailing end. It keeps no state.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

class NodeEditorViewModel;
class ThemeManager;
struct Color;
struct ColorTokens;

class ToolbarView {
public:
    enum class Item { undo, redo, sidebar, audioPanel, stageMode, deleteSelection };
    struct Description {
        Item item;
        const char* symbol;
        const char* tooltip;
        const char* id;
    };
    static const std::vector<Description>& items();

    explicit ToolbarView(std::shared_ptr<NodeEditorViewModel> viewModel);
    // The items shown now, in order (Delete only with a selection).
    std::vector<Item> shownItems() const;
    bool isEnabled(Item item) const;
    Color color(Item item, const ColorTokens& colors) const;
    void perform(Item item);

    // Draws the strip over the rectangle (its background and content).
    void draw(ui::Rect strip, ThemeManager& theme);

private:
    std::shared_ptr<NodeEditorViewModel> viewModel_;
};
