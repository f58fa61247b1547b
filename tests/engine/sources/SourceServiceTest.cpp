// The video source service: the sources section and its loading rules, the per-tick step,
// strands loaded twice, removal, and the optional effects of a source.
#include <fstream>

#include "engine/graph/Strand.h"
#include "engine/nodes/Connection.h"
#include "engine/nodes/FeedbackSource.h"
#include "engine/shaders/ShaderCatalogue.h"
#include "engine/sources/OptionalSourceShaders.h"
#include "engine/sources/ShaderSource.h"
#include "engine/sources/TextSource.h"
#include "tests/engine/sources/SourceTestSupport.h"

namespace {

using namespace sourcetest;

// A text source's entry with valid fields, where the id doubles as the name. Tests take it as it
// stands or spoil single fields of it. Type 5 is loaded as a TextSource.
nlohmann::json textEntry(const std::string& id, const std::string& text) {
    return {{"videoSourceType", 5}, {"id", id}, {"sourceName", id}, {"text", text}, {"x", 1}, {"y", 2}};
}

class SourceServiceTest : public SourceTest {};

TEST_F(SourceServiceTest, AMalformedEntryDropsOnlyItself) {
    // The good entries stand first and last among the loadable kinds, so the loader has to carry
    // on after the bad ones to reach f.
    nlohmann::json section = {
        {"a", textEntry("a", "first")},
        {"b", {{"videoSourceType", "five"}, {"id", "b"}}},   // wrong type
        {"c", {{"videoSourceType", 5}}},                     // no id
        {"d", 17},                                           // not an object
        {"e", {{"videoSourceType", 5}, {"id", "e"}, {"cropToText", 1}}},  // a kind's own field
        {"f", textEntry("f", "last")},
        {"g", {{"videoSourceType", 9}, {"id", "g"}}},        // no such kind: logged, nothing added
    };
    // The service reports a dropped entry on standard output, so the text is captured to check
    // that each one is named.
    testing::internal::CaptureStdout();
    const auto ids = sources().loadVideoSources(section);
    const std::string printed = testing::internal::GetCapturedStdout();
    // The returned ids are not a list of loaded sources: g is in it although no source was built
    // for it. The next check looks at the sources themselves.
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "f", "g"}));
    std::vector<std::string> loaded;
    for (const auto& source : sources().allVideoSources()) loaded.push_back(source->id());
    EXPECT_EQ(loaded, (std::vector<std::string>{"a", "f"}));
    for (const char* key : {"b", "c", "d", "e"})
        EXPECT_NE(printed.find(std::string("Error loading source ") + key + ":"), std::string::npos) << key;
    EXPECT_NE(printed.find("Source g has the type 9, which this version cannot build"), std::string::npos) << printed;

    // Through the configuration document, the next save keeps every good entry.
    const std::string path = scratchPath("config-with-bad-entry.json");
    { std::ofstream(path) << nlohmann::json{{"sources", section}}.dump(); }
    // The same section goes through a file this time, bad entries included.
    ConfigService::getInstance()->loadConfigFromPath(path);
    EXPECT_EQ(keysOf(sources().config()), (std::vector<std::string>{"a", "f"}));

    // The tolerance applies to entries only. A section that is itself null or an array is refused
    // as a whole with an exception.
    EXPECT_THROW(sources().loadVideoSources(nlohmann::json()), nlohmann::json::type_error);
    EXPECT_THROW(sources().loadVideoSources(nlohmann::json::array()), nlohmann::json::type_error);
}

TEST_F(SourceServiceTest, PositionsNamesAndAnEmptySection) {
    // Before any source is added the section is null, not an empty object.
    EXPECT_TRUE(sources().config().is_null());
    nlohmann::json strange = textEntry("strange", "x");
    // A position of the wrong type does not cost the entry its place, unlike a wrong
    // videoSourceType: both the string and the boolean turn into 0.
    strange["x"] = "left";
    strange["y"] = true;
    // A missing name is replaced by the default one checked at the end.
    strange.erase("sourceName");
    sources().loadVideoSources({{"strange", strange}});
    auto source = sources().videoSourceForId("strange");
    ASSERT_TRUE(source);
    EXPECT_EQ(source->x.load(), 0.0f);
    EXPECT_EQ(source->y.load(), 0.0f);
    EXPECT_EQ(source->name(), "New Source");
}

TEST_F(SourceServiceTest, AnInactiveSourceIsNotStepped) {
    sources().loadVideoSources({{"t", textEntry("t", "tick")}});
    auto source = sources().videoSourceForId("t");
    ASSERT_TRUE(source);
    sources().update();
    // The counter goes up once for each update that steps the source, which makes a skipped step
    // visible.
    EXPECT_EQ(source->frameCounter, 1u);
    source->active = false;
    sources().update();
    EXPECT_EQ(source->frameCounter, 1u);
    // Switched on again, the source carries on from 1 to 2; the updates it sat out are not made up
    // for.
    source->active = true;
    sources().update();
    EXPECT_EQ(source->frameCounter, 2u);

    // An assigned ring records each step.
    auto* rings = FeedbackSourceService::getInstance();
    // The ring is registered under the source's id and is the same object that the source holds,
    // so assigning it below acts on this source.
    ASSERT_EQ(rings->getFeedbackSource("t"), source->feedbackSource);
    rings->assignFeedbackSource("reader", source->feedbackSource);
    const int start = source->feedbackSource->writeIndex;
    // The write index wraps around, so a full round of FrameCount steps brings it back to where it
    // started.
    for (int i = 0; i < FeedbackSource::FrameCount; ++i) sources().update();
    EXPECT_EQ(source->feedbackSource->writeIndex, start);
    // An index back at its start would look the same if nothing had been recorded. One more step
    // has to move it on by one, which rules that out.
    sources().update();
    EXPECT_EQ(source->feedbackSource->writeIndex, (start + 1) % FeedbackSource::FrameCount);
    // Releases the assignment, so that this reader is not left in the shared service after the
    // test.
    rings->unassignFeedbackSource("reader");
}

TEST_F(SourceServiceTest, AStrandLoadedTwiceGetsFreshIdsAndItsCables) {
    sources().loadVideoSources({{"strand-text", textEntry("strand-text", "strand")}});
    auto source = sources().videoSourceForId("strand-text");
    auto effect = ShaderChainerService::getInstance()->addShaderByType(ShaderTypeFeedback);
    ASSERT_TRUE(source && effect);
    ShaderChainerService::getInstance()->makeConnection(source, effect, 1, 0, 0, false);
    // The originals stay loaded after the strand is written out, so loading the document meets ids
    // that are already taken.
    const std::string document = strandToJson(ShaderChainerService::getInstance()->strandForConnectable(source)).dump();

    const auto added = ConfigService::getInstance()->loadStrandFromJson(document);
    // Fatal, because both elements are read below by position.
    ASSERT_EQ(added.size(), 2u);  // the shader, then the source
    const std::string newSourceId = added[1];
    EXPECT_NE(newSourceId, "strand-text");
    auto copy = std::dynamic_pointer_cast<TextSource>(sources().videoSourceForId(newSourceId));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->displayText->getText(), "strand");
    auto copyEffect = ShaderChainerService::getInstance()->shaderForId(added[0]);
    ASSERT_TRUE(copyEffect);
    // Checks for the entry first: indexing a map creates a missing key, and reading start through
    // the empty cable would crash.
    ASSERT_EQ(copyEffect->inputs.count(0), 1u);
    // The copied cable must lead to the copied source. Ids that were renewed without the cable's
    // ends would still point at strand-text.
    EXPECT_EQ(copyEffect->inputs[0]->start, copy);
    // The original keeps its own cable and parameters.
    EXPECT_EQ(effect->inputs[0]->start, source);
    auto original = std::static_pointer_cast<TextSource>(source);
    // Parameters need ids of their own as well, so that the copy and the original can be addressed
    // separately.
    EXPECT_NE(copy->displayText->xPosition->paramId, original->displayText->xPosition->paramId);
}

TEST_F(SourceServiceTest, RemovingReleasesTheSourceAndSavesTheConfiguration) {
    const std::string configPath = ConfigService::defaultConfigPath();
    // The services behind the configuration's sections start on its first write, and some say so
    // (the audio service's tap counter): that write comes first.
    ConfigService::getInstance()->saveConfig();
    // The pending write has to be finished before the file is removed. Otherwise it could put the
    // file back later, and the check for its existence would pass for the wrong reason.
    ASSERT_TRUE(ConfigService::getInstance()->flushSaves());
    std::filesystem::remove(configPath);
    testing::internal::CaptureStdout();
    // An unknown id prints nothing and removes nothing, but the configuration is still saved, as
    // the file's return shows.
    sources().removeVideoSource("unknown");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(ConfigService::getInstance()->flushSaves());
    EXPECT_TRUE(std::filesystem::exists(configPath));

    auto& history = CommandService::getInstance();
    // The source is added and removed through the command history, so that the removal can be
    // undone below.
    auto text = history.addTextVideoSource("removed");
    ASSERT_TRUE(text);
    testing::internal::CaptureStdout();
    history.removeVideoSource(text);
    const std::string printed = testing::internal::GetCapturedStdout();
    // Only the text up to the count is compared; the number of owners itself is left open.
    EXPECT_NE(printed.find("removeVideoSource(" + text->id() + "): source.use_count="), std::string::npos);
    EXPECT_FALSE(sources().videoSourceForId(text->id()));
    // Removal also takes the source's ring out of the feedback service.
    EXPECT_FALSE(FeedbackSourceService::getInstance()->getFeedbackSource(text->id()));
    history.undo();
    // Undo brings back the very same object and not a rebuilt one: the two pointers are compared,
    // not just the ids.
    EXPECT_EQ(sources().videoSourceForId(text->id()), text);
    EXPECT_TRUE(text->feedbackSource);
}

TEST_F(SourceServiceTest, OptionalEffectsComeInTheirOrderAndRunInIt) {
    // The recording effects write their type in here when they run, so its contents give the order
    // of running.
    std::vector<int> journal;
    std::vector<std::shared_ptr<Shader>> chain;
    createSourceOptionalShaders(chain, [&journal](int type, const std::string&, const nlohmann::json&) {
        std::vector<std::string> names;
        if (type == 45) names = {"Draw Miss", "Color", "Tolerance"};
        if (type == 41) names = {"Draw Input"};
        return std::make_shared<RecordingEffect>(type, &journal, std::array<int, 3>{255, 255, 255}, names);
    });
    std::vector<int> types;
    for (const auto& effect : chain) {
        types.push_back(effect->type());
        EXPECT_TRUE(effect->isOptional);
        EXPECT_FALSE(effect->optionalEnabled);
    }
    // The order of the chain is fixed, and the indexes used below depend on it: 3 is type 101, 4
    // is type 5, 5 is type 45 and 6 is type 41.
    EXPECT_EQ(types, (std::vector<int>{1, 6, 75, 101, 5, 45, 41, 172, 173}));
    const auto& colorMask = *chain[5]->shaderSettings;
    EXPECT_TRUE(colorMask.findParameter("Draw Miss")->boolValue);
    EXPECT_EQ(colorMask.findParameter("Color")->getColor(), (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_FLOAT_EQ(colorMask.findParameter("Tolerance")->value, 0.1f);
    // The parameter's integer side stays at 0 while its float value is 0.1.
    EXPECT_EQ(colorMask.findParameter("Tolerance")->intValue.load(), 0);
    EXPECT_TRUE(chain[6]->shaderSettings->findParameter("Draw Input")->boolValue);

    // Mirror switched on before Blur still runs after it.
    chain[4]->optionalEnabled = true;
    // Running follows the position in the chain, not the order of switching on: index 3 comes
    // before index 4, so 101 is recorded ahead of 5. The seven effects left off must not show up
    // in the journal at all.
    chain[3]->optionalEnabled = true;
    auto frame = std::make_shared<ofFbo>();
    frame->allocate(8, 8, GL_RGBA);
    runSourceOptionalShaders(chain, frame);
    EXPECT_EQ(journal, (std::vector<int>{101, 5}));

    // A registered source gets its chain, all off; none runs.
    sources().loadVideoSources({{"chain", textEntry("chain", "x")}});
    for (const auto& effect : sources().videoSourceForId("chain")->optionalShaders) EXPECT_FALSE(effect->optionalEnabled);
}

TEST_F(SourceServiceTest, AddingTheSameIdAgainReplacesTheEntry) {
    // Making a source does not register it, so both can exist with the same id until they are
    // added.
    auto first = sources().makeTextSource("one", "same", nlohmann::json(0), {});
    auto second = sources().makeTextSource("two", "same", nlohmann::json(0), {});
    sources().addVideoSource(first, "same", nlohmann::json(0));
    sources().addVideoSource(second, "same", nlohmann::json(0));
    EXPECT_EQ(sources().videoSourceForId("same"), second);
    // The ring registered under the id has to change along with the source; otherwise readers
    // would go on getting the first source's frames.
    EXPECT_EQ(FeedbackSourceService::getInstance()->getFeedbackSource("same"), second->feedbackSource);
    EXPECT_EQ(sources().allVideoSources().size(), 1u);
}

}  // namespace
