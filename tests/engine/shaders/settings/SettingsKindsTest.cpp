// Kinds that depart from the usual construction: documents applied late or not at all,
// parameters made but not listed, lists in an order of their own, the Feedback kind's
// re-registration, the Transform block and the mixers made in loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/model/Constants.h"
#include "engine/model/OscillationService.h"
#include "engine/model/ParameterService.h"
#include "engine/shaders/settings/FeedbackSettings.h"
#include "engine/shaders/settings/IsoFractSettings.h"
#include "engine/shaders/settings/MixerSettings.h"
#include "engine/shaders/settings/SettingsCatalogue.h"
#include "tests/engine/shaders/KindSettings.h"
#include "engine/shaders/settings/TransformSettings.h"

namespace {

// Removes a node's entries from the two shared services. Tests finish with it, and the Feedback
// test also uses it midway to prove that applying a document registers the node anew.
void forget(ShaderSettings& settings) {
    ParameterService::getInstance()->removeParameters(settings.parameters);
    OscillationService::getInstance()->removeOscillators(settings.parameters);
}

// Builds a small saved document. Both sections are present even when empty, since a document
// lacking one is rejected as a whole.
nlohmann::json documentOf(std::initializer_list<std::pair<const std::string, float>> values,
                          nlohmann::json osc = nlohmann::json::object()) {
    nlohmann::json param = nlohmann::json::object();
    // The integer is the truncated float, so 0.5 is stored with intValue 0. No boolValue is
    // written; switches set through this helper have to become true from a value of 1.
    for (const auto& [name, value] : values) param[name] = {{"value", value}, {"intValue", int(value)}};
    return {{"param", param}, {"osc", osc}};
}

// Looks for this very oscillator object in the service's active list, which is a different
// question from whether it is registered or enabled.
bool isActive(const std::shared_ptr<Oscillator>& oscillator) {
    const auto& active = OscillationService::getInstance()->activeOscillators;
    return std::find(active.begin(), active.end(), oscillator) != active.end();
}

}  // namespace

// Each node gets its document twice: the constructor leaves the initial values standing, and only
// the later deserialize call changes them.
TEST(SettingsKindsTest, KindsThatRegisterOnlyReceiveSavedValuesWhenTheGraphAppliesThemAgain) {
    const auto document = documentOf({{"Speed", 0.5f}, {"Vertical", 1.0f}});
    // KindSettings gives access by parameter name, and it reaches unlisted parameters too, as the
    // colour checks below rely on.
    KindSettings slider(14, "s", document, "Slider");
    EXPECT_EQ(slider["Speed"]->value.load(), 0.1f);
    EXPECT_FALSE(slider["Vertical"]->boolValue.load());
    slider.deserialize(document);
    EXPECT_EQ(slider["Speed"]->value.load(), 0.5f);
    EXPECT_TRUE(slider["Vertical"]->boolValue.load());
    forget(slider);

    // Psycurves and Rings also keep an unlisted colour that no document reaches.
    nlohmann::json colours = documentOf({{"Rotation Angle", 90.0f}, {"Color Cycle", 0.0f}});
    // With red at 0 the stored colour would differ from the white the node starts with, so
    // applying it by mistake would be visible.
    colours["param"]["Color Cycle"]["r"] = 0.0;
    KindSettings psycurves(36, "p", colours, "Psycurves");
    EXPECT_EQ(psycurves["Rotation Angle"]->value.load(), 45.0f);
    psycurves.deserialize(colours);
    EXPECT_EQ(psycurves["Rotation Angle"]->value.load(), 90.0f);
    EXPECT_EQ(psycurves["Color Cycle"]->getColor(), (std::array<float, 4>{1, 1, 1, 1}));
    EXPECT_FALSE(psycurves.serialize()["param"].contains("Color Cycle"));
    forget(psycurves);

    KindSettings rings(15, "r", 0, "Rings");
    rings.deserialize(documentOf({{"Ring Size", 2.0f}, {"Color", 0.0f}}));
    EXPECT_EQ(rings["Ring Size"]->value.load(), 2.0f);
    // The listed ring size was taken from the same document, so the unchanged colour shows that
    // this entry alone was passed over.
    EXPECT_EQ(rings["Color"]->getColor(), (std::array<float, 4>{1, 1, 0, 1}));
    forget(rings);
}

TEST(SettingsKindsTest, CreateOnlyKindsNeitherListRegisterNorLoad) {
    // The document is offered both at construction and through deserialize; the values of 1 below
    // show that neither route reaches the parameters.
    KindSettings rotator(22, "c", documentOf({{"Frequency", 3.0f}, {"Height", 0.5f}}), "Color Spin");
    rotator.deserialize(documentOf({{"Frequency", 3.0f}}));
    EXPECT_EQ(rotator["Frequency"]->value.load(), 1.0f);
    EXPECT_EQ(rotator["Height"]->value.load(), 1.0f);
    EXPECT_TRUE(rotator.parameters.empty());
    EXPECT_EQ(ParameterService::getInstance()->getParameter(rotator["Frequency"]->paramId), nullptr);
    // The saved form still has both sections, only empty, so it keeps the shape that loading
    // requires.
    EXPECT_EQ(rotator.serialize(), (nlohmann::json{{"param", nlohmann::json::object()}, {"osc", nlohmann::json::object()}}));

    KindSettings rubiks(23, "r", 0, "Rubiks");
    EXPECT_TRUE(rubiks.parameters.empty() && rubiks.oscillators.empty());
}

TEST(SettingsKindsTest, AudioBumperRegistersFirstAndStillLoadsItsDocument) {
    // An empty object is enough as an oscillator entry: its presence under the parameter's name
    // switches the oscillator on.
    auto document = documentOf({{"Boost", 7.0f}}, {{"Boost", nlohmann::json::object()}});
    KindSettings bumper(17, "b", document, "Bumper");
    // The value is there without a second deserialize call, unlike in the kinds that only register
    // at construction.
    EXPECT_EQ(bumper["Boost"]->value.load(), 7.0f);
    EXPECT_TRUE(bumper.oscillator("Boost")->enabled->boolValue.load());
    EXPECT_EQ(bumper.name, "Bumper");
    forget(bumper);
}

TEST(SettingsKindsTest, LumaMaskStartsWithDrawInputOnAndIgnoresItsDocumentAtFirst) {
    KindSettings luma(41, "l", documentOf({{"Upper", 0.25f}}), "Luma Mask");
    // The name passed to the constructor is not used; this kind keeps its own.
    EXPECT_EQ(luma.name, "LumaMaskMaker");
    EXPECT_EQ(luma["Upper"]->value.load(), 1.0f);
    // The switch starts on while its default is 0, so start value and default are two separate
    // facts. Resetting goes to the default and therefore turns it off.
    EXPECT_TRUE(luma["Draw Input"]->boolValue.load());
    EXPECT_EQ(luma["Draw Input"]->defaultValue, 0.0f);
    luma["Draw Input"]->resetToDefault();
    EXPECT_FALSE(luma["Draw Input"]->boolValue.load());
    forget(luma);
}

// The documents name the unlisted parameters explicitly with other values, so a lookup that went
// beyond the listed ones would change them.
TEST(SettingsKindsTest, UnlistedParametersKeepTheirValuesWhateverTheDocumentHolds) {
    KindSettings canny(61, "c", documentOf({{"Min Threshold", 3.0f}, {"Max Threshold", 4.0f}}), "Canny");
    EXPECT_EQ(canny["Min Threshold"]->value.load(), 0.1f);
    EXPECT_EQ(canny["Max Threshold"]->value.load(), 0.6f);
    forget(canny);

    KindSettings gameboy(54, "g", documentOf({{"Scale", 3.0f}, {"Color", 0.0f}}), "Gameboy");
    const nlohmann::json saved = gameboy.serialize();
    std::vector<std::string> keys;
    for (const auto& [key, value] : saved["param"].items()) keys.push_back(key);
    // Sorting makes the comparison independent of the order in which the entries are visited.
    // Scale and Color have to be missing from the result.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"Dither Amount", "Levels", "Pixel Grid", "Tint Color"}));
    EXPECT_EQ(gameboy["Scale"]->value.load(), 1.0f);
    // Despite its name, this parameter is read as a switch; it stays on although the document
    // holds 0 for it.
    EXPECT_TRUE(gameboy["Color"]->boolValue.load());
    EXPECT_TRUE(gameboy.textureNames.empty());
    forget(gameboy);

    KindSettings rings(96, "w", documentOf({{"Palette", 5.0f}}));
    EXPECT_EQ(rings["Palette"]->intValue.load(), 0);
    EXPECT_EQ(rings.parameters.size(), 6u);
    forget(rings);
}

// A cleared text or colour is not kept by saving: after loading, the parameter has the content it
// was made with. Other changes in the same node do survive.
TEST(SettingsKindsTest, ClearedTextsAndAllZeroColoursComeBackAsMade) {
    nlohmann::json document;
    {
        KindSettings windows(159, "w", 0);
        windows["Window Title"]->setStringValue("");
        windows["Button Text 2"]->setStringValue("Cancel");
        KindSettings graph(155, "g", 0);
        graph["Color"]->setColor({0, 0, 0, 0});
        document = windows.serialize();
        // The saved entry carries no text at all, so loading has nothing to apply and the title
        // set at construction remains.
        EXPECT_FALSE(document["param"]["Window Title"].contains("stringValue"));
        nlohmann::json graphDocument = graph.serialize();
        // Both nodes still exist here, but with their entries removed the loaded nodes can take up
        // the saved ids.
        forget(windows);
        forget(graph);
        KindSettings loadedGraph(155, "g", graphDocument);
        EXPECT_EQ(loadedGraph["Color"]->getColor(), (std::array<float, 4>{0.39f, 0.78f, 1.0f, 1.0f}));
        forget(loadedGraph);
    }
    KindSettings loaded(159, "w", document);
    EXPECT_EQ(loaded["Window Title"]->getStringValue(), "About Veloran");
    // The untouched first button and the renamed second one show that the fallback applies to a
    // single parameter and not to all texts of the node.
    EXPECT_EQ(loaded["Button Text"]->getStringValue(), "OK");
    EXPECT_EQ(loaded["Button Text 2"]->getStringValue(), "Cancel");
    forget(loaded);
}

TEST(SettingsKindsTest, FeedbackRegistersAgainWheneverADocumentIsApplied) {
    FeedbackSettings feedback("f", 0, "Feedback");
    // The position dropdown is not part of this count; the lookup by name below confirms that it
    // is left out.
    EXPECT_EQ(feedback.parameters.size(), 15u);
    EXPECT_EQ(feedback.oscillators.size(), 10u);
    EXPECT_EQ(feedback.findParameter("Position Dropdown"), nullptr);
    EXPECT_EQ(feedback.blendMode->getOptions().at(13), "Linear Burn");
    // The integer value is the index into the option names, so a reordered list would change what
    // the node starts with.
    EXPECT_EQ(feedback.source->getOptions().at(feedback.source->intValue.load()), "Feedback");

    // Applied after construction, an oscillator entry makes the oscillator active at once.
    feedback.deserialize(documentOf({{"Scale", 1.5f}}, {{"Scale", nlohmann::json::object()}}));
    EXPECT_EQ(feedback.scale->value.load(), 1.5f);
    EXPECT_TRUE(isActive(feedback.scaleOscillator));

    // A document without "osc" applies nothing, yet the node is registered again.
    forget(feedback);
    // The rejection is reported on standard output. Capturing has to begin before the call and end
    // before the text can be searched.
    testing::internal::CaptureStdout();
    feedback.deserialize(nlohmann::json{{"param", nlohmann::json::object()}});
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Invalid JSON format for Settings"), std::string::npos);
    // The entries were removed just before, so finding them again proves that registration runs
    // even when the document is refused.
    for (const auto& p : feedback.parameters) EXPECT_EQ(ParameterService::getInstance()->getParameter(p->paramId), p);
    EXPECT_FALSE(feedback.serialize()["param"].contains("Position Dropdown"));
    forget(feedback);
}

TEST(SettingsKindsTest, TransformBlockAppendsAfterWhatAListHoldsAndLoadsWithoutClamping) {
    TransformParameters block("webcam-1");
    auto device = std::make_shared<Parameter>("Device", 0.0f, ParameterType::int_);
    std::vector<std::shared_ptr<Parameter>> list{device};
    block.appendParameters(list);
    // One parameter already held plus fourteen from the block.
    ASSERT_EQ(list.size(), 15u);
    EXPECT_EQ(list.front(), device);
    // Position 0 belongs to the device, so the block's own order is shifted by one: its fifth
    // parameter sits at index 5.
    EXPECT_EQ(list[5]->name, "Scale");
    EXPECT_EQ(list[7]->name, "X");
    EXPECT_EQ(block.ownerId, "webcam-1");
    EXPECT_FALSE(block.cropFbo);

    nlohmann::json document = documentOf({});
    // The placement is read back through intValue, so the entry stores it there next to the float.
    document["param"]["Mode"] = {{"value", 3.0}, {"intValue", int(PlacementFillAspect)}};
    TransformSettings transform("t", document, "Transform");
    EXPECT_EQ(transform.transformParameters.mode->intValue.load(), PlacementFillAspect);
    EXPECT_EQ(transform.transformParameters.mode->getOptions().at(PlacementFillAspect), "Fill + Aspect");
    // The settings hand their node id to the block as its owner, just as the free-standing block
    // above received it directly.
    EXPECT_EQ(transform.transformParameters.ownerId, "t");
    forget(transform);
}

TEST(SettingsKindsTest, MixersMadeInLoops) {
    BlendSettings blend("b", 0);
    ASSERT_EQ(blend.parameters.size(), 11u);
    // The number in the name is not the position in the list: index 10 holds the strength of input
    // 9, and there are eight strengths in total.
    EXPECT_EQ(blend.parameters[10]->name, "Input 9 Strength");
    EXPECT_EQ(blend.inputStrengths.size(), 8u);
    // One other oscillator comes before those of the strengths, so the two lists are offset by
    // one.
    EXPECT_EQ(blend.oscillators[1], blend.inputStrengthOscillators[0]);
    EXPECT_EQ(blend.mode->getOptions().at(blend.mode->intValue.load()), "Lighten");
    EXPECT_TRUE(blend.mode->expanded);
    forget(blend);

    MultiMixSettings multiMix("m", documentOf({{"Mix 10", 0.75f}}));
    // Slots count from 0 and names from 1: slot 0 is "Mix 1" and slot 9 is "Mix 10".
    for (int slot = 0; slot < 10; ++slot)
        EXPECT_EQ(multiMix.mixParameters.at(slot)->name, "Mix " + std::to_string(slot + 1));
    // The last slot of the loop is loaded by its full name, which also keeps it apart from "Mix
    // 1".
    EXPECT_EQ(multiMix.mixParameters.at(9)->value.load(), 0.75f);
    EXPECT_TRUE(multiMix.oscillators.empty());
    forget(multiMix);

    IsoFractSettings iso("i", 0);
    // The delta pair has to stay at the end of both lists.
    EXPECT_EQ(iso.parameters.back(), iso.delta);
    EXPECT_EQ(iso.oscillators.back(), iso.deltaOscillator);
    forget(iso);
}
