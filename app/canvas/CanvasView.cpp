#include "app/canvas/CanvasView.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "app/canvas/CanvasGestures.h"
#include "app/canvas/CanvasMenu.h"
#include "app/canvas/CanvasPaint.h"
#include "app/widgets/InlineBrowser.h"
#include "app/canvas/NodeCard.h"
#include "app/client/EditorBrowsers.h"
#include "app/client/EditorCanvas.h"
#include "app/client/EditorGraph.h"
#include "app/client/HelpGuideViewModel.h"
#include "app/design/DSSupport.h"
#include "app/design/DragPayload.h"
#include "app/design/TourCards.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/Draw.h"
#include "platform/ui/FileDialog.h"

using namespace canvas;

namespace {

constexpr const char* MenuPopup = "##canvas-menu";
constexpr const char* SwapPopup = "##swap-popover";
// The swap popover's arrow, from its bottom edge to the button.
constexpr float PopoverArrow = 8;

void record(const std::string& id, ImVec2 min, ImVec2 max, const std::string& text, bool selected = false) {
    ui::ControlTable::shared().record(id, ui::Rect{min.x, min.y, max.x - min.x, max.y - min.y}, text, true, selected);
}

void clearDropState(EditorCanvas& canvas) {
    canvas.isDropTargetActive.set(false);
    canvas.dropHoverNodeId.set(std::nullopt);
    canvas.dropHoverCableId.set(std::nullopt);
    canvas.dropCableInsertionPoint.set(std::nullopt);
}

// The swap popover of one node: its browser lives while the popover shows.
struct SwapPopover {
    std::string nodeId;
    bool isEffect = true;
    std::unique_ptr<NodeInlineBrowserView> browser;
    bool shown = false;  // begun once: a popover not begun since was dismissed
};

}  // namespace

struct CanvasView::State {
    CanvasGestures gestures;
    ui::FileDialog imageChooser;
    uint64_t imageRequestShown = 0;  // the revision of the file request the dialog was shown for
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    std::unordered_map<std::string, CardLook> looks;
    bool leftHeld = false, rightHeld = false;
    EditorPoint lastLeft, lastRight;
    bool dropHovering = false;
    ui::Animated<float> dropOutline{0.f};
    std::optional<std::string> shownSelection;
    ui::Animated<float> selectionFade{0.f};
    std::vector<MenuItem> menu;
    bool openMenu = false;
    bool menuShown = false;  // in the last frame
    ImVec2 menuAt;
    std::optional<SwapPopover> swap;
    // Pans begun: each draws its canvas afresh in its first frame.
    uint64_t pans = 0;
    bool panned = false;  // in the last frame
};

CanvasView::CanvasView() : state_(std::make_unique<State>()) {}
CanvasView::~CanvasView() = default;

CanvasGestures& CanvasView::gestures() { return state_->gestures; }

void CanvasView::showContextMenu(ViewContext& context, const std::optional<std::string>& nodeId,
                                 const std::optional<PinKey>& pin, ui::Vec2 at) {
    state_->menu = contextMenu(context, nodeId, pin);
    state_->openMenu = true;
    state_->menuAt = ImVec2(at.x, at.y);
}

bool CanvasView::menuShown() const { return state_->menuShown; }

NodeInlineBrowserView* CanvasView::swapBrowser() const { return state_->swap ? state_->swap->browser.get() : nullptr; }

ui::FileDialog& CanvasView::imageChooser() { return state_->imageChooser; }

void CanvasView::drawImageChooser(EditorCanvas& canvas) {
    State& s = *state_;
    const uint64_t revision = canvas.imageFileRequest.revision();
    if (*canvas.imageFileRequest && revision != s.imageRequestShown) {
        s.imageRequestShown = revision;
        ui::FileDialogOptions options;
        options.mode = ui::FileDialogMode::open;
        options.message = "Choose an image file";
        options.extensions = {"png", "jpg", "jpeg", "gif", "bmp", "tif", "tiff", "webp"};
        // The answer goes to the request it was shown for (a newer one has its own dialog).
        s.imageChooser.present(options, [&canvas, revision](std::optional<std::filesystem::path> path) {
            if (canvas.imageFileRequest.revision() != revision) return;
            canvas.answerImageFileRequest(path ? std::optional<std::string>(path->string()) : std::nullopt);
        });
    }
    if (s.imageChooser.isOpen()) s.imageChooser.draw();
}

// ---------------------------------------------------------------------------------------------
// Input

void CanvasView::takeInput(ui::Rect area, ViewContext& context) {
    State& st = *state_;
    EditorCanvas& canvas = context.canvas;
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetCursorScreenPos(ImVec2(area.x, area.y));
    // The canvas takes what nothing drawn after it over the same place takes.
    ImGui::InvisibleButton("##canvas-surface", ImVec2(std::max(1.f, area.w), std::max(1.f, area.h)),
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                               ImGuiButtonFlags_AllowItemOverlap);
    ImGui::SetItemAllowOverlap();
    // Who has the pointer, as ImGui sees this frame: the canvas's window where it is the hovered
    // window (no popup, menu, popover or other window such as a tour card that takes clicks holds
    // the pointer, no open popup blocks the window, and no cover drawn over the canvas in it, the
    // toast's pill or the action bar's plate, lies under the pointer); the canvas where its
    // surface is the hovered item too. Over a cover the pointer still stands over the canvas, for
    // the files dropped there.
    const bool itemHovered = ImGui::IsItemHovered();
    const bool ownWindow = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    const bool overWindow = ownWindow || ui::draw::coverHovered();
    const EditorPoint p{io.MousePos.x - area.x, io.MousePos.y - area.y};
    const bool inArea = ImGui::IsMouseHoveringRect(ImVec2(area.x, area.y), ImVec2(area.maxX(), area.maxY()), false);
    const bool overCanvas = overWindow && inArea;
    // While the add or swap browser is up, the canvas takes nothing new.
    const bool browsing = *context.browsers.showShaderBrowser || *context.browsers.showSourceBrowser;
    const bool owned = !browsing && itemHovered;
    const Scene scene = sceneOf(context);

    // Where dropped files land.
    if (overCanvas)
        canvas.pointerPosition.set(p);
    else if (ImGui::IsMousePosValid() && overWindow)
        canvas.pointerPosition.set(std::nullopt);

    // Dragged payloads: hover each frame, the drop on release.
    bool hovering = false;
    if (!browsing && ImGui::BeginDragDropTarget()) {
        if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(
                ds::DragPayloadType, ImGuiDragDropFlags_AcceptBeforeDelivery | ImGuiDragDropFlags_AcceptNoDrawDefaultRect)) {
            hovering = true;
            const std::string text = ds::dragPayloadText(payload->Data, payload->DataSize);
            if (!st.dropHovering) {
                st.dropHovering = true;
                canvas.isDropTargetActive.set(true);
            }
            if (payload->IsDelivery()) {
                const auto node = nodeAtPoint(scene, p);
                const auto cable = *canvas.dropHoverCableId;
                clearDropState(canvas);
                st.dropHovering = false;
                if (!text.empty()) canvas.handleDrop(text, node, cable, p);
            } else {
                const DropHover hover = dropHoverAt(scene, p, text);
                canvas.dropHoverNodeId.set(hover.nodeId);
                canvas.dropHoverCableId.set(hover.cableId);
                canvas.dropCableInsertionPoint.set(hover.insertionPoint);
            }
        }
        ImGui::EndDragDropTarget();
    }
    if (st.dropHovering && !hovering) {
        st.dropHovering = false;
        clearDropState(canvas);
    }

    // The left button.
    if (!st.leftHeld && owned && io.MouseClicked[0] && !isInNodeFooter(scene, p)) {
        st.leftHeld = true;
        st.lastLeft = p;
        st.gestures.mouseDown(context, p, Modifiers{io.KeyCtrl, io.KeyAlt}, io.MouseDoubleClicked[0] ? 2 : 1);
    } else if (st.leftHeld) {
        if (!io.MouseDown[0]) {
            st.leftHeld = false;
            st.gestures.mouseUp(context, p);
        } else if (!(p == st.lastLeft)) {
            st.lastLeft = p;
            st.gestures.mouseDragged(context, p);
        }
    }
    // The right button: pan, and the menu for a click.
    if (!st.rightHeld && owned && io.MouseClicked[1]) {
        st.rightHeld = true;
        st.lastRight = p;
        st.gestures.rightMouseDown(context, p);
    } else if (st.rightHeld) {
        if (!io.MouseDown[1]) {
            st.rightHeld = false;
            if (const auto at = st.gestures.rightMouseUp(context, p)) {
                const Scene now = sceneOf(context);
                showContextMenu(context, nodeAtPoint(now, *at), pinAtPoint(now, *at),
                                ui::Vec2{float(area.x + at->x), float(area.y + at->y)});
            }
        } else if (!(p == st.lastRight)) {
            st.lastRight = p;
            st.gestures.rightMouseDragged(context, p);
        }
    }
    // The wheel zooms about the pointer.
    if (!browsing && ownWindow && inArea && io.MouseWheel != 0) st.gestures.scrollWheel(context, p, io.MouseWheel, false);
}

// ---------------------------------------------------------------------------------------------
// The menu

namespace {

constexpr float MenuInset = 10;

void drawItems(const std::vector<MenuItem>& items, ViewContext& context, const std::weak_ptr<bool>& alive) {
    ImFont* font = ImGui::GetFont();
    const float size = ImGui::GetFontSize();
    std::vector<std::string> titles;
    float width = 0;
    for (const MenuItem& item : items) {
        titles.push_back(ds::fittedText(font, item.title, ds::MenuTitleWidth));
        width = std::max(width, font->CalcTextSizeA(size, FLT_MAX, 0.f, titles.back().c_str()).x + 2 * MenuInset +
                                    (item.submenu.empty() ? 0 : size));
    }
    for (size_t i = 0; i < items.size(); ++i) {
        const MenuItem& item = items[i];
        const std::string& title = titles[i];
        ImGui::PushID(int(i));
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const ImVec2 end(at.x + width, at.y + size);
        if (item.isSeparator()) {
            ImGui::Separator();
        } else if (!item.submenu.empty()) {
            record(item.controlId(), at, end, title);
            if (ImGui::BeginMenu((title + "###submenu").c_str())) {
                drawItems(item.submenu, context, alive);
                ImGui::EndMenu();
            }
        } else {
            // Titles may hold anything a node's name holds; they are drawn as text, never parsed.
            if (ImGui::Selectable("##item", false, 0, ImVec2(width, 0))) performMenuItem(context, item, alive);
            ImGui::GetWindowDrawList()->AddText(font, size, ImVec2(at.x + MenuInset, at.y),
                                                ImGui::GetColorU32(ImGuiCol_Text), title.c_str(),
                                                title.c_str() + title.size());
            record(item.controlId(), at, end, title);
        }
        ImGui::PopID();
    }
}

}  // namespace

void CanvasView::drawMenu(ViewContext& context) {
    State& st = *state_;
    if (st.openMenu) {
        st.openMenu = false;
        ImGui::OpenPopup(MenuPopup);
        ImGui::SetNextWindowPos(st.menuAt);
    }
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(5, 6));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6, 4));
    ImGui::PushStyleVar(ImGuiStyleVar_PopupRounding, float(context.theme.radii().md));
    st.menuShown = ImGui::BeginPopup(MenuPopup, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    if (st.menuShown) {
        drawItems(st.menu, context, st.alive);
        ImGui::EndPopup();
    }
    ImGui::PopStyleVar(3);
}

// ---------------------------------------------------------------------------------------------
// The swap popover

void CanvasView::drawSwapPopover(ViewContext& context) {
    State& st = *state_;
    EditorBrowsers& browsers = context.browsers;
    const auto& target = *browsers.swapTargetNodeId;
    const NodeModel* node = target ? context.graph.findNode(*target) : nullptr;
    auto look = node ? st.looks.find(node->id) : st.looks.end();
    // It shows over its card's swap button, which shows while the card is selected; not while the
    // add/swap browser is up.
    const bool browsing = *browsers.showShaderBrowser || *browsers.showSourceBrowser;
    const bool wanted = node && look != st.looks.end() && look->second.swapButton && !browsing;
    if (!wanted) {
        if (st.swap) {
            ui::draw::closePopover(SwapPopup);
            st.swap.reset();  // its browser gives every preview back
        }
        return;
    }
    if (!st.swap || st.swap->nodeId != node->id || st.swap->isEffect != node->isEffect()) {
        // Made afresh at each opening: an empty search and "All".
        const std::string id = node->id;
        const bool effect = node->isEffect();
        EditorGraph* graph = &context.graph;
        EditorBrowsers* model = &browsers;
        st.swap.emplace();
        st.swap->nodeId = id;
        st.swap->isEffect = effect;
        st.swap->browser = std::make_unique<NodeInlineBrowserView>(
            context.previews, effect,
            [graph, model, id, effect](int64_t type) {
                if (effect)
                    graph->replaceShader(id, type);
                else
                    graph->replaceVideoSource(id, type);
                model->swapTargetNodeId.set(std::nullopt);
            },
            [model] { model->swapTargetNodeId.set(std::nullopt); });
        ui::draw::closePopover(SwapPopup);
        ImGui::OpenPopup(SwapPopup);
    }
    const ColorTokens& colors = context.theme.colors();
    const ui::Rect button = *look->second.swapButton;
    const float width = NodeInlineBrowserView::PopoverWidth, height = NodeInlineBrowserView::PopoverHeight;
    if (ui::draw::beginPopover(SwapPopup, ImVec2(button.x, button.y), ImVec2(button.maxX(), button.maxY()), width,
                               ink(colors.backgroundSecondary), ink(colors.border), float(context.theme.radii().md),
                               ui::draw::PopoverSide::above, PopoverArrow, height)) {
        st.swap->shown = true;
        // Shorter than asked for where the window has no room for it.
        const ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
        ImGui::SetCursorScreenPos(at);
        st.swap->browser->draw(ui::Rect{at.x, at.y, width, size.y}, context);
        record("node-swap-popover-" + node->id, at, ImVec2(at.x + width, at.y + size.y), node->name);
        const bool ended = st.swap->browser->ended();
        if (ended) ImGui::CloseCurrentPopup();
        ui::draw::endPopover();
        if (ended) st.swap.reset();
    } else if (st.swap->shown) {
        // Dismissed by a click outside it: the swap is off.
        st.swap.reset();
        browsers.swapTargetNodeId.set(std::nullopt);
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CanvasView::draw(ui::Rect area, ViewContext& context) {
    EditorGraph& graph = context.graph;
    EditorCanvas& canvas = context.canvas;
    // How much of the canvas shows, for drops; new cards asked to be shown are brought into it.
    canvas.viewSize.set(EditorPoint{area.w, area.h});
    canvas.bringRevealsIntoView();
    // The cards stand where the view was before this frame's input moved it: the pins were laid
    // out there.
    const double scale = *canvas.canvasScale;
    const EditorPoint offset = *canvas.canvasOffset;

    // Where every pin is, before any input reads it.
    canvas.pinPositions.set(pinPositions(*graph.nodes, offset, scale));
    takeInput(area, context);

    // Back to front, inside the canvas: the background and its grid, the cables, the cards, the
    // gestures' overlay and the drop outline.
    const ColorTokens& colors = context.theme.colors();
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 min(area.x, area.y), max(area.maxX(), area.maxY());
    const Paint paint{list, min, &colors, context.theme.colorScheme()};
    list->PushClipRect(min, max, true);
    // While it is panned, the canvas moves as a picture of itself: only what comes into view, and
    // the cards at its edges, are drawn afresh (a zoomed-out large graph would be drawn whole in
    // every frame otherwise). What changes in the middle of a pan shows when it rests.
    const bool panning = state_->gestures.isPanning();
    if (panning && !state_->panned) ++state_->pans;
    state_->panned = panning;
    if (panning) ui::draw::beginLayer(list, min, max, panLayer(area, offset, scale, context));
    list->AddRectFilled(min, max, ink(colors.background));
    // The grid stands where the cards do.
    drawGrid(paint, gridLayout(offset, scale, area.w, area.h), ImVec2(area.w, area.h));
    drawCableLayer(paint, context);
    drawCards(paint, area, offset, scale, context);
    if (panning) ui::draw::endLayer(list);
    drawGestureOverlay(paint, offset, scale, context);
    drawDropTarget(paint, area, context);
    list->PopClipRect();

    // Over the canvas: the tour's hints, the swap popover, the menu and the image chooser.
    drawTourHints(paint, area, offset, scale, context);
    drawSwapPopover(context);
    drawMenu(context);
    drawImageChooser(context.canvas);
}

ui::draw::Layer CanvasView::panLayer(ui::Rect area, EditorPoint offset, double scale, ViewContext& context) const {
    const State& st = *state_;
    ui::draw::Layer layer;
    layer.id = reinterpret_cast<uintptr_t>(this);
    layer.origin = ImVec2(float(offset.x), float(offset.y));
    // Everything the canvas shows apart from where: any change draws it afresh.
    uint64_t content = 1469598103934665603ull;
    const auto mix = [&content](uint64_t value) { content = (content ^ value) * 1099511628211ull; };
    const uint64_t inputs[] = {st.pans,
                               context.graph.nodes.revision(),
                               context.graph.connections.revision(),
                               context.graph.selectedNodeIds.revision(),
                               context.graph.selectedConnectionId.revision(),
                               context.canvas.dragConnection.revision(),
                               context.canvas.dragSnapPinKey.revision(),
                               context.canvas.dragValidPinKeys.revision(),
                               context.canvas.dropHoverNodeId.revision(),
                               context.canvas.dropHoverCableId.revision(),
                               context.canvas.dropCableInsertionPoint.revision(),
                               context.browsers.swapTargetNodeId.revision(),
                               context.panels.isAudioActive.revision(),
                               context.theme.revision(),
                               uint64_t(context.theme.colorScheme()),
                               std::hash<double>{}(scale),
                               std::hash<float>{}(st.selectionFade.value())};
    for (const uint64_t input : inputs) mix(input);
    layer.content = content;
    // The cards across its edges are drawn whole in each frame (their pictures and pins live on
    // as they come into view), with their shadows and pins: a band along each edge as deep as the
    // cards across it reach in.
    const double margin = 16 * scale + 4;
    double left = 0, right = 0, top = 0, bottom = 0;
    for (const NodeModel& node : *context.graph.nodes) {
        const Box card = nodeRect(node, offset, scale);
        const double x0 = card.x - margin, y0 = card.y - margin, x1 = card.maxX() + margin, y1 = card.maxY() + margin;
        if (x1 <= 0 || y1 <= 0 || x0 >= area.w || y0 >= area.h) continue;
        if (x0 < 0) left = std::max(left, x1);
        if (x1 > area.w) right = std::max(right, area.w - x0);
        if (y0 < 0) top = std::max(top, y1);
        if (y1 > area.h) bottom = std::max(bottom, area.h - y0);
    }
    const float x0 = area.x, y0 = area.y, x1 = area.maxX(), y1 = area.maxY();
    if (left > 0) layer.fresh.emplace_back(x0, y0, x0 + float(left), y1);
    if (right > 0) layer.fresh.emplace_back(x1 - float(right), y0, x1, y1);
    if (top > 0) layer.fresh.emplace_back(x0, y0, x1, y0 + float(top));
    if (bottom > 0) layer.fresh.emplace_back(x0, y1 - float(bottom), x1, y1);
    return layer;
}

void CanvasView::drawCableLayer(const Paint& paint, ViewContext& context) {
    State& st = *state_;
    EditorGraph& graph = context.graph;
    EditorCanvas& canvas = context.canvas;
    // The selected cable's highlight fades in and out over 0.1 s.
    const auto& selected = *graph.selectedConnectionId;
    if (selected && selected != st.shownSelection) {
        st.shownSelection = selected;
        st.selectionFade.set(0.f);
        st.selectionFade.animateTo(1.f, ui::Animation::easeOut(0.1));
    } else if (!selected) {
        st.selectionFade.animateTo(0.f, ui::Animation::easeOut(0.1));
        if (st.selectionFade.value() <= 0) st.shownSelection.reset();
    }
    const auto& pins = *canvas.pinPositions;
    CableLayer cables;
    cables.connections = &*graph.connections;
    cables.pins = &pins;
    cables.dragging = canvas.dragConnection->has_value();
    cables.validPins = &*canvas.dragValidPinKeys;
    cables.dropHoverCableId = *canvas.dropHoverCableId;
    cables.insertionPoint = *canvas.dropCableInsertionPoint;
    cables.highlightedCableId = st.shownSelection;
    cables.highlight = st.selectionFade.value();
    drawCables(paint, cables);
    for (const auto& connection : *graph.connections)
        if (const auto cable = cableOf(connection, pins)) {
            float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
            for (const EditorPoint& q : cable->samples(16)) {
                x0 = std::min(x0, float(q.x)), y0 = std::min(y0, float(q.y));
                x1 = std::max(x1, float(q.x)), y1 = std::max(y1, float(q.y));
            }
            record("cable-" + connection.id, paint.at({x0, y0}), paint.at({x1, y1}), "",
                   selected && *selected == connection.id);
        }
}

void CanvasView::drawCards(const Paint& paint, ui::Rect area, EditorPoint offset, double scale, ViewContext& context) {
    State& st = *state_;
    // The last on top; cards wholly outside the canvas are left out.
    const bool showHints = context.defaults.boolForKey("showNodeHints", true);
    const Box visible{-40, -40, area.w + 80.0, area.h + 80.0};
    std::unordered_set<std::string> present;
    for (const NodeModel& node : *context.graph.nodes) {
        present.insert(node.id);
        CardLook& look = st.looks[node.id];
        look.swapButton.reset();
        if (!nodeRect(node, offset, scale).intersects(visible)) continue;
        ImGui::PushID(node.id.c_str());
        NodeCardState cardState = nodeCardState(context, node, showHints);
        // While the canvas is panned, the cards move with their last pictures: a large graph's
        // passes then leave the rasterizer to the moving canvas.
        cardState.pictureMayWait = st.gestures.isPanning();
        // Where the grid, the pins and cables and the pan's layer stand in this frame.
        cardState.offset = offset;
        cardState.scale = scale;
        drawNodeCard(paint, context, node, cardState, look);
        ImGui::PopID();
    }
    for (auto it = st.looks.begin(); it != st.looks.end();)
        it = present.count(it->first) ? std::next(it) : st.looks.erase(it);
}

void CanvasView::drawGestureOverlay(const Paint& paint, EditorPoint offset, double scale, ViewContext& context) {
    const OverlayState& overlay = state_->gestures.overlay();
    std::vector<Box> touched;
    for (const auto& id : overlay.marqueePreviewIds)
        if (const NodeModel* node = context.graph.findNode(id)) touched.push_back(nodeRect(*node, offset, scale));
    std::optional<EditorPoint> snapPoint;
    const auto& pins = *context.canvas.pinPositions;
    if (const auto& snap = *context.canvas.dragSnapPinKey)
        if (auto found = pins.find(*snap); found != pins.end()) snapPoint = found->second;
    drawOverlay(paint, overlay, touched, snapPoint);
    if (overlay.marqueeRect)
        record("canvas-marquee", paint.at({overlay.marqueeRect->x, overlay.marqueeRect->y}),
               paint.at({overlay.marqueeRect->maxX(), overlay.marqueeRect->maxY()}), "");
    if (overlay.cutLineStart && overlay.cutLineEnd)
        record("canvas-cut-line", paint.at(*overlay.cutLineStart), paint.at(*overlay.cutLineEnd), "");
    if (overlay.cableFromPos && overlay.cableToPos) {
        record("canvas-dragged-cable", paint.at(*overlay.cableFromPos), paint.at(*overlay.cableToPos), "",
               overlay.cableSnapped);
        if (overlay.cableSnapped && overlay.cableIsBlendSnap) {
            const ImVec2 mid = paint.at({(overlay.cableFromPos->x + overlay.cableToPos->x) / 2,
                                         (overlay.cableFromPos->y + overlay.cableToPos->y) / 2});
            record("canvas-blend-badge", ImVec2(mid.x - 30, mid.y - 36), ImVec2(mid.x + 30, mid.y), "Blend?");
        }
    }
}

void CanvasView::drawDropTarget(const Paint& paint, ui::Rect area, ViewContext& context) {
    // The outline while a drag hovers the canvas, fading over 0.15 s.
    State& st = *state_;
    const bool active = *context.canvas.isDropTargetActive;
    st.dropOutline.animateTo(active ? 1.f : 0.f, ui::Animation::easeInOut(0.15));
    drawDropOutline(paint, ImVec2(area.w, area.h), st.dropOutline.value());
    if (active) record("canvas-drop-target", ImVec2(area.x, area.y), ImVec2(area.maxX(), area.maxY()), "");
}

void CanvasView::drawTourHints(const Paint& paint, ui::Rect area, EditorPoint offset, double scale, ViewContext& context) {
    // Beside their cards, inside the canvas, clear of the other cards and their pins (what a hint
    // asks the user to reach: an input to drop on, a cable's start).
    if (!context.tour) return;
    const auto onScreen = [&](const NodeModel& node, double reach) {
        const Box card = nodeRect(node, offset, scale);
        const ImVec2 cardMin = paint.at({card.x, card.y});
        return ui::Rect{cardMin.x - float(reach), cardMin.y, float(card.w + 2 * reach), float(card.h)};
    };
    const double pinReach = (editor::CardReach - editor::CardWidth / 2) * scale + 8;
    for (const NodeModel& node : *context.graph.nodes)
        if (const auto tip = context.tour->nodeTooltip(node)) {
            std::vector<ui::Rect> others;
            for (const NodeModel& other : *context.graph.nodes)
                if (other.id != node.id) others.push_back(onScreen(other, pinReach));
            const ui::Rect drawn =
                HelpNodeTooltipView(node.id, tip->title, tip->bodyText, tip->side, onScreen(node, 0), area, others);
            record("node-help-" + node.id, ImVec2(drawn.x, drawn.y), ImVec2(drawn.maxX(), drawn.maxY()), tip->title);
        }
}
