// Outside JSON nested deeper than the engine's bound is refused while it is parsed, with a log line
// naming the document, by every loader of such documents: the start-up configuration, strand files
// and strand texts, local and fetched, and the web services' replies. (Copying or writing out such
// a value would recurse once per level and overflow the stack; parsing it whole takes memory in
// proportion.)
#include <gmock/gmock.h>

#include "engine/graph/ShaderChainerService.h"
#include "engine/persistence/LibraryService.h"
#include "engine/persistence/StrandCommunityClient.h"
#include "platform/files/JsonInput.h"
#include "engine/sources/VideoSourceService.h"
#include "tests/engine/persistence/PersistenceTestSupport.h"
#include "tests/support/PeakMemory.h"

using namespace persistence_test;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// `levels` arrays, one inside the other.
std::string nestedArrays(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// A few hundred kilobytes of nesting: far past any stack when walked recursively.
const std::string Deep = nestedArrays(300000);

std::string refusal(const std::string& origin) {
    return "JSON|Refusing " + origin + ": arrays or objects nested deeper than 512 levels";
}

TEST(JsonInputTest, NestingIsBoundedAtMaxJsonDepthLevels) {
    json document;
    EXPECT_EQ(parseJsonInput(nestedArrays(MaxJsonDepth), document, "bound"), JsonInputStatus::ok);
    EXPECT_TRUE(document.is_array());

    std::string error;
    EXPECT_EQ(parseJsonInput(nestedArrays(MaxJsonDepth + 1), document, "bound", &error), JsonInputStatus::tooDeep);
    EXPECT_TRUE(document.is_discarded());
    EXPECT_THAT(error, HasSubstr("nested deeper than 512"));

    // Objects count as arrays do; brackets inside strings do not count.
    std::string objects;
    for (int i = 0; i <= MaxJsonDepth; ++i) objects += "{\"a\":";
    objects += "1" + std::string(MaxJsonDepth + 1, '}');
    EXPECT_EQ(parseJsonInput(objects, document, "objects"), JsonInputStatus::tooDeep);
    EXPECT_EQ(parseJsonInput("[\"" + std::string(5000, '[') + "\"]", document, "text"), JsonInputStatus::ok);
    EXPECT_EQ(document[0].get<std::string>().size(), 5000u);

    std::istringstream stream("{\"a\": [1, 2]} trailing");
    EXPECT_EQ(parseJsonInput(stream, document, "stream", &error), JsonInputStatus::invalid);
    EXPECT_THAT(error, HasSubstr("parse_error"));

    // A number beyond a double's range is refused as invalid, not thrown past the caller.
    for (const char* text : {"[1e999]", "{\"x\": -1e400}"}) {
        EXPECT_EQ(parseJsonInput(std::string_view(text), document, "range", &error), JsonInputStatus::invalid) << text;
        EXPECT_TRUE(document.is_discarded());
        EXPECT_THAT(error, HasSubstr("out_of_range"));
    }
}

class DeepDocumentTest : public ConfigFixture {
protected:
    void SetUp() override {
        ConfigFixture::SetUp();
        ShaderChainerService::getInstance()->clear();
        VideoSourceService::getInstance()->clear();
    }
    bool graphIsEmpty() {
        return ShaderChainerService::getInstance()->shaders.empty() &&
               VideoSourceService::getInstance()->allVideoSources().empty();
    }
    fs::path folder = freshFolder("deep");
};

TEST_F(DeepDocumentTest, StartUpConfigurationWithADeepShaderEntryLoadsNothing) {
    writeFile(ConfigService::defaultConfigPath(),
              R"({"configType": "full", "shaders": {"n1": {"shaderType": 7, "x": 10, "deep": )" + Deep + "}}}");
    config->loadConfig();
    EXPECT_TRUE(graphIsEmpty());
    EXPECT_FALSE(config->isLoadingConfig());
    EXPECT_THAT(channel->lines, Contains(refusal(ConfigService::defaultConfigPath())));
}

TEST_F(DeepDocumentTest, StrandsLocalAndFetchedWithADeepSourceEntryLoadNothing) {
    const std::string source = R"({"id": "s1", "videoSourceType": 1, "deep": )" + Deep + "}";
    fs::path path = folder / "Deep.json";
    writeFile(path, R"({"configType": "strand", "sources": {"s1": )" + source + "}}");

    testing::internal::CaptureStdout();
    EXPECT_THAT(config->loadStrandFile(path.string()), IsEmpty());
    const std::string text = R"({"name": "Deep", "sources": [)" + source + "]}";
    EXPECT_THAT(config->loadStrandFromJson(text, false), IsEmpty());
    EXPECT_THAT(config->loadStrandFromJson(text, true), IsEmpty());
    const std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_TRUE(graphIsEmpty());
    EXPECT_THAT(channel->lines, Contains(refusal(path.string())));
    EXPECT_THAT(channel->lines, Contains(refusal("a strand document")));
    EXPECT_THAT(channel->lines, Contains(refusal("a fetched strand document")));
    EXPECT_THAT(printed, HasSubstr("Could not load chainer file for " + path.string()));
    EXPECT_THAT(printed, HasSubstr("Could not parse strand JSON: arrays or objects nested deeper than 512 levels"));
}

// Each reader of the clip library's and the community service's replies refuses a reply nested
// deeper than the bound, with the log line naming it, and parses no more of it than the bound: the
// process's memory stays as it was (a library index of 16 MB of "[" and a feed page of 2 MB once
// took the program past a gigabyte).
TEST_F(DeepDocumentTest, EveryWebReplyReaderRefusesADeepReplyInBoundedMemory) {
    const std::string deep = nestedArrays(4 << 20);
    struct Reader {
        const char* origin;
        std::string body;
        std::function<bool(const std::string&)> refuses;
    };
    using namespace StrandCommunityClient;
    const std::vector<Reader> readers = {
        {"the clip library's index", deep, [](const std::string& b) { return !LibraryService::readIndex(b); }},
        {"a shared strand reply", R"({"title": "T", "strand": )" + deep + "}",
         [](const std::string& b) { return !LibraryService::readSharedStrandReply(b).ok; }},
        {"a community feed page", R"({"strands": )" + deep + "}", [](const std::string& b) { return !readFeedPage(b); }},
        {"a vote reply", R"({"upvotes": )" + deep + "}", [](const std::string& b) { return !readVoteReply(b); }},
        {"a share reply", R"({"slug": )" + deep + "}", [](const std::string& b) { return readShareReply(b).empty(); }},
        {"a shared strand reply", R"({"strand": )" + deep + "}",
         [](const std::string& b) { return !readSharedStrandReply(b); }},
    };
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.origin);
        channel->lines.clear();
        ASSERT_TRUE(veloran::test::resetPeakResident());
        const long before = veloran::test::peakResidentKb();
        testing::internal::CaptureStdout();
        EXPECT_TRUE(reader.refuses(reader.body));
        testing::internal::GetCapturedStdout();
        EXPECT_LT(veloran::test::peakResidentKb() - before, 16 * 1024) << "kB";
        EXPECT_THAT(channel->lines, Contains(refusal(reader.origin)));
    }
}

}  // namespace
