#pragma once
// The strip across the top of the editor: undo and redo, the three panel toggles, Delete while
// something is selected, and the open workspace's name at the trailing end. It keeps no state:
// what it shows and what an item does are read from the context.
#include <vector>

#include "app/client/View.h"

struct Color;

class ToolbarView : public View {
public:
    enum class Item { undo, redo, sidebar, audioPanel, stageMode, deleteSelection };
    struct Description {
        Item item;
        const char* symbol;
        const char* tooltip;
        const char* id;
    };
    static const std::vector<Description>& items();

    // The items shown now, in order (Delete only with a selection).
    static std::vector<Item> shownItems(const ViewContext& context);
    static bool isEnabled(Item item, const ViewContext& context);
    static Color color(Item item, const ViewContext& context);
    static void perform(Item item, ViewContext& context);

    // Draws the strip over the rectangle (its background and content).
    void draw(ui::Rect strip, ViewContext& context) override;
};
