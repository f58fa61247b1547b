#pragma once
// The welcome screen laid over the editor: a dimmed backdrop and a centred panel with the title,
// three ways in (Resume, New Workspace, Open Workspace), the template and saved strands as tiles,
// and the "Always show at launch" checkbox. Every way out clears the editor's
// showWelcomeScreen through dismissWelcomeScreen: a click on the backdrop, Escape, Resume, New
// Workspace, an opened file, a loaded strand. Every text that can be longer than its place is cut
// with "…"; the texts record what they show: "welcome.title", "welcome.subtitle",
// "welcome.heading.<heading>", "welcome.card.<title>.title" and ".subtitle",
// "welcome.placeholder.title" and "welcome.placeholder.description". Templates are listed by name.
// Main thread.
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/browsers/StrandTile.h"
#include "app/client/View.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Geometry.h"

class EditorCanvas;

struct WelcomeCard {
    const char* icon;
    const char* title;
    const char* subtitle;
    bool isPrimary;
    bool isEnabled;
};
enum class WelcomeAction { resume, newWorkspace, openWorkspace };
// The three cards, left to right, for a graph with or without nodes.
std::array<WelcomeCard, 3> welcomeCards(bool graphHasNodes);

// The panel in an area of the given size (points): 0.6 × W by 0.8 × H, centred.
ui::Rect welcomePanelRect(ui::Rect area);
// Columns of a strand grid that is `width` points wide (tiles at least 120 wide, 8 apart, the
// grid padded 8 on each side): at least 1.
int welcomeGridColumns(float width);

// The title's and the subtitle's opacity and downward offset, `seconds` after the screen came
// into view: each eases out over 0.55 s, the subtitle 0.2 s later.
struct WelcomeIntro {
    float titleOpacity, titleOffset, subtitleOpacity, subtitleOffset;
};
WelcomeIntro welcomeIntroAt(double seconds);

class WelcomeView : public View {
public:
    WelcomeView();
    ~WelcomeView() override;

    // Draws the screen over `area` (screen points) while the editor's showWelcomeScreen is on;
    // call every frame. Coming into view refreshes both strand lists and restarts the intro.
    void draw(ui::Rect area, ViewContext& context) override;
    // What a card does (Open Workspace presents the file dialog; the draw opens the chosen file).
    void perform(WelcomeAction action, ViewContext& context);
    // Cards and tiles use this (tests replace it; the default uploads GL textures).
    StrandTileView::TextureMaker tileTextures;
    // The Open Workspace file dialog.
    ui::FileDialog& openPanel() { return openPanel_; }
    // Whether the screen shows what it will show while nothing else happens: its intro ended and
    // every strand tile shows its preview (or has none).
    bool settled() const;

private:
    // Coming into view restarts the intro and refreshes the strand lists.
    void comeIntoView(ViewContext& context);
    // The dimmed backdrop (a click on it or Escape leaves the screen), the panel and its shadow.
    void drawBackdrop(ui::Rect area, ui::Rect panel, ViewContext& context);
    // The rising title and subtitle; returns the height of their block.
    float drawTitle(ui::Rect panel, ViewContext& context);
    // The three cards in a row from `top`.
    void drawCards(ViewContext& context, ui::Rect panel, float top);
    // Templates | Recent from `top` down to the panel's foot.
    void drawStrandColumns(ViewContext& context, ui::Rect panel, float top);
    void drawLaunchCheckbox(ViewContext& context, ui::Rect panel);
    // Opens the file chosen in the Open Workspace dialog.
    void openChosenWorkspace(ViewContext& context);
    void drawCard(ViewContext& context, const WelcomeCard& card, WelcomeAction action, ui::Rect rect);
    // The strands' tiles under the heading; each records itself as "welcome.<tileId>.<name>".
    void drawColumn(ViewContext& context, const char* heading, const char* tileId,
                    const std::vector<StrandInfo>& strands, bool placeholderWhenEmpty, ui::Rect rect);
    // "No Recent Strands" in the rectangle, with as much of its symbol and description as fits.
    void drawPlaceholder(ViewContext& context, ui::Rect rect);

    int lastFrame_ = -2;
    bool popupWasOpen_ = false;
    double shownAt_ = 0;
    std::map<std::string, std::unique_ptr<StrandTileView>> tiles_;
    ui::FileDialog openPanel_;
    std::optional<std::string> chosenWorkspace_;
};
