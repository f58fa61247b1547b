#pragma once
// The table of the controls shown in the last frame of each window, for tests and for checks
// from outside the program: every control with an identifier or a visible text records its
// window, identifier, rectangle, text and its enabled and selected states while it draws.
// VLR_UI_DUMP=<file> makes the running program write the table as JSON once a second (every
// VLR_UI_DUMP_INTERVAL seconds when that is set). Each window's row names its X11 window, so
// that a test can send clicks and keys to the window a control is drawn in, and counts the
// window's frames, so that a benchmark can tell its frame rate from outside.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

namespace ui {

struct ControlRecord {
    std::string window;
    std::string id;
    Rect rect;
    std::string text;
    bool enabled = true;
    bool selected = false;
};

struct WindowRecord {
    std::string id;
    int width = 0;
    int height = 0;
    bool visible = true;
    unsigned long x11Window = 0;  // 0 when the window is not an X11 window
    bool moving = false;          // its last frame's layout was on its way (a panel moving in)
    uint64_t frames = 0;          // the frames it has drawn since it opened
};

class ControlTable {
public:
    static ControlTable& shared();

    // The window whose frame is being built; its rows of the previous frame give way at endFrame.
    void beginFrame(const std::string& window, int width, int height, bool visible = true, unsigned long x11Window = 0);
    void record(const std::string& id, Rect rect, const std::string& text, bool enabled = true, bool selected = false);
    // Something in the frame being built is moving.
    void noteMoving();
    void endFrame();
    void removeWindow(const std::string& window);

    std::vector<ControlRecord> controls() const;
    std::vector<ControlRecord> controls(const std::string& window) const;
    // The first control with this identifier (any window); false when none.
    bool find(const std::string& id, ControlRecord* out) const;
    std::vector<WindowRecord> windows() const;
    std::string json() const;
    // Writes json() atomically to the file; false when it cannot.
    bool writeJson(const std::string& path) const;

    // The table as it stands, kept to be written later (the windows' frames it counts shown then).
    struct Copy {
        std::vector<WindowRecord> windows;
        std::vector<ControlRecord> rows;
        std::string json() const;
        bool writeJson(const std::string& path) const;
    };
    Copy copy() const;

private:
    mutable std::mutex mutex_;
    std::string building_;
    bool buildingMoves_ = false;
    std::vector<ControlRecord> pending_;
    std::vector<ControlRecord> rows_;
    std::vector<WindowRecord> windows_;
};

// The identifier the next control records in the table (a view names its control this way just
// before drawing it); the control takes it, so it applies once.
void setNextControlId(const std::string& id);
std::string takeNextControlId();

}  // namespace ui
