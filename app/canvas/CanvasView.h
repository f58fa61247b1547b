#pragma once
// The node editor's canvas: the graph as live cards with pins, joined by cables, on a dot grid
// that pans (right button) and zooms about the pointer (wheel). Back to front it draws the grid,
// the cables, the cards and the gestures' overlay, with the drop outline while a drag hovers it;
// the tour's hints stand beside their cards, the swap popover (the inline browser of effects or
// generators) above the swap button of the card whose kind is to be swapped (the model's
// swapTargetNodeId, while no add/swap browser shows), and the right-click menu over everything. Every frame
// it first reports where each pin is, then takes the mouse (no press over the action bar, the
// toast or anything else drawn over it, nor while the add/swap browser shows), then draws. While
// it is panned, its grid, cables and cards move as one picture (ui::draw::Layer).
//
// Control table: the cards as "node-<name>" (text: the name; selected), their buttons
// "node-play-<id>", "node-swap-<id>", "node-delete-<id>", pins "pin-<id>-in-<slot>" and
// "pin-<id>-out-<slot>" (text: the label; selected: wired), hints "node-hint-<id>", the download
// overlay "node-download-<id>" (text: the percentage) and "node-download-status-<id>", the tour's
// hint "node-help-<id>", cables "cable-<id>" (selected: the selected cable), the overlay's
// "canvas-marquee", "canvas-cut-line", "canvas-dragged-cable", "canvas-blend-badge", the drop
// outline "canvas-drop-target", the swap popover "node-swap-popover-<id>" (its browser's rows as
// NodeInlineBrowserView records them), and the menu's items "canvas-menu-<what>". While the model
// asks for an image source's file, the file dialog shows over it.
#include <memory>
#include <optional>
#include <string>

#include "app/client/EditorModels.h"
#include "app/client/View.h"

namespace canvas {
class CanvasGestures;
struct Paint;
}
namespace ui {
class FileDialog;
namespace draw {
struct Layer;
}
}
class EditorCanvas;
class NodeInlineBrowserView;

class CanvasView : public View {
public:
    CanvasView();
    ~CanvasView() override;
    void draw(ui::Rect area, ViewContext& context) override;

    // The mouse's gestures (a test drives them directly with exact points).
    canvas::CanvasGestures& gestures();
    // Opens the right-click menu for the node and pin (either may be none) at a point of the window.
    void showContextMenu(ViewContext& context, const std::optional<std::string>& nodeId,
                         const std::optional<PinKey>& pin, ui::Vec2 at);
    // Whether the right-click menu is showing.
    bool menuShown() const;
    // The swap popover's browser while it shows.
    NodeInlineBrowserView* swapBrowser() const;
    // The dialog that asks for an image source's file while the model requests one.
    ui::FileDialog& imageChooser();

private:
    struct State;
    void takeInput(ui::Rect area, ViewContext& context);
    // The layers, back to front. The cards, the overlay and the hints stand at the view's offset
    // and scale of before the frame's input.
    // The canvas drawn as a picture that moves while it is panned.
    ui::draw::Layer panLayer(ui::Rect area, CanvasPoint offset, double scale, ViewContext& context) const;
    void drawCableLayer(const canvas::Paint& paint, ViewContext& context);
    void drawCards(const canvas::Paint& paint, ui::Rect area, CanvasPoint offset, double scale, ViewContext& context);
    void drawGestureOverlay(const canvas::Paint& paint, CanvasPoint offset, double scale, ViewContext& context);
    void drawDropTarget(const canvas::Paint& paint, ui::Rect area, ViewContext& context);
    void drawTourHints(const canvas::Paint& paint, ui::Rect area, CanvasPoint offset, double scale, ViewContext& context);
    void drawMenu(ViewContext& context);
    void drawSwapPopover(ViewContext& context);
    void drawImageChooser(EditorCanvas& canvas);
    std::unique_ptr<State> state_;
};
