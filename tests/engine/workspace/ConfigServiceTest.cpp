// The configuration document: its text form, the order of its sections, section-by-section
// loading with errors on the standard error stream, workspaces, and saves that never lose the
// previous file.
#include <csignal>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/midi/MidiService.h"
#include "engine/model/Constants.h"
#include "engine/model/OscillationService.h"
#include "engine/model/ParameterService.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/shaders/ShaderCatalogue.h"
#include "platform/files/Files.h"
#include "tests/engine/persistence/PersistenceTestSupport.h"

using namespace persistence_test;
using ::testing::HasSubstr;

namespace {

// In the order in which a save builds the sections. Loading follows another order, and the file a
// third one, sorted by key.
const std::vector<std::string> AllSectionKeys = {"midi", "midiSmoothing", "osc",     "shaders",    "layout",
                                                 "sources", "connections", "strands", "parameters", "audio",
                                                 "webServices"};

// The section keys in the order of the calls, one list for building and one for loading.
struct Calls {
    std::vector<std::string> written;
    std::vector<std::string> loaded;
};

// A row that writes {"section": key} and records what is done with it; `onLoad` may throw.
ConfigSection recordingRow(const std::string& key, Calls& calls,
                           std::function<void(const json&)> onLoad = nullptr) {
    // The second value is the name used in error messages, as in "Error loading midi-name config".
    // The functions copy the key but refer to `calls`, which therefore has to live as long as the
    // row is used.
    return {key, key + "-name",
            [&calls, key] {
                calls.written.push_back(key);
                return json{{"section", key}};
            },
            [&calls, key, onLoad](const json& section) {
                // Recorded before onLoad runs, so a section whose loading throws still appears in
                // the list.
                calls.loaded.push_back(key);
                if (onLoad) onLoad(section);
            },
            nullptr};
}

class ConfigServiceTest : public ConfigFixture {
protected:
    // Replaces the real sections, so that a save or load reaches no other service.
    void useRecordingRows() {
        config->sections.clear();
        for (const std::string& key : AllSectionKeys) config->sections.push_back(recordingRow(key, calls));
    }
    fs::path folder = freshFolder("config");
    Calls calls;
};

TEST_F(ConfigServiceTest, WritesEverySectionSortedByKeyWithFourSpaceIndentAndNoFinalNewline) {
    useRecordingRows();
    config->setCurrentWorkspace(std::make_shared<Workspace>(Workspace{"Live set", "/shows/live.json"}));
    fs::path path = folder / "config.json";
    ASSERT_TRUE(config->saveConfigToPath(path.string()));

    // Sections are built in the services' order, whatever order the file lists them in.
    EXPECT_EQ(calls.written, AllSectionKeys);

    std::string text = readFile(path);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), '\n');
    // rfind with position 0 can match at the start only, so this compares the beginning of the
    // text.
    EXPECT_EQ(text.rfind("{\n    \"audio\": {\n        \"section\": \"audio\"\n    },\n", 0), 0u) << text;
    const std::vector<std::string> fileOrder = {"audio",  "configType", "connections", "layout",
                                                "midi",   "midiSmoothing", "osc",      "parameters",
                                                "shaders", "sources",   "strands",     "webServices",
                                                "workspace"};
    // Each key must be found further on than the one before. The search text includes the line
    // break and four spaces, so it matches top-level keys only, and the closing quote keeps "midi"
    // from matching "midiSmoothing". The first key is found at 1, right after the brace.
    size_t last = 0;
    for (const std::string& key : fileOrder) {
        size_t at = text.find("\n    \"" + key + "\": ");
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GT(at, last) << key;
        last = at;
    }
    json document = json::parse(text);
    EXPECT_EQ(document["configType"], "full");
    EXPECT_EQ(document["workspace"], (json{{"name", "Live set"}, {"path", "/shows/live.json"}}));
    // The document remembered as last saved is the one that went into the file.
    EXPECT_EQ(config->lastSavedConfig(), document);
}

TEST_F(ConfigServiceTest, DocumentCarriesTheSectionsOfTheServicesBuiltSoFar) {
    // Uses the real sections, unlike the tests with recording rows.
    json document = config->currentConfig();
    EXPECT_EQ(document["configType"], "full");
    EXPECT_EQ(document["layout"], LayoutStateService::getInstance()->config());
    for (const char* key : {"osc", "parameters", "strands"}) EXPECT_TRUE(document.contains(key)) << key;
    // Without a current workspace the key is left out altogether, not written as null.
    EXPECT_FALSE(document.contains("workspace"));

    // Each section has one row; a second row for a key would never be used.
    std::set<std::string> keys;
    for (const ConfigSection& row : defaultConfigSections()) EXPECT_TRUE(keys.insert(row.key).second) << row.key;
}

// Saves asked for while holds live are written once, when the last hold ends, with what is then
// current; without a request nothing is written.
TEST_F(ConfigServiceTest, SavesAskedForDuringAHoldAreWrittenOnceWhenTheLastHoldEnds) {
    useRecordingRows();
    const fs::path file = ConfigService::defaultConfigPath();
    // With the file gone, its presence later shows that a save has taken place.
    fs::remove(file);
    {
        ConfigService::SaveHold outer;
        {
            ConfigService::SaveHold inner;
            config->saveConfig();
            config->saveConfig();
        }
        // The inner hold has ended but the outer one has not, so this request has to wait too.
        config->saveConfig();
        // A request that is held back does not count as a failure, so flushing reports true. The
        // sections have not even been built at this point.
        EXPECT_TRUE(config->flushSaves());
        EXPECT_FALSE(fs::exists(file));
        EXPECT_TRUE(calls.written.empty());
    }
    EXPECT_TRUE(config->flushSaves());
    EXPECT_TRUE(fs::exists(file));
    // Three requests were made, yet each key appears once. Two writes would have listed the keys
    // twice.
    EXPECT_EQ(calls.written, AllSectionKeys) << "written once";
    fs::remove(file);
    { ConfigService::SaveHold unused; }
    EXPECT_TRUE(config->flushSaves());
    EXPECT_FALSE(fs::exists(file));
}

// The model announces its changes without knowing who listens; each one reaches config.json.
TEST_F(ConfigServiceTest, ChangesAnnouncedByTheModelAreSavedToConfigJson) {
    const fs::path file = ConfigService::defaultConfigPath();
    auto* parameters = ParameterService::getInstance();
    auto* oscillation = OscillationService::getInstance();
    // Must be known to the service before the second change below can select it.
    auto oscillator = std::make_shared<WaveformOscillator>(std::make_shared<Parameter>("Speed", 0.5f, 0.0f, 1.0f));
    oscillation->addOscillator(oscillator);
    auto bound = std::make_shared<Parameter>("Level", 0.5f, 0.0f, 1.0f);
    // One change to the model: what to call it in a failure message, how to make it, and how to
    // recognise it in the saved document.
    struct Change {
        const char* what;
        std::function<void()> make;
        std::function<bool(const json& saved)> isSaved;
    };
    // The first two changes are looked for in their own sections. The third is checked by
    // comparing the whole file with the last saved document.
    const Change changes[] = {
        {"favourite shader", [&] { parameters->toggleFavoriteShader(ShaderTypeFeedback); },
         [](const json& saved) {
             return saved["parameters"]["favoriteShaders"] == json::array({ShaderTypeFeedback});
         }},
        {"selected oscillator", [&] { oscillation->selectOscillator(oscillator, oscillator->parameter); },
         [&](const json& saved) { return saved["osc"].contains(oscillator->parameter->paramId); }},
        {"MIDI binding", [&] { MidiService::getInstance()->bindParameter(bound, "CC 7 / 1"); },
         [&](const json& saved) { return saved == config->lastSavedConfig(); }},
    };
    for (const Change& change : changes) {
        // Finishes saves left over from earlier steps before the file is removed. Otherwise a late
        // one could recreate the file and pass for the effect of this change.
        ASSERT_TRUE(config->flushSaves());
        fs::remove(file);
        change.make();
        ASSERT_TRUE(config->flushSaves());
        ASSERT_TRUE(fs::exists(file)) << change.what;
        EXPECT_TRUE(change.isSaved(json::parse(readFile(file)))) << change.what;
    }

    // These services are singletons, so the favourites, selections, oscillator and bindings made
    // here have to be undone for the tests that follow.
    parameters->favoriteShaders.clear();
    parameters->selectedParameter.reset();
    oscillation->selectedOscillator.reset();
    oscillation->removeOscillators({oscillator->parameter});
    // Both maps are cleared under the service's lock, so that no other user of the lock sees one
    // emptied and the other still filled.
    std::lock_guard<std::mutex> guard(MidiService::getInstance()->lock);
    MidiService::getInstance()->bindingsByDescriptor.clear();
    MidiService::getInstance()->bindingsByParamId.clear();
}

TEST_F(ConfigServiceTest, TextSkipsInvalidUtf8AndKeepsOtherCharactersRaw) {
    config->sections = {{"layout", "Layout", [] { return json{{"name", "caf\xc3\xa9 \xff!"}}; }, nullptr, nullptr}};
    fs::path path = folder / "config.json";
    ASSERT_TRUE(config->saveConfigToPath(path.string()));
    EXPECT_THAT(readFile(path), HasSubstr("\"name\": \"caf\xc3\xa9 !\""));
}

TEST_F(ConfigServiceTest, LoadsObjectSectionsInOrderAndReportsEachFailureOnStandardError) {
    useRecordingRows();
    for (ConfigSection& row : config->sections) {
        // Two different failures: at() finds no key "missing" and throws error 403, and in the
        // next row reading the text "osc" as an int throws error 302.
        if (row.key == "midi") row = recordingRow("midi", calls, [](const json& s) { s.at("missing"); });
        if (row.key == "osc") row = recordingRow("osc", calls, [](const json& s) { s.at("section").get<int>(); });
    }
    json document = json::object();
    for (const std::string& key : AllSectionKeys) document[key] = json{{"section", key}};
    document["sources"] = json::array();  // not an object: skipped without a message
    // Null is not an object either, so this section is passed over as well.
    document["audio"] = nullptr;
    document["workspace"] = {{"name", "Set"}, {"path", "/sets/set.json"}};
    fs::path path = folder / "load.json";
    writeFile(path, document.dump());

    testing::internal::CaptureStderr();
    config->loadConfigFromPath(path.string());
    std::string errors = testing::internal::GetCapturedStderr();

    // Nine of the eleven keys: sources and audio were skipped. midi and osc are listed although
    // they threw, and the sections after them were still loaded.
    EXPECT_EQ(calls.loaded, (std::vector<std::string>{"webServices", "layout", "midi", "midiSmoothing", "shaders",
                                                      "connections", "osc", "strands", "parameters"}));
    EXPECT_THAT(errors, HasSubstr("Error loading midi-name config: [json.exception.out_of_range.403]"));
    EXPECT_THAT(errors, HasSubstr("Error loading osc-name config: [json.exception.type_error.302]"));
    // One line for each failure and none for the skipped sections.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2);
    ASSERT_TRUE(config->currentWorkspace());
    EXPECT_EQ(config->currentWorkspace()->path, "/sets/set.json");
    // The loading mark has to be cleared even after sections have thrown; saves are refused during
    // a load.
    EXPECT_FALSE(config->isLoadingConfig());
}

TEST_F(ConfigServiceTest, WorkspaceWithoutPathIsReportedAndKeepsTheCurrentWorkspace) {
    useRecordingRows();
    auto current = std::make_shared<Workspace>(Workspace{"Old", "/old.json"});
    config->setCurrentWorkspace(current);
    fs::path path = folder / "load.json";
    writeFile(path, R"({"layout": {}, "workspace": {"name": "New"}})");

    testing::internal::CaptureStderr();
    config->loadConfigFromPath(path.string());
    std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_THAT(errors, HasSubstr("Error loading Workspace config: "));
    // The same object as before, not merely one with equal contents.
    EXPECT_EQ(config->currentWorkspace(), current);
    // The faulty workspace entry does not stop the other sections from loading.
    EXPECT_EQ(calls.loaded, std::vector<std::string>{"layout"});
}

TEST_F(ConfigServiceTest, DocumentsThatAreNotObjectsLoadNothing) {
    useRecordingRows();
    struct Case {
        const char* name;
        std::optional<std::string> text;  // none: no file at all
        std::string printed;
    };
    // Only the array prints to standard output: it is valid JSON, but not the object that is
    // needed.
    const Case cases[] = {
        {"missing file", std::nullopt, ""},  // a first start: nothing is wrong
        {"empty file", "", ""},
        {"not JSON", "{\"layout\": {", ""},
        {"an array", "[{\"layout\": {}}]", "Failed to parse JSON file.\n"},
    };
    for (const Case& c : cases) {
        // Each case has a file name of its own, so the "missing file" case really finds nothing.
        fs::path path = folder / (std::string(c.name) + ".json");
        if (c.text) writeFile(path, *c.text);
        testing::internal::CaptureStdout();
        config->loadConfigFromPath(path.string());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.name;
        EXPECT_TRUE(calls.loaded.empty()) << c.name;
        EXPECT_FALSE(config->isLoadingConfig()) << c.name;
    }
}

TEST_F(ConfigServiceTest, UnreadableConfigurationIsMovedAsideAndTheDefaultsStay) {
    useRecordingRows();
    // loadConfig reads this fixed path, and only there is an unreadable file moved aside. The
    // tests above load from paths of their own.
    const fs::path path = ConfigService::defaultConfigPath();
    const fs::path container = ConfigService::containerPath();
    // Finds the files moved aside by the start of their names; the rest of the name is left open.
    auto asideFiles = [&] {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(container))
            if (entry.path().filename().string().rfind("config.json.unreadable-", 0) == 0) found.push_back(entry.path());
        return found;
    };
    struct Case {
        const char* name;
        std::string text;
    };
    // The third case begins with a complete object, but the bytes after it make the whole file
    // unreadable.
    const Case cases[] = {
        {"truncated", R"({"layout": {"portrait": tr)"},
        {"invalid UTF-8", "{\"layout\": {\"name\": \"bad \xff\"}}"},
        {"trailing bytes", R"({"layout": {}} trailing)"},
        {"not an object", R"([{"layout": {}}])"},
    };
    for (const Case& c : cases) {
        writeFile(path, c.text);
        // Emptied for each case, so that the lines found below belong to this load.
        channel->lines.clear();
        testing::internal::CaptureStdout();
        config->loadConfig();
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(calls.loaded.empty()) << c.name;
        // Moved, not copied: the old place is empty, and the file set aside holds the same bytes.
        EXPECT_FALSE(fs::exists(path)) << c.name;
        auto aside = asideFiles();
        ASSERT_EQ(aside.size(), 1u) << c.name;
        EXPECT_EQ(readFile(aside[0]), c.text) << c.name;
        bool logged = false;
        // One and the same line has to name both the old and the new path, so that a user can find
        // the file again.
        for (const auto& line : channel->lines)
            logged |= line.find(path.string()) != std::string::npos && line.find(aside[0].string()) != std::string::npos;
        EXPECT_TRUE(logged) << c.name;
        // Removed so that the next case again finds exactly one.
        fs::remove(aside[0]);
    }

    // A FIFO in its place neither hangs the start-up nor stays where the autosave writes.
    {
        // Opening a FIFO for reading normally waits until somebody opens it for writing, so a
        // plain open at this point would block the start-up.
        Fifo fifo(path);
        testing::internal::CaptureStdout();
        config->loadConfig();
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(fifo.rescued());
        auto aside = asideFiles();
        ASSERT_EQ(aside.size(), 1u);
        fs::remove(aside[0]);
    }

    // A configuration larger than a workspace may be is neither read nor loaded (as File > Open
    // refuses it), and is kept aside with the reason.
    {
        // The filler alone reaches the limit, and the JSON around it takes the text just past it.
        // The text is otherwise valid, so its size is the only reason to refuse it.
        const std::string large = R"({"layout": {}, "notes": ")" + std::string(ConfigService::MaxWorkspaceBytes, 'x') + "\"}";
        writeFile(path, large);
        channel->lines.clear();
        testing::internal::CaptureStdout();
        config->loadConfig();
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(calls.loaded.empty());
        auto aside = asideFiles();
        ASSERT_EQ(aside.size(), 1u);
        // Comparing the sizes is enough to show that nothing was cut off.
        EXPECT_EQ(fs::file_size(aside[0]), large.size());
        bool logged = false;
        for (const auto& line : channel->lines)
            logged |= line.find(aside[0].string()) != std::string::npos &&
                      line.find("(it is larger than the 16 MB a workspace may be)") != std::string::npos;
        EXPECT_TRUE(logged);
        fs::remove(aside[0]);
    }

    // A readable, missing or empty file is left where it is.
    for (const char* text : {R"({"layout": {}})", ""}) {
        // An empty file holds nothing worth keeping aside, so it is treated like a readable one.
        writeFile(path, text);
        config->loadConfig();
        EXPECT_EQ(readFile(path), text);
    }
    fs::remove(path);
    testing::internal::CaptureStdout();
    config->loadConfig();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(asideFiles().empty());
}

TEST_F(ConfigServiceTest, StartUpRemovesTheTemporaryFilesOfInterruptedSaves) {
    useRecordingRows();
    const fs::path container = ConfigService::containerPath();
    const fs::path strandsFolder = ConfigService::strandsFolderPath();
    const fs::path preferences = platformfiles::preferencesFolderPath();
    // Temporary files from an hour ago count as left behind, and those just written as still in
    // use.
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // `old` sets the file's time back, and `removed` is what the start-up is expected to do with
    // it.
    struct Case {
        fs::path path;
        bool old;
        bool removed;
    };
    // A temporary file's name has a leading dot, then the target's name ending in .json, then a
    // dot and six letters or digits. The kept files each miss one condition: too new, a suffix of
    // two characters, no .json part, no leading dot, or "-" and "_" in the suffix.
    const Case cases[] = {
        {container / ".config.json.Ab12Cd", true, true},
        {strandsFolder / ".Glow chain.json.x1Y2z3", true, true},
        {preferences / ".bookmarks.json.000aaa", true, true},
        {container / ".config.json.Qw12Er", false, false},  // a save in progress
        {container / ".config.json.ab", true, false},
        {container / ".notes", true, false},
        {container / "config.json.Ab12Cd", true, false},
        {strandsFolder / ".Glow.json.a-b_cd", true, false},
    };
    for (const Case& c : cases) {
        writeFile(c.path, "partial");
        // Has to follow the writing, which sets the time to now.
        if (c.old) fs::last_write_time(c.path, longAgo);
    }
    // Name and age both fit, but this is a folder, and folders are kept.
    fs::create_directories(container / ".folder.json.Zz99Zz");
    fs::last_write_time(container / ".folder.json.Zz99Zz", longAgo);

    testing::internal::CaptureStdout();
    config->loadConfig();
    testing::internal::GetCapturedStdout();
    for (const Case& c : cases) {
        EXPECT_EQ(fs::exists(c.path), !c.removed) << c.path;
        // Does nothing for files already removed and clears away the ones that were kept.
        fs::remove(c.path);
    }
    EXPECT_TRUE(fs::is_directory(container / ".folder.json.Zz99Zz"));
    fs::remove(container / ".folder.json.Zz99Zz");
}

TEST_F(ConfigServiceTest, SaveRequestedDuringALoadWritesNothing) {
    fs::path target = folder / "during-load.json";
    // Starts as true, so the false expected below also proves that the section's loader ran and
    // asked for the save.
    bool saved = true;
    json before = config->lastSavedConfig();
    // The loader asks for a save in the middle of the load. A document built at that moment could
    // mix sections already loaded with ones still to come.
    config->sections = {{"layout", "Layout", [] { return json::object(); },
                         [&](const json&) { saved = config->saveConfigToPath(target.string()); }, nullptr}};
    fs::path path = folder / "load.json";
    writeFile(path, R"({"layout": {}})");
    config->loadConfigFromPath(path.string());
    EXPECT_FALSE(saved);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(config->lastSavedConfig(), before);
}

TEST_F(ConfigServiceTest, RepeatedSavesWriteTheSameBytesAndMatchTheLastSavedDocument) {
    useRecordingRows();
    fs::path path = folder / "config.json";
    ASSERT_TRUE(config->saveConfigToPath(path.string()));
    std::string first = readFile(path);
    ASSERT_TRUE(config->saveConfigToPath(path.string()));
    // Nothing that differs from save to save, such as the time, may enter the document, or an
    // unchanged configuration would look changed.
    EXPECT_EQ(readFile(path), first);
    EXPECT_EQ(config->currentConfig(), config->lastSavedConfig());  // an autosave now writes nothing
}

TEST_F(ConfigServiceTest, WorkspaceFileHasNoWorkspaceSectionButTheDefaultFileRecordsIt) {
    useRecordingRows();
    fs::path workspaceFile = folder / "show.json";
    fs::path defaultFile = folder / "config.json";
    // As the bridge saves a workspace: take the current one out, save, then make the new one current.
    config->takeCurrentWorkspace();
    ASSERT_TRUE(config->saveConfigToPath(workspaceFile.string()));
    // Only now does the service know the new workspace, so the save to the default file can record
    // its name and path.
    config->setCurrentWorkspace(std::make_shared<Workspace>(Workspace{"show", workspaceFile.string()}));
    ASSERT_TRUE(config->saveConfigToPath(defaultFile.string()));

    json saved = json::parse(readFile(workspaceFile));
    EXPECT_EQ(saved["configType"], "full");
    EXPECT_FALSE(saved.contains("workspace"));
    EXPECT_EQ(json::parse(readFile(defaultFile))["workspace"],
              (json{{"name", "show"}, {"path", workspaceFile.string()}}));

    config->clearWorkspace();
    EXPECT_FALSE(config->currentWorkspace());
}

TEST_F(ConfigServiceTest, FailedSaveIsLoggedAndKeepsTheLastSavedDocument) {
    useRecordingRows();
    ASSERT_TRUE(config->saveConfigToPath((folder / "good.json").string()));
    json before = config->lastSavedConfig();
    // Makes the next document differ from the last saved one. Without it, the comparison after the
    // failed save would hold either way.
    config->sections.push_back(recordingRow("extra", calls));

    // The parent folder does not exist, and saving does not create it.
    std::string path = (folder / "missing-folder" / "config.json").string();
    EXPECT_FALSE(config->saveConfigToPath(path));
    EXPECT_EQ(config->lastSavedConfig(), before);
    ASSERT_FALSE(channel->lines.empty());
    // The channel stores a line as the module name, a bar and the message.
    EXPECT_EQ(channel->lines[0], "ConfigService|Failed to save config to: " + path);
    EXPECT_EQ(channel->levels[0], OF_LOG_ERROR);
    EXPECT_FALSE(fs::exists(path));
}

// Runs `body` in a child process whose files may grow to at most `limit` bytes and returns its
// wait status.
int runWithFileSizeLimit(rlim_t limit, const std::function<int()>& body) {
    // The child gets a copy of any text still buffered and might print it a second time.
    std::cout.flush();
    std::cerr.flush();
    // From here on the child works on a copy of the process: what the body does to the
    // configuration is not seen by the parent, but files on disk are shared.
    pid_t pid = fork();
    if (pid == 0) {
        // Soft and hard limit are set alike.
        rlimit rl{limit, limit};
        setrlimit(RLIMIT_FSIZE, &rl);
        // _exit ends the child at once, without running exit handlers or the destructors of static
        // objects, which belong to the parent's test run.
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // This is the raw status; callers take it apart with WIFSIGNALED, WIFEXITED and the like.
    return status;
}

TEST_F(ConfigServiceTest, SaveKilledMidWriteLeavesThePreviousFileIntact) {
    config->sections = {{"layout", "Layout", [] { return json{{"small", true}}; }, nullptr, nullptr}};
    fs::path path = folder / "config.json";
    // Done in the parent and without a limit, so that there is a complete file to lose.
    ASSERT_TRUE(config->saveConfigToPath(path.string()));
    const std::string previous = readFile(path);

    int status = runWithFileSizeLimit(16 * 1024, [&] {
        // 1 << 20 is 1,048,576 characters, far beyond the limit of 16 * 1024 = 16,384 bytes, so
        // the write is cut off partway.
        config->sections = {{"layout", "Layout", [] { return json{{"big", std::string(1 << 20, 'x')}}; }, nullptr,
                             nullptr}};
        config->saveConfigToPath(path.string());
        return 0;  // not reached: the write beyond the limit kills the process
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    // The signal the kernel sends for growing a file past the limit, so the child did not die of
    // something else.
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    // Holds because the new text first goes into a temporary file and takes the target's place
    // only when it is complete.
    EXPECT_EQ(readFile(path), previous);
}

TEST_F(ConfigServiceTest, WriteErrorIsReportedAndLeavesThePreviousFileIntact) {
    config->sections = {{"layout", "Layout", [] { return json{{"small", true}}; }, nullptr, nullptr}};
    fs::path path = folder / "config.json";
    ASSERT_TRUE(config->saveConfigToPath(path.string()));
    const std::string previous = readFile(path);

    // As on a full disk: the write fails with an error instead of killing the process.
    int status = runWithFileSizeLimit(16 * 1024, [&] {
        // With the signal ignored, the write call returns an error and the save can go on to
        // handle it.
        std::signal(SIGXFSZ, SIG_IGN);
        json before = config->lastSavedConfig();
        config->sections = {{"layout", "Layout", [] { return json{{"big", std::string(1 << 20, 'x')}}; }, nullptr,
                             nullptr}};
        bool saved = config->saveConfigToPath(path.string());
        // The first line has to be this failure, so the earlier successful save must not have
        // logged anything. The check for an empty list comes first, because lines[0] must exist to
        // be read.
        bool logged = !channel->lines.empty() &&
                      channel->lines[0] == "ConfigService|Failed to save config to: " + path.string();
        // An EXPECT that failed in the child would not reach the parent's test result, so the
        // outcome is passed back as the exit code.
        return (!saved && logged && config->lastSavedConfig() == before) ? 0 : 1;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFile(path), previous);
    for (const auto& entry : fs::directory_iterator(folder))  // the temporary file was removed
        EXPECT_EQ(entry.path().filename(), "config.json");
}

}  // namespace
