#pragma once
// What the editor model asks of the application shell and of the stage's window manager: the
// preview windows, the screenshot service and the recent workspaces. The shell and the stage
// install their own; until they do, the stand-ins here answer: no preview window is ever open,
// a screenshot finds no folder to save into, and the recent list is kept in the user defaults.
// Main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "app/client/Published.h"

// The open preview windows, keyed by node id.
class PreviewWindowManager {
public:
    virtual ~PreviewWindowManager() = default;

    // The one manager: the installed one, else the stand-in without windows.
    static PreviewWindowManager& shared();
    // Installs the manager (nullptr: back to the stand-in).
    static void install(std::shared_ptr<PreviewWindowManager> manager);

    virtual std::set<std::string> openWindowIds() const { return {}; }
    // Whether preview windows stretch their picture to fill the window.
    virtual void setStretchToFill(bool stretch) { stretchToFill_ = stretch; }
    virtual bool stretchToFill() const { return stretchToFill_; }
    virtual void openPreviewWindow(const std::string& /*id*/, const std::string& /*name*/) {}
    virtual void closePreviewWindow(const std::string& /*id*/) {}
    // Moves the window of `from` to `to`; false when nothing moved.
    virtual bool advanceWindow(const std::string& /*from*/, const std::string& /*to*/, const std::string& /*toName*/,
                               double /*fadeSeconds*/) {
        return false;
    }
    // Takes the window away from a node being deleted (to the upstream node when given); false
    // when nothing was taken.
    virtual bool handOffWindow(const std::string& /*deletedId*/, const std::optional<std::string>& /*upstreamId*/,
                               const std::optional<std::string>& /*upstreamName*/, double /*fadeSeconds*/) {
        return false;
    }
    virtual void updateAspectRatio() {}

private:
    bool stretchToFill_ = false;
};

enum class ScreenshotMode { quickSave, forcePicker, clipboard };

struct ScreenshotResult {
    struct Saved {
        std::string path;
    };
    struct WriteFailed {
        std::string message;
    };
    struct Copied {};
    struct Cancelled {};
    struct NoTexture {};
    std::variant<Saved, WriteFailed, Copied, Cancelled, NoTexture> value;
};

class ScreenshotService {
public:
    virtual ~ScreenshotService() = default;
    static ScreenshotService& shared();
    static void install(std::shared_ptr<ScreenshotService> service);

    // The stand-in: no texture when the node has no picture, else cancelled (no folder chosen).
    virtual ScreenshotResult captureScreenshot(const std::string& connectableId, ScreenshotMode mode);
    // The same with the outcome handed to `done`: at once, or once the user has answered a
    // folder question (the stand-in answers at once).
    using Completion = std::function<void(const ScreenshotResult&)>;
    virtual void captureScreenshot(const std::string& connectableId, ScreenshotMode mode, Completion done) {
        auto result = captureScreenshot(connectableId, mode);
        if (done) done(result);
    }
    // Successful captures since start (the stand-in takes none).
    virtual const Published<int64_t>& flashTick() const { return noFlashes_; }

private:
    Published<int64_t> noFlashes_{0};
};

// The recent workspaces, newest first, at most 10, stored as JSON under "veloran.recentWorkspaces".
class RecentWorkspacesService {
public:
    struct RecentWorkspace {
        std::string id;
        std::string name;
        std::string path;
        std::optional<std::string> bookmarkData;  // the bookmark's bytes; none when making it failed
        double lastOpened = 0;                    // seconds since 2001-01-01 00:00:00 UTC
        bool operator==(const RecentWorkspace&) const = default;
    };

    virtual ~RecentWorkspacesService() = default;
    static RecentWorkspacesService& shared();
    static void install(std::shared_ptr<RecentWorkspacesService> service);

    virtual std::vector<RecentWorkspace> recentWorkspaces() const;
    // Puts the file at the front (once), keeps the newest 10 and stores the list.
    virtual void addRecentWorkspace(const std::string& path);
};

// A random UUID in its text form (8-4-4-4-12 lower-case hexadecimal groups).
std::string makeRandomUuid();
