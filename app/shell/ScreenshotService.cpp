/*
 * Captures the picture behind a connectable id and puts it on the clipboard or in a PNG or JPEG
 * file. Both captureScreenshot forms lead to capture(), which asks snapshot_ for the picture, may
 * look again later through the main queue, and then acts by mode. A saved picture goes to the
 * folder from resolveFolder() or to one picked in the panel, and writeScreenshot() encodes it and
 * creates the file. Format and folder live in the user defaults and are read at each use. Panel
 * answers can arrive late, so they check alive_ before they touch the service.
 */
#include "app/shell/ScreenshotService.h"

#include <FreeImage.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <imgui.h>

#include "platform/files/Files.h"
#include "platform/kit/ofLog.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/ImageClipboard.h"
#include "platform/ui/FrameRequests.h"
#include "platform/ui/MainQueue.h"
#include "platform/ui/Tween.h"

namespace fs = std::filesystem;

// screenshotFormatInfo() picks by position, so PNG must stay first and JPEG second. The second
// column is the text stored in the user defaults, which format() compares with "jpeg"; the third
// is the file extension.
const ScreenshotFormatInfo ScreenshotFormats[2] = {
    {ScreenshotFormat::png, "png", "png"},
    {ScreenshotFormat::jpeg, "jpeg", "jpg"},
};

const ScreenshotFormatInfo& screenshotFormatInfo(ScreenshotFormat format) {
    return ScreenshotFormats[format == ScreenshotFormat::jpeg ? 1 : 0];
}

namespace {
const char* const Module = "ScreenshotService";
const char* const CreateFailed = "Could not create image destination";
const char* const FinalizeFailed = "Failed to finalize image";
// Names tried after the first when the file exists: "_2" up to this copy.
constexpr int MaxCopies = 1000;

std::string errnoText(int error) { return std::strerror(error); }

// A PNG or JPEG in memory through FreeImage.
struct FreeImageMemory {
    FIMEMORY* memory = FreeImage_OpenMemory();
    ~FreeImageMemory() {
        if (memory) FreeImage_CloseMemory(memory);
    }
};
struct FreeImageBitmap {
    FIBITMAP* bitmap;
    ~FreeImageBitmap() {
        if (bitmap) FreeImage_Unload(bitmap);
    }
};
}  // namespace

// The number appears from the second copy on: a name ending in "_09-30-00.png" is followed by
// "_09-30-00_2.png".
std::string screenshotFileName(const std::tm& localTime, ScreenshotFormat format, int copy) {
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &localTime);
    std::string name = std::string("veloran_") + stamp;
    if (copy > 1) name += "_" + std::to_string(copy);
    return name + "." + screenshotFormatInfo(format).extension;
}

// Gives an empty vector on any failure, which writeScreenshot reports before it has created a
// file.
std::vector<unsigned char> encodeScreenshot(const ScreenshotImage& image, ScreenshotFormat format) {
    const int w = image.width, h = image.height;
    // The size is computed in size_t so that a large picture does not overflow int. A 2 by 2
    // picture needs 16 bytes; extra bytes are ignored.
    if (w <= 0 || h <= 0 || image.rgba.size() < size_t(w) * h * 4) return {};
    const bool jpeg = format == ScreenshotFormat::jpeg;
    const int bytesPerPixel = jpeg ? 3 : 4;
    // JPEG has no alpha channel, so it gets 24 bits per pixel and the alpha is dropped; PNG gets
    // 32 and keeps it.
    FreeImageBitmap bitmap{FreeImage_Allocate(w, h, bytesPerPixel * 8)};
    if (!bitmap.bitmap) return {};
    // FreeImage keeps the bottom row first, in its own channel order.
    for (int y = 0; y < h; ++y) {
        const uint8_t* from = &image.rgba[size_t(y) * w * 4];
        BYTE* to = FreeImage_GetScanLine(bitmap.bitmap, h - 1 - y);
        for (int x = 0; x < w; ++x, from += 4, to += bytesPerPixel) {
            to[FI_RGBA_RED] = from[0];
            to[FI_RGBA_GREEN] = from[1];
            to[FI_RGBA_BLUE] = from[2];
            if (!jpeg) to[FI_RGBA_ALPHA] = from[3];
        }
    }
    FreeImageMemory memory;
    if (!memory.memory) return {};
    // The last argument is the JPEG quality in one case and the PNG compression level in the
    // other, where speed is preferred to a small file.
    const bool saved = jpeg ? FreeImage_SaveToMemory(FIF_JPEG, bitmap.bitmap, memory.memory, 90)
                            : FreeImage_SaveToMemory(FIF_PNG, bitmap.bitmap, memory.memory, PNG_Z_BEST_SPEED);
    BYTE* data = nullptr;
    DWORD size = 0;
    if (!saved || !FreeImage_AcquireMemory(memory.memory, &data, &size) || !data || size == 0) return {};
    // `data` points into the buffer that FreeImage's memory stream owns, so the bytes are copied
    // out before `memory` closes it.
    return {data, data + size};
}

// Starts from ~/Desktop and lets the user's XDG setting replace it. Gives none when HOME is unset
// or the resulting folder does not exist.
std::optional<fs::path> desktopFolder() {
    const char* homeText = std::getenv("HOME");
    if (!homeText || !*homeText) return std::nullopt;
    const fs::path home = homeText;
    const char* configText = std::getenv("XDG_CONFIG_HOME");
    const fs::path config = configText && *configText ? fs::path(configText) : home / ".config";
    fs::path desktop = home / "Desktop";
    // user-dirs.dirs: XDG_DESKTOP_DIR="$HOME/Desktop" (a path, or one relative to $HOME).
    std::string text;
    if (!platformfiles::readRegularFile((config / "user-dirs.dirs").string(), text)) text.clear();
    std::istringstream dirs(text);
    for (std::string line; std::getline(dirs, line);) {
        const std::string prefix = "XDG_DESKTOP_DIR=\"";
        // The length test asks for a closing quote besides the opening one. A line that ends right
        // after the opening quote would otherwise pass the last test and make the substr length
        // below wrap around.
        if (line.rfind(prefix, 0) != 0 || line.size() < prefix.size() + 1 || line.back() != '"') continue;
        std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        if (value.rfind("$HOME", 0) == 0)
            desktop = home / fs::path(value.substr(5)).relative_path();
        else if (!value.empty() && value[0] == '/')
            desktop = value;
    }
    std::error_code error;
    if (!fs::is_directory(desktop, error)) return std::nullopt;
    return desktop;
}

// ---------------------------------------------------------------------------------------------

ShellScreenshotService::ShellScreenshotService(Snapshot snapshot, FolderPanel panel, Clock clock, Clipboard clipboard,
                                               MayCome mayCome)
    : snapshot_(std::move(snapshot)),
      mayCome_(std::move(mayCome)),
      panel_(std::move(panel)),
      clock_(std::move(clock)),
      clipboard_(std::move(clipboard)) {
    // The default mayCome_ belongs to the default snapshot source. With a snapshot function passed
    // in and no mayCome, the answer is always false, so a capture that finds no picture looks
    // twice at most.
    if (!snapshot_) {
        snapshot_ = [](const std::string& id) { return TextureProvider::shared().snapshot(id); };
        if (!mayCome_) mayCome_ = [](const std::string& id) { return TextureProvider::shared().snapshotMayCome(id); };
    }
    if (!mayCome_) mayCome_ = [](const std::string&) { return false; };
    if (!panel_)
        panel_ = [this](const ui::FileDialogOptions& options, FolderAnswer answer) {
            dialog_.present(options, [answer = std::move(answer)](std::optional<fs::path> chosen) { answer(chosen); });
        };
    if (!clock_) clock_ = [] { return std::time(nullptr); };
    if (!clipboard_)
        clipboard_ = [](const ScreenshotImage& image, std::string* error) {
            return ui::ImageClipboard::shared().setImage(image.rgba.data(), image.width, image.height, error);
        };
}

std::shared_ptr<ShellScreenshotService> ShellScreenshotService::installShared() {
    auto service = std::make_shared<ShellScreenshotService>();
    ScreenshotService::install(service);
    return service;
}

ui::FileDialogOptions ShellScreenshotService::folderPanelOptions(const std::optional<fs::path>& current) {
    ui::FileDialogOptions options;
    options.mode = ui::FileDialogMode::folder;
    options.prompt = "Save Screenshots Here";
    options.message = "Choose a folder where Veloran should save your screenshots. You'll only need to do this once.";
    options.canCreateDirectories = true;
    // The folder in use comes first, then the desktop; with neither, options.directory keeps its
    // default.
    if (current)
        options.directory = *current;
    else if (auto desktop = desktopFolder())
        options.directory = *desktop;
    return options;
}

// Any stored text other than "jpeg" counts as PNG, so an unknown value does no harm.
ScreenshotFormat ShellScreenshotService::format() const {
    return ui::UserDefaults::standard().stringForKey(FormatKey, "png") == "jpeg" ? ScreenshotFormat::jpeg
                                                                               : ScreenshotFormat::png;
}

void ShellScreenshotService::setFormat(ScreenshotFormat format) {
    ui::UserDefaults::standard().setString(FormatKey, screenshotFormatInfo(format).rawValue);
}

// The stored folder is its canonical path. It resolves while that path is an existing folder; its
// access starts while the folder can be written.
std::optional<fs::path> ShellScreenshotService::resolveFolder(bool startAccess) {
    auto& defaults = ui::UserDefaults::standard();
    if (!defaults.has(FolderKey)) return std::nullopt;
    const std::string stored = defaults.stringForKey(FolderKey, "");
    std::error_code error;
    fs::path folder;
    // A relative path would depend on the process's working directory, so it is refused like a
    // broken one.
    if (stored.empty() || stored[0] != '/')
        error = std::make_error_code(std::errc::invalid_argument);
    else
        folder = fs::canonical(stored, error);
    // is_directory() returns false without an error when the path is something else, such as a
    // file; that case gets an error of its own here so that the block below handles it too.
    if (!error && !fs::is_directory(folder, error) && !error) error = std::make_error_code(std::errc::not_a_directory);
    if (error) {
        ofLogError(Module) << "failed to resolve bookmark: " << error.message();
        // Forgetting the folder makes the next quick save ask for a new one.
        defaults.remove(FolderKey);
        return std::nullopt;
    }
    // Creating a file in a folder takes both write and search permission. The stored key stays, so
    // the folder is used again once it is writable; until then a quick save opens the panel.
    if (startAccess && ::access(folder.c_str(), W_OK | X_OK) != 0) return std::nullopt;
    if (folder.string() != stored) storeFolder(folder);  // stale: a link or a moved name
    return folder;
}

// When the chosen folder cannot be resolved, the one stored before stays.
void ShellScreenshotService::storeFolder(const fs::path& chosen) {
    std::error_code error;
    const fs::path folder = fs::canonical(chosen, error);
    if (error)
        ofLogError(Module) << "failed to create bookmark: " << error.message();
    else
        ui::UserDefaults::standard().setString(FolderKey, folder.string());
}

// Where a folder question starts: the stored folder while it is one (looked at only: a stored
// folder that is gone is dealt with when a capture resolves it).
std::optional<fs::path> ShellScreenshotService::folderInUse() const {
    const std::string stored = ui::UserDefaults::standard().stringForKey(FolderKey, "");
    std::error_code error;
    if (stored.empty() || stored[0] != '/' || !fs::is_directory(stored, error)) return std::nullopt;
    return fs::path(stored);
}

// Not a plain read: resolveFolder() may remove or refresh the stored folder on the way. A folder
// that exists but cannot be written is still returned.
std::optional<std::string> ShellScreenshotService::currentFolderPath() {
    auto folder = resolveFolder(false);
    if (!folder) return std::nullopt;
    return folder->string();
}

void ShellScreenshotService::chooseFolder(FolderAnswer answer, ui::FileDialog* dialog) {
    // The caller's answer runs even when the service is gone by then; only storing the folder
    // depends on alive_.
    FolderAnswer store = [this, alive = std::weak_ptr<bool>(alive_), answer = std::move(answer)](std::optional<fs::path> chosen) {
        if (chosen && alive.lock()) storeFolder(*chosen);
        if (answer) answer(chosen);
    };
    const ui::FileDialogOptions options = folderPanelOptions(folderInUse());
    if (dialog)
        dialog->present(options, std::move(store));
    else
        panel_(options, std::move(store));
}

// Encodes first and creates the file afterwards, so a picture that cannot be encoded leaves
// nothing on disk.
ScreenshotResult ShellScreenshotService::writeScreenshot(const fs::path& folder, const ScreenshotImage& image) {
    const ScreenshotFormat format = this->format();
    const std::vector<unsigned char> bytes = encodeScreenshot(image, format);
    if (bytes.empty()) return {ScreenshotResult::WriteFailed{CreateFailed}};
    const std::time_t now = clock_();
    std::tm local{};
    localtime_r(&now, &local);
    // The first free name, created exclusively: an earlier capture's file is never replaced.
    fs::path file;
    int fd = -1;
    for (int copy = 1; copy <= MaxCopies && fd < 0; ++copy) {
        file = folder / screenshotFileName(local, format, copy);
        fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // Only a taken name is worth another try; a missing folder or a refused permission would
        // fail for each copy number alike.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        ofLogError(Module) << "cannot create " << file << ": " << errnoText(errno);
        return {ScreenshotResult::WriteFailed{CreateFailed}};
    }
    size_t written = 0;
    // write() may take only part of the data: if 4096 of 10000 bytes went out, the next call
    // starts at byte 4096 with 5904 left. A call interrupted by a signal is repeated.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += size_t(n);
    }
    // errno is kept before close(), which may overwrite it. A failing close() counts as a failed
    // save too, because some file systems report write errors only then.
    const int writeError = written == bytes.size() ? 0 : errno;
    const bool closed = ::close(fd) == 0;
    if (writeError != 0 || written != bytes.size() || !closed) {
        ofLogError(Module) << "cannot write " << file << ": " << errnoText(writeError ? writeError : errno);
        ::unlink(file.c_str());  // no partial picture stays behind
        return {ScreenshotResult::WriteFailed{FinalizeFailed}};
    }
    triggerFlash();
    return {ScreenshotResult::Saved{file.string()}};
}

// The panel may answer long after this returns, so the picture is held by a shared pointer, which
// also makes the callback cheap to copy.
void ShellScreenshotService::pickThenWrite(std::shared_ptr<ScreenshotImage> image, Completion done) {
    panel_(folderPanelOptions(folderInUse()), [this, alive = std::weak_ptr<bool>(alive_), image, done = std::move(done)](
                                     std::optional<fs::path> chosen) {
        // Stays Cancelled when no folder was chosen and when the service is gone before the
        // answer.
        ScreenshotResult result{ScreenshotResult::Cancelled{}};
        if (chosen && alive.lock()) {
            // Stored before the write, so the choice is remembered even if writing this picture
            // fails.
            storeFolder(*chosen);
            result = writeScreenshot(*chosen, *image);
        }
        if (done) done(result);
    });
}

void ShellScreenshotService::captureScreenshot(const std::string& connectableId, ScreenshotMode mode,
                                               Completion done) {
    capture(connectableId, mode, std::move(done), Look::first);
}

// A first look that finds no picture always leads to a second; after that, looks go on only while
// mayCome_ says so. Look::once never waits. Whichever look ends the wait reports NoTexture or goes
// on to the mode.
void ShellScreenshotService::capture(const std::string& connectableId, ScreenshotMode mode, Completion done,
                                     Look look) {
    // Refers to `done` itself, so it must not be called once `done` has been moved into a later
    // look or the panel's callback.
    auto finish = [&done](ScreenshotResult result) {
        if (done) done(result);
    };
    // Asked before this look asks again: the first look asks for the picture, and the last is the
    // one after the engine has drawn for it.
    const bool again = look == Look::first || (look == Look::again && mayCome_(connectableId));
    auto image = snapshot_(connectableId);
    const bool none = !image || image->width <= 0 || image->height <= 0;
    if (none && again) {
        ui::MainQueue::shared().postAfter(1.0 / 30, alive_, [this, connectableId, mode, done = std::move(done)] {
            capture(connectableId, mode, done, Look::again);
        });
        ui::requestFrame();  // the look is told to the engine at the end of a frame
        return;
    }
    if (none) return finish({ScreenshotResult::NoTexture{}});
    switch (mode) {
    case ScreenshotMode::clipboard: {
        std::string error;
        if (!clipboard_(*image, &error)) {
            ofLogError(Module) << "clipboard: " << error;
            return finish({ScreenshotResult::WriteFailed{"Could not put the image on the clipboard: " + error}});
        }
        triggerFlash();
        return finish({ScreenshotResult::Copied{}});
    }
    case ScreenshotMode::quickSave:
        // With no usable stored folder, a quick save falls through and asks for one.
        if (auto folder = resolveFolder(true)) return finish(writeScreenshot(*folder, *image));
        [[fallthrough]];
    case ScreenshotMode::forcePicker:
        pickThenWrite(std::make_shared<ScreenshotImage>(std::move(*image)), std::move(done));
        return;
    }
}

// Look::once makes capture() finish here unless it opens the folder panel. If the panel has not
// answered yet, Cancelled is returned, while a later answer still saves the picture; the
// callback's shared pointer keeps `result` alive for it.
ScreenshotResult ShellScreenshotService::captureScreenshot(const std::string& connectableId, ScreenshotMode mode) {
    auto result = std::make_shared<std::optional<ScreenshotResult>>();
    capture(connectableId, mode, [result](const ScreenshotResult& r) { *result = r; }, Look::once);
    return result->value_or(ScreenshotResult{ScreenshotResult::Cancelled{}});
}

void ShellScreenshotService::triggerFlash() {
    // A count rather than a flag: two captures in a row give two different values, and nothing has
    // to reset it. It is posted, so the change does not happen inside the capture call.
    ui::MainQueue::shared().post(alive_, [this] { flashTick_.set(flashTick_.get() + 1); });
}

// ---------------------------------------------------------------------------------------------

