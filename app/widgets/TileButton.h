#pragma once
// A card that is one button, as the browsers' tiles are: the whole rectangle takes clicks, the
// card is drawn at 0.6 opacity while pressed, it is recorded in the control table under its id
// with its text, and it may offer a drag payload (the editor's one kind of drag, app/design/DragPayload.h)
// for the canvas to drop, and a context menu. The item it leaves is the button,
// so tooltips and popups after it attach to the card. Main thread, inside an ImGui window.
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/Geometry.h"

struct TileButtonResult {
    bool clicked = false;
    bool hovered = false;
    bool dragging = false;
};

// Draws the card at the cursor, `size` points; `draw` paints it with its top-left corner at the
// given point. With a payload, dragging the card offers it (the drag shows `dragLabel`).
TileButtonResult tileButton(const std::string& id, const std::string& text, ui::Vec2 size,
                            const std::function<void(ui::Vec2 origin)>& draw,
                            const std::optional<std::string>& payload = std::nullopt,
                            const std::string& dragLabel = {}, bool enabled = true);
