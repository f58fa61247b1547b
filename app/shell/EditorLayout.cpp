#include "app/shell/EditorLayout.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/audiopanel/AudioPanelView.h"
#include "app/browsers/BrowserPanel.h"
#include "app/browsers/ShareSheet.h"
#include "app/browsers/SidebarBrowser.h"
#include "app/canvas/CanvasView.h"
#include "app/client/NodeEditorViewModel.h"
#include "app/client/HelpGuideViewModel.h"
#include "app/client/View.h"
#include "app/design/DSSupport.h"
#include "app/inspector/ParameterInspectorView.h"
#include "app/inspector/ShaderCodeEditor.h"
#include "app/shell/ActionBar.h"
#include "app/stage/StageModeView.h"
#include "app/shell/Toast.h"
#include "app/shell/Toolbar.h"
#include "app/shell/TourOverlay.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/Draw.h"
#include "platform/ui/FrameRequests.h"

namespace {

ImVec2 minOf(ui::Rect r) { return ImVec2(r.x, r.y); }
ImVec2 maxOf(ui::Rect r) { return ImVec2(r.x + r.w, r.y + r.h); }

template <class V>
std::unique_ptr<View> makeView() {
    return std::make_unique<V>();
}

// The frame's own places, in EditorPlace's order; the views added by a row of their own follow.
std::vector<EditorPlaceRow>& placesTable() {
    static std::vector<EditorPlaceRow> places = [] {
        using Model = const NodeEditorViewModel&;
        const auto sidebarWidth = [](NodeEditorViewModel& m) -> Published<double>& { return m.browsers.sidebarWidth; };
        const auto inspectorWidth = [](NodeEditorViewModel& m) -> Published<double>& { return m.panels.inspectorWidth; };
        const auto audioPanelHeight = [](NodeEditorViewModel& m) -> Published<double>& { return m.panels.audioPanelHeight; };
        std::vector<EditorPlaceRow> rows;
        // The sidebar starts with the live switch as stored.
        const auto sidebar = [] { return std::make_unique<SidebarBrowserView>(ui::UserDefaults::standard()); };
        rows.push_back({"sidebar", PlaceSlot::left, sidebar, false,
                        &ColorTokens::backgroundSecondary, PlaceBackdrop::flat, editorlayout::Sidebar,
                        [](Model m) { return *m.browsers.showSidebar; }, sidebarWidth});
        rows.push_back({"canvas", PlaceSlot::centre, &makeView<CanvasView>, true,
                        &ColorTokens::background, PlaceBackdrop::flat, {0, 0, false},
                        [](Model m) { return !*m.stage.stageModeEnabled; }, {}});
        rows.push_back({"stage", PlaceSlot::centre, &makeView<StageModeView>, false,
                        &ColorTokens::background, PlaceBackdrop::flat, {0, 0, false},
                        [](Model m) { return *m.stage.stageModeEnabled; }, {}});
        rows.push_back({"inspector", PlaceSlot::right, &makeView<ParameterInspectorView>, false,
                        &ColorTokens::backgroundSecondary, PlaceBackdrop::flat, editorlayout::Inspector,
                        [](Model m) { return !m.graph.selectedNodeIds->empty() && !*m.stage.stageModeEnabled; }, inspectorWidth});
        rows.push_back({"audio-panel", PlaceSlot::bottom, &makeView<AudioPanelView>, false,
                        &ColorTokens::backgroundSecondary, PlaceBackdrop::flat, editorlayout::AudioPanel,
                        [](Model m) { return *m.panels.showAudioPanel; }, audioPanelHeight});
        rows.push_back({"inline-browser", PlaceSlot::overCanvas, &makeView<BrowserPanelView>, false,
                        &ColorTokens::backgroundSecondary, PlaceBackdrop::card, {0, 0, false},
                        [](Model m) {
                            return *m.browsers.browserMode == EditorBrowsers::BrowserMode::swap &&
                                   (*m.browsers.showShaderBrowser || *m.browsers.showSourceBrowser);
                        },
                        {}});
        rows.push_back({"share-sheet", PlaceSlot::overWindow, &makeView<ShareStrandSheet>, false,
                        &ColorTokens::backgroundSecondary, PlaceBackdrop::card, {0, 0, false},
                        [](Model m) { return *m.community.showShareSheet; }, {}});
        return rows;
    }();
    return places;
}

bool isPanel(PlaceSlot slot) { return slot == PlaceSlot::left || slot == PlaceSlot::right || slot == PlaceSlot::bottom; }

}  // namespace

const std::vector<EditorPlaceRow>& editorPlaces() { return placesTable(); }

void addEditorPlace(EditorPlaceRow row) { placesTable().push_back(std::move(row)); }

namespace editorlayout {

ui::Vec2 inlineBrowserCentre(ui::Vec2 p, double width, double height) {
    if (p.x == 0 && p.y == 0) p = ui::Vec2{float(width / 2), float(height / 2)};
    return ui::Vec2{float(std::min(std::max(double(p.x), 250.0), width - 250)),
                    float(std::min(std::max(double(p.y), 210.0), height - 210))};
}

ui::Vec2 minimumWindowSize() {
    double width = MinCanvasWidth, height = MenuBarAllowance + ToolbarHeight + 1 + MinCanvasHeight;
    for (const EditorPlaceRow& row : editorPlaces()) {
        if (row.slot == PlaceSlot::bottom)
            height += row.limits.minimum + DividerHitWidth;
        else if (isPanel(row.slot))
            width += row.limits.minimum + DividerHitWidth;
    }
    return ui::Vec2{float(width), float(height)};
}

double shownLength(double stored, const PanelLimits& limits, double room) {
    return std::max(limits.minimum, std::min(stored, room));
}

}  // namespace editorlayout

double PanelDrag::change(double current, double translation, const PanelLimits& limits) {
    if (!start_) start_ = current;
    const double d = limits.invertDrag ? -translation : translation;
    return std::max(limits.minimum, std::min(limits.maximum, *start_ + d));
}

namespace {
// How far a panel has come in (0 hidden, 1 shown), eased whenever its flag changes; the first
// frame shows it as it is.
struct Ease {
    ui::Animated<float> shown;
    bool seen = false;
    float follow(bool on, double seconds) {
        const float target = on ? 1.f : 0.f;
        if (!seen)
            shown.set(target);
        else
            shown.animateTo(target, ui::Animation::easeInOut(seconds));
        seen = true;
        if (moving()) ui::noteMoving();
        return shown.value();
    }
    bool moving() const { return shown.isAnimating(); }
};

// The panels come and go in 0.2 s; the stage and the canvas column fade into each other in 0.3 s.
constexpr double PanelEase = 0.2, StageFade = 0.3;

// Covers what was drawn in the rectangle so far, child windows included, with the colour: a view
// fading in or out. It takes no input.
void veil(const char* id, ui::Rect rect, const Color& color, float opacity) {
    if (opacity <= 0.f) return;
    ImGui::SetCursorScreenPos(minOf(rect));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::BeginChild(id, ImVec2(std::max(1.f, rect.w), std::max(1.f, rect.h)), false,
                      ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar |
                          ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoSavedSettings);
    ImGui::GetWindowDrawList()->AddRectFilled(minOf(rect), maxOf(rect), ds::u32(color.withOpacity(opacity)));
    ImGui::EndChild();
    ImGui::PopStyleVar();
}
}  // namespace

struct MainEditorView::Parts {
    // How far each place has come in (the panels, and the stage over the canvas column).
    std::vector<Ease> eases;
    ToolbarView toolbar;
    ToastView toast;
    ActionBarView actionBar;
    HelpOverlayView helpOverlay;
    // A modal sheet over the editor while the model names a shader to edit.
    inspector::ShaderCodeEditorView codeEditor;
    // The tour's sidebar tab as last seen; only a change opens the sidebar at it.
    std::optional<std::optional<EditorBrowsers::SidebarTab>> sidebarTab;
};

MainEditorView::MainEditorView(std::shared_ptr<NodeEditorViewModel> viewModel, ThemeManager& theme,
                               HelpGuideViewModel& helpGuide)
    : viewModel_(std::move(viewModel)), theme_(theme), helpGuide_(helpGuide), parts_(std::make_unique<Parts>()),
      places_(editorPlaces()) {
    for (const EditorPlaceRow& row : places_) makers_.push_back(row.make);
    views_.resize(places_.size());
    drags_.resize(places_.size());
    shown_.resize(places_.size());
    parts_->eases.resize(places_.size());
    engineFps = [model = std::weak_ptr<NodeEditorViewModel>(viewModel_)] {
        auto shown = model.lock();
        return shown ? shown->edits.engineFps() : 0.0;
    };
    cardsInTurn = [model = std::weak_ptr<NodeEditorViewModel>(viewModel_)] {
        auto shown = model.lock();
        return shown && shown->edits.picturesRefreshedInTurn();
    };
}

MainEditorView::~MainEditorView() = default;

View* MainEditorView::view(EditorPlace place) const { return views_[size_t(place)].get(); }

View* MainEditorView::view(const std::string& placeId) const {
    for (size_t i = 0; i < places_.size(); ++i)
        if (places_[i].id == placeId) return views_[i].get();
    return nullptr;
}

void MainEditorView::setViewMaker(EditorPlace place, ViewMaker make) {
    makers_[size_t(place)] = std::move(make);
    views_[size_t(place)].reset();
}

bool MainEditorView::placeShown(size_t place) const {
    const EditorPlaceRow& row = places_[place];
    return row.shown ? row.shown(*viewModel_) : *viewModel_->panels.placeShown(row.id);
}

Published<double>& MainEditorView::placeLength(size_t place) {
    const EditorPlaceRow& row = places_[place];
    return row.length ? row.length(*viewModel_) : viewModel_->panels.placeLength(row.id, row.limits.minimum);
}

void MainEditorView::drawPlace(size_t place, ui::Rect rect, ViewContext& context) {
    const EditorPlaceRow& row = places_[place];
    auto& view = views_[place];
    shown_[place] = true;
    if (!view && makers_[place]) view = makers_[place]();
    ui::setNextControlId(row.id);
    ds::recordControl(minOf(rect), maxOf(rect), "", true);
    if (view) {
        view->draw(rect, context);
        return;
    }
    const Color& background = context.theme.colors().*row.background;
    ImDrawList* list = ImGui::GetWindowDrawList();
    if (row.backdrop == PlaceBackdrop::flat) {
        list->AddRectFilled(minOf(rect), maxOf(rect), ds::u32(background));
        return;
    }
    ui::draw::softShadow(list, minOf(rect), maxOf(rect), 12, IM_COL32(0, 0, 0, 102), 12, ImVec2(0, 4));
    ui::draw::fillRoundedRect(list, minOf(rect), maxOf(rect), 12, ds::u32(background));
}

void MainEditorView::divider(const std::string& id, ui::Rect hit, bool vertical, double& length, PanelDrag& drag,
                             const PanelLimits& limits, const std::function<void(double)>& store) {
    const ColorTokens& colors = theme_.colors();
    // A 1-point line in the middle of a 5-point hit area.
    const ImVec2 lineMin = vertical ? ImVec2(hit.x, hit.y + 2) : ImVec2(hit.x + 2, hit.y);
    const ImVec2 lineMax = vertical ? ImVec2(hit.x + hit.w, hit.y + 3) : ImVec2(hit.x + 3, hit.y + hit.h);
    ImGui::GetWindowDrawList()->AddRectFilled(lineMin, lineMax, ds::u32(colors.border));
    ImGui::SetCursorScreenPos(minOf(hit));
    ImGui::InvisibleButton(id.c_str(), ImVec2(std::max(1.f, hit.w), std::max(1.f, hit.h)));
    ui::setNextControlId(id);
    ds::recordControl(minOf(hit), maxOf(hit), "", true);
    if (ImGui::IsItemHovered() || ImGui::IsItemActive())
        ImGui::SetMouseCursor(vertical ? ImGuiMouseCursor_ResizeNS : ImGuiMouseCursor_ResizeEW);
    const ImGuiIO& io = ImGui::GetIO();
    if (ImGui::IsItemActive()) {
        const ImVec2 moved(io.MousePos.x - io.MouseClickedPos[0].x, io.MousePos.y - io.MouseClickedPos[0].y);
        // A drag begins once the pointer has moved a point.
        if (drag.active() || std::fabs(moved.x) >= 1 || std::fabs(moved.y) >= 1) {
            const double next = drag.change(length, vertical ? moved.y : moved.x, limits);
            if (next != length) store(next);
        }
    } else if (drag.active()) {
        drag.end();
    }
}

void MainEditorView::draw() {
    NodeEditorViewModel& model = *viewModel_;
    const ColorTokens& colors = theme_.colors();
    ViewContext context = ViewContext::of(model, theme_, &helpGuide_, ui::keyContextOf("main"));
    context.covered = *model.panels.showWelcomeScreen;
    std::fill(shown_.begin(), shown_.end(), false);
    // The tour asks for a sidebar tab: a change to a tab shows that tab in the sidebar.
    const auto tab = helpGuide_.sidebarTabToHighlight();
    if (parts_->sidebarTab && *parts_->sidebarTab != tab && tab) {
        model.browsers.sidebarActiveTab.set(*tab);
        model.browsers.showSidebar.set(true);
    }
    parts_->sidebarTab = tab;
    // The places and the toolbar paint their own backgrounds over the window's, which is cleared
    // to the theme's: no fill of the whole window beneath them.
    const ImVec2 origin = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    ImDrawList* list = ImGui::GetWindowDrawList();

    const float toolbarHeight = float(editorlayout::ToolbarHeight);
    parts_->toolbar.draw(ui::Rect{origin.x, origin.y, size.x, toolbarHeight}, context);
    const float lineY = origin.y + toolbarHeight;
    list->AddRectFilled(ImVec2(origin.x, lineY), ImVec2(origin.x + size.x, lineY + 1), ds::u32(colors.border));

    // The bottom panels move in from the bottom edge and out again, the first lowest; their
    // dividers come and go at once. In a low window they give way before the canvas does: each
    // leaves the canvas its least height and the panels above it theirs.
    const float hitWidth = float(editorlayout::DividerHitWidth);
    float workBottom = origin.y + size.y;
    double above = 0;  // the least heights of the bottom panels still to come, with their dividers
    for (const EditorPlaceRow& row : places_)
        if (row.slot == PlaceSlot::bottom) above += row.limits.minimum + hitWidth;
    for (size_t i = 0; i < places_.size(); ++i) {
        const EditorPlaceRow& row = places_[i];
        if (row.slot != PlaceSlot::bottom) continue;
        above -= row.limits.minimum + hitWidth;
        const bool wanted = placeShown(i);
        const float in = parts_->eases[i].follow(wanted, PanelEase);
        if (!(in > 0.f || wanted)) continue;
        Published<double>& stored = placeLength(i);
        const double room = workBottom - origin.y - toolbarHeight - 1 - hitWidth - editorlayout::MinCanvasHeight - above;
        const float panelHeight = float(editorlayout::shownLength(*stored, row.limits, room));
        const float panelTop = std::max(lineY + 1, workBottom - panelHeight);
        const float showing = (workBottom - panelTop) * in;
        drawPlace(i, ui::Rect{origin.x, workBottom - showing, size.x, workBottom - panelTop}, context);
        workBottom -= showing;
        if (wanted) {
            const float hitTop = workBottom - hitWidth;
            double height = panelHeight;
            divider(row.id + "-divider", ui::Rect{origin.x, hitTop, size.x, hitWidth}, true, height, drags_[i],
                    row.limits, [&stored](double h) { stored.set(h); });
            workBottom = hitTop;
        }
    }
    drawWorkArea(ui::Rect{origin.x, lineY + 1, size.x, std::max(0.f, workBottom - (lineY + 1))}, context);
    parts_->toast.draw(ui::Rect{origin.x, origin.y, size.x, size.y}, context);
    for (size_t i = 0; i < places_.size(); ++i)
        if (places_[i].slot == PlaceSlot::overWindow && placeShown(i))
            drawPlace(i, ui::Rect{origin.x, origin.y, size.x, size.y}, context);
    parts_->codeEditor.draw(ui::Rect{origin.x, origin.y, size.x, size.y}, context);
    for (size_t i = 0; i < places_.size(); ++i)
        if (!shown_[i] && !places_[i].keptWhileHidden) views_[i].reset();
}

void MainEditorView::drawWorkArea(ui::Rect area, ViewContext& context) {
    const float hitWidth = float(editorlayout::DividerHitWidth);
    float left = area.x, right = area.x + area.w;
    const bool stage = placeShown(size_t(EditorPlace::stage));
    Ease& stageEase = parts_->eases[size_t(EditorPlace::stage)];
    // The side panels move in from their edges, the first of each edge outermost (a panel that
    // the stage's turn hides or shows moves with the stage's fade); their dividers come and go at
    // once.
    const bool stageTurned = stageEase.seen && stageEase.shown.target() != (stage ? 1.f : 0.f);
    struct Side {
        size_t place;
        bool wanted;
        float in;
        bool present() const { return in > 0.f || wanted; }
    };
    std::vector<Side> sides;
    for (size_t i = 0; i < places_.size(); ++i) {
        const PlaceSlot slot = places_[i].slot;
        if (slot != PlaceSlot::left && slot != PlaceSlot::right) continue;
        const bool wanted = placeShown(i);
        sides.push_back({i, wanted, parts_->eases[i].follow(wanted, stageTurned ? StageFade : PanelEase)});
    }
    const float stageIn = stageEase.follow(stage, StageFade);
    // In a narrow window the side panels give way before the canvas does: each leaves the canvas
    // its least width, the panels placed before it their lengths and those after it their least.
    const double besideCanvas = area.w - editorlayout::MinCanvasWidth;
    double taken = 0;
    for (const Side& side : sides)
        if (side.present()) taken += places_[side.place].limits.minimum + hitWidth;
    for (const Side& side : sides) {
        const EditorPlaceRow& row = places_[side.place];
        Published<double>& stored = placeLength(side.place);
        if (side.present()) taken -= row.limits.minimum + hitWidth;
        const float width = float(editorlayout::shownLength(*stored, row.limits, besideCanvas - hitWidth - taken));
        if (!side.present()) continue;
        taken += width + hitWidth;
        const float showing = width * side.in;
        const bool leading = row.slot == PlaceSlot::left;
        if (leading) {
            drawPlace(side.place, ui::Rect{left + showing - width, area.y, width, area.h}, context);
            left += showing;
        } else {
            drawPlace(side.place, ui::Rect{right - showing, area.y, width, area.h}, context);
            right -= showing;
        }
        if (!side.wanted) continue;
        double length = width;
        const ui::Rect hit{leading ? left : right - hitWidth, area.y, hitWidth, area.h};
        divider(row.id + "-divider", hit, false, length, drags_[side.place], row.limits,
                [&stored](double w) { stored.set(w); });
        if (leading)
            left += hitWidth;
        else
            right -= hitWidth;
    }
    // The stage and the canvas column fade into each other through the background: the one going
    // fades out over the first half, the one coming fades in over the second.
    const ui::Rect middle{left, area.y, std::max(0.f, right - left), area.h};
    if (stageIn >= 0.5f)
        drawPlace(EditorPlace::stage, middle, context);
    else
        drawCanvasColumn(middle, context);
    if (stageEase.moving()) {
        const float opacity = 2.f * std::min(stageIn, 1.f - stageIn);
        veil("##stage-fade", middle, context.theme.colors().background, opacity);
        char text[16];
        std::snprintf(text, sizeof text, "%.2f", opacity);
        ui::setNextControlId("stage-fade");
        ds::recordControl(minOf(middle), maxOf(middle), text, true);
    }
}

bool MainEditorView::easing() const {
    return std::any_of(parts_->eases.begin(), parts_->eases.end(), [](const Ease& ease) { return ease.moving(); });
}

void MainEditorView::drawCanvasColumn(ui::Rect column, ViewContext& context) {
    NodeEditorViewModel& model = *viewModel_;
    // New cards are brought into the canvas as it will be once the panels rest.
    model.canvas.canvasLayoutRests = !easing();
    drawPlace(EditorPlace::canvas, column, context);
    // The column's size, and the first zoom-to-fit once there is a size to fit into.
    const ui::Vec2 size{column.w, column.h};
    if (!canvasSeen_ || size.x != canvasSize.x || size.y != canvasSize.y) canvasSize = size;
    const bool hasSize = !(size.x == 0 && size.y == 0);
    // The fit waits for the panels to come to rest: it is for the column's size once they have.
    if (*model.canvas.needsInitialZoomToFit && (hasSize || !canvasSeen_) && !easing()) {
        model.canvas.zoomToFit(size.x, size.y, model.canvas.takeFitRequest());
    }

    canvasSeen_ = true;

    // The action bar in the bottom-trailing corner, 16 points in.
    parts_->actionBar.draw(column, context);
    // A quiet mark in the bottom-leading corner while the engine refreshes the cards in turn (the
    // audience's pictures go first on a busy machine).
    if (cardsInTurn && cardsInTurn()) {
        ImFont* font = ds::font(Font::system(11, FontWeight::regular));
        const ImVec2 size = ds::textSize(font, CardsInTurnText);
        const ImVec2 at(column.x + 16, column.y + column.h - 16 - size.y);
        ds::drawText(ImGui::GetWindowDrawList(), font, at, ds::u32(context.theme.colors().textSecondary), CardsInTurnText);
        ui::setNextControlId("canvas-cards-in-turn");
        ds::recordControl(at, ImVec2(at.x + size.x, at.y + size.y), CardsInTurnText, false);
        // The mark goes once the cards are all drawn again: look again in a while.
        ui::requestFrameAfter(0.5);
    }
    // The floating places, 500 x 420 about their stored position.
    const EditorPoint p = *model.browsers.browserPosition;
    const ui::Vec2 centre = editorlayout::inlineBrowserCentre(ui::Vec2{float(p.x), float(p.y)}, column.w, column.h);
    for (size_t i = 0; i < places_.size(); ++i)
        if (places_[i].slot == PlaceSlot::overCanvas && placeShown(i))
            drawPlace(i, ui::Rect{column.x + centre.x - 250, column.y + centre.y - 210, 500, 420}, context);
    if (shiftHeld) {
        const FPSOverlayView badge{FPSOverlayView::whole(engineFps ? engineFps() : 0),
                                   FPSOverlayView::whole(fpsCounter_.tick())};
        const ui::Rect plate{column.x + 8, column.y + 8, badge.size().x, badge.size().y};
        badge.draw(context.theme, ui::Vec2{plate.x, plate.y}, "fps-overlay");
        // It takes the pointer from the canvas beneath while it shows.
        ui::draw::beginCover("##fps-overlay", minOf(plate), maxOf(plate));
        ui::draw::endCover();
    }
    // The tour's cards over everything in the column.
    parts_->helpOverlay.draw(column, context);
}
