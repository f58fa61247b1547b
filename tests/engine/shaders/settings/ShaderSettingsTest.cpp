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
#include "tests/engine/shaders/KindSettings.h"

namespace {

// Undoes a node's registration. The services live longer than a test, and entries left in them
// would keep the ids taken for nodes loaded later.
void forget(ShaderSettings& settings) {
    ParameterService::getInstance()->removeParameters(settings.parameters);
    OscillationService::getInstance()->removeOscillators(settings.parameters);
}

// Every registry entry that holds one of the node's parameters or oscillators is keyed by that
// parameter's current id, and every listed parameter and oscillator is registered.
void expectRegisteredOnlyUnderCurrentIds(const ShaderSettings& settings) {
    // Walks the whole registry instead of looking up by id, because a lookup would succeed under
    // the current id and miss a second entry under an old one.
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
                // The key is compared with the driven parameter's id: an oscillator has to move in
                // the registry when its parameter receives a new id.
                EXPECT_EQ(key, mine->parameter->paramId) << "oscillator still registered under " << key;
            }
        }
    }
    // The walks above would pass for a node that is not registered at all, so presence is checked
    // separately.
    for (const auto& p : settings.parameters) EXPECT_EQ(ParameterService::getInstance()->getParameter(p->paramId), p);
    for (const auto& o : settings.oscillators)
        EXPECT_EQ(OscillationService::getInstance()->getOscillator(o->parameter), o);
}

// A node's saved entry with its parameters changed and the oscillator of "Speed" switched on.
nlohmann::json savedAurora(KindSettings& aurora) {
    // Changes the node passed in and leaves it registered. Whether the caller then forgets it
    // decides if the saved ids are still taken or free when the document is loaded.
    aurora["Speed"]->setValue(2.5f);
    aurora["Intensity"]->setValue(1.25f);
    aurora.oscillator("Speed")->enabled->setValue(1.0f);
    return aurora.serialize();
}

}  // namespace

TEST(ShaderSettingsTest, CanvasPositionIsHiddenUnlistedAndNeverLoadedFromParam) {
    // Both sections are present, so the document is accepted and the two entries are passed over
    // because of their names, not because loading was refused.
    nlohmann::json document = {{"param", {{"x", {{"value", 55.0}}}, {"y", {{"value", 66.0}}}}}, {"osc", nlohmann::json::object()}};
    KindSettings aurora(165, "node", document);
    EXPECT_EQ(aurora.x->value.load(), 0.0f);
    EXPECT_EQ(aurora.y->value.load(), 0.0f);
    EXPECT_EQ(aurora.findParameter("x"), nullptr);
    EXPECT_FALSE(aurora.serialize()["param"].contains("x"));
    // The position is not registered either, so it cannot be reached through the parameter service
    // by its id.
    EXPECT_EQ(ParameterService::getInstance()->getParameter(aurora.x->paramId), nullptr);
    forget(aurora);
}

// No name is passed, so both nodes carry the kind's own. What tells them apart is the generated
// ids, of the settings as well as of their parameters.
TEST(ShaderSettingsTest, TwoNodesOfOneKindShareTheNameButNotTheIds) {
    KindSettings first(165, "one", 0), second(165, "two", 0);
    EXPECT_EQ(first.name, "Aurora");
    EXPECT_EQ(second.name, "Aurora");
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.id.size(), 36u);
    EXPECT_NE(first["Speed"]->paramId, second["Speed"]->paramId);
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
    KindSettings aurora(165, "node", document);
    // The stored 9 survives although the parameter's max is 5: loading restores a state as it was
    // saved and does not limit it to the range.
    EXPECT_EQ(aurora["Speed"]->value.load(), 9.0f);
    // There is no parameter entry for Intensity in the document, only an oscillator entry, so its
    // initial 0.8 stays.
    EXPECT_EQ(aurora["Intensity"]->value.load(), 0.8f);
    // An oscillator entry is applied only together with its parameter's entry.
    EXPECT_TRUE(aurora.oscillator("Speed")->enabled->boolValue.load());
    EXPECT_FALSE(aurora.oscillator("Intensity")->enabled->boolValue.load());
    forget(aurora);
}

TEST(ShaderSettingsTest, DocumentWithoutBothSectionsIsReportedAndLeavesDefaults) {
    // The document is applied inside the constructor, so capturing has to start before the node is
    // made.
    testing::internal::CaptureStdout();
    KindSettings aurora(165, "node", nlohmann::json{{"param", {{"Speed", {{"value", 3.0}}}}}});
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Invalid JSON format for Settings"), std::string::npos);
    // The missing oscillator section rejects the whole document, including the valid entry for
    // Speed.
    EXPECT_EQ(aurora["Speed"]->value.load(), 1.0f);
    // A refused document does not stop registration; the node is as usable as a new one.
    expectRegisteredOnlyUnderCurrentIds(aurora);

    testing::internal::CaptureStdout();
    // Something that is no object counts as having no document: the node is made without a
    // message, unlike for an object with a section missing.
    KindSettings hilbert(48, "h", nlohmann::json("not an object"), "Hilbert");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    forget(aurora);
}

// The original stays registered throughout. Its values may be copied, but its ids have to remain
// its own, also after a second application and with a further copy.
TEST(ShaderSettingsTest, StoredIdOfAnotherLiveNodeIsNotTakenOver) {
    KindSettings original(165, "original", 0);
    const nlohmann::json document = savedAurora(original);
    const std::string originalSpeedId = original["Speed"]->paramId;

    // The same document loaded while its node lives (a second import, or a pasted copy).
    KindSettings copy(165, "copy", document);
    copy.deserialize(document);  // the graph applies a loaded node's entry a second time
    // This copy is only constructed, while the previous one also had its document applied again,
    // so both ways of loading meet the taken id.
    KindSettings thirdCopy(165, "third", document);

    EXPECT_EQ(copy["Speed"]->value.load(), 2.5f);
    EXPECT_EQ(copy["Intensity"]->value.load(), 1.25f);
    EXPECT_TRUE(copy.oscillator("Speed")->enabled->boolValue.load());
    EXPECT_NE(copy["Speed"]->paramId, originalSpeedId);
    EXPECT_NE(thirdCopy["Speed"]->paramId, originalSpeedId);
    // The copies must differ from each other as well, not just from the original.
    EXPECT_NE(thirdCopy["Speed"]->paramId, copy["Speed"]->paramId);

    auto* parameters = ParameterService::getInstance();
    // The registry entry still leads to the original; a copy that registered under the stored id
    // would have replaced it here.
    EXPECT_EQ(parameters->getParameter(originalSpeedId), original["Speed"]);
    EXPECT_EQ(OscillationService::getInstance()->getOscillator(original["Speed"]), original.oscillator("Speed"));
    expectRegisteredOnlyUnderCurrentIds(original);
    expectRegisteredOnlyUnderCurrentIds(copy);
    expectRegisteredOnlyUnderCurrentIds(thirdCopy);

    // An edit addressed by the copy's id reaches the copy only.
    parameters->getParameter(copy["Speed"]->paramId)->setValue(4.0f);
    // The edit to 4 must not show up in the original, which keeps its saved 2.5.
    EXPECT_EQ(original["Speed"]->value.load(), 2.5f);
    EXPECT_EQ(copy["Speed"]->value.load(), 4.0f);

    // Pointers to the base class let nodes be handled in one loop without copying them.
    for (auto* s : std::vector<ShaderSettings*>{&original, &copy, &thirdCopy}) forget(*s);
}

TEST(ShaderSettingsTest, CraftedIdsAreNotTakenFromOtherNodesNorSharedWithinOneDocument) {
    KindSettings galaxy(19, "galaxy", 0, "Galaxy");
    // An id that belongs to a live node of a different kind, used below as the stored id of Speed.
    const std::string galaxyId = galaxy["Color Scale"]->paramId;
    nlohmann::json document = {
        {"param",
         {{"Speed", {{"value", 2.0}, {"paramId", galaxyId}}},
          {"Intensity", {{"value", 1.5}, {"paramId", "shared-id"}}},
          {"Wave Height", {{"value", 0.25}, {"paramId", "shared-id"}}},
          {"Band Count", {{"value", 2.0}, {"paramId", ""}}}}},
        {"osc", nlohmann::json::object()}};
    KindSettings aurora(165, "crafted", document);

    // Refusing an id does not refuse the entry: the stored value is applied and only the id is
    // left out.
    EXPECT_EQ(aurora["Speed"]->value.load(), 2.0f);
    EXPECT_NE(aurora["Speed"]->paramId, galaxyId);
    EXPECT_EQ(ParameterService::getInstance()->getParameter(galaxyId), galaxy["Color Scale"]);
    // The first entry that claims an unused id gets it; the next keeps its own.
    EXPECT_EQ(aurora["Intensity"]->paramId, "shared-id");
    EXPECT_NE(aurora["Wave Height"]->paramId, "shared-id");
    EXPECT_EQ(aurora["Wave Height"]->value.load(), 0.25f);
    // A parameter has to end up with a usable id whatever the document holds, because the services
    // look it up by that.
    EXPECT_FALSE(aurora["Band Count"]->paramId.empty());
    EXPECT_EQ(aurora["Band Count"]->value.load(), 2.0f);
    expectRegisteredOnlyUnderCurrentIds(aurora);
    // The other node must come through untouched, with its parameters still under their own ids.
    expectRegisteredOnlyUnderCurrentIds(galaxy);
    forget(aurora);
    forget(galaxy);
}

// The counterpart to the live original: here the first node is forgotten before loading, so the
// ids in the document are free and come back.
TEST(ShaderSettingsTest, SavedIdsAreRestoredWhenNoLiveNodeHoldsThem) {
    nlohmann::json document;
    std::string speedId;
    {
        KindSettings original(165, "node", 0);
        document = savedAurora(original);
        speedId = original["Speed"]->paramId;
        forget(original);
    }
    KindSettings loaded(165, "node", document);
    // Kept before the second application so that both stages are checked. In the second one the id
    // is already held by this node itself, which must not count as a conflict.
    const std::string afterConstruction = loaded["Speed"]->paramId;
    loaded.deserialize(document);
    EXPECT_EQ(afterConstruction, speedId);
    EXPECT_EQ(loaded["Speed"]->paramId, speedId);
    expectRegisteredOnlyUnderCurrentIds(loaded);
    forget(loaded);
}

// Kinds that register before the document is applied (at construction or only when the graph
// applies the saved entry again) keep nothing registered under the ids the document replaced.
TEST(ShaderSettingsTest, IdsReplacedByALoadedDocumentDoNotStayRegistered) {
    // A label for failure messages and a function that builds the node. Returning the base class
    // lets the Feedback kind, which has a class of its own, share the list with the catalogue
    // kinds.
    struct Case {
        const char* kind;
        std::function<std::unique_ptr<ShaderSettings>(const nlohmann::json&)> make;
    };
    const std::vector<Case> cases = {
        {"AudioBumper", [](const nlohmann::json& d) { return std::make_unique<KindSettings>(17, "n", d, "Bumper"); }},
        {"Sobel", [](const nlohmann::json& d) { return std::make_unique<KindSettings>(33, "n", d, "Sobel"); }},
        {"Crosshatch", [](const nlohmann::json& d) { return std::make_unique<KindSettings>(39, "n", d, "Crosshatch"); }},
        {"Rings", [](const nlohmann::json& d) { return std::make_unique<KindSettings>(15, "n", d, "Rings"); }},
        {"LumaMaskMaker",
         [](const nlohmann::json& d) { return std::make_unique<KindSettings>(41, "n", d, "Luma Mask"); }},
        {"Feedback", [](const nlohmann::json& d) { return std::make_unique<FeedbackSettings>("n", d, "Feedback"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        nlohmann::json document;
        std::vector<std::string> savedIds;
        {
            // The 0 becomes a plain number as document, so this node begins with initial values
            // and fresh ids.
            auto original = c.make(0);
            for (const auto& p : original->parameters) {
                // The middle of the range, for example 2.5 for 0 to 5.
                p->setValue(p->min + (p->max - p->min) * 0.5f);
                savedIds.push_back(p->paramId);
            }
            // Gives each oscillator an entry in the document, so that loading has to move
            // oscillators to the saved ids too.
            for (const auto& o : original->oscillators) o->enabled->setValue(1.0f);
            document = original->serialize();
            // Frees the saved ids; without this the loaded node would keep its own and the
            // comparison below would fail.
            forget(*original);
        }
        auto loaded = c.make(document);
        loaded->deserialize(document);  // as the graph does after adding the node
        ASSERT_EQ(loaded->parameters.size(), savedIds.size());
        for (size_t i = 0; i < savedIds.size(); ++i) EXPECT_EQ(loaded->parameters[i]->paramId, savedIds[i]);
        expectRegisteredOnlyUnderCurrentIds(*loaded);
        for (const auto& o : loaded->oscillators) {
            EXPECT_TRUE(o->enabled->boolValue.load());
            // The oscillator holds its own copy of the id, which has to follow when the
            // parameter's id is replaced.
            EXPECT_EQ(o->paramId, o->parameter->paramId);
        }
        forget(*loaded);
    }
}

// Names are case-sensitive: "X" and "Y" are ordinary listed parameters, while "x" and "y" are the
// canvas position held by the base.
TEST(ShaderSettingsTest, ParametersNamedXAndYDoNotHideTheCanvasPosition) {
    FeedbackSettings feedback("f", 0, "Feedback");
    KindSettings swirl(67, "s", 0, "Swirling Soul");
    KindSettings stage(156, "st", 0);
    EXPECT_EQ(feedback.feedbackX->name, "X");
    EXPECT_EQ(feedback.feedbackY->name, "Y");
    EXPECT_EQ(swirl["X"]->name, "X");
    EXPECT_EQ(swirl["Y"]->name, "Y");
    EXPECT_EQ(stage["X"]->name, "X");
    EXPECT_EQ(stage["Y"]->name, "Y");
    for (ShaderSettings* s : std::vector<ShaderSettings*>{&feedback, &swirl, &stage}) {
        EXPECT_EQ(s->x->name, "x");
        EXPECT_EQ(s->y->name, "y");
        // Compares the objects, so a lookup of the capital letter that returned the canvas
        // position would be caught.
        EXPECT_NE(s->findParameter("X"), s->x);
        forget(*s);
    }
}
