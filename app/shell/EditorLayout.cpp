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
#include "app/client/TourState.h"
#include "app/client/View.h"
#include "app/design/DSSupport.h"
#include "app/inspector/ParameterInspectorView.h"
#include "app/inspector/ShaderCodeEditor.h"
#include "app/shell/ActionBar.h"
#include "app/stage/StageModeView.h"
#include "app/shell/Toast.h"
#include "app/shell/Toolbar.h"
#include "app/shell/TourOverlay.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Draw.h"

namespace {

ImVec2 minOf(ui::Rect r) { return ImVec2(r.x, r.y); }
ImVec2 maxOf(ui::Rect r) { return ImVec2(r.x + r.w, r.y + r.h); }

// The places and their views. A place is named in the control table under its id; while its view
// does not exist (no maker), it draws its background: flat, or a floating card. A view that is not
// kept while hidden is made when its place shows and destroyed when it hides.
enum class Backdrop { flat, card };
struct PlaceRow {
    EditorPlace place;
    const char* id;
    Color ColorTokens::*background;
    Backdrop backdrop;
    std::unique_ptr<View> (*make)();
    bool keptWhileHidden;
};
const PlaceRow Places[] = {
    {EditorPlace::sidebar, "sidebar", &ColorTokens::backgroundSecondary, Backdrop::flat,
     []() -> std::unique_ptr<View> { return std::make_unique<SidebarBrowserView>(); }, false},
    {EditorPlace::canvas, "canvas", &ColorTokens::background, Backdrop::flat,
     []() -> std::unique_ptr<View> { return std::make_unique<CanvasView>(); }, true},
    {EditorPlace::stage, "stage", &ColorTokens::background, Backdrop::flat,
     []() -> std::unique_ptr<View> { return std::make_unique<StageModeView>(); }, false},
    {EditorPlace::inspector, "inspector", &ColorTokens::backgroundSecondary, Backdrop::flat,
     []() -> std::unique_ptr<View> { return std::make_unique<ParameterInspectorView>(); }, false},
    {EditorPlace::audioPanel, "audio-panel", &ColorTokens::backgroundSecondary, Backdrop::flat,
     []() -> std::unique_ptr<View> { return std::make_unique<AudioPanelView>(); }, false},
    {EditorPlace::inlineBrowser, "inline-browser", &ColorTokens::backgroundSecondary, Backdrop::card,
     []() -> std::unique_ptr<View> { return std::make_unique<BrowserPanelView>(); }, false},
    {EditorPlace::shareSheet, "share-sheet", &ColorTokens::backgroundSecondary, Backdrop::card,
     []() -> std::unique_ptr<View> { return std::make_unique<ShareStrandSheet>(); }, false},
};
static_assert(std::size(Places) == EditorPlaceCount);

const PlaceRow& rowOf(EditorPlace place) { return Places[size_t(place)]; }

}  // namespace

namespace editorlayout {

ui::Vec2 inlineBrowserCentre(ui::Vec2 p, double width, double height) {
    if (p.x == 0 && p.y == 0) p = ui::Vec2{float(width / 2), float(height / 2)};
    return ui::Vec2{float(std::min(std::max(double(p.x), 250.0), width - 250)),
                    float(std::min(std::max(double(p.y), 210.0), height - 210))};
}

ui::Vec2 minimumWindowSize() {
    return ui::Vec2{float(Sidebar.minimum + 2 * DividerHitWidth + MinCanvasWidth + Inspector.minimum),
                    float(MenuBarAllowance + ToolbarHeight + 1 + MinCanvasHeight + DividerHitWidth + AudioPanel.minimum)};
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
    Ease sidebar, inspector, audioPanel, stage;
    ToolbarView toolbar;
    ToastView toast;
    ActionBarView actionBar;
    HelpOverlayView helpOverlay;
    // A modal sheet over the editor while the model names a shader to edit.
    inspector::ShaderCodeEditorView codeEditor;
    // The tour's sidebar tab as last seen; only a change opens the sidebar at it.
    std::optional<std::optional<NodeEditorViewModel::SidebarTab>> sidebarTab;
};

MainEditorView::MainEditorView(std::shared_ptr<NodeEditorViewModel> viewModel, ThemeManager& theme,
                               HelpGuideViewModel& helpGuide)
    : viewModel_(std::move(viewModel)), theme_(theme), helpGuide_(helpGuide), parts_(std::make_unique<Parts>()) {
    for (const PlaceRow& row : Places)
        if (row.make) makers_[size_t(row.place)] = row.make;
    engineFps = [model = std::weak_ptr<NodeEditorViewModel>(viewModel_)] {
        auto shown = model.lock();
        return shown ? shown->engineFps() : 0.0;
    };
}

MainEditorView::~MainEditorView() = default;

View* MainEditorView::view(EditorPlace place) const { return views_[size_t(place)].get(); }

void MainEditorView::setViewMaker(EditorPlace place, ViewMaker make) {
    makers_[size_t(place)] = std::move(make);
    views_[size_t(place)].reset();
}

void MainEditorView::drawPlace(EditorPlace place, ui::Rect rect, ViewContext& context) {
    const PlaceRow& row = rowOf(place);
    auto& view = views_[size_t(place)];
    shown_[size_t(place)] = true;
    if (!view && makers_[size_t(place)]) view = makers_[size_t(place)]();
    ui::setNextControlId(row.id);
    ds::recordControl(minOf(rect), maxOf(rect), "", true);
    if (view) {
        view->draw(rect, context);
        return;
    }
    const Color& background = context.theme.colors().*row.background;
    ImDrawList* list = ImGui::GetWindowDrawList();
    if (row.backdrop == Backdrop::flat) {
        list->AddRectFilled(minOf(rect), maxOf(rect), ds::u32(background));
        return;
    }
    ui::draw::softShadow(list, minOf(rect), maxOf(rect), 12, IM_COL32(0, 0, 0, 102), 12, ImVec2(0, 4));
    ui::draw::fillRoundedRect(list, minOf(rect), maxOf(rect), 12, ds::u32(background));
}

void MainEditorView::divider(const char* id, ui::Rect hit, bool vertical, double& length, PanelDrag& drag,
                             const PanelLimits& limits, const std::function<void(double)>& store) {
    const ColorTokens& colors = theme_.colors();
    // A 1-point line in the middle of a 5-point hit area.
    const ImVec2 lineMin = vertical ? ImVec2(hit.x, hit.y + 2) : ImVec2(hit.x + 2, hit.y);
    const ImVec2 lineMax = vertical ? ImVec2(hit.x + hit.w, hit.y + 3) : ImVec2(hit.x + 3, hit.y + hit.h);
    ImGui::GetWindowDrawList()->AddRectFilled(lineMin, lineMax, ds::u32(colors.border));
    ImGui::SetCursorScreenPos(minOf(hit));
    ImGui::InvisibleButton(id, ImVec2(std::max(1.f, hit.w), std::max(1.f, hit.h)));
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
    context.covered = *model.showWelcomeScreen;
    shown_.fill(false);
    // The tour asks for a sidebar tab: a change to a tab shows that tab in the sidebar.
    const auto tab = helpGuide_.sidebarTabToHighlight();
    if (parts_->sidebarTab && *parts_->sidebarTab != tab && tab) {
        model.sidebarActiveTab.set(*tab);
        model.showSidebar.set(true);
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

    float workBottom = origin.y + size.y;
    // The audio panel moves in from the bottom edge and out again; its divider comes and goes at once.
    const float audioShown = parts_->audioPanel.follow(*model.showAudioPanel, PanelEase);
    if (audioShown > 0.f || *model.showAudioPanel) {
        // In a low window the panel gives way before the canvas does.
        const double room = size.y - toolbarHeight - 1 - editorlayout::DividerHitWidth - editorlayout::MinCanvasHeight;
        const float panelHeight = float(editorlayout::shownLength(*model.audioPanelHeight, editorlayout::AudioPanel, room));
        const float panelTop = std::max(lineY + 1, workBottom - panelHeight);
        const float showing = (workBottom - panelTop) * audioShown;
        drawPlace(EditorPlace::audioPanel, ui::Rect{origin.x, workBottom - showing, size.x, workBottom - panelTop},
                  context);
        workBottom -= showing;
        if (*model.showAudioPanel) {
            const float hitTop = workBottom - float(editorlayout::DividerHitWidth);
            double height = panelHeight;
            divider("audio-panel-divider", ui::Rect{origin.x, hitTop, size.x, float(editorlayout::DividerHitWidth)},
                    true, height, audioDrag_, editorlayout::AudioPanel, [&](double h) { model.audioPanelHeight.set(h); });
            workBottom = hitTop;
        }
    }
    drawWorkArea(ui::Rect{origin.x, lineY + 1, size.x, std::max(0.f, workBottom - (lineY + 1))}, context);
    parts_->toast.draw(ui::Rect{origin.x, origin.y, size.x, size.y}, context);
    if (*model.showShareSheet) drawPlace(EditorPlace::shareSheet, ui::Rect{origin.x, origin.y, size.x, size.y}, context);
    parts_->codeEditor.draw(ui::Rect{origin.x, origin.y, size.x, size.y}, context);
    for (const PlaceRow& row : Places)
        if (!shown_[size_t(row.place)] && !row.keptWhileHidden) views_[size_t(row.place)].reset();
}

void MainEditorView::drawWorkArea(ui::Rect area, ViewContext& context) {
    NodeEditorViewModel& model = *viewModel_;
    const float hitWidth = float(editorlayout::DividerHitWidth);
    float left = area.x, right = area.x + area.w;
    const bool stage = *model.stageModeEnabled;
    const bool inspectorWanted = !model.selectedNodeIds->empty() && !stage;
    // The sidebar moves in from the leading edge, the inspector from the trailing one (with the
    // stage's fade when that hides it); their dividers come and go at once.
    const bool stageTurned = parts_->stage.seen && parts_->stage.shown.target() != (stage ? 1.f : 0.f);
    const float sidebarIn = parts_->sidebar.follow(*model.showSidebar, PanelEase);
    const float inspectorIn = parts_->inspector.follow(inspectorWanted, stageTurned ? StageFade : PanelEase);
    const float stageIn = parts_->stage.follow(stage, StageFade);
    // In a narrow window the sidebar and the inspector give way before the canvas does.
    const double besideCanvas = area.w - editorlayout::MinCanvasWidth;
    const double inspectorLeast = inspectorIn > 0.f || inspectorWanted ? editorlayout::Inspector.minimum + hitWidth : 0;
    const double sidebarLength = editorlayout::shownLength(*model.sidebarWidth, editorlayout::Sidebar,
                                                           besideCanvas - inspectorLeast - hitWidth);
    if (sidebarIn > 0.f || *model.showSidebar) {
        const float width = float(sidebarLength), showing = width * sidebarIn;
        drawPlace(EditorPlace::sidebar, ui::Rect{left + showing - width, area.y, width, area.h}, context);
        left += showing;
        if (*model.showSidebar) {
            double length = sidebarLength;
            divider("sidebar-divider", ui::Rect{left, area.y, hitWidth, area.h}, false, length, sidebarDrag_,
                    editorlayout::Sidebar, [&](double w) { model.sidebarWidth.set(w); });
            left += hitWidth;
        }
    }
    if (inspectorIn > 0.f || inspectorWanted) {
        const double room = besideCanvas - hitWidth - (sidebarIn > 0.f || *model.showSidebar ? sidebarLength + hitWidth : 0);
        const float width = float(editorlayout::shownLength(*model.inspectorWidth, editorlayout::Inspector, room));
        const float showing = width * inspectorIn;
        drawPlace(EditorPlace::inspector, ui::Rect{right - showing, area.y, width, area.h}, context);
        right -= showing;
        if (inspectorWanted) {
            double length = width;
            divider("inspector-divider", ui::Rect{right - hitWidth, area.y, hitWidth, area.h}, false, length,
                    inspectorDrag_, editorlayout::Inspector, [&](double w) { model.inspectorWidth.set(w); });
            right -= hitWidth;
        }
    }
    // The stage and the canvas column fade into each other through the background: the one going
    // fades out over the first half, the one coming fades in over the second.
    const ui::Rect middle{left, area.y, std::max(0.f, right - left), area.h};
    if (stageIn >= 0.5f)
        drawPlace(EditorPlace::stage, middle, context);
    else
        drawCanvasColumn(middle, context);
    if (parts_->stage.moving()) {
        const float opacity = 2.f * std::min(stageIn, 1.f - stageIn);
        veil("##stage-fade", middle, context.theme.colors().background, opacity);
        char text[16];
        std::snprintf(text, sizeof text, "%.2f", opacity);
        ui::setNextControlId("stage-fade");
        ds::recordControl(minOf(middle), maxOf(middle), text, true);
    }
}

bool MainEditorView::easing() const {
    return parts_->sidebar.moving() || parts_->inspector.moving() || parts_->audioPanel.moving() ||
           parts_->stage.moving();
}

void MainEditorView::drawCanvasColumn(ui::Rect column, ViewContext& context) {
    NodeEditorViewModel& model = *viewModel_;
    drawPlace(EditorPlace::canvas, column, context);
    // The column's size, and the first zoom-to-fit once there is a size to fit into.
    const ui::Vec2 size{column.w, column.h};
    if (!canvasSeen_ || size.x != canvasSize.x || size.y != canvasSize.y) canvasSize = size;
    const bool hasSize = !(size.x == 0 && size.y == 0);
    // The fit waits for the panels to come to rest: it is for the column's size once they have.
    if (*model.needsInitialZoomToFit && (hasSize || !canvasSeen_) && !easing()) {
        model.needsInitialZoomToFit.set(false);
        model.zoomToFit(size.x, size.y);
    }
    canvasSeen_ = true;

    // The action bar in the bottom-trailing corner, 16 points in.
    parts_->actionBar.draw(column, context);
    if (*model.browserMode == NodeEditorViewModel::BrowserMode::swap && (*model.showShaderBrowser || *model.showSourceBrowser)) {
        const EditorPoint p = *model.browserPosition;
        const ui::Vec2 centre =
            editorlayout::inlineBrowserCentre(ui::Vec2{float(p.x), float(p.y)}, column.w, column.h);
        drawPlace(EditorPlace::inlineBrowser, ui::Rect{column.x + centre.x - 250, column.y + centre.y - 210, 500, 420},
                  context);
    }
    if (shiftHeld) {
        const FPSOverlayView badge{FPSOverlayView::whole(engineFps ? engineFps() : 0),
                                   FPSOverlayView::whole(fpsCounter_.tick())};
        badge.draw(ui::Vec2{column.x + 8, column.y + 8}, "fps-overlay");
    }
    // The tour's cards over everything in the column.
    parts_->helpOverlay.draw(column, context);
}
