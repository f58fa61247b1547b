#pragma once
// One node's card on the canvas: its live picture, the hints inside it, the download overlay of a
// library clip, the footer (status dot, name, and while selected the play/pause, swap and delete
// buttons), the selection and drop outlines, and the pin strips half outside its side edges. What
// it shows is derived by nodeCardState (a plain function); the draw only draws. Main thread.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/canvas/CanvasPaint.h"
#include "app/client/View.h"
#include "platform/ui/Tween.h"

namespace canvas {

enum class CardHint { none, connect, audio };

struct NodeCardState {
    std::vector<PinSlot> inputs, outputs;
    bool isSelected = false;
    bool isDropTarget = false;
    bool isSwapTarget = false;
    // An effect with inputs and no cable into any of them.
    bool needsSource = false;
    CardHint hint = CardHint::none;
    // The canvas is being panned: the picture may wait (the engine keeps the node's last one).
    bool pictureMayWait = false;
    // The canvas's offset and scale the frame draws at: those before its input moved the view, as
    // everything else on the canvas is drawn (a pan's layer moves its picture by that offset).
    EditorPoint offset;
    double scale = 1;
};
// `showNodeHints`: the "showNodeHints" preference.
NodeCardState nodeCardState(const ViewContext& context, const NodeModel& node, bool showNodeHints);
// The status dot: tertiary text while inactive, the system green for a source, the accent for an effect.
Color statusDotColor(const ViewContext& context, const NodeModel& node);

// The footer's buttons, in their order in the row.
enum class CardButton { playPause, swap, remove };
struct CardButtonLook {
    CardButton button;
    const char* symbol;
    Color color;
    std::string controlId;
    std::optional<std::string> help;
};
std::vector<CardButtonLook> cardButtons(const ViewContext& context, const NodeModel& node, const NodeCardState& state);
void performCardButton(ViewContext& context, const NodeModel& node, CardButton button);

// The texts of the two hints.
const char* hintCaption(CardHint hint);

// The card's animations, kept per node by the canvas.
struct CardLook {
    struct Pin {
        ui::Animated<float> snap, valid, connected, pulse{1.f};
        bool seen = false;
        bool pulseCondition = false;
    };
    ui::Animated<float> selected, dropTarget;
    ui::Animated<float> stripOpacity[2] = {ui::Animated<float>(1.f), ui::Animated<float>(1.f)};
    std::map<std::pair<bool, int64_t>, Pin> pins;
    bool seen = false;
    // Where the swap button was drawn this frame (window points); none while it is not shown.
    std::optional<ui::Rect> swapButton;
    // The picture the card drew last (texture, frame serial); none while it showed none.
    std::optional<std::pair<unsigned, int64_t>> picture;
};

// Draws the card of the node (its rectangle from the canvas's pan and zoom).
void drawNodeCard(const Paint& paint, ViewContext& context, const NodeModel& node, const NodeCardState& state,
                  CardLook& look);

}  // namespace canvas
