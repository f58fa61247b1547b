#pragma once
// The frame of the editor window once the engine is ready: the toolbar over the work area (browser
// sidebar, canvas or stage, parameter inspector) and the optional audio panel, the dividers
// between them with their limits, the action bar and the guided tour's cards over the canvas,
// and the toast over everything. The views of the other parts of the front end fill their places
// through one table (EditorLayout.cpp); a place whose view does not exist yet draws only its
// background. Every view is drawn with the same context (app/client/View.h).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/client/Published.h"
#include "app/design/Tokens.h"
#include "app/stage/FPSOverlay.h"
#include "platform/ui/Geometry.h"

class NodeEditorViewModel;
class ThemeManager;
class HelpGuideViewModel;
class View;
struct ViewContext;

// The places of the editor frame that the views of other folders fill, in the order of their rows
// in the places table (the views added by a row of their own follow).
enum class EditorPlace { sidebar, canvas, stage, inspector, audioPanel, inlineBrowser, shareSheet };
inline constexpr size_t EditorPlaceCount = 7;

// The limits of a divider and the direction its drag takes.
struct PanelLimits {
    double minimum;
    double maximum;
    bool invertDrag;
};

// Where a place stands in the frame. A panel stands at the leading (left) or trailing (right) edge
// of the work area or under it (bottom): it moves in and out over 0.2 s as its flag changes, and
// while it shows, a divider beside it sets its stored length within its limits; panels give way
// before the canvas in a small window. The centre is the canvas column or the stage, fading into
// each other; the rest float over the canvas column or over the whole window while their flag is on.
enum class PlaceSlot { left, right, bottom, centre, overCanvas, overWindow };
// What a place draws while it has no view: its background, flat or as a floating card.
enum class PlaceBackdrop { flat, card };

// A row of the places table: a view takes its place in the frame through one row. The place is
// named in the control table under its id (its divider under "<id>-divider"). A view not kept
// while hidden is made when its place shows and destroyed when it hides.
struct EditorPlaceRow {
    std::string id;
    PlaceSlot slot = PlaceSlot::left;
    std::function<std::unique_ptr<View>()> make;
    bool keptWhileHidden = false;
    Color ColorTokens::*background = &ColorTokens::backgroundSecondary;
    PlaceBackdrop backdrop = PlaceBackdrop::flat;
    // A panel's limits.
    PanelLimits limits{0, 0, false};
    // Whether the place shows; without one, the model's flag for the place
    // (EditorPanels::placeShown), which the place's own controls set.
    std::function<bool(const NodeEditorViewModel&)> shown;
    // A panel's stored length; without one, the model's for the place (EditorPanels::placeLength),
    // at first its minimum.
    std::function<Published<double>&(NodeEditorViewModel&)> length;
};

// The places table: the frame's own places (in EditorPlace's order), then the rows added.
const std::vector<EditorPlaceRow>& editorPlaces();
// Adds a row to the table; editor frames made from then on show its place.
void addEditorPlace(EditorPlaceRow row);

namespace editorlayout {
inline constexpr PanelLimits Sidebar{180, 500, false};
inline constexpr PanelLimits Inspector{250, 500, true};
// Dragging the audio divider up makes the panel taller.
inline constexpr PanelLimits AudioPanel{150, 400, true};
inline constexpr double DividerHitWidth = 5;
inline constexpr double ToolbarHeight = 36;
// The least the canvas column keeps beside and above the panels (the action bar fits in it).
inline constexpr double MinCanvasWidth = 300;
inline constexpr double MinCanvasHeight = 260;
// Room for the menu bar above the frame.
inline constexpr double MenuBarAllowance = 28;

// The main window's minimum size: the menu bar, the toolbar, the side panels at their least
// beside the least canvas, and the bottom panels at their least below it.
ui::Vec2 minimumWindowSize();
// The length a panel is shown at: its stored length, but no more than `room` (what leaves the
// canvas its least) and no less than its own minimum. The stored length stays for a larger window.
double shownLength(double stored, const PanelLimits& limits, double room);

// Where the inline browser's centre goes for the stored position p in a column of W × H: the
// column's centre when p is exactly (0, 0), and always 250 / 210 points inside the column's edges.
ui::Vec2 inlineBrowserCentre(ui::Vec2 position, double width, double height);
}  // namespace editorlayout

// One drag of a divider: it is measured from the length at its first change, so a drag that
// starts again after a release starts from the clamped length.
class PanelDrag {
public:
    // The new length for a drag that has moved by `translation` since it began.
    double change(double current, double translation, const PanelLimits& limits);
    void end() { start_.reset(); }
    bool active() const { return start_.has_value(); }

private:
    std::optional<double> start_;
};

class MainEditorView {
public:
    MainEditorView(std::shared_ptr<NodeEditorViewModel> viewModel, ThemeManager& theme, HelpGuideViewModel& helpGuide);
    ~MainEditorView();

    // Fills the current ImGui window.
    void draw();

    // Set while Shift is held (the key tracker of the shortcuts).
    bool shiftHeld = false;
    ui::Vec2 canvasSize{800, 600};
    // The engine's frame rate for the badge (the editor model's reading by default).
    std::function<double()> engineFps;
    // Whether the engine refreshes the cards in turn, for the canvas's quiet mark (the editor
    // model's reading by default).
    std::function<bool()> cardsInTurn;
    static constexpr const char* CardsInTurnText = "Cards refresh in turn";
    // The view in a place, while it has one.
    View* view(EditorPlace place) const;
    View* view(const std::string& placeId) const;
    // Makes the place's views from now on in place of the table's (a test's own view).
    using ViewMaker = std::function<std::unique_ptr<View>()>;
    void setViewMaker(EditorPlace place, ViewMaker make);
    // Whether a panel is still moving in or out (the sidebar, the inspector, the audio panel) or
    // the stage is fading.
    bool easing() const;

private:
    void drawWorkArea(ui::Rect area, ViewContext& context);
    void drawCanvasColumn(ui::Rect column, ViewContext& context);
    // Draws the place's view, or its background while it has none; names it in the control table.
    void drawPlace(size_t place, ui::Rect rect, ViewContext& context);
    void drawPlace(EditorPlace place, ui::Rect rect, ViewContext& context) { drawPlace(size_t(place), rect, context); }
    void divider(const std::string& id, ui::Rect hit, bool vertical, double& length, PanelDrag& drag,
                 const PanelLimits& limits, const std::function<void(double)>& store);
    bool placeShown(size_t place) const;
    Published<double>& placeLength(size_t place);

    std::shared_ptr<NodeEditorViewModel> viewModel_;
    ThemeManager& theme_;
    HelpGuideViewModel& helpGuide_;
    FPSCounter fpsCounter_;
    bool canvasSeen_ = false;
    struct Parts;
    std::unique_ptr<Parts> parts_;
    // The places table as it was when the frame was made, and each place's maker, view, drag of
    // its divider and whether it was drawn this frame.
    std::vector<EditorPlaceRow> places_;
    std::vector<ViewMaker> makers_;
    std::vector<std::unique_ptr<View>> views_;
    std::vector<PanelDrag> drags_;
    std::vector<bool> shown_;
};
