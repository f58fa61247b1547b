// The "midi" section and the bindings that documents bring: what a save writes comes back whole,
// bad entries cost only themselves, a relearned control survives the removal of its old binding,
// and fetched strands take no control of the user's.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/graph/ShaderChainerService.h"
#include "engine/midi/MidiService.h"
#include "engine/model/Parameter.h"
#include "engine/model/ParameterService.h"
#include "engine/runtime/EngineLoop.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderCatalogue.h"
#include "engine/shaders/settings/ShaderSettings.h"
#include "engine/workspace/ConfigService.h"

namespace {

using nlohmann::json;
using testing::HasSubstr;

// The tests drive the process-wide ParameterService, MidiService and ConfigService through
// bindings and JSON. Each test starts with three registered parameters and empty binding maps,
// binds or loads something, then compares the maps, the parameters' own descriptors or the written
// configuration. The maps outlive a single test, so they are emptied both before and after it. The
// derived fixture adds a running engine and passes one serialized shader through strand loading
// twice, once as fetched and once as local.
class MidiConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (auto& p : {a, b, c}) ParameterService::getInstance()->addParameter(p);
        clearBindings();
    }
    void TearDown() override {
        clearBindings();
        ParameterService::getInstance()->removeParameters({a, b, c});
    }
    // Both maps index the same bindings, so they are emptied under one hold of the lock. The
    // descriptor stored in each parameter stays as it was; a test that needs it gone clears it
    // separately.
    static void clearBindings() {
        auto* midi = MidiService::getInstance();
        std::lock_guard<std::mutex> guard(midi->lock);
        midi->bindingsByDescriptor.clear();
        midi->bindingsByParamId.clear();
    }
    // Copies ids and descriptors out under the lock, so a test can compare the result with an
    // expected map without holding it.
    static std::map<std::string, std::string> bindings() {
        auto* midi = MidiService::getInstance();
        std::map<std::string, std::string> byParamId;
        std::lock_guard<std::mutex> guard(midi->lock);
        for (const auto& [id, binding] : midi->bindingsByParamId) byParamId[id] = binding.midiDescriptor;
        return byParamId;
    }

    std::shared_ptr<Parameter> a = std::make_shared<Parameter>("A", 0.0f, 0.0f, 1.0f);
    std::shared_ptr<Parameter> b = std::make_shared<Parameter>("B", 0.0f, 0.0f, 1.0f);
    std::shared_ptr<Parameter> c = std::make_shared<Parameter>("C", 0.0f, 0.0f, 1.0f, ParameterType::bool_);
};

TEST_F(MidiConfigTest, SavedBindingsComeBackWholeWithColonsInPortNames) {
    auto* midi = MidiService::getInstance();
    // Two of the port names contain colons themselves. In the first descriptor the port is 0, the
    // name is "system:midi_capture_1", and 176, 1 and 21 follow it, so splitting at every colon
    // would misplace the later fields.
    const std::map<std::string, std::string> bound = {
        {a->paramId, "0:system:midi_capture_1:176:1:21:$"},
        {b->paramId, "3:nanoKONTROL2:nanoKONTROL2 MIDI 1 20:0:224:2:0:$"},
        {c->paramId, "12:Bus 1:144:10:0:$"},
    };
    for (const auto& p : {a, b, c}) midi->bindParameter(p, bound.at(p->paramId));
    const json document = ConfigService::getInstance()->currentConfig();
    ASSERT_TRUE(document.contains("midi"));

    clearBindings();
    // With the maps and the parameters' descriptors both emptied, whatever the checks below find
    // must have come from the document.
    for (const auto& p : {a, b, c}) p->midiDescriptor.clear();
    ASSERT_TRUE(ConfigService::getInstance()->loadConfigDocument(json{{"midi", document["midi"]}}));
    EXPECT_EQ(bindings(), bound);
    for (const auto& p : {a, b, c}) EXPECT_EQ(p->midiDescriptor, bound.at(p->paramId));
    // The next save writes them all again.
    EXPECT_EQ(ConfigService::getInstance()->currentConfig()["midi"], document["midi"]);
}

TEST_F(MidiConfigTest, BadEntriesAreSkippedWithALineAndTheOthersLoad) {
    // One entry has text that is no descriptor, one a number instead of a string, and one a
    // readable descriptor for an id that no parameter has. Only the entry for c is valid.
    const json section = {
        {a->paramId, "CC 7 / 1"},
        {b->paramId, 5},
        {c->paramId, "1:Bus:176:1:7:$"},
        {"no-such-parameter", "1:Bus:176:1:8:$"},
    };
    testing::internal::CaptureStdout();
    MidiService::getInstance()->loadConfig(section);
    // Ends the capture before the checks, so their failure messages reach the real output.
    const std::string out = testing::internal::GetCapturedStdout();
    // Comparing the whole map also shows that the unknown id was not bound.
    EXPECT_EQ(bindings(), (std::map<std::string, std::string>{{c->paramId, "1:Bus:176:1:7:$"}}));
    EXPECT_THAT(out, HasSubstr("Skipping the MIDI binding of " + a->paramId));
    EXPECT_THAT(out, HasSubstr("Skipping the MIDI binding of " + b->paramId));
    EXPECT_THAT(out, HasSubstr("Loaded MIDI config.\n"));
}

TEST_F(MidiConfigTest, RemovingAnOldBindingLeavesTheControlWithTheParameterThatRelearnedIt) {
    auto* midi = MidiService::getInstance();
    const std::string control = "0:Bus:176:1:21:$";
    midi->bindParameter(a, control);
    midi->learn(b);
    midi->bindParameter(b, control);  // b learned the same control
    // The control's single entry in bindingsByDescriptor belongs to b by now. Erasing it merely
    // because a once had the same descriptor would leave b without its control.
    midi->removeBinding(a);
    {
        std::lock_guard<std::mutex> guard(midi->lock);
        // Checked before the lookup below, because operator[] would insert an empty binding for a
        // missing key.
        ASSERT_EQ(midi->bindingsByDescriptor.count(control), 1u);
        EXPECT_EQ(midi->bindingsByDescriptor[control].paramId, b->paramId);
    }
    EXPECT_EQ(midi->config(), (json{{b->paramId, control}}));
}

// A node's document carrying a MIDI binding, as a strand shared with the community holds it.
class FetchedStrandTest : public MidiConfigTest {
protected:
    void SetUp() override {
        MidiConfigTest::SetUp();
        ASSERT_TRUE(vlr_initialize()) << "run under xvfb-run -a";
        // The loop stops before the test takes the context, since an OpenGL context can be current
        // on only one thread at a time.
        EngineLoop::getInstance()->stop();
        EngineLoop::getInstance()->makeContextCurrent();
    }
    void TearDown() override {
        ShaderChainerService::getInstance()->clear();
        MidiConfigTest::TearDown();
    }
};

TEST_F(FetchedStrandTest, FetchedStrandsBindNothingWhileLocalOnesDo) {
    char* id = vlr_add_shader(ShaderTypeIsoFract);
    ASSERT_NE(id, nullptr);
    auto shader = ShaderChainerService::getInstance()->shaderForId(id);
    vlr_free_string(id);
    // Calling front() on an empty vector is undefined, so the test stops here if the shader has no
    // parameters.
    ASSERT_TRUE(shader && shader->shaderSettings && !shader->shaderSettings->parameters.empty());
    auto parameter = shader->shaderSettings->parameters.front();
    const std::string paramId = parameter->paramId;
    const std::string control = "0:Bus:176:1:30:$";
    // Binding comes before serialize(), so that the document has a descriptor to carry.
    MidiService::getInstance()->bindParameter(parameter, control);
    const std::string text = makeSharedStrandDocument("S", json::array(), json::array({shader->serialize()}), json::array()).dump();
    ShaderChainerService::getInstance()->clear();
    clearBindings();

    // The local pass proves that the text really holds a binding, so the empty result of the
    // fetched pass means something. Fetched goes first because the bindings are not cleared
    // between passes, and one left by the local pass could spoil its check.
    for (bool fetched : {true, false}) {
        SCOPED_TRACE(fetched ? "fetched" : "local");
        ASSERT_FALSE(ConfigService::getInstance()->loadStrandFromJson(text, fetched).empty());
        auto loaded = ParameterService::getInstance()->getParameter(paramId);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->midiDescriptor, fetched ? "" : control);
        EXPECT_EQ(MidiService::getInstance()->hasBinding(paramId), !fetched);
        ShaderChainerService::getInstance()->clear();
    }
}

}  // namespace
