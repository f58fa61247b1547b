#pragma once
// The screenshot service: one node's current picture as a PNG or JPEG file in the folder the user
// chose once, or as an image on the clipboard. The folder is stored in the user defaults as its
// canonical path under "veloran.screenshotFolderBookmark", the format under
// "veloran.screenshotFormat". Files are never replaced: a capture whose name is taken adds "_2",
// "_3", ... and creates its file exclusively; a failed write leaves no file behind. Every
// successful capture advances `flashTick` (posted to the main queue), which ScreenshotFlashOverlay
// watches. Main thread.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/client/EditorServices.h"
#include "app/client/Published.h"
#include "app/client/TextureProvider.h"
#include "platform/ui/FileDialog.h"

enum class ScreenshotFormat { png, jpeg };

struct ScreenshotFormatInfo {
    ScreenshotFormat format;
    const char* rawValue;   // stored
    const char* extension;  // of the file
};
// Both formats in order.
extern const ScreenshotFormatInfo ScreenshotFormats[2];
const ScreenshotFormatInfo& screenshotFormatInfo(ScreenshotFormat format);

// The picture a capture writes: RGBA rows, top row first.
using ScreenshotImage = TextureProvider::Image;

// "veloran_yyyy-MM-dd_HH-mm-ss.<ext>" for a local time; `copy` 1 is the plain name, 2 and up add
// "_<copy>" before the extension.
std::string screenshotFileName(const std::tm& localTime, ScreenshotFormat format, int copy = 1);

// Encodes the picture with FreeImage: PNG with its alpha (zlib at its fastest level: the capture
// runs on the main thread), JPEG from 24 bits at quality 90.
// Empty when encoding failed.
std::vector<unsigned char> encodeScreenshot(const ScreenshotImage& image, ScreenshotFormat format);

// The user's desktop folder: XDG_DESKTOP_DIR from user-dirs.dirs, else ~/Desktop; none when it is
// not an existing folder.
std::optional<std::filesystem::path> desktopFolder();

class ShellScreenshotService : public ScreenshotService {
public:
    using Snapshot = std::function<std::optional<ScreenshotImage>(const std::string& id)>;
    // Whether a snapshot of the id that found no picture may still find one (the engine has not yet
    // drawn for the look the snapshot asked for).
    using MayCome = std::function<bool(const std::string& id)>;
    using FolderAnswer = std::function<void(std::optional<std::filesystem::path>)>;
    // Shows the folder panel with these options; calls the answer once (now or later).
    using FolderPanel = std::function<void(const ui::FileDialogOptions&, FolderAnswer)>;
    using Completion = std::function<void(const ScreenshotResult&)>;
    using Clock = std::function<std::time_t()>;
    // Puts the picture on the clipboard; false with the reason when it could not.
    using Clipboard = std::function<bool(const ScreenshotImage&, std::string* error)>;

    // Defaults: TextureProvider's snapshots, the service's own file dialog (drawn by whoever
    // calls panel().draw()), the system clock, platform/ui's image clipboard; a given snapshot
    // without `mayCome` is looked at only once.
    explicit ShellScreenshotService(Snapshot snapshot = {}, FolderPanel panel = {}, Clock clock = {},
                                    Clipboard clipboard = {}, MayCome mayCome = {});

    // Creates the service and installs it as ScreenshotService::shared().
    static std::shared_ptr<ShellScreenshotService> installShared();

    // The capture; `done` gets the outcome at once, or once the folder panel is answered; a node
    // without a whole picture shared (its card out of view, or seen only small) is looked at again
    // a frame apart until the engine has drawn for the look (a few ticks, however long they take).
    void captureScreenshot(const std::string& connectableId, ScreenshotMode mode, Completion done) override;
    // The outcome when it is known before returning (the node is looked at once); a capture still
    // waiting for the folder panel returns `cancelled` here and hands its real outcome to no one.
    ScreenshotResult captureScreenshot(const std::string& connectableId, ScreenshotMode mode) override;

    ScreenshotFormat format() const;
    void setFormat(ScreenshotFormat format);
    // Shows the folder panel; a chosen folder is stored and handed on, a dismissed panel hands on
    // nothing and keeps what was stored. With a dialog given, the panel is shown in that one
    // (the window asking draws it) instead of the service's own.
    void chooseFolder(FolderAnswer answer, ui::FileDialog* dialog = nullptr);
    // The stored folder without checking that it is writable; none when none is stored or it no
    // longer resolves (then the key is removed).
    std::optional<std::string> currentFolderPath();

    // Successful captures since start (posted to the main queue after the capture returns).
    const Published<int64_t>& flashTick() const override { return flashTick_; }

    // The panel every folder question shows, opened in the folder in use (the stored one while it
    // resolves), else on the desktop.
    static ui::FileDialogOptions folderPanelOptions(const std::optional<std::filesystem::path>& current = std::nullopt);
    // The default panel: draw it every frame while it is open.
    ui::FileDialog& panel() { return dialog_; }

    static constexpr const char* FolderKey = "veloran.screenshotFolderBookmark";
    static constexpr const char* FormatKey = "veloran.screenshotFormat";

private:
    std::optional<std::filesystem::path> resolveFolder(bool startAccess);
    std::optional<std::filesystem::path> folderInUse() const;
    void storeFolder(const std::filesystem::path& folder);
    ScreenshotResult writeScreenshot(const std::filesystem::path& folder, const ScreenshotImage& image);
    void pickThenWrite(std::shared_ptr<ScreenshotImage> image, Completion done);
    // The capture: looking `once`, or (from the `first` look on) again a frame apart while the node
    // has no picture and one may still come: a node whose card went out of view, or seen only
    // small, has its whole picture shared once the engine has drawn for the look.
    enum class Look { once, first, again };
    void capture(const std::string& connectableId, ScreenshotMode mode, Completion done, Look look);
    void triggerFlash();

    Snapshot snapshot_;
    MayCome mayCome_;
    FolderPanel panel_;
    Clock clock_;
    Clipboard clipboard_;
    ui::FileDialog dialog_;
    Published<int64_t> flashTick_{0};
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
