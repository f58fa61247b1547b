#pragma once
// The canvas's right-click menu: what it offers for what lies under the click (a wired pin: break
// its cable; a node: its commands; the empty canvas: add an effect or a source), and what each
// item does. Building the menu for a node not selected selects it alone first. The actions run on
// the next turn of the main queue (but "Edit Effect File" and "Save Strand..." at once) and do
// nothing once the canvas that showed the menu is gone. Main thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/client/EditorModels.h"
#include "app/client/View.h"

namespace canvas {

enum class MenuAction {
    deleteNode,
    breakConnection,
    breakAllConnections,
    blend,
    swapShader,
    swapSource,
    editShaderFile,
    editShaderCode,
    previewWindow,
    saveStrand,
    shareStrand,
    addShader,
    addSource
};

struct MenuItem {
    std::string title;
    std::optional<MenuAction> action;     // none: a separator or a submenu
    std::optional<std::string> argument;  // the node or cable the item acts on
    std::vector<MenuItem> submenu;
    bool isSeparator() const { return !action && submenu.empty(); }
    // The control table's id: "canvas-menu-" and what the item does ("break-<cable id>" for a cable).
    std::string controlId() const;
};

// The menu for a right click on the node and pin under it (either may be none).
std::vector<MenuItem> contextMenu(ViewContext& context, const std::optional<std::string>& nodeId,
                                  const std::optional<PinKey>& pin);

// Runs the item's action; `alive` is the canvas's lifetime (expired: the queued work does nothing).
void performMenuItem(ViewContext& context, const MenuItem& item, std::weak_ptr<bool> alive);

}  // namespace canvas
