// The program against files and calls that never end, as a user with bad luck meets them, on an X
// server of the test's own: File > Open does not offer a FIFO named like a workspace, a config.json
// that holds nothing usable is kept aside while the program starts, and an engine call that never
// returns (the test build's hook) does not keep SIGTERM from ending the program within a few
// seconds, with the preferences saved and the reason on standard error. FIFOs in place of the
// stored files read at start-up are not waited for.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/shell/QuitWatchdog.h"
#include "tests/support/ProgramDriver.h"

namespace fs = std::filesystem;
using veloran::test::ProgramDriver;
using veloran::test::readFile;

namespace {

// The files beside `file` whose names start with its name and the tag.
std::vector<fs::path> keptBeside(const fs::path& file, const std::string& tag) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().rfind(file.filename().string() + tag, 0) == 0) found.push_back(entry.path());
    return found;
}

}  // namespace

TEST(HungEngineProgramTest, NoFifoIsOfferedAndAHungEngineCallDoesNotKeepSigtermFromEndingTheProgram) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
    if (const auto missing = ProgramDriver::missingTools(); !missing.empty()) GTEST_SKIP() << missing;
    const fs::path root = fs::path(std::getenv("VELORAN_TEST_ROOT")) / "hung", home = root / "home";
    const fs::path config = home / "data/veloran/config.json", defaults = home / "config/veloran/defaults.json";
    const fs::path trigger = root / "hang-now";
    fs::create_directories(config.parent_path());
    fs::create_directories(defaults.parent_path());
    // A configuration whose sections are all texts: nothing in it can be loaded.
    const std::string unusable = R"({"layout": "wide", "shaders": "none"})";
    std::ofstream(config, std::ios::binary) << unusable;
    // No welcome screen or tour over the editor.
    std::ofstream(defaults) << R"({"veloran_welcome_enabled": false, "veloran_help_autostarted": true})";
    // In the folder File > Open starts in: a workspace and a FIFO named like one.
    std::ofstream(home / "show.json") << "{}";
    ASSERT_EQ(::mkfifo((home / "workspace.json").c_str(), 0600), 0);

    const fs::path build = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
    ProgramDriver program({.program = build / "tests/veloran_engine_hang",
                           .folder = root,
                           .home = home,
                           .environment = {{"VLR_TEST_HANG_ENGINE", trigger.string()}}});
    ASSERT_TRUE(program.start()) << program.log();
    ASSERT_TRUE(program.waitFor("canvas", 90)) << program.log();

    // The program started with the defaults; the file it could not use is kept as it was.
    const auto aside = keptBeside(config, ".unreadable-");
    ASSERT_EQ(aside.size(), 1u) << program.log();
    EXPECT_EQ(readFile(aside[0]), unusable);

    // Ctrl+O: the dialog lists the workspace, not the FIFO.
    ASSERT_TRUE(program.key("ctrl+o"));
    ASSERT_TRUE(program.waitFor("fileDialog.entry.show.json")) << program.log();
    EXPECT_FALSE(program.shows("fileDialog.entry.workspace.json"));

    // An engine call that never returns, then SIGTERM: the program gives up on the engine after
    // a few seconds, says so and exits non-zero, its preferences on disk.
    std::ofstream(trigger) << "";
    ASSERT_TRUE(veloran::test::until(
        [&] { return program.log().find("test hook: an engine call that never returns") != std::string::npos; }, 30))
        << program.log();
    EXPECT_EQ(program.terminate(QuitWatchdog::DefaultSeconds + 10), QuitWatchdog::HungExitCode) << program.log();
    const std::string output = program.log();
    EXPECT_NE(output.find("the engine did not stop within"), std::string::npos) << output;
    EXPECT_NE(output.find("the preferences are saved"), std::string::npos) << output;
    const auto stored = nlohmann::json::parse(readFile(defaults), nullptr, false);
    ASSERT_TRUE(stored.is_object()) << readFile(defaults);
    EXPECT_EQ(stored.value("veloran_welcome_enabled", true), false);
}

// Every stored file the program reads at start-up is a FIFO that no writer ever opens: none is
// waited for. The preferences and the configuration are kept aside as unreadable, the program
// starts with the defaults, and SIGTERM ends it cleanly.
TEST(HungEngineProgramTest, FifosInPlaceOfTheStoredFilesReadAtStartUpAreNotWaitedFor) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
    if (const auto missing = ProgramDriver::missingTools(); !missing.empty()) GTEST_SKIP() << missing;
    ProgramDriver program;
    const fs::path preferences = program.configHome() / "veloran", data = program.dataHome() / "veloran";
    const fs::path defaults = preferences / "defaults.json", config = data / "config.json";
    for (const fs::path& fifo : {defaults, preferences / "bookmarks.json", config, data / "veloran/strands/Night.json"}) {
        fs::create_directories(fifo.parent_path());
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << fifo;
    }
    ASSERT_TRUE(program.start()) << program.log();
    ASSERT_TRUE(program.waitFor("canvas", 90)) << program.log();
    EXPECT_EQ(keptBeside(defaults, ".unreadable-").size(), 1u) << program.log();
    EXPECT_EQ(keptBeside(config, ".unreadable-").size(), 1u) << program.log();
    EXPECT_EQ(program.terminate(), 0) << program.log();
}

// A long engine job (the test build's hook holds the engine's state, as opening a big workspace
// does) never freezes the window: every view a user reaches meanwhile draws from what the editor
// already read, and answers.
TEST(HungEngineProgramTest, EveryViewAnswersWhileALongEngineJobHoldsTheEngine) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
    if (const auto missing = ProgramDriver::missingTools(); !missing.empty()) GTEST_SKIP() << missing;
    const fs::path root = fs::path(std::getenv("VELORAN_TEST_ROOT")) / "held", home = root / "home";
    const fs::path trigger = root / "hold-now";
    fs::create_directories(home / "config/veloran");
    std::ofstream(home / "config/veloran/defaults.json")
        << R"({"veloran_welcome_enabled": false, "veloran_help_autostarted": true})";
    // A node to select: one effect in the stored configuration.
    fs::create_directories(home / "data/veloran");
    std::ofstream(home / "data/veloran/config.json")
        << R"({"shaders": {"held-node": {"shaderType": 1, "shaderId": "held-node", "x": 300, "y": 200}}})";
    const fs::path build = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
    ProgramDriver program({.program = build / "tests/veloran_engine_hang",
                           .folder = root,
                           .home = home,
                           .environment = {{"VLR_TEST_HOLD_ENGINE", trigger.string()}}});
    ASSERT_TRUE(program.start()) << program.log();
    std::string card;
    ASSERT_TRUE(program.waitUntil([&] {
        for (const auto& c : program.controls())
            if (c.id.rfind("node-", 0) == 0 && c.id.rfind("node-picture-", 0) != 0) return !(card = c.id).empty();
        return false;
    }, 90)) << program.log();

    // The engine busy with a long job from now on.
    std::ofstream(trigger) << "";
    const auto held = [&] { return program.log().find("test hook: the engine is held") != std::string::npos; };
    ASSERT_TRUE(veloran::test::until(held, 30)) << program.log();
    const veloran::test::LoopWatch loop(program);

    // The sidebar's tabs with their catalogues, the inspector, the audio panel and stage mode.
    const auto selected = [&](const std::string& id) {
        return program.waitUntil([&] {
            const auto c = program.control(id);
            return c && c->selected;
        }, 20);
    };
    for (const char* tab : {"sidebar-tab-Effects", "sidebar-tab-Osc", "sidebar-tab-Library", "sidebar-tab-Strands",
                            "sidebar-tab-Sources"}) {
        ASSERT_TRUE(program.click(tab)) << tab;
        EXPECT_TRUE(selected(tab)) << tab << " did not answer\n" << program.log();
    }
    ASSERT_TRUE(program.click(card));
    EXPECT_TRUE(program.waitFor("inspector", 20)) << program.log();
    ASSERT_TRUE(program.click("audio-panel-toggle"));
    EXPECT_TRUE(program.waitFor("audio-panel", 20)) << program.log();
    ASSERT_TRUE(program.click("stage-mode-toggle"));
    EXPECT_TRUE(program.waitForGone("canvas", 20)) << program.log();
    ASSERT_TRUE(program.click("stage-mode-toggle"));
    EXPECT_TRUE(program.waitFor("canvas", 20)) << program.log();
    EXPECT_TRUE(held()) << "the engine was held throughout";
    EXPECT_EQ(program.log().find("test hook: the engine is free"), std::string::npos) << program.log();
    std::printf("longest time without a frame while the engine was held: %.2f s\n", loop.longestGap());

    // The job ends: the editor catches up and the program quits as usual.
    fs::remove(trigger);
    ASSERT_TRUE(veloran::test::until(
        [&] { return program.log().find("test hook: the engine is free") != std::string::npos; }, 30))
        << program.log();
    EXPECT_EQ(program.quit(), 0) << program.log();
}
