#pragma once
// The action bar floating over the canvas's bottom-trailing corner: collapse, undo, redo,
// screenshot, help, clear and zoom to fit, or, folded, one expand button. Whether it is expanded
// is the editor's actionBarExpanded; a change eases in and out over 0.2 s, each form scaling
// from 0.8 about its trailing edge while it fades. Undo and redo take clicks only while the
// engine could undo or redo at the last drawing. Main thread.
#include <optional>
#include <string>
#include <vector>

#include "app/client/View.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Tween.h"


enum class ActionBarItem { collapse, undo, redo, screenshot, help, clear, zoomToFit };

// One entry of the expanded row: a button, or a separator (no item).
struct ActionBarEntry {
    std::optional<ActionBarItem> item;
    const char* symbol = "";
    bool semibold = false;
    const char* identifier = "";
    const char* tooltip = "";
};
// The expanded row from leading to trailing; the help symbol follows whether help is on.
std::vector<ActionBarEntry> actionBarEntries(bool helpEnabled);

class ActionBarView : public View {
public:
    // Draws the bar in the bottom-trailing corner of `canvas` (the canvas column, window points),
    // 16 points in.
    void draw(ui::Rect canvas, ViewContext& context) override;
    // The bar's size in the given form.
    static ui::Vec2 size(bool expanded);
    // What a button does, over a canvas of `canvasSize`.
    static void perform(ActionBarItem item, ViewContext& context, ui::Vec2 canvasSize);

private:
    ui::Animated<float> expanded_{1.f};
    bool initialised_ = false;
};
