// The screenshot service: captures of a quadrant picture read back from PNG and JPEG files, the
// folder rules (none, gone, not writable, usable) against the folder panel's answers, files never
// replaced, the clipboard read back with xclip, a failed clipboard, and the flash's fade.
#include <gtest/gtest.h>

#include <stb/stb_image.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "app/client/NodeEditorViewModel.h"
#include "app/shell/ScreenshotService.h"
#include "app/stage/ScreenshotFlash.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/MainQueue.h"

namespace {

namespace fs = std::filesystem;

// Channels are ints, so differences against bytes read back can go negative before std::abs;
// quadrantImage narrows them to bytes when it paints.
struct Rgb {
    int r, g, b;
};
// Red top left, green top right, blue bottom left, white bottom right.
constexpr Rgb Quadrants[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
// The index is 2 for the bottom half plus 1 for the right half: in a 64 x 48 picture, (40, 10)
// gives 1, green. Halves round down, so the middle column or row of an odd size belongs to the
// right or bottom. Painter and checkers both use this, so they agree on every pixel.
const Rgb& quadrantAt(int x, int y, int w, int h) { return Quadrants[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)]; }

// Rows run top to bottom with no padding, four bytes a pixel and full alpha. A flip or a red and
// blue swap anywhere on the way to the file therefore changes the colours that the checks find.
ScreenshotImage quadrantImage(int w, int h) {
    ScreenshotImage image{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb& c = quadrantAt(x, y, w, h);
            // The byte offset is (y * w + x) * 4: at width 64, pixel (1, 2) starts at byte 516.
            // The size_t cast makes the whole product size_t arithmetic.
            uint8_t* p = &image.rgba[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b), p[3] = 255;
        }
    return image;
}

// rgba stays empty when decoding fails. Callers assert the size before comparing pixels, because
// the difference functions loop over width and height and would report 0, a perfect match, for a
// picture of no size.
struct Decoded {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};
Decoded decode(const std::vector<unsigned char>& bytes) {
    Decoded d;
    int channels = 0;
    // The last argument asks for four channels whatever the file holds, so a JPEG without alpha
    // has the same pixel layout as a PNG. The file's own channel count lands in `channels` and is
    // not used.
    unsigned char* pixels = stbi_load_from_memory(bytes.data(), int(bytes.size()), &d.width, &d.height, &channels, 4);
    if (pixels) d.rgba.assign(pixels, pixels + size_t(d.width) * d.height * 4);
    // The pixels were copied into the vector above, so stb's buffer can go. Freeing null after a
    // failed load does nothing.
    stbi_image_free(pixels);
    return d;
}
// istreambuf_iterator takes raw bytes without skipping whitespace, which binary pictures need. A
// file that cannot be opened gives an empty vector, so the failure shows up in the caller's size
// check.
std::vector<unsigned char> readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Largest difference of a channel from the quadrant colours, over the whole picture.
int largestDifference(const Decoded& d) {
    int worst = 0;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) {
            const Rgb& c = quadrantAt(x, y, d.width, d.height);
            const uint8_t* p = &d.rgba[(size_t(y) * d.width + x) * 4];
            worst = std::max({worst, std::abs(p[0] - c.r), std::abs(p[1] - c.g), std::abs(p[2] - c.b)});
        }
    return worst;
}
// The same away from the edges between quadrants (JPEG blurs them).
int largestDifferenceInside(const Decoded& d) {
    int worst = 0;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) {
            // Skips a band of 15 pixels around each middle line: at 64 x 48 that is columns 25 to
            // 39 and rows 17 to 31. What is left still covers all four quadrants, so a flip or a
            // swap is still caught.
            if (std::abs(x - d.width / 2) < 8 || std::abs(y - d.height / 2) < 8) continue;
            const Rgb& c = quadrantAt(x, y, d.width, d.height);
            const uint8_t* p = &d.rgba[(size_t(y) * d.width + x) * 4];
            worst = std::max({worst, std::abs(p[0] - c.r), std::abs(p[1] - c.g), std::abs(p[2] - c.b)});
        }
    return worst;
}

// The names follow the order of the alternatives in ScreenshotResult's variant. Reordering them
// there without changing this list makes the tests compare against the wrong word, and an added
// one would index past its end.
std::string kindOf(const ScreenshotResult& r) {
    static const char* const names[] = {"saved", "writeFailed", "copied", "cancelled", "noTexture"};
    return names[r.value.index()];
}

// 2026-03-05 14:07:09 in the process's time zone.
std::time_t fixedTime() {
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 2 mean March 2026. With tm_isdst at
    // -1, mktime works out itself whether daylight saving applies, so the local time stays
    // 14:07:09 in whatever zone the tests run.
    t.tm_year = 126, t.tm_mon = 2, t.tm_mday = 5, t.tm_hour = 14, t.tm_min = 7, t.tm_sec = 9, t.tm_isdst = -1;
    return std::mktime(&t);
}

// Gives each test a folder of its own, a clock that moves only when told, an empty main queue and
// no stored folder or format. Tests that want a stored folder set the key themselves.
class ScreenshotServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The flash fade and the repeated looks for a picture are timed, so tests step this clock
        // with advance instead of sleeping.
        ui::UiClock::useManual(100.0);
        ui::MainQueue::shared().bindToCurrentThread();
        ui::MainQueue::shared().clear();
        // The defaults are shared by the whole process. Without these removals, a folder or format
        // stored by one test would decide the outcome of the next.
        ui::UserDefaults::standard().remove(ShellScreenshotService::FolderKey);
        ui::UserDefaults::standard().remove(ShellScreenshotService::FormatKey);
        // VELORAN_TEST_ROOT must be set in the environment. The test's name below it keeps tests
        // from seeing each other's files, which matters to those that expect an empty folder.
        root = fs::path(std::getenv("VELORAN_TEST_ROOT")) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Pictures left by an earlier run would push new ones to the _2 and _3 names, as the fixed
        // time gives the same base name each run.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override {
        ui::MainQueue::shared().clear();
        ui::UiClock::useSteady();
    }

    // A service over the quadrant picture for node "n1" (no picture for any other id) whose
    // folder panel records its options and answers `answer`.
    std::shared_ptr<ShellScreenshotService> makeService(int w = 64, int h = 48) {
        // The three callbacks stand in for the picture source, the folder panel and the clock. The
        // panel callback holds `this`, so a service must not be used after its test has ended.
        return std::make_shared<ShellScreenshotService>(
            [w, h](const std::string& id) -> std::optional<ScreenshotImage> {
                if (id != "n1") return std::nullopt;
                return quadrantImage(w, h);
            },
            [this](const ui::FileDialogOptions& options, ShellScreenshotService::FolderAnswer reply) {
                ++panelsShown;
                lastPanel = options;
                // The reply is given before the panel call returns, which lets captureScreenshot
                // return a finished result. `answer` is read at this moment, so a test can change
                // it between captures of the same service.
                reply(answer);
            },
            [] { return fixedTime(); });
    }
    // The flash count is raised by work on the main queue, so the queue runs first. The number is
    // the total since the service was made, not the flashes since the last call.
    int64_t flashesAfterQueue(const ShellScreenshotService& s) {
        ui::MainQueue::shared().runDue();
        return s.flashTick().get();
    }

    fs::path root;
    int panelsShown = 0;
    ui::FileDialogOptions lastPanel;
    // Empty means the panel was dismissed.
    std::optional<fs::path> answer;
};

// The format comes from the stored word alone. Nothing stored and the unknown word "gif" both fall
// back to PNG, and the file extension for "jpeg" is "jpg".
TEST_F(ScreenshotServiceTest, CapturesReadBackInTheirFormatNameAndSize) {
    auto service = makeService(64, 48);
    ui::UserDefaults::standard().setString(ShellScreenshotService::FolderKey, root.string());
    struct Case {
        const char* stored;  // nullptr: nothing stored
        const char* extension;
        bool exact;
    };
    const Case cases[] = {{nullptr, "png", true}, {"png", "png", true}, {"jpeg", "jpg", false}, {"gif", "png", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        // Three of the four cases produce the same PNG name, because the time is fixed. Without
        // emptying the folder, the second one would be saved as _2 and fail the name check.
        fs::remove_all(root);
        fs::create_directories(root);
        if (c.stored)
            ui::UserDefaults::standard().setString(ShellScreenshotService::FormatKey, c.stored);
        else
            ui::UserDefaults::standard().remove(ShellScreenshotService::FormatKey);
        const ScreenshotResult r = service->captureScreenshot("n1", ScreenshotMode::quickSave);
        // Must stop the test here: std::get below throws if the result holds another alternative.
        ASSERT_EQ(kindOf(r), "saved");
        const fs::path file = std::get<ScreenshotResult::Saved>(r.value).path;
        EXPECT_EQ(file.parent_path(), root);
        EXPECT_EQ(file.filename().string(), std::string("veloran_2026-03-05_14-07-09.") + c.extension);
        const auto bytes = readFile(file);
        const Decoded d = decode(bytes);
        ASSERT_EQ(d.width, 64);
        ASSERT_EQ(d.height, 48);
        if (c.exact) {
            EXPECT_EQ(largestDifference(d), 0) << "the quadrants neither flipped nor swapped";
            // The decoder accepts either format, so only the signature shows that the content
            // agrees with the extension. The size is tested first so that a short file fails
            // instead of being read past its end.
            EXPECT_EQ(bytes.size() > 8 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G', true);
        } else {
            EXPECT_LE(largestDifferenceInside(d), 12) << "close to the quadrants at quality 90";
            EXPECT_TRUE(bytes.size() > 3 && bytes[0] == 0xFF && bytes[1] == 0xD8) << "a JPEG file";
        }
    }
    EXPECT_EQ(panelsShown, 0) << "the stored folder was usable every time";
    // The last case left "gif" stored, so this checks that format() also reads an unknown word as
    // PNG.
    EXPECT_EQ(service->format(), ScreenshotFormat::png);
    service->setFormat(ScreenshotFormat::jpeg);
    EXPECT_EQ(ui::UserDefaults::standard().stringForKey(ShellScreenshotService::FormatKey, ""), "jpeg");
}

// The fixed time puts all three captures in the same second. The first gets the plain name and the
// numbering then starts at _2, not _1.
TEST_F(ScreenshotServiceTest, SecondCaptureInTheSameSecondKeepsBothFiles) {
    auto service = makeService();
    ui::UserDefaults::standard().setString(ShellScreenshotService::FolderKey, root.string());
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        const ScreenshotResult r = service->captureScreenshot("n1", ScreenshotMode::quickSave);
        ASSERT_EQ(kindOf(r), "saved");
        names.push_back(fs::path(std::get<ScreenshotResult::Saved>(r.value).path).filename().string());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"veloran_2026-03-05_14-07-09.png", "veloran_2026-03-05_14-07-09_2.png",
                                               "veloran_2026-03-05_14-07-09_3.png"}));
    // Decoding each file shows that every name holds a whole picture, not just a reserved entry.
    for (const auto& name : names) EXPECT_EQ(decode(readFile(root / name)).width, 64) << name;
    EXPECT_EQ(flashesAfterQueue(*service), 3);
}

// Mode x stored folder x panel answer: the result, whether the panel showed, what stays stored and
// whether the flash ran.
TEST_F(ScreenshotServiceTest, ModeFolderAndPanelAnswerTable) {
    // `none` has no key stored, `gone` has a key whose folder was deleted afterwards, and `usable`
    // has both.
    enum Folder { none, gone, usable };
    // What the folder key holds after the capture: nothing, the folder from before, or the one the
    // panel returned.
    enum Stored { absent, old, chosen };
    struct Case {
        ScreenshotMode mode;
        Folder folder;
        bool panelChooses;
        const char* result;
        bool panel;
        Stored stored;
        int flashes;
    };
    using M = ScreenshotMode;
    // The two rows with a gone folder and a dismissed panel differ on purpose. quickSave tries the
    // stored folder first, finds it missing and drops the key, so it ends absent; forcePicker asks
    // before resolving anything, so the old key survives the dismissal.
    const Case cases[] = {
        {M::quickSave, none, true, "saved", true, chosen, 1},
        {M::quickSave, none, false, "cancelled", true, absent, 0},
        {M::quickSave, gone, true, "saved", true, chosen, 1},
        {M::quickSave, gone, false, "cancelled", true, absent, 0},
        {M::quickSave, usable, false, "saved", false, old, 1},
        {M::forcePicker, none, true, "saved", true, chosen, 1},
        {M::forcePicker, none, false, "cancelled", true, absent, 0},
        {M::forcePicker, usable, true, "saved", true, chosen, 1},
        {M::forcePicker, usable, false, "cancelled", true, old, 0},
        {M::forcePicker, gone, false, "cancelled", true, old, 0},  // the panel comes first: nothing resolved
    };
    const fs::path oldFolder = root / "old", chosenFolder = root / "chosen";
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << int(c.mode) << " folder " << c.folder << " chooses "
                                          << c.panelChooses);
        // Rows share one set of defaults and one root, so the key and both folders are rebuilt
        // each time; otherwise a row would start with what the previous one stored.
        ui::UserDefaults::standard().remove(ShellScreenshotService::FolderKey);
        fs::remove_all(oldFolder);
        fs::remove_all(chosenFolder);
        fs::create_directories(chosenFolder);
        if (c.folder != none) {
            fs::create_directories(oldFolder);
            ui::UserDefaults::standard().setString(ShellScreenshotService::FolderKey, oldFolder.string());
            if (c.folder == gone) fs::remove_all(oldFolder);
        }
        // A new service for each row starts the flash count at zero, so c.flashes can be compared
        // directly.
        auto service = makeService();
        panelsShown = 0;
        answer = c.panelChooses ? std::optional<fs::path>(chosenFolder) : std::nullopt;
        const ScreenshotResult r = service->captureScreenshot("n1", c.mode);
        EXPECT_EQ(kindOf(r), c.result);
        EXPECT_EQ(panelsShown, c.panel ? 1 : 0);
        // The panel opens in the folder in use, else on the desktop.
        if (c.panel) {
            // A gone folder counts as not in use, even in the forcePicker row that keeps its key,
            // so the panel is expected on the desktop there. Without a desktop the directory is an
            // empty path.
            EXPECT_EQ(lastPanel.directory, c.folder == usable ? oldFolder : desktopFolder().value_or(fs::path()));
        }
        const std::string expected = c.stored == absent ? "" : c.stored == old ? oldFolder.string() : chosenFolder.string();
        EXPECT_EQ(ui::UserDefaults::standard().stringForKey(ShellScreenshotService::FolderKey, ""), expected);
        // Has to come before flashesAfterQueue, which runs the queue and lets the flash through.
        EXPECT_EQ(service->flashTick().get(), 0) << "the flash waits for the main queue";
        EXPECT_EQ(flashesAfterQueue(*service), c.flashes);
        // No texture: nothing asked, nothing stored, no flash, in every mode.
        const int panelsBefore = panelsShown;
        EXPECT_EQ(kindOf(service->captureScreenshot("nothing", c.mode)), "noTexture");
        EXPECT_EQ(panelsShown, panelsBefore);
        EXPECT_EQ(flashesAfterQueue(*service), c.flashes);
    }
    // The panel's look.
    EXPECT_EQ(lastPanel.mode, ui::FileDialogMode::folder);
    EXPECT_EQ(lastPanel.prompt, "Save Screenshots Here");
    EXPECT_EQ(lastPanel.message,
              "Choose a folder where Veloran should save your screenshots. You'll only need to do this once.");
    EXPECT_TRUE(lastPanel.canCreateDirectories);
}

TEST_F(ScreenshotServiceTest, ACurrentFolderThatNoLongerResolvesIsForgottenAndAStaleOneRefreshed) {
    auto service = makeService();
    EXPECT_EQ(service->currentFolderPath(), std::nullopt);
    fs::create_directories(root / "real");
    fs::create_directory_symlink(root / "real", root / "link");
    ui::UserDefaults::standard().setString(ShellScreenshotService::FolderKey, (root / "link").string());
    // Reading the current folder also writes: the link is resolved and the key is replaced by the
    // real path, as the next check shows.
    EXPECT_EQ(service->currentFolderPath(), (root / "real").string());
    EXPECT_EQ(ui::UserDefaults::standard().stringForKey(ShellScreenshotService::FolderKey, ""), (root / "real").string());
    std::ofstream(root / "file") << "x";
    // An ordinary file, a missing path and a relative path are each refused and their key erased.
    // The key is therefore stored again on every pass.
    for (const fs::path& bad : {root / "file", root / "missing", fs::path("relative")}) {
        SCOPED_TRACE(bad);
        ui::UserDefaults::standard().setString(ShellScreenshotService::FolderKey, bad.string());
        EXPECT_EQ(service->currentFolderPath(), std::nullopt);
        EXPECT_FALSE(ui::UserDefaults::standard().has(ShellScreenshotService::FolderKey));
    }
    // chooseFolder stores what was chosen; a dismissed panel keeps the stored folder.
    answer = root / "real";
    // An empty callback is allowed: the choice is stored with nobody told.
    service->chooseFolder({});
    EXPECT_EQ(service->currentFolderPath(), (root / "real").string());
    answer.reset();
    // Starts with a value, so finding it empty afterwards proves that the callback ran and
    // reported the dismissal.
    std::optional<fs::path> told = root;
    service->chooseFolder([&](std::optional<fs::path> chosen) { told = chosen; });
    EXPECT_EQ(told, std::nullopt);
    EXPECT_EQ(service->currentFolderPath(), (root / "real").string());
}

// A folder that cannot be written keeps its key, and the panel is asked instead. Run as an
// unprivileged user in a child process: root writes everywhere.
TEST_F(ScreenshotServiceTest, AFolderThatCannotBeWrittenAsksAndStaysStored) {
    const fs::path locked = root / "locked";
    fs::create_directories(locked);
    ui::UserDefaults::standard().setString(ShellScreenshotService::FolderKey, locked.string());
    // Read and enter but no write: the folder still resolves, and only creating a file in it
    // fails.
    chmod(locked.c_str(), 0555);
    const bool asRoot = geteuid() == 0;
    const fs::path configFolder = ui::UserDefaults::standard().file().parent_path();
    if (asRoot) {
        // The unprivileged user may read its way to the folder and write the defaults.
        for (fs::path p = root; p != p.root_path(); p = p.parent_path()) chmod(p.c_str(), 0755);
        fs::create_directories(configFolder);
        // 65534 is the usual id of the user nobody. The change of owner has to happen before the
        // fork, while the process is still root.
        chown(configFolder.c_str(), 65534, 65534);
        chown(ui::UserDefaults::standard().file().c_str(), 65534, 65534);
    }
    // Giving up root cannot be undone, so it is done in a child and the other tests keep their
    // rights.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because after setuid the process may no longer change its group.
        if (asRoot && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
        auto service = makeService();
        answer.reset();
        const ScreenshotResult r = service->captureScreenshot("n1", ScreenshotMode::quickSave);
        // Failed expectations in the child would not reach the parent's test report, so each check
        // sets one bit of the exit code: 5 means that the result (1) and the kept key (4) were
        // both wrong.
        int code = 0;
        if (kindOf(r) != "cancelled") code |= 1;
        if (panelsShown != 1) code |= 2;
        if (ui::UserDefaults::standard().stringForKey(ShellScreenshotService::FolderKey, "") != locked.string()) code |= 4;
        if (!fs::is_empty(locked)) code |= 8;
        // _exit leaves without running exit handlers or flushing the stdio buffers copied from the
        // parent, so the child does not repeat the test program's own ending.
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Done before the assertion below, which may return early, so the folder is writable again
    // either way.
    chmod(locked.c_str(), 0755);
    // The exit code means something only if the child ended by itself; a child killed by a signal
    // fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: result, 2: panel, 4: key kept, 8: no file, 10: no unprivileged user";
}

TEST_F(ScreenshotServiceTest, AFailedWriteLeavesNoFileAndNoFlash) {
    // A stored folder that is gone while the panel chooses a file rather than a folder: the
    // destination cannot be made.
    auto service = makeService();
    std::ofstream(root / "plain") << "x";
    // forcePicker saves straight into what the panel answers. That is an ordinary file here, so no
    // path below it can be created.
    answer = root / "plain";
    const ScreenshotResult r = service->captureScreenshot("n1", ScreenshotMode::forcePicker);
    ASSERT_EQ(kindOf(r), "writeFailed");
    EXPECT_EQ(std::get<ScreenshotResult::WriteFailed>(r.value).message, "Could not create image destination");
    EXPECT_EQ(flashesAfterQueue(*service), 0);
    // An empty picture encodes to nothing.
    EXPECT_TRUE(encodeScreenshot(ScreenshotImage{0, 0, {}}, ScreenshotFormat::png).empty());
    // A 4 x 4 picture needs 64 bytes and this one has 8. The encoder has to compare the size with
    // the buffer, or it would read past the end.
    EXPECT_TRUE(encodeScreenshot(ScreenshotImage{4, 4, std::vector<uint8_t>(8)}, ScreenshotFormat::jpeg).empty());
}

// A write cut short (the file size limit stands in for a full disk) leaves no partial file.
TEST_F(ScreenshotServiceTest, AWriteCutShortLeavesNoFile) {
    ui::UserDefaults::standard().setString(ShellScreenshotService::FolderKey, root.string());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal kills the process when a write passes the limit. Ignored, the
        // write returns an error instead, which is the path under test.
        signal(SIGXFSZ, SIG_IGN);
        // No file may grow past 200 bytes, which is less than the encoded picture needs. Both the
        // soft and the hard limit are lowered, and an ordinary process cannot raise the latter
        // again, hence the child.
        const rlimit limit{200, 200};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
        auto service = makeService(64, 48);
        const ScreenshotResult r = service->captureScreenshot("n1", ScreenshotMode::quickSave);
        int code = 0;
        if (kindOf(r) != "writeFailed") code |= 1;
        else if (std::get<ScreenshotResult::WriteFailed>(r.value).message != "Failed to finalize image") code |= 2;
        if (!fs::is_empty(root)) code |= 4;
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: result, 2: message, 4: a file was left";
}

// Three captures through the view model share one service, with the panel's answer changed between
// them: a file, a dismissal, then a usable folder.
TEST_F(ScreenshotServiceTest, TheEditorsScreenshotToastsAFailedSaveAndASavedOneButNotADismissedPanel) {
    auto service = makeService();
    // The installed service is shared state that takeScreenshot reaches, so it must be in place
    // before the first capture.
    ScreenshotService::install(service);
    auto vm = NodeEditorViewModel::create();
    NodeModel node;
    node.id = "n1";
    vm->graph.nodes.set({node});
    std::ofstream(root / "plain") << "x";
    answer = root / "plain";  // no folder to write into
    vm->panels.takeScreenshot();
    EXPECT_EQ(*vm->panels.toastMessage, "Screenshot not saved: Could not create image destination");
    // Cleared so that an empty toast after the next capture shows that the dismissal set none, not
    // that the old one was overlooked.
    vm->panels.toastMessage.set(std::nullopt);
    answer.reset();  // the panel dismissed: nothing to tell
    vm->panels.takeScreenshot();
    EXPECT_EQ(*vm->panels.toastMessage, std::nullopt);
    answer = root;
    vm->panels.takeScreenshot();
    EXPECT_TRUE(vm->panels.toastMessage->value_or("").starts_with("Screenshot saved to ")) << vm->panels.toastMessage->value_or("");
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 2) << "plain and the picture";
    // The service's panel callback points into this fixture, so it must not stay installed once
    // the test is over.
    ScreenshotService::install(nullptr);
}

TEST_F(ScreenshotServiceTest, TheClipboardHoldsThePngAndAFailureIsReported) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
    auto service = makeService(40, 30);
    ASSERT_EQ(kindOf(service->captureScreenshot("n1", ScreenshotMode::clipboard)), "copied");
    EXPECT_EQ(flashesAfterQueue(*service), 1);
    std::string pasted;
    // The paste is read by another process through the X server, while this thread blocks in fread
    // and the main queue stands still; the clipboard must be answered without either. The timeout
    // keeps an unanswered request from hanging the test, and an empty paste then fails the width
    // check.
    if (FILE* pipe = popen("timeout 60 xclip -selection clipboard -t image/png -o", "r")) {
        char buffer[65536];
        // Appends by length, since PNG data contains zero bytes. fread returns 0 at the end of the
        // pipe.
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) pasted.append(buffer, n);
        pclose(pipe);
    }
    const Decoded d = decode({pasted.begin(), pasted.end()});
    ASSERT_EQ(d.width, 40);
    ASSERT_EQ(d.height, 30);
    EXPECT_EQ(largestDifference(d), 0);
    EXPECT_TRUE(fs::is_empty(root)) << "no file";

    // A clipboard that refuses: its own message, no flash.
    ShellScreenshotService refused(
        [](const std::string&) { return std::optional<ScreenshotImage>(quadrantImage(8, 8)); }, {}, {},
        [](const ScreenshotImage&, std::string* error) {
            *error = "the X server did not answer";
            return false;
        });
    const ScreenshotResult r = refused.captureScreenshot("n1", ScreenshotMode::clipboard);
    ASSERT_EQ(kindOf(r), "writeFailed");
    EXPECT_EQ(std::get<ScreenshotResult::WriteFailed>(r.value).message,
              "Could not put the image on the clipboard: the X server did not answer");
    EXPECT_EQ(flashesAfterQueue(refused), 0);
}

TEST_F(ScreenshotServiceTest, TheFlashFadesOncePerCaptureAndRestarts) {
    auto service = makeService();
    ui::UserDefaults::standard().setString(ShellScreenshotService::FolderKey, root.string());
    service->captureScreenshot("n1", ScreenshotMode::quickSave);
    ui::MainQueue::shared().runDue();
    // Made after the first flash was counted, so it starts from a count of 1 and must treat that
    // as already seen.
    ScreenshotFlashOverlay overlay(service->flashTick());
    EXPECT_EQ(overlay.update(), 0.0) << "the count found when first shown does not flash";
    service->captureScreenshot("n1", ScreenshotMode::quickSave);
    EXPECT_EQ(overlay.update(), 0.0) << "not before the main queue runs";
    ui::MainQueue::shared().runDue();
    // The clock has not moved since the count changed, so this is the peak of the fade.
    EXPECT_DOUBLE_EQ(overlay.update(), 0.6);
    ui::UiClock::advance(0.1);
    const double mid = overlay.update();
    EXPECT_GT(mid, 0.0);
    // After 0.1 of the 0.25 seconds a straight fade would stand at 0.6 * 0.6 = 0.36, so the value
    // must lie between 0 and 0.36.
    EXPECT_LT(mid, 0.6 * (1 - 0.1 / 0.25)) << "ease-out falls faster than a straight line at first";
    service->captureScreenshot("n1", ScreenshotMode::quickSave);
    ui::MainQueue::shared().runDue();
    EXPECT_DOUBLE_EQ(overlay.update(), 0.6) << "a capture during the fade restarts it";
    // Exactly the length of the fade, counted from the restart and not from the earlier capture.
    ui::UiClock::advance(0.25);
    EXPECT_EQ(overlay.update(), 0.0);
    ui::UiClock::advance(1.0);
    EXPECT_EQ(overlay.update(), 0.0);
}

TEST_F(ScreenshotServiceTest, ANodeWithoutAPictureYetIsLookedAtAgainUntilTheEngineHasDrawnForTheLook) {
    // A card out of view, or one seen only small, has its whole picture shared once the engine has
    // drawn for the capture's look, which takes a few ticks however long they are (seconds on a
    // large graph): the capture looks again a frame apart while the picture may still come, once
    // more after that, and says "no texture" only when none came.
    ui::UserDefaults::standard().setString(ShellScreenshotService::FolderKey, root.string());
    struct Case {
        int missingLooks;  // looks that find no picture (-1: none ever)
        int mayComeAsks;   // asks of "may it still come" answered yes (-1: all; 0: no answer given)
        const char* outcome;
        int looks;
    };
    // Traced for {-1, 20}: looks 1 to 20 are each followed by a yes, look 21 by a no, and one last
    // look makes 22. With no answer given, the first look is followed only by that last one, so 2.
    // A picture missing 3 times is found on look 4.
    for (const Case c : {Case{3, -1, "saved", 4}, Case{200, -1, "saved", 201}, Case{-1, 20, "noTexture", 22},
                         Case{-1, 0, "noTexture", 2}}) {
        SCOPED_TRACE(std::to_string(c.missingLooks) + " " + std::to_string(c.mayComeAsks));
        // Declared before the service because its callbacks count through references to them.
        int looks = 0, asks = 0;
        ShellScreenshotService::MayCome mayCome;
        // For 0 the function stays empty, which is how a service without this answer is made.
        if (c.mayComeAsks != 0)
            mayCome = [&asks, c](const std::string&) { return ++asks <= c.mayComeAsks || c.mayComeAsks < 0; };
        auto service = std::make_shared<ShellScreenshotService>(
            [&looks, c](const std::string&) -> std::optional<ScreenshotImage> {
                // The increment comes first in the condition, so every look is counted, including
                // those of the cases that never find a picture.
                if (++looks <= c.missingLooks || c.missingLooks < 0) return std::nullopt;
                return quadrantImage(64, 48);
            },
            [](const ui::FileDialogOptions&, ShellScreenshotService::FolderAnswer reply) { reply(std::nullopt); },
            [] { return fixedTime(); }, ShellScreenshotService::Clipboard{}, mayCome);
        std::optional<ScreenshotResult> result;
        // The form with a callback may answer in a later frame; the form that returns a result,
        // used at the end of this test, cannot wait and looks only once.
        service->captureScreenshot("n1", ScreenshotMode::quickSave, [&](const ScreenshotResult& r) { result = r; });
        EXPECT_FALSE(result) << "said before looking again";
        // The clock moves before the queue runs, so a look planned one frame ahead has fallen due.
        // The cap of 1000 frames leaves room for the 201 looks of the longest case and ends the
        // loop if no answer comes.
        for (int frame = 0; frame < 1000 && !result; ++frame) {
            ui::UiClock::advance(1.0 / 60);
            ui::MainQueue::shared().runDue();
        }
        ASSERT_TRUE(result);
        EXPECT_EQ(kindOf(*result), c.outcome);
        EXPECT_EQ(looks, c.looks);
    }
    // Asked for an outcome at once, it looks once.
    EXPECT_EQ(kindOf(makeService()->captureScreenshot("nothing", ScreenshotMode::quickSave)), "noTexture");
}

}  // namespace


// ---------------------------------------------------------------------------------------------
// A capture of a real node: an image source of the quadrant picture, read back through the
// texture provider and written as PNG and JPEG.



#include <stb_image_write.h>

#include "engine/runtime/EngineLoop.h"
#include "platform/kit/ofAppGLFWWindow.h"
#include "platform/ui/Window.h"
#include "tests/support/ImGuiHarnessEngine.h"

namespace {

TEST(ScreenshotCaptureTest, AnImageSourceIsCapturedTheRightWayUpAtTheOutputsSize) {
    ImGuiHarness harness(ImGuiHarness::FrontEnd{}, ImVec2(400, 300), ImVec2(400, 300));
    HarnessEngine engine(harness);
    ASSERT_TRUE(engine.running());
    // Set before the window is created, so that the window can share textures with the engine's.
    // An existing share root is left alone.
    if (!ofGetShareRootWindow()) ofSetShareRootWindow(EngineLoop::getInstance()->engineWindow());
    auto window = ui::UiWindow::create({"capture", "Capture", 320, 200});
    ASSERT_TRUE(window) << "no display: run under xvfb-run -a";

    // The output's frames are 426 x 240 (the smallest preset); the picture fills them.
    const fs::path root = fs::path(std::getenv("VELORAN_TEST_ROOT")) / "capture";
    fs::create_directories(root);
    const ScreenshotImage picture = quadrantImage(426, 240);
    const std::string png = (root / "quadrants.png").string();
    // The last argument is the length of a row in bytes, 1704 here, as the rows have no padding.
    stbi_write_png(png.c_str(), 426, 240, 4, picture.rgba.data(), 426 * 4);
    const auto id = engine.await([png](VeloranEngine& e) { return e.addImageVideoSource("quadrants.png", png); });
    ASSERT_TRUE(id);
    HarnessEngine::engine().registerSharedTexture(*id);
    // A surface appears only some frames after registration, and the capture has nothing to read
    // until then.
    ASSERT_TRUE(engine.framesUntil([&] { return HarnessEngine::engine().getSharedTextureSurface(*id) != nullptr; }, 20));
    // The surface being there does not yet say that the picture was drawn into it, so more frames
    // run before it is read.
    engine.framesFor(0.3);
    // Reading a texture back needs a current graphics context on this thread.
    window->makeCurrent();

    const fs::path folder = root / "shots";
    fs::create_directories(folder);
    ui::UserDefaults::standard().setString(ShellScreenshotService::FolderKey, folder.string());
    ShellScreenshotService service;  // TextureProvider's snapshots
    // Taken once as the reference for both formats. The source is a still image, so later captures
    // must show the same pixels.
    const auto snapshot = TextureProvider::shared().snapshot(*id);
    ASSERT_TRUE(snapshot);
    for (const auto format : {ScreenshotFormat::png, ScreenshotFormat::jpeg}) {
        SCOPED_TRACE(screenshotFormatInfo(format).extension);
        service.setFormat(format);
        const ScreenshotResult r = service.captureScreenshot(*id, ScreenshotMode::quickSave);
        ASSERT_EQ(kindOf(r), "saved");
        const Decoded d = decode(readFile(std::get<ScreenshotResult::Saved>(r.value).path));
        ASSERT_EQ(d.width, snapshot->width) << "the output's size";
        ASSERT_EQ(d.height, snapshot->height);
        if (format == ScreenshotFormat::png) {
            // Both checks are needed: this one compares every byte, alpha included, but would pass
            // if the read-back itself were upside down. Comparing with the quadrants catches that.
            EXPECT_TRUE(d.rgba == snapshot->rgba) << "the file holds exactly the picture read back";
            EXPECT_EQ(largestDifference(d), 0) << "the quadrants neither flipped nor swapped";
        } else {
            EXPECT_LE(largestDifferenceInside(d), 16);
        }
    }
    EXPECT_EQ(kindOf(service.captureScreenshot("no-such-node", ScreenshotMode::quickSave)), "noTexture");
    // Pending reads and cached textures are released first, while the window and the shared
    // texture they depend on still exist.
    TextureProvider::shared().endReads();
    TextureProvider::shared().clear();
    HarnessEngine::engine().unregisterSharedTexture(*id);
    window.reset();
    // This test has no fixture to reset the defaults, so it takes its folder out itself.
    ui::UserDefaults::standard().remove(ShellScreenshotService::FolderKey);
}

}  // namespace
