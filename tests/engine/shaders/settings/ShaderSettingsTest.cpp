// The settings base: the canvas position, applying saved documents, and the identity of loaded
// parameters (a stored id that another live parameter holds is not taken over; ids superseded by
// a loaded document do not stay registered).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/model/OscillationService.h"
#include "engine/model/ParameterService.h"
#include "engine/shaders/settings/FeedbackSettings.h"
#include "engine/shaders/settings/SettingsCatalogue.h"

namespace {

void forget(ShaderSettings& settings) {
    ParameterService::getInstance()->removeParameters(settings.parameters);
    OscillationService::getInstance()->removeOscillators(settings.parameters);
}

// Every registry entry that holds one of the node's parameters or oscillators is keyed by that
// parameter's current id, and every listed parameter and oscillator is registered.
void expectRegisteredOnlyUnderCurrentIds(const ShaderSettings& settings) {
    for (const auto& [key, p] : ParameterService::getInstance()->parameters) {
        for (const auto& mine : settings.parameters) {
            if (p == mine) {
                EXPECT_EQ(key, mine->paramId) << mine->name << " still registered under " << key;
            }
        }
    }
    for (const auto& [key, o] : OscillationService::getInstance()->oscillators) {
        for (const auto& mine : settings.oscillators) {
            if (o == mine) {
                EXPECT_EQ(key, mine->parameter->paramId) << "oscillator still registered under " << key;
            }
        }
    }
    for (const auto& p : settings.parameters) EXPECT_EQ(ParameterService::getInstance()->getParameter(p->paramId), p);
    for (const auto& o : settings.oscillators)
        EXPECT_EQ(OscillationService::getInstance()->getOscillator(o->parameter), o);
}

// A node's saved entry with its parameters changed and the oscillator of "Speed" switched on.
nlohmann::json savedAurora(AuroraSettings& aurora) {
    aurora.speed->setValue(2.5f);
    aurora.intensity->setValue(1.25f);
    aurora.speedOscillator->enabled->setValue(1.0f);
    return aurora.serialize();
}

}  // namespace

TEST(ShaderSettingsTest, CanvasPositionIsHiddenUnlistedAndNeverLoadedFromParam) {
    nlohmann::json document = {{"param", {{"x", {{"value", 55.0}}}, {"y", {{"value", 66.0}}}}}, {"osc", nlohmann::json::object()}};
    AuroraSettings aurora("node", document);
    EXPECT_EQ(aurora.x->value.load(), 0.0f);
    EXPECT_EQ(aurora.y->value.load(), 0.0f);
    EXPECT_EQ(aurora.findParameter("x"), nullptr);
    EXPECT_FALSE(aurora.serialize()["param"].contains("x"));
    EXPECT_EQ(ParameterService::getInstance()->getParameter(aurora.x->paramId), nullptr);
    forget(aurora);
}

TEST(ShaderSettingsTest, TwoNodesOfOneKindShareTheNameButNotTheIds) {
    AuroraSettings first("one", 0), second("two", 0);
    EXPECT_EQ(first.name, "Aurora");
    EXPECT_EQ(second.name, "Aurora");
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.id.size(), 36u);
    EXPECT_NE(first.speed->paramId, second.speed->paramId);
    EXPECT_EQ(first.shaderId, "one");
    forget(first);
    forget(second);
}

TEST(ShaderSettingsTest, LoadingAppliesStoredStatesWithoutClampingAndOnlyForListedNames) {
    nlohmann::json document = {
        {"param",
         {{"Speed", {{"value", 9.0}, {"intValue", 9}, {"boolValue", true}}},  // above its max of 5
          {"Not A Parameter", {{"value", 3.0}}}}},
        {"osc", {{"Intensity", {{"Frequency", {{"value", 3.0}}}}}, {"Speed", nlohmann::json::object()}}}};
    AuroraSettings aurora("node", document);
    EXPECT_EQ(aurora.speed->value.load(), 9.0f);
    EXPECT_EQ(aurora.intensity->value.load(), 0.8f);
    // An oscillator entry is applied only together with its parameter's entry.
    EXPECT_TRUE(aurora.speedOscillator->enabled->boolValue.load());
    EXPECT_FALSE(aurora.intensityOscillator->enabled->boolValue.load());
    forget(aurora);
}

TEST(ShaderSettingsTest, DocumentWithoutBothSectionsIsReportedAndLeavesDefaults) {
    testing::internal::CaptureStdout();
    AuroraSettings aurora("node", nlohmann::json{{"param", {{"Speed", {{"value", 3.0}}}}}});
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Invalid JSON format for Settings"), std::string::npos);
    EXPECT_EQ(aurora.speed->value.load(), 1.0f);
    expectRegisteredOnlyUnderCurrentIds(aurora);

    testing::internal::CaptureStdout();
    HilbertSettings hilbert("h", nlohmann::json("not an object"), "Hilbert");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    forget(aurora);
}

TEST(ShaderSettingsTest, StoredIdOfAnotherLiveNodeIsNotTakenOver) {
    AuroraSettings original("original", 0);
    const nlohmann::json document = savedAurora(original);
    const std::string originalSpeedId = original.speed->paramId;

    // The same document loaded while its node lives (a second import, or a pasted copy).
    AuroraSettings copy("copy", document);
    copy.deserialize(document);  // the graph applies a loaded node's entry a second time
    AuroraSettings thirdCopy("third", document);

    EXPECT_EQ(copy.speed->value.load(), 2.5f);
    EXPECT_EQ(copy.intensity->value.load(), 1.25f);
    EXPECT_TRUE(copy.speedOscillator->enabled->boolValue.load());
    EXPECT_NE(copy.speed->paramId, originalSpeedId);
    EXPECT_NE(thirdCopy.speed->paramId, originalSpeedId);
    EXPECT_NE(thirdCopy.speed->paramId, copy.speed->paramId);

    auto* parameters = ParameterService::getInstance();
    EXPECT_EQ(parameters->getParameter(originalSpeedId), original.speed);
    EXPECT_EQ(OscillationService::getInstance()->getOscillator(original.speed), original.speedOscillator);
    expectRegisteredOnlyUnderCurrentIds(original);
    expectRegisteredOnlyUnderCurrentIds(copy);
    expectRegisteredOnlyUnderCurrentIds(thirdCopy);

    // An edit addressed by the copy's id reaches the copy only.
    parameters->getParameter(copy.speed->paramId)->setValue(4.0f);
    EXPECT_EQ(original.speed->value.load(), 2.5f);
    EXPECT_EQ(copy.speed->value.load(), 4.0f);

    for (auto* s : std::vector<ShaderSettings*>{&original, &copy, &thirdCopy}) forget(*s);
}

TEST(ShaderSettingsTest, CraftedIdsAreNotTakenFromOtherNodesNorSharedWithinOneDocument) {
    GalaxySettings galaxy("galaxy", 0, "Galaxy");
    const std::string galaxyId = galaxy.colorScale->paramId;
    nlohmann::json document = {
        {"param",
         {{"Speed", {{"value", 2.0}, {"paramId", galaxyId}}},
          {"Intensity", {{"value", 1.5}, {"paramId", "shared-id"}}},
          {"Wave Height", {{"value", 0.25}, {"paramId", "shared-id"}}},
          {"Band Count", {{"value", 2.0}, {"paramId", ""}}}}},
        {"osc", nlohmann::json::object()}};
    AuroraSettings aurora("crafted", document);

    EXPECT_EQ(aurora.speed->value.load(), 2.0f);
    EXPECT_NE(aurora.speed->paramId, galaxyId);
    EXPECT_EQ(ParameterService::getInstance()->getParameter(galaxyId), galaxy.colorScale);
    // The first entry that claims an unused id gets it; the next keeps its own.
    EXPECT_EQ(aurora.intensity->paramId, "shared-id");
    EXPECT_NE(aurora.waveHeight->paramId, "shared-id");
    EXPECT_EQ(aurora.waveHeight->value.load(), 0.25f);
    EXPECT_FALSE(aurora.bandCount->paramId.empty());
    EXPECT_EQ(aurora.bandCount->value.load(), 2.0f);
    expectRegisteredOnlyUnderCurrentIds(aurora);
    expectRegisteredOnlyUnderCurrentIds(galaxy);
    forget(aurora);
    forget(galaxy);
}

TEST(ShaderSettingsTest, SavedIdsAreRestoredWhenNoLiveNodeHoldsThem) {
    nlohmann::json document;
    std::string speedId;
    {
        AuroraSettings original("node", 0);
        document = savedAurora(original);
        speedId = original.speed->paramId;
        forget(original);
    }
    AuroraSettings loaded("node", document);
    const std::string afterConstruction = loaded.speed->paramId;
    loaded.deserialize(document);
    EXPECT_EQ(afterConstruction, speedId);
    EXPECT_EQ(loaded.speed->paramId, speedId);
    expectRegisteredOnlyUnderCurrentIds(loaded);
    forget(loaded);
}

// Kinds that register before the document is applied (at construction or only when the graph
// applies the saved entry again) keep nothing registered under the ids the document replaced.
TEST(ShaderSettingsTest, IdsReplacedByALoadedDocumentDoNotStayRegistered) {
    struct Case {
        const char* kind;
        std::function<std::unique_ptr<ShaderSettings>(const nlohmann::json&)> make;
    };
    const std::vector<Case> cases = {
        {"AudioBumper", [](const nlohmann::json& d) { return std::make_unique<AudioBumperSettings>("n", d, "Bumper"); }},
        {"Sobel", [](const nlohmann::json& d) { return std::make_unique<SobelSettings>("n", d, "Sobel"); }},
        {"Crosshatch", [](const nlohmann::json& d) { return std::make_unique<CrosshatchSettings>("n", d, "Crosshatch"); }},
        {"Rings", [](const nlohmann::json& d) { return std::make_unique<RingsSettings>("n", d, "Rings"); }},
        {"LumaMaskMaker",
         [](const nlohmann::json& d) { return std::make_unique<LumaMaskMakerSettings>("n", d, "Luma Mask"); }},
        {"Feedback", [](const nlohmann::json& d) { return std::make_unique<FeedbackSettings>("n", d, "Feedback"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        nlohmann::json document;
        std::vector<std::string> savedIds;
        {
            auto original = c.make(0);
            for (const auto& p : original->parameters) {
                p->setValue(p->min + (p->max - p->min) * 0.5f);
                savedIds.push_back(p->paramId);
            }
            for (const auto& o : original->oscillators) o->enabled->setValue(1.0f);
            document = original->serialize();
            forget(*original);
        }
        auto loaded = c.make(document);
        loaded->deserialize(document);  // as the graph does after adding the node
        ASSERT_EQ(loaded->parameters.size(), savedIds.size());
        for (size_t i = 0; i < savedIds.size(); ++i) EXPECT_EQ(loaded->parameters[i]->paramId, savedIds[i]);
        expectRegisteredOnlyUnderCurrentIds(*loaded);
        for (const auto& o : loaded->oscillators) {
            EXPECT_TRUE(o->enabled->boolValue.load());
            EXPECT_EQ(o->paramId, o->parameter->paramId);
        }
        forget(*loaded);
    }
}

TEST(ShaderSettingsTest, ParametersNamedXAndYDoNotHideTheCanvasPosition) {
    FeedbackSettings feedback("f", 0, "Feedback");
    SwirlingSoulSettings swirl("s", 0, "Swirling Soul");
    StageSettings stage("st", 0);
    EXPECT_EQ(feedback.feedbackX->name, "X");
    EXPECT_EQ(feedback.feedbackY->name, "Y");
    EXPECT_EQ(swirl.swirlX->name, "X");
    EXPECT_EQ(swirl.swirlY->name, "Y");
    EXPECT_EQ(stage.stageX->name, "X");
    EXPECT_EQ(stage.stageY->name, "Y");
    for (ShaderSettings* s : std::vector<ShaderSettings*>{&feedback, &swirl, &stage}) {
        EXPECT_EQ(s->x->name, "x");
        EXPECT_EQ(s->y->name, "y");
        EXPECT_NE(s->findParameter("X"), s->x);
        forget(*s);
    }
}
