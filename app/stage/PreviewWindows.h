#pragma once
// Preview windows: a node's live picture in a window of its own ("preview-<n>", titled with the
// node's name and " – Preview"), for a second screen or full screen while the editor stays usable.
// StagePreviewWindows is the editor's PreviewWindowManager: one window per node, moved along the
// graph with a crossfade when the node is rewired or deleted, shaped to the output's proportions
// unless stretched, full screen on the monitor it stands on (or one chosen from its context menu)
// and back, and the preview keys: S saves a screenshot, Shift+S asks for the folder first, C
// copies it, F11 toggles full screen, Escape closes. A window records its picture into a movie
// from its record button; closing the window or quitting finishes the file.
//
// Main thread. Windows are closed by hiding them at once and releasing them on a later turn of the
// window loop, never from inside their own drawing or events.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/client/EditorServices.h"
#include "app/client/Published.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Tween.h"

class NodeEditorViewModel;
class ThemeManager;
class SharedSurface;
class TextureProvider;
namespace ui {
class UiWindow;
struct Monitor;
}

// What one window shows; written by the manager, drawn by the window's content.
struct PreviewWindowState {
    Published<std::optional<std::string>> currentConnectableId;
    Published<std::string> currentNodeName;
    Published<double> aspect{16.0 / 9.0};
    Published<bool> stretchToFill{false};
    Published<std::optional<std::string>> outgoingConnectableId;
    // The outgoing picture's opacity: its target is the stored value, the fade eases toward it.
    ui::Animated<double> outgoingOpacity{0.0};
    // Counts the crossfades begun: a fade's late steps act only while they are the newest.
    uint64_t fadeGeneration = 0;
    // The window's recording while one runs, and its file.
    Published<std::optional<std::string>> recordingId;
    std::string recordingPath;
    bool recordingStarting = false;  // asked of the engine, not answered yet
};

// One picture of a node, fitted into a rectangle on black; it keeps the last surface it showed
// until its node (or the next node it is given) has one.
class OutputSurfaceView {
public:
    // Draws the id's picture from the textures into the rectangle (screen points), letterboxed to
    // the picture's own proportions, at the opacity; returns where the picture went (empty without
    // one).
    ui::Rect draw(TextureProvider& textures, const std::string& connectableId, ui::Rect rect, double opacity = 1.0);
    void reset();
    bool hasPicture() const { return held_ != nullptr; }
    // The frame serial of the picture last drawn (-1: none).
    int64_t frameSerial() const { return frameSerial_; }

private:
    std::shared_ptr<SharedSurface> held_;
    int64_t frameSerial_ = -1;
};

class StagePreviewWindows : public PreviewWindowManager, public std::enable_shared_from_this<StagePreviewWindows> {
public:
    static constexpr double DefaultAspect = 16.0 / 9.0;
    static constexpr int Width = 640;
    static constexpr int MinimumWidth = 240, MinimumHeight = 135;

    // The windows draw with the theme and show the node pictures of the textures.
    StagePreviewWindows(std::weak_ptr<NodeEditorViewModel> model, ThemeManager& theme, TextureProvider& textures);
    ~StagePreviewWindows() override;
    // Makes the manager, installs its key monitor and installs it as PreviewWindowManager::shared().
    static std::shared_ptr<StagePreviewWindows> installShared(std::weak_ptr<NodeEditorViewModel> model,
                                                              ThemeManager& theme, TextureProvider& textures);

    // ---- The manager's interface
    std::set<std::string> openWindowIds() const override;
    void setStretchToFill(bool stretch) override;
    bool stretchToFill() const override { return stretchToFill_; }
    void openPreviewWindow(const std::string& id, const std::string& name) override;
    void closePreviewWindow(const std::string& id) override;
    bool advanceWindow(const std::string& from, const std::string& to, const std::string& toName,
                       double fadeSeconds) override;
    bool handOffWindow(const std::string& deletedId, const std::optional<std::string>& upstreamId,
                       const std::optional<std::string>& upstreamName, double fadeSeconds) override;
    void updateAspectRatio() override;

    // ---- Queries
    static std::string title(const std::string& nodeName) { return nodeName + " \u2013 Preview"; }
    // The content height of a window 640 wide for the aspect, rounded half away from zero.
    static int contentHeight(double aspect);
    // The aspect of a surface w x h: w / h when both are at least 1, else the fallback.
    static double aspectOf(int64_t width, int64_t height, double fallback);
    // The largest rectangle of the aspect inside the rectangle, centred.
    static ui::Rect fit(ui::Rect rect, double aspect);
    std::shared_ptr<PreviewWindowState> state(const std::string& id) const;
    std::shared_ptr<ui::UiWindow> window(const std::string& id) const;
    // The node of a window by its window id ("preview-3").
    std::optional<std::string> connectableIdForWindow(const std::string& windowId) const;

    // ---- Keys (the key monitor's handler; windowId is where the key was typed)
    bool handleKey(int key, int mods, const std::string& windowId);

    // ---- Full screen
    // On the monitor the window stands on (F11), or on the one given; again: back to its place.
    // A window whose monitor goes away comes back windowed on a monitor that is there.
    void toggleFullScreen(const std::string& id);
    void enterFullScreen(const std::string& id, const ui::Monitor& monitor);
    void exitFullScreen(const std::string& id);
    bool isFullScreen(const std::string& id) const;

    // ---- Recording
    // Asks where to save a recording of the window's node ("Save Recording") and starts it there:
    // in the editor's window while dialogsInMainWindow is set (it draws recordingDialog()), else
    // in the window's own dialog.
    void askForRecording(const std::shared_ptr<PreviewWindowState>& state, ui::FileDialog* windowDialog);
    bool dialogsInMainWindow = false;
    ui::FileDialog& recordingDialog() { return recordingDialog_; }
    // Starts recording the window's node into the file (the record button's dialog hands it here).
    void startRecording(const std::string& id, const std::string& path);
    void stopRecording(const std::string& id);
    // "Recording_<date>-<time>-<milliseconds>.mov" for now.
    static std::string suggestedRecordingName();
    // What the editor says when a recording ends: "Recording not saved: <why>" for a movie not
    // finished, "Recording saved: <n> frames dropped" for one that left frames out, else nothing.
    static std::optional<std::string> recordingEndMessage(bool ok, const std::string& error, uint64_t droppedFrames);
    // Shows a finished recording's folder (the desktop's file manager by default; tests replace it).
    std::function<void(const std::string& folder)> revealFolder;

private:
    struct Entry;
    class Content;
    Entry* entryOf(const std::string& id);
    const Entry* entryOf(const std::string& id) const;
    // Moves the entry to another key; false when there is none under `from`.
    bool rekey(const std::string& from, const std::string& to);
    // Begins the crossfade on the state (the caller set it up); the window closes after it when
    // `closeAfter` (under `key`).
    void startCrossfade(const std::shared_ptr<PreviewWindowState>& state, double fade, bool closeAfter,
                        const std::string& key);
    void applyAspect(Entry& entry, double aspect);
    void setAspectHint(Entry& entry, double aspect, bool stretch);
    void windowWillClose(const ui::UiWindow* window);
    void release(std::unique_ptr<Entry> entry);
    bool destroying_ = false;
    void followRecording(Entry& entry, const std::string& newId);

    std::weak_ptr<NodeEditorViewModel> model_;
    ThemeManager& theme_;
    TextureProvider& textures_;
    std::map<std::string, std::unique_ptr<Entry>> entries_;
    ui::FileDialog recordingDialog_;
    bool stretchToFill_ = false;
    int counter_ = 0;
    std::shared_ptr<void> keyMonitor_;
};
