// Large workspaces opened in the real program with File > Open, as a performer opens a show: a
// DirtyPlasma source and rows of twelve effects, made through the bridge by the test's own engine
// and saved, then opened while the canvas shows every node's live picture, so the engine's and the
// window's contexts draw side by side the whole time. Freed memory is filled with a pattern
// (MALLOC_PERTURB_), so a read of the driver's freed lists crashes instead of passing unseen.
// Quitting then stops the engine in the middle of a frame of seconds and saves the graph; quitting
// while a workspace is still being built stops the build and saves no part of it.
//
// The suite opens a 50-node workspace three times; VELORAN_WITH_LARGE_WORKSPACES=1 runs the full
// check: ten opens each of a 50- and a 200-node workspace (minutes on two cores).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/LargeWorkspace.h"
#include "tests/support/ProgramDriver.h"

namespace fs = std::filesystem;
using namespace veloran::test;

namespace {

using large_workspace::RowLength;
// How long the program draws a workspace after it showed its first row.
constexpr double WatchSeconds = 10;

// The nodes of a stored configuration (-1 when there is none to read).
int savedNodes(const fs::path& config) {
    const auto document = nlohmann::json::parse(readFile(config), nullptr, false);
    if (!document.is_object()) return -1;
    int nodes = 0;
    for (const char* section : {"shaders", "sources"})
        if (const auto it = document.find(section); it != document.end() && it->is_object()) nodes += int(it->size());
    return nodes;
}

int nodeCards(const ProgramDriver& program) {
    int cards = 0;
    for (const auto& control : program.controls())
        if (control.id.rfind("node-", 0) == 0) ++cards;
    return cards;
}

}  // namespace

TEST(LargeWorkspaceProgramTest, OpeningLargeWorkspacesOnTwoCoresNeverCrashes) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
    if (const auto missing = ProgramDriver::missingTools(); !missing.empty()) GTEST_SKIP() << missing;
    const char* full = std::getenv("VELORAN_WITH_LARGE_WORKSPACES");
    const bool everything = full && std::string(full) == "1";
    struct Run {
        int nodes, opens;
    };
    const std::vector<Run> runs = everything ? std::vector<Run>{{50, 10}, {200, 10}} : std::vector<Run>{{50, 3}};

    const fs::path root = testRoot(), home = root / "home", config = home / "data/veloran/config.json";
    fs::create_directories(home / "config/veloran");
    std::ofstream(home / "config/veloran/defaults.json")
        << R"({"veloran_welcome_enabled": false, "veloran_help_autostarted": true})";
    ProgramDriver program({.folder = root / "program",
                           .home = home,
                           .environment = {{"LP_NUM_THREADS", "2"}, {"MALLOC_PERTURB_", "85"}}});
    for (const Run& run : runs) {
        const std::string name = "show" + std::to_string(run.nodes) + ".json";
        ASSERT_TRUE(large_workspace::write(home / name, run.nodes)) << name;
        for (int open = 0; open < run.opens; ++open) {
            SCOPED_TRACE(name + ", open " + std::to_string(open + 1));
            // Each start from an empty graph: opening adds the workspace's nodes to the graph.
            fs::remove(config);
            // What went wrong when a step fails: a program that ended on a signal crashed.
            const auto outcome = [&] {
                const std::string state =
                    program.running() ? "running" : "ended with status " + std::to_string(program.waitForExit(1));
                return "the program is " + state + "\n" + program.log();
            };
            ASSERT_TRUE(program.start()) << outcome();
            ASSERT_TRUE(program.waitFor("canvas", 90)) << outcome();
            ASSERT_TRUE(program.click("menu-File")) << outcome();
            ASSERT_TRUE(program.click("menu-Open...")) << outcome();
            ASSERT_TRUE(program.click("fileDialog.entry." + name)) << outcome();
            ASSERT_TRUE(program.click("fileDialog.confirm")) << outcome();
            // The first row on the canvas, every picture live; then a while of drawing them.
            EXPECT_TRUE(program.waitUntil([&] { return nodeCards(program) >= RowLength || !program.running(); }, 120))
                << outcome();
            program.waitUntil([&] { return !program.running(); }, WatchSeconds);
            ASSERT_TRUE(program.running()) << outcome();
            // Quitting stops the engine well within the quit's patience, however heavy the graph,
            // and saves the graph: the configuration is written again at quit.
            fs::remove(config);
            const int status = program.quit(60);
            EXPECT_EQ(status, 0) << program.log();
            EXPECT_EQ(savedNodes(config), run.nodes) << program.log();
        }
        // Quitting while the engine builds the workspace's nodes stops the build and saves it whole
        // (the build ended before the quit) or not at all, never a part taken for the whole; the
        // workspace's file stays as it was.
        SCOPED_TRACE(name + ", quit while it opens");
        const std::string stored = readFile(home / name);
        fs::remove(config);
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.waitFor("canvas", 90)) << program.log();
        ASSERT_TRUE(program.click("menu-File"));
        ASSERT_TRUE(program.click("menu-Open..."));
        ASSERT_TRUE(program.click("fileDialog.entry." + name));
        ASSERT_TRUE(program.click("fileDialog.confirm"));
        ASSERT_TRUE(program.waitUntil([&] { return program.log().find("Opening the workspace") != std::string::npos; }, 60))
            << program.log();
        EXPECT_EQ(program.quit(60), 0) << program.log();
        const int saved = fs::exists(config) ? savedNodes(config) : 0;
        EXPECT_TRUE(saved == 0 || saved == run.nodes) << saved << " nodes saved\n" << program.log();
        EXPECT_EQ(readFile(home / name), stored);
    }
}


// The action bar's "Capture screenshot" on a 200-node workspace (its ticks take seconds on two
// cores) saves the picture each time. Only with VELORAN_WITH_LARGE_WORKSPACES=1: the suite checks
// the same with a slowed engine (ShellProgramTest).
TEST(LargeWorkspaceProgramTest, TheActionBarsScreenshotOfA200NodeWorkspaceIsSaved) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
    if (const auto missing = ProgramDriver::missingTools(); !missing.empty()) GTEST_SKIP() << missing;
    const char* full = std::getenv("VELORAN_WITH_LARGE_WORKSPACES");
    if (!full || std::string(full) != "1") GTEST_SKIP() << "VELORAN_WITH_LARGE_WORKSPACES=1 runs it";
    const fs::path root = testRoot(), home = root / "home", shots = root / "shots";
    fs::create_directories(home / "config/veloran");
    fs::create_directories(shots);
    std::ofstream(home / "config/veloran/defaults.json")
        << nlohmann::json{{"veloran_welcome_enabled", false},
                          {"veloran_help_autostarted", true},
                          {"veloran.screenshotFolderBookmark", fs::canonical(shots).string()}}
               .dump();
    ASSERT_TRUE(large_workspace::write(home / "show200.json", 200));
    ProgramDriver program({.folder = root / "program", .home = home, .environment = {{"LP_NUM_THREADS", "2"}}});
    ASSERT_TRUE(program.start()) << program.log();
    ASSERT_TRUE(program.waitFor("canvas", 90)) << program.log();
    ASSERT_TRUE(program.click("menu-File"));
    ASSERT_TRUE(program.click("menu-Open..."));
    ASSERT_TRUE(program.click("fileDialog.entry.show200.json"));
    ASSERT_TRUE(program.click("fileDialog.confirm"));
    ASSERT_TRUE(program.waitUntil([&] { return nodeCards(program) >= RowLength; }, 120)) << program.log();
    program.waitUntil([] { return false; }, WatchSeconds);
    for (int shot = 1; shot <= 3; ++shot) {
        SCOPED_TRACE("capture " + std::to_string(shot));
        ASSERT_TRUE(program.waitForGone("toast-message", 30));
        ASSERT_TRUE(program.click("action-bar-screenshot"));
        const auto clicked = std::chrono::steady_clock::now();
        // The first draws the whole chain at full size again: a long tick.
        const std::string told = program.textOnceShown("toast-message", 240);
        EXPECT_EQ(told.rfind("Screenshot saved to shots as veloran_", 0), 0u) << told;
        std::cout << "[ capture " << shot << " ] told after "
                  << std::chrono::duration<double>(std::chrono::steady_clock::now() - clicked).count() << " s\n";
    }
    EXPECT_EQ(program.quit(60), 0) << program.log();
}
