#pragma once
// The right-hand column of stage mode: StageOutputView (which node the stage sends out, chosen
// automatically, pinned or soloed; its live picture; popping it out into a preview window; the
// open preview windows) and, at its foot, StageBottomBarView (the tempo, polled twice a second,
// with undo and redo). Neither keeps editor state: what they show is read from the model.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/client/View.h"
#include "app/design/Tokens.h"

class ScreenshotFlashOverlay;
namespace ui {
class Timer;
}

class StageOutputView {
public:
    StageOutputView();
    ~StageOutputView();

    // The picker's label: the pinned node's name while it exists, else "Auto".
    static std::string pickerLabel(const ViewContext& context);
    // The soloed node's name while it exists (the badge shows "SOLO: " and it).
    static std::optional<std::string> soloName(const ViewContext& context);
    // The output node's name, "No Output" when no node has the id; none without an output.
    static std::optional<std::string> outputName(const ViewContext& context);
    // The open windows' ids in ascending order, each with its node's name (or the id).
    static std::vector<std::pair<std::string, std::string>> windowRows(const ViewContext& context);
    static bool canPopOut(const ViewContext& context);
    // The picture's frame: warning at 0.8, 2 wide, with a glow while a solo is set (whether or not
    // its node exists), else white at 0.08, 1 wide.
    struct Frame {
        Color color;
        float width;
        bool glow;
    };
    static Frame frame(const ViewContext& context);

    void draw(ui::Rect area, ViewContext& context);

private:
    void drawHeader(ui::Rect row, ViewContext& context);
    std::unique_ptr<ScreenshotFlashOverlay> flash_;
};

class StageBottomBarView {
public:
    StageBottomBarView() = default;
    ~StageBottomBarView();
    StageBottomBarView(const StageBottomBarView&) = delete;
    StageBottomBarView& operator=(const StageBottomBarView&) = delete;

    // "120 BPM" for a tempo of 120.7; "-- BPM" for one that is not a finite whole number.
    static std::string tempoText(float bpm);
    static constexpr double PollInterval = 0.5;

    float bpm = 120;
    bool isPolling() const;
    // The bar's height for the theme.
    static float height();
    // Starts the poll when the bar comes on screen (reading the tempo through `read` every 0.5 s).
    void appear(std::function<float()> read);
    // Stops it when the bar leaves the screen.
    void disappear();
    void draw(ui::Rect bar, ViewContext& context);

private:
    std::shared_ptr<ui::Timer> poll_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
