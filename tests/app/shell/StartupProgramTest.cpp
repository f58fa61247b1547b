// The program's start-up as users see it: the main loop never waits for the engine, so the
// window closes at once while the catalogue previews render; those previews show their progress on
// the start-up screen; and a start whose previews are all in the cache shows nothing more than the
// spinner. One cache, cold at first, serves the three runs in turn.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "tests/app/shell/ShellTestSupport.h"
#include "tests/app/shell/WindowManagerSupport.h"
#include "tests/support/ControlDump.h"
#include "tests/support/Processes.h"
#include "tests/support/Screens.h"

namespace fs = std::filesystem;
using namespace veloran::test;

namespace {

using Clock = std::chrono::steady_clock;

// Starts the program in its folder with extra environment variables, its output in `log`.
pid_t spawnProgram(const Environment& extra, const fs::path& log) {
    const fs::path exe = buildDir() / "app/veloran";
    return spawn({exe.string()}, extra, log, exe.parent_path());
}

// The text of the dumped control with this id; empty while the table has none.
std::string dumpedText(const fs::path& dump, const std::string& id) {
    const auto control = dumpedControl(dump, id);
    return control ? control->text : "";
}

}  // namespace

TEST(StartupProgramTest, TheWindowClosesMidStartUpTheProgressShowsWhilePreviewsRenderAndAWarmStartShowsNoMore) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
    const fs::path root = std::getenv("VELORAN_TEST_ROOT"), log = root / "veloran.log";
    const fs::path dump = root / "dump.json", report = root / "startup.txt", config = root / "data/veloran/config.json";
    const fs::path progressShot = screensFolder() / "startup-progress.png";
    const fs::path previews = fs::path(std::getenv("XDG_CACHE_HOME")) / "veloran/previews";
    fs::remove(progressShot);
    // A cold start is watched: a cache of this test's own, not the one the run's tests share.
    if (fs::is_symlink(previews)) fs::remove(previews);

    // A first start, its previews rendering (nothing in the cache), closed half a second after its
    // window shows: the process ends within a second, status 0, and leaves nothing half-made.
    pid_t pid = spawnProgram({}, log);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(until([&] { return shelltest::showsWindow(pid); }, 60)) << readFile(log);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(shelltest::showsWindow(pid, true));
    // The close reaches the program through the X server, which a loaded machine may deliver
    // seconds late: the second is counted from the program's taking it (its first line of quitting).
    std::optional<Clock::time_point> taken;
    std::optional<int> status;
    const auto giveUp = Clock::now() + std::chrono::seconds(10);
    while (!status && Clock::now() < giveUp) {
        if (!taken && readFile(log).find("Veloran: stopping the engine") != std::string::npos) taken = Clock::now();
        status = exitWithin(pid, 0.02);
    }
    const auto ended = Clock::now();
    if (!status) status = waitExit(pid, 0);
    if (!taken && readFile(log).find("Veloran: stopping the engine") != std::string::npos) taken = ended;
    EXPECT_EQ(status, 0) << readFile(log);
    ASSERT_TRUE(taken) << readFile(log);
    EXPECT_LT(ended - *taken, std::chrono::seconds(1) * SanitizerSlowdown);
    EXPECT_EQ(readFile(log).find("Veloran: engine running"), std::string::npos) << "the start-up had ended already";
    EXPECT_FALSE(fs::exists(config)) << "the configuration was saved";
    // (A slow machine may close the program before its first preview was kept.)
    if (fs::exists(previews)) {
        for (const auto& entry : fs::directory_iterator(previews)) EXPECT_EQ(entry.path().extension(), ".rgba") << entry.path();
    }

    // The next start renders the previews the first did not keep, showing how many of how many are
    // done below "Initializing Engine...", until the editor shows.
    fs::remove(log);
    // (The previews may all render within a second: the control table is written every 50 ms.)
    const Environment watched = {{"VLR_UI_DUMP", dump.string()},
                                 {"VLR_UI_DUMP_INTERVAL", "0.05"},
                                 {"VLR_UI_PROGRESS_SCREENSHOT", progressShot.string()},
                                 {"VLR_STARTUP_REPORT", report.string()}};
    pid = spawnProgram(watched, log);
    ASSERT_GT(pid, 0);
    const std::regex progress("Preparing previews ([0-9]+) of 170");
    std::smatch counts;
    std::string shown;
    EXPECT_TRUE(until([&] { return std::regex_match(shown = dumpedText(dump, "startup-progress"), counts, progress); }, 60))
        << shown << readFile(log);
    EXPECT_EQ(dumpedText(dump, "startup-status"), "Initializing Engine...");
    EXPECT_TRUE(until([&] { return fs::exists(progressShot) && fs::exists(report); }, 120)) << readFile(log);
    // (The control table is written a few times a second: the editor's may come after the report.)
    EXPECT_TRUE(until([&] { return dumpedText(dump, "startup-progress").empty(); }, 10)) << "still shown in the editor";
    EXPECT_NE(readFile(report).find("previews_rendered "), std::string::npos);
    EXPECT_EQ(readFile(report).find("previews_rendered 0\n"), std::string::npos) << readFile(report);
    kill(pid, SIGTERM);
    EXPECT_EQ(waitExit(pid, 30), 0) << readFile(log);
    shelltest::refreshShellContactSheet();

    // With every preview in the cache the start-up screen shows the spinner and its line only.
    fs::remove(report);
    const fs::path warmShot = root / "warm-progress.png";
    auto warm = watched;
    warm["VLR_UI_PROGRESS_SCREENSHOT"] = warmShot.string();
    pid = spawnProgram(warm, log);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(until([&] { return fs::exists(report); }, 60)) << readFile(log);
    EXPECT_NE(readFile(report).find("previews_rendered 0\n"), std::string::npos) << readFile(report);
    EXPECT_FALSE(fs::exists(warmShot));
    kill(pid, SIGTERM);
    EXPECT_EQ(waitExit(pid, 30), 0) << readFile(log);
}
