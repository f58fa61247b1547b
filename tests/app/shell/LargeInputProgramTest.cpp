// The real program against input too large or partly unreadable, as users meet it: a movie of
// 8192 x 8192 kept in the configuration (the editor comes at every launch, with the output scaled
// down), workspaces of 400 and 5000 nodes (refused at once with a toast, the graph kept) and a
// workspace with nodes that cannot be loaded (told, and the file kept beside its first save). The
// window keeps answering throughout: the driver times the program's loop from its table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/platform/media/MovieFixtures.h"
#include "tests/support/ProgramDriver.h"

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace veloran::test;

namespace {

// The longest the window may go without a turn of its loop here. It answers within half a second
// on a machine with cores to spare; a test machine running many programs at once on two cores
// stalls any program now and then for up to a second or so, while the faults this guards against
// froze the window for 10 to 30 seconds.
constexpr double Answering = 2.5;

void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The program's stored configuration and defaults (the welcome screen off, the recent workspaces).
void prepare(ProgramDriver& program, const json& configuration, const std::vector<fs::path>& recent = {}) {
    write(program.dataHome() / "veloran/config.json", configuration.dump());
    // The list is stored as its JSON text, each entry under a UUID.
    json entries = json::array();
    for (size_t i = 0; i < recent.size(); ++i)
        entries.push_back({{"id", "00000000-0000-0000-0000-00000000000" + std::to_string(i)},
                           {"name", recent[i].stem().string()}, {"path", recent[i].string()}, {"lastOpened", 0.0}});
    write(program.configHome() / "veloran/defaults.json",
          json{{"veloran_welcome_enabled", false}, {"veloran.recentWorkspaces", entries.dump()}}.dump());
}

// A workspace of HSB nodes as the program saves them (each with its parameters and their
// oscillators: about 8 KB a node), cabled in chains of eight.
json workspaceOf(int nodes) {
    json shaders = json::object(), cables = json::object();
    const auto parameter = [](const std::string& name, const std::string& id, double value) {
        return json{{"name", name}, {"paramId", name + "-" + id}, {"value", value}, {"intValue", int(value)},
                    {"boolValue", value > 0.0001}, {"favorited", false}, {"midiDescriptor", ""},
                    {"r", 0.0}, {"g", 0.0}, {"b", 0.0}, {"a", 1.0}};
    };
    for (int i = 0; i < nodes; ++i) {
        const std::string id = "node-" + std::to_string(i);
        json parameters = json::object(), oscillators = json::object();
        for (const char* name : {"Hue", "Saturation", "Brightness", "Amount"}) {
            parameters[name] = parameter(name, id, 0.5);
            oscillators[name] = {{"Frequency", parameter("Frequency", id + name, 2.0)},
                                 {"Wave Shape", parameter("Wave Shape", id + name, 3.0)}};
        }
        shaders[id] = {{"shaderType", 1}, {"shaderId", id}, {"x", 220.0 * (i % 40)}, {"y", 200.0 * (i / 40)},
                       {"param", parameters}, {"osc", oscillators}};
        if (i % 8)
            cables["cable-" + std::to_string(i)] = {{"id", "cable-" + std::to_string(i)}, {"type", 0},
                                                    {"start", "node-" + std::to_string(i - 1)}, {"end", id},
                                                    {"inputSlot", 0}, {"outputSlot", 0}};
    }
    return {{"shaders", shaders}, {"connections", cables}};
}

// Opens the recent workspace at `index` from the File menu. The submenu opens as the pointer
// comes over its title; the click there may find it open and close it: then it is clicked again.
bool openRecent(ProgramDriver& program, int index) {
    const std::string entry = "openRecent." + std::to_string(index);
    if (!program.click("menu-File")) return false;
    for (int attempt = 0; attempt < 3; ++attempt)
        if (program.click("menu-Open Recent") && program.waitFor(entry, 5)) return program.click(entry);
    return false;
}

}  // namespace

TEST(LargeInputProgramTest, ABigMovieKeptInTheConfigurationComesScaledDownAtEveryLaunch) {
    if (const std::string missing = ProgramDriver::missingTools(); !missing.empty()) GTEST_SKIP() << missing;
    const std::string movie = movietest::bigMovie();
    ASSERT_TRUE(fs::exists(movie)) << "the ffmpeg tool is needed";
    ProgramDriver program;
    prepare(program, {{"sources",
                       {{"big",
                         {{"path", movie}, {"id", "big"}, {"sourceName", "big8192.mov"}, {"videoSourceType", 1},
                          {"mute", true}, {"volume", 0.5}, {"boomerang", false}, {"settings", json::object()},
                          {"x", 100.0}, {"y", 100.0}}}}}});
    for (int launch = 1; launch <= 2; ++launch) {
        SCOPED_TRACE("launch " + std::to_string(launch));
        ASSERT_TRUE(program.start()) << "Xvfb or the program did not start";
        ASSERT_TRUE(program.waitFor("node-big8192.mov", 90)) << program.log();
        // Frames of 2880 x 2880 (3840 x 2160 pixels in all), one of them cached.
        EXPECT_TRUE(program.waitUntil([&] { return program.log().find("FileSource: cached 1 frames (~31.6 MB est)") !=
                                                   std::string::npos; }))
            << program.log();
        LoopWatch watch(program);
        int tables = 0;
        program.waitUntil([&] { return ++tables > 20; });  // two seconds of the editor over the movie
        EXPECT_LT(watch.longestGap(), Answering);
        std::cout << "longest turn of the loop: " << watch.longestGap() << " s\n";
        EXPECT_TRUE(program.running());
        EXPECT_EQ(program.quit(), 0) << program.log();
    }
}

TEST(LargeInputProgramTest, WorkspacesTooLargeAreRefusedAtOnceAndSkippedNodesAreToldAndKeptBesideTheFirstSave) {
    if (const std::string missing = ProgramDriver::missingTools(); !missing.empty()) GTEST_SKIP() << missing;
    ProgramDriver program;
    const fs::path folder = program.home() / "Workspaces";
    const fs::path many = folder / "Four hundred.json", most = folder / "Five thousand.json",
                   skipped = folder / "Skipped.json";
    write(many, workspaceOf(400).dump(4));
    write(most, workspaceOf(5000).dump(4));
    EXPECT_GT(fs::file_size(most), uintmax_t(30) << 20);
    // Four nodes: one loads; two are of kinds no build makes and one names its kind in a text.
    json partial = workspaceOf(1);
    partial["shaders"]["unknown"] = {{"shaderType", 2147483647}, {"x", 300.0}, {"y", 0.0}};
    partial["shaders"]["negative"] = {{"shaderType", -1}, {"x", 600.0}, {"y", 0.0}};
    partial["shaders"]["mistyped"] = {{"shaderType", "1"}, {"x", 900.0}, {"y", 0.0}};
    const std::string partialText = partial.dump(4);
    write(skipped, partialText);
    prepare(program, workspaceOf(1), {many, most, skipped});
    ASSERT_TRUE(program.start()) << "Xvfb or the program did not start";
    ASSERT_TRUE(program.waitFor("node-HSB", 90)) << program.log();

    struct Refused {
        int index;
        const char* toast;
    };
    for (const Refused& r :
         {Refused{0, "Could not open \"Four hundred.json\": it has 400 nodes, more than the 200 a workspace may have"},
          Refused{1, "Could not open \"Five thousand.json\": it is larger than the 16 MB a workspace may be"}}) {
        SCOPED_TRACE(r.toast);
        LoopWatch watch(program);
        ASSERT_TRUE(openRecent(program, r.index)) << program.log();
        EXPECT_TRUE(program.waitForText("toast-message", r.toast, 30)) << program.log();
        EXPECT_LT(watch.longestGap(), Answering);
        std::cout << "longest turn of the loop: " << watch.longestGap() << " s\n";
        // The graph the user had stays.
        EXPECT_TRUE(program.shows("node-HSB"));
    }

    ASSERT_TRUE(openRecent(program, 2)) << program.log();
    EXPECT_TRUE(program.waitForText("toast-message", "3 entries could not be loaded", 30)) << program.log();
    const auto keptBeside = [&] {
        std::vector<fs::path> kept;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().rfind("Skipped.json.before-", 0) == 0) kept.push_back(entry.path());
        return kept;
    };
    EXPECT_TRUE(keptBeside().empty());
    ASSERT_TRUE(program.key("ctrl+s"));
    ASSERT_TRUE(until([&] { return read(skipped) != partialText; }, 20)) << program.log();
    const auto kept = keptBeside();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(read(kept[0]), partialText);
    EXPECT_EQ(json::parse(read(skipped))["shaders"].size(), 1u);
    EXPECT_EQ(program.quit(), 0) << program.log();
}
