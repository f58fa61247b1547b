// Strand files: what saveStrand writes and registers, and how the two loaders hand the sections to
// the graph and keep what was added when a section fails.
#include "engine/graph/Strand.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/persistence/StrandService.h"
#include "platform/files/Files.h"
#include "tests/engine/persistence/PersistenceTestSupport.h"

using namespace persistence_test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Graph rows that record the sections handed to them; shaders and sources report their keys.
class StrandFilesTest : public ConfigFixture {
protected:
    // The base set-up runs first because config is used below. The whole section table is then
    // replaced, so saves and loads in these tests run on four recording rows instead of real graph
    // code.
    void SetUp() override {
        ConfigFixture::SetUp();
        // Builds one row. The key is copied into each callback because the rows are called long
        // after this function has returned. For "shaders" the write callback gives {"shaders-id":
        // {"from": "shaders"}}, which is what the save test expects to find in the file.
        auto nodeRow = [this](const std::string& key) {
            return ConfigSection{key, key,
                                 [key] { return json{{key + "-id", {{"from", key}}}}; },
                                 nullptr,
                                 [this, key](const json& section, std::vector<std::string>& ids) {
                                     // Recorded before the entries are walked, so a section that
                                     // throws half-way still shows up in handed.
                                     handed.push_back(key);
                                     for (auto& [id, entry] : section.items()) {
                                         // Thrown before the id is added: with failOn "b" and
                                         // entries a, b, c, the caller is left with "a" alone, and
                                         // c is not reached.
                                         if (failOn == id) throw std::runtime_error("cannot add " + id);
                                         // Connections show up in handed but add no ids, so the id
                                         // lists expected below hold shaders and sources only.
                                         if (key != "connections") ids.push_back(id);
                                     }
                                 }};
        };
        // The order of this table is the order the load tests expect, whatever order the file's
        // keys have. One test also replaces the write callback of sections[0] and counts on it
        // being the shaders row.
        config->sections = {nodeRow("shaders"), nodeRow("sources"), nodeRow("connections"),
                            {"parameters", "Parameters", [] { return json{{"favoriteShaders", {3}}}; }, nullptr,
                             [this](const json&, std::vector<std::string>&) { handed.push_back("parameters"); }}};
    }

    fs::path folder = freshFolder("strand-files");
    // Section keys in the order their load callbacks ran. It adds up over the loads of one test,
    // so a test that checks a second load by itself clears it first.
    std::vector<std::string> handed;
    // The entry id that makes a load callback throw; no entry fails until a test sets it.
    std::string failOn;
};

// The document takes its resolution from the layout service, its preview from the third argument
// and its sections from the write callbacks. The name "Glow chain" is not in the file; it goes to
// the registered record.
TEST_F(StrandFilesTest, SaveWritesTheWholeGraphAndRegistersTheStrand) {
    LayoutStateService::getInstance()->setResolution(4);
    int notified = 0;
    // Declared after the counter it refers to, so it is destroyed first and no notification can
    // reach a dead variable.
    auto subscription = observable::unique_subscription(config->subject.subscribe([&] { ++notified; }));
    fs::path path = folder / "Glow.json";

    testing::internal::CaptureStdout();
    ASSERT_TRUE(config->saveStrand("Glow chain", path.string(), "/previews/glow.png"));
    std::string printed = testing::internal::GetCapturedStdout();
    // The service is a single shared instance, so the 4 set above would otherwise carry over into
    // later tests.
    LayoutStateService::getInstance()->setResolution(3);

    std::string text = readFile(path);
    EXPECT_EQ(printed, text + "\n");
    EXPECT_NE(text.back(), '\n');
    // Compared as parsed values, so key order and spacing don't count here; the raw text is
    // checked next.
    EXPECT_EQ(json::parse(text), json::parse(R"({
        "configType": "strand", "connections": {"connections-id": {"from": "connections"}},
        "parameters": {"favoriteShaders": [3]}, "preview": "/previews/glow.png", "resolution": 4,
        "shaders": {"shaders-id": {"from": "shaders"}}, "sources": {"sources-id": {"from": "sources"}}})"));
    // rfind with position 0 can match only at the start, so this is a "starts with" check. It
    // fixes the indent of four spaces and the sorted keys.
    EXPECT_EQ(text.rfind("{\n    \"configType\": \"strand\",\n    \"connections\": {", 0), 0u);
    EXPECT_EQ(notified, 1);

    // The list can hold strands registered by other tests, so the record is looked up by its path
    // and the list's size is not checked.
    bool registered = false;
    for (auto& strand : StrandService::getInstance()->availableStrands())
        if (strand->path == path.string()) {
            registered = true;
            EXPECT_EQ(strand->name, "Glow chain");
            EXPECT_EQ(strand->imagePath, "/previews/glow.png");
        }
    EXPECT_TRUE(registered);
}

// The second save spells the path with an extra "." folder. It must still be seen as the same
// file: the id stays, while the name and the image are replaced.
TEST_F(StrandFilesTest, SavingAgainToTheSameFileKeepsOneRecordUnderItsId) {
    fs::path path = folder / "Again.json";
    // Both sides are made canonical, so a second record registered under the other spelling would
    // be found too and make the count 2.
    auto recordsOfFile = [&] {
        std::vector<std::shared_ptr<AvailableStrand>> found;
        for (auto& strand : StrandService::getInstance()->availableStrands())
            if (platformfiles::canonicalPath(strand->path) == platformfiles::canonicalPath(path.string()))
                found.push_back(strand);
        return found;
    };
    testing::internal::CaptureStdout();
    ASSERT_TRUE(config->saveStrand("Again", path.string(), ""));
    // at() throws when the first save registered nothing, so the test fails here instead of
    // reading past the end.
    const std::string firstId = recordsOfFile().at(0)->id;
    ASSERT_TRUE(config->saveStrand("Again renamed", (folder / "." / "Again.json").string(), "/p.png"));
    testing::internal::GetCapturedStdout();

    auto records = recordsOfFile();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->id, firstId);
    EXPECT_EQ(records[0]->name, "Again renamed");
    EXPECT_EQ(records[0]->imagePath, "/p.png");
    StrandService::getInstance()->removeStrand(firstId);
}

TEST_F(StrandFilesTest, SaveReplacesInvalidUtf8InsteadOfThrowing) {
    // The byte 0xff can't occur in UTF-8, and the JSON library's default dump throws on it. The
    // save has to write U+FFFD instead, the bytes ef bf bd checked below. The space after \xff
    // also ends the hex escape.
    config->sections[0].write = [] { return json{{"s1", {{"name", "bad \xff text"}}}}; };
    fs::path path = folder / "Utf.json";
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(EXPECT_TRUE(config->saveStrand("Utf", path.string(), "")));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(json::parse(readFile(path))["shaders"]["s1"]["name"], "bad \xef\xbf\xbd text");
}

TEST_F(StrandFilesTest, FailedSaveRegistersNothingAndKeepsAnExistingFile) {
    int notified = 0;
    auto subscription = observable::unique_subscription(config->subject.subscribe([&] { ++notified; }));
    // Other tests may have left strands in the shared service, so the count is compared with this
    // one and not with zero.
    size_t before = StrandService::getInstance()->availableStrands().size();
    fs::path path = folder / "no-such-folder" / "Lost.json";

    testing::internal::CaptureStdout();
    EXPECT_FALSE(config->saveStrand("Lost", path.string(), ""));
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_THAT(printed, HasSubstr("Problem saving config.\n"));
    EXPECT_EQ(StrandService::getInstance()->availableStrands().size(), before);
    EXPECT_EQ(notified, 0);
    EXPECT_FALSE(fs::exists(path));
}

// Connections come first in the file, yet shaders are handed over first, as in the section table.
// The ids come out as a, b because JSON objects are walked in key order. "configType" and "name"
// match no row and are passed over.
TEST_F(StrandFilesTest, FileLoadHandsObjectSectionsToTheGraphInOrder) {
    fs::path path = folder / "load.json";
    writeFile(path, R"({"connections": {"c1": {}}, "parameters": {}, "shaders": {"b": {}, "a": {}},
                        "sources": {"src": {}}, "configType": "strand", "name": "ignored"})");
    EXPECT_THAT(config->loadStrandFile(path.string()), ElementsAre("a", "b", "src"));
    EXPECT_THAT(handed, ElementsAre("shaders", "sources", "connections", "parameters"));

    handed.clear();
    // An array, a null and a string are dropped before their rows are called, or their keys would
    // be in handed.
    writeFile(path, R"({"shaders": [], "sources": null, "connections": "x", "parameters": {}})");
    EXPECT_THAT(config->loadStrandFile(path.string()), IsEmpty());
    EXPECT_THAT(handed, ElementsAre("parameters"));  // arrays are for strand texts only
}

// Entry a is added before b throws and is kept, c is lost, and sources and parameters still load.
// Connections are absent from the file, so that row isn't called.
TEST_F(StrandFilesTest, AFailingSectionIsReportedAndTheOthersStillLoad) {
    failOn = "b";
    fs::path path = folder / "load.json";
    writeFile(path, R"({"shaders": {"a": {}, "b": {}, "c": {}}, "sources": {"src": {}}, "parameters": {}})");
    testing::internal::CaptureStderr();
    std::vector<std::string> ids = config->loadStrandFile(path.string());
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_THAT(ids, ElementsAre("a", "src"));
    EXPECT_EQ(errors, "Error loading shaders config: cannot add b\n");
    EXPECT_THAT(handed, ElementsAre("shaders", "sources", "parameters"));

    testing::internal::CaptureStderr();
    // The same rule for the text loader: the array element becomes entry "b", which throws, and s9
    // still loads.
    ids = config->loadStrandFromJson(R"({"shaders": [{"shaderId": "b"}], "sources": [{"id": "s9"}]})");
    testing::internal::GetCapturedStderr();
    EXPECT_THAT(ids, ElementsAre("s9"));
}

TEST_F(StrandFilesTest, UnreadableFilesLoadNothing) {
    testing::internal::CaptureStderr();
    std::string missing = (folder / "missing.json").string();
    EXPECT_THAT(config->loadStrandFile(missing), IsEmpty());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error opening file: " + missing + "\nError code: 2 (No such file or directory)\n");

    {
        // Opening a named pipe for reading normally blocks until something opens it for writing,
        // so the loader has to turn it down instead of waiting.
        Fifo fifo(folder / "fifo.json");
        testing::internal::CaptureStderr();
        EXPECT_THAT(config->loadStrandFile(fifo.path().string()), IsEmpty());
        EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("Error opening file: " + fifo.path().string()));
        EXPECT_FALSE(fifo.rescued());
    }

    // An empty file opens without an error but holds no JSON, so it is reported on standard output
    // with another message.
    fs::path empty = folder / "empty.json";
    writeFile(empty, "");
    testing::internal::CaptureStdout();
    EXPECT_THAT(config->loadStrandFile(empty.string()), IsEmpty());
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                HasSubstr("Could not load chainer file for " + empty.string() + ".\n"));
    EXPECT_THAT(handed, IsEmpty());
}

// Array elements become entries keyed by "shaderId" for shaders and by "id" for sources. The
// number 7, the object without an id and the numeric id 5 are dropped. Keying also sorts: s2
// stands before s1 in the text but comes out after it.
TEST_F(StrandFilesTest, TextLoadKeysArrayElementsByTheirOwnIds) {
    std::string text = json{{"name", "Shared"},
                            {"shaders", json::array({json{{"shaderId", "s2"}}, 7, json{{"x", 1}},
                                                     json{{"shaderId", 5}}, json{{"shaderId", "s1"}}})},
                            {"sources", json::array({json{{"id", "v1"}}})},
                            {"connections", json::array({json{{"id", "c1"}}, json{{"id", "c1"}}})},
                            {"parameters", json::object()}}
                           .dump();
    EXPECT_THAT(config->loadStrandFromJson(text), ElementsAre("s1", "s2", "v1"));
    EXPECT_THAT(handed, ElementsAre("shaders", "sources", "connections", "parameters"));

    handed.clear();
    // For shaders an "id" doesn't count, so no element is usable. The row is still called with an
    // empty section, which is the one "shaders" left in handed at the end; the next two texts hand
    // over nothing.
    EXPECT_THAT(config->loadStrandFromJson(R"({"shaders": [3, {"id": "no shaderId"}]})"), IsEmpty());
    EXPECT_THAT(config->loadStrandFromJson("[1, 2]"), IsEmpty());

    testing::internal::CaptureStdout();
    EXPECT_THAT(config->loadStrandFromJson("{\"shaders\": "), IsEmpty());
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("Could not parse strand JSON: [json.exception.parse_error"));
    EXPECT_THAT(handed, ElementsAre("shaders"));
}

TEST_F(StrandFilesTest, SharedStrandDocumentAlwaysHasItsThreeArrays) {
    Strand empty;
    empty.name = "Nothing";
    EXPECT_EQ(strandToJson(empty), json::parse(R"({"name": "Nothing", "connections": [], "shaders": [], "sources": []})"));

    // Parts passed as null come out as empty arrays, not as null, so a reader can walk all three
    // without checking.
    json document = makeSharedStrandDocument("Solo", nullptr, json::array({json{{"shaderId", "s"}}}), nullptr);
    EXPECT_EQ(document, json::parse(R"({"name": "Solo", "connections": [], "shaders": [{"shaderId": "s"}],
                                        "sources": []})"));
}

}  // namespace
