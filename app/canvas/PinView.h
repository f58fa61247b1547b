#pragma once
// A single pin on its own, larger than the pins of a card's strip: a ring 16·s across (22·s with
// the halo of the pin a dragged cable would connect to), a dot inside while wired or snapped, dimmed
// while a cable is dragged that cannot end on it, pulsing while it can. It reports the middle of
// its frame, moved sideways by `positionOffset`. No view of the editor places it. Main thread.
#include <cstdint>
#include <string>

#include "app/client/View.h"
#include "app/design/Tokens.h"

struct PinView {
    std::string nodeId;
    int64_t slotIndex = 0;
    bool isOutput = false;
    bool isConnected = false;
    double scale = 1;
    double positionOffset = 0;

    // What the pin looks like for the drag state of the model.
    struct Look {
        bool snap = false, valid = false, dragging = false;
        float side = 0;       // 22·s with the halo, else 16·s
        float opacity = 1;    // 0.3 while a drag cannot end here
        Color ring;
        float ringWidth = 0;
        bool dot = false;     // wired or snapped
    };
    Look look(const ViewContext& context) const;
    // Draws the pin centred on the point (window points); returns the point it reports.
    ui::Vec2 draw(ViewContext& context, ui::Vec2 centre) const;
};
