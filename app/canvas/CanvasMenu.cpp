/*
 * Builds the right-click menu as plain data and later carries out the item that was picked. The
 * builder looks first at a wired pin, then at a node, then falls back to the empty canvas, and
 * stores in each item an action and, where needed, the id of a node or cable. The runner needs
 * nothing but that pair, so an item must carry all that its action will use. Most work is posted
 * to the main queue behind a lifetime check, while two actions call the canvas directly and answer
 * through callbacks.
 */
#include "app/canvas/CanvasMenu.h"

#include <functional>

#include "app/canvas/CanvasGeometry.h"
#include "app/client/EditorBrowsers.h"
#include "app/client/EditorCanvas.h"
#include "app/client/EditorCommunity.h"
#include "app/client/EditorGraph.h"
#include "app/client/EditorPanels.h"
#include "app/client/EditorStage.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/MainQueue.h"

namespace canvas {

namespace {

// "→" and "←".
const char* const RightArrow = "\xE2\x86\x92";
const char* const LeftArrow = "\xE2\x86\x90";

// These words end up in control ids, so changing one changes the id of its menu item. There is no
// default case, which lets a compiler warn when a new action lacks its word; the empty string
// after the switch covers only values outside the enum.
const char* slugOf(MenuAction action) {
    switch (action) {
        case MenuAction::deleteNode: return "delete";
        case MenuAction::breakConnection: return "break";
        case MenuAction::breakAllConnections: return "break-all";
        case MenuAction::blend: return "blend";
        case MenuAction::swapShader: return "swap-effect";
        case MenuAction::swapSource: return "swap-source";
        case MenuAction::editShaderFile: return "edit-effect-file";
        case MenuAction::editShaderCode: return "edit-shader-code";
        case MenuAction::previewWindow: return "preview";
        case MenuAction::saveStrand: return "save-strand";
        case MenuAction::shareStrand: return "share-strand";
        case MenuAction::addShader: return "add-effect";
        case MenuAction::addSource: return "add-source";
    }
    return "";
}

MenuItem item(std::string title, MenuAction action, std::optional<std::string> argument = std::nullopt) {
    return MenuItem{std::move(title), action, std::move(argument), {}};
}
// An item with neither action nor submenu is exactly what isSeparator tests for.
MenuItem separator() { return MenuItem{}; }

// The fallback stands in when the graph has no node with this id.
std::string nameOf(const EditorGraph& graph, const std::string& id, const char* fallback) {
    const NodeModel* node = graph.findNode(id);
    return node ? node->name : fallback;
}

}  // namespace

// The submenu test comes first because the parent item has no action and would otherwise get the
// empty id of a separator. All submenus share one fixed id, so this allows for one per menu. Only
// cable items add their argument: cable "c7" gives "canvas-menu-break-c7", which keeps the
// siblings in the submenu distinct.
std::string MenuItem::controlId() const {
    if (!submenu.empty()) return "canvas-menu-break-connections";
    if (!action) return {};
    std::string id = std::string("canvas-menu-") + slugOf(*action);
    if (*action == MenuAction::breakConnection && argument) id += "-" + *argument;
    return id;
}

std::vector<MenuItem> contextMenu(ViewContext& context, const std::optional<std::string>& nodeId,
                                  const std::optional<PinKey>& pin) {
    EditorGraph& graph = context.graph;
    // A wired pin: one item that breaks its cable.
    if (pin)
        if (const auto cable = connectionAtPin(*graph.connections, pin->nodeId, pin->slotIndex, pin->isOutput)) {
            // The far end is named, with the arrow showing the direction of flow: on an output of
            // A wired to B the item reads "Break Connection → B". A pin without a cable skips this
            // and gets the menu of the node, if there is one.
            const std::string& other = pin->isOutput ? cable->endNodeId : cable->startNodeId;
            return {item(std::string("Break Connection ") + (pin->isOutput ? RightArrow : LeftArrow) + " " +
                             nameOf(graph, other, "Unknown"),
                         MenuAction::breakConnection, cable->id)};
        }
    // These two items carry no argument; performMenuItem handles them before it asks for one.
    if (!nodeId) return {item("Add Effect...", MenuAction::addShader), item("Add Source...", MenuAction::addSource)};

    const std::string& id = *nodeId;
    // May be null. The menu is still built, with "Node" as the name and without the swap and edit
    // items.
    const NodeModel* node = graph.findNode(id);
    const std::string name = node ? node->name : "Node";
    // Must come before the selection is counted below: a right click on an unselected node
    // replaces the selection, while one on a member of a selected pair keeps both and so offers
    // the blend.
    if (!graph.selectedNodeIds->count(id)) graph.selectNode(id);

    // Carries the clicked node's id, so only that node is deleted even when several are selected.
    std::vector<MenuItem> menu = {item("Delete " + name, MenuAction::deleteNode, id)};
    const auto cables = graph.connectionsForNode(id);
    if (!cables.empty()) {
        // The parent has no action, so performMenuItem ignores it; only the entries inside do
        // something.
        MenuItem breaks{"Break Connections", std::nullopt, std::nullopt, {}};
        for (const auto& cable : cables)
            breaks.submenu.push_back(item(std::string(cable.startNodeId == id ? RightArrow : LeftArrow) + " " +
                                              graph.otherNodeName(cable, id),
                                          MenuAction::breakConnection, cable.id));
        // With a single cable "Break All" would do the same as the entry above it.
        if (cables.size() > 1) {
            breaks.submenu.push_back(separator());
            breaks.submenu.push_back(item("Break All", MenuAction::breakAllConnections, id));
        }
        menu.push_back(std::move(breaks));
    }
    menu.push_back(separator());
    // Takes no id: blendSelected works on whatever is selected when the queued call runs.
    if (graph.selectedNodeIds->size() == 2) menu.push_back(item("Blend Selected", MenuAction::blend));
    if (node && node->isEffect()) {
        menu.push_back(item("Swap Effect...", MenuAction::swapShader, id));
        menu.push_back(item("Edit Effect File", MenuAction::editShaderFile, id));
        menu.push_back(item("Edit Shader Code\xE2\x80\xA6", MenuAction::editShaderCode, id));
    } else if (node) {
        menu.push_back(item("Swap Source...", MenuAction::swapSource, id));
        if (node->isShaderSource()) menu.push_back(item("Edit Shader Code\xE2\x80\xA6", MenuAction::editShaderCode, id));
    }
    menu.push_back(separator());
    menu.push_back(item("Open Preview Window", MenuAction::previewWindow, id));
    menu.push_back(item("Save Strand...", MenuAction::saveStrand, id));
    menu.push_back(item("Share Strand...", MenuAction::shareStrand, id));
    return menu;
}

// Goes through two switches: first the actions that need no argument, then those that do. An item
// that should have an argument but lacks one is dropped between them.
void performMenuItem(ViewContext& context, const MenuItem& menuItem, std::weak_ptr<bool> alive) {
    if (!menuItem.action) return;
    const MenuAction action = *menuItem.action;
    // Queued closures may run after this call has returned, so they capture pointers to the editor
    // objects and not the `context` reference.
    EditorGraph* graph = &context.graph;
    EditorCanvas* canvas = &context.canvas;
    EditorBrowsers* browsers = &context.browsers;
    // Wraps work so that it runs on a later turn and only if the canvas still exists then. The
    // weak pointer keeps the queue from prolonging the canvas's life.
    const auto later = [alive](std::function<void()> work) {
        ui::MainQueue::shared().post([alive, work = std::move(work)] {
            if (alive.lock()) work();
        });
    };
    // Actions without an argument.
    switch (action) {
        case MenuAction::blend: return later([graph] { graph->blendSelected(); });
        case MenuAction::addShader:
        case MenuAction::addSource:
            return later([browsers, action] {
                // The tab is chosen before the sidebar is shown, so it opens on the right list.
                browsers->sidebarActiveTab.set(action == MenuAction::addShader ? EditorBrowsers::SidebarTab::shaders
                                                                               : EditorBrowsers::SidebarTab::sources);
                browsers->showSidebar.set(true);
            });
        // Everything else needs an id and goes on to the second switch.
        default: break;
    }
    if (!menuItem.argument) return;
    const std::string id = *menuItem.argument;
    switch (action) {
        case MenuAction::deleteNode: return later([graph, id] { graph->deleteNode(id); });
        case MenuAction::breakConnection: return later([graph, id] { graph->removeConnection(id); });
        case MenuAction::breakAllConnections:
            return later([graph, id] {
                // The loop removes cables while walking the list, so it depends on
                // connectionsForNode giving a list that removeConnection does not alter.
                for (const auto& cable : graph->connectionsForNode(id)) graph->removeConnection(cable.id);
            });
        case MenuAction::swapShader:
        case MenuAction::swapSource:
            return later([browsers, id, effect = action == MenuAction::swapShader] {
                // The target and the mode are set before a browser is shown. Exactly one of the
                // two flags ends up true, which also closes the other browser if it was open.
                browsers->swapTargetNodeId.set(id);
                browsers->browserMode.set(EditorBrowsers::BrowserMode::swap);
                browsers->showShaderBrowser.set(effect);
                browsers->showSourceBrowser.set(!effect);
            });
        case MenuAction::editShaderFile:
            // The callback captures nothing, so it does not depend on the canvas still being
            // there; without a path nothing is opened.
            return canvas->shaderFilePath(id, [](std::optional<std::string> path) {
                if (path) ui::openExternal(*path);
            });
        case MenuAction::editShaderCode:
            // The name is looked up now, at the click, and travels with the id; a rename before
            // the queue runs would not show.
            return later([graph, id, name = nameOf(*graph, id, "Shader")] {
                graph->shaderCodeEditorTarget.set(ShaderCodeEditorTarget{id, name});
            });
        case MenuAction::previewWindow: {
            EditorStage* stage = &context.stage;
            return later([stage, id] { stage->openPreviewWindow(id); });
        }
        case MenuAction::saveStrand: {
            // Serves both as the name passed to the save and in the failure message, so the
            // callback holds its own copy.
            const std::string base = nameOf(*graph, id, "Strand");
            EditorPanels* panels = &context.panels;
            return canvas->saveStrandOfNode(id, base, [panels, base](EditorCanvas::StrandSaved saved) {
                if (saved.path)
                    panels->revealInFileManager(*saved.path);
                else
                    panels->showToast("Could not save the strand of \"" + base + "\"");
            });
        }
        case MenuAction::shareStrand: {
            EditorCommunity* community = &context.community;
            return later([community, id] {
                // Set before the sheet is shown, so the sheet finds its node when it appears.
                community->shareNodeId.set(id);
                community->showShareSheet.set(true);
            });
        }
        default: return;
    }
}

}  // namespace canvas
