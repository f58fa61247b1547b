/*
 * Checks Settings, which groups a node's parameters and oscillators and stores them under "param"
 * and "osc", keyed by parameter name. Loading does more than set values: it can change ids, switch
 * oscillators on and bind MIDI controls, and the shared parameter, oscillation and MIDI services
 * must follow. Since those services outlive each test, the settings type used here removes its
 * registrations when destroyed, and several tests rely on that moment.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/midi/MidiService.h"
#include "engine/model/OscillationService.h"
#include "engine/model/ParameterService.h"
#include "engine/model/Settings.h"

namespace {

using nlohmann::json;

// A node's settings with one animatable parameter, as the shader settings kinds build them.
struct SpeedSettings : Settings {
    // The oscillator is built from its target, so the parameter has to exist first. The colour has
    // no oscillator, which gives the tests one parameter of each sort.
    SpeedSettings() {
        name = "Speed Kind";
        speed = std::make_shared<Parameter>("Speed", 0.5f, 0.0f, 2.0f);
        color = std::make_shared<Parameter>("Color", ParameterType::color);
        speedOscillator = std::make_shared<WaveformOscillator>(speed);
        parameters = {speed, color};
        oscillators = {speedOscillator};
    }
    // Runs while the parameter list is still intact, because both services look up what to remove
    // from it. Without this, entries would stay in the shared services and show up in later tests.
    ~SpeedSettings() override {
        ParameterService::getInstance()->removeParameters(parameters);
        OscillationService::getInstance()->removeOscillators(parameters);
    }
    std::shared_ptr<Parameter> speed;
    std::shared_ptr<Parameter> color;
    std::shared_ptr<WaveformOscillator> speedOscillator;
};

TEST(VideoSourceSettings, NewSettingsSerializeTheFourListedParameters) {
    // The number 0 is not a settings object, so nothing is loaded and the defaults remain.
    VideoSourceSettings settings("source-id", json(0));
    json j = settings.serialize();
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j["osc"], json::object());
    std::vector<std::string> keys;
    for (const auto& [key, value] : j["param"].items()) keys.push_back(key);
    // JSON objects keep their keys sorted, hence the alphabetical order. The selector exists as a
    // member but is not among the listed parameters, so it is neither written nor found by name.
    EXPECT_EQ(keys, (std::vector<std::string>{"end", "height", "start", "width"}));
    EXPECT_EQ(j["param"]["width"]["value"], 720.0);
    EXPECT_EQ(j["param"]["height"]["value"], 480.0);
    EXPECT_EQ(settings.width->min, 100.0f);
    EXPECT_EQ(settings.selector->type, ParameterType::int_);
    EXPECT_FALSE(settings.findParameter("Selector"));
    // The id passed in does not become the settings' own id; that one is generated, with the 36
    // characters of a UUID in text form.
    EXPECT_NE(settings.id, "source-id");
    EXPECT_EQ(settings.id.size(), 36u);

    // A parameter may be stored as a bare number. The empty "osc" is needed as well, since a
    // document without it is refused as a whole.
    VideoSourceSettings loaded("other", json{{"param", {{"width", 1024}}}, {"osc", json::object()}});
    EXPECT_FLOAT_EQ(loaded.width->value.load(), 1024.0f);
}

TEST(Settings, WrongShapesChangeNothing) {
    SpeedSettings settings;
    testing::internal::CaptureStdout();
    settings.deserialize(json{{"param", {{"Speed", 0.25}}}});  // no "osc"
    settings.deserialize(json(0));
    settings.deserialize(json(nullptr));
    // Three refused documents, but just one message among them; the comparison is exact, so a
    // second line would fail.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Invalid JSON format for Settings\n");
    EXPECT_FLOAT_EQ(settings.speed->value.load(), 0.5f);

    // Names that match no parameter are skipped, and the ones beside them still load.
    settings.deserialize(json{{"param", {{"Speed", 0.25}, {"Unknown", 3}}}, {"osc", json::object()}});
    EXPECT_FLOAT_EQ(settings.speed->value.load(), 0.25f);
}

TEST(Settings, RoundTripRestoresValuesIdsAndEnabledOscillators) {
    SpeedSettings original;
    original.speed->setValue(1.5f);
    original.color->setColor({1, 0.5f, 0, 1});
    original.speedOscillator->enabled->setValue(1.0f);  // on, everything at its defaults
    json j = original.serialize();
    // The key itself records that the oscillator is on: its object is empty because everything in
    // it is at its default. Dropping empty objects when saving would switch such oscillators off
    // on the next load.
    EXPECT_EQ(j["osc"], (json{{"Speed", json::object()}}));

    SpeedSettings copy;
    copy.deserialize(j);
    // Loading takes over the stored id, so whatever refers to the parameter by id still finds it.
    EXPECT_EQ(copy.speed->paramId, original.speed->paramId);
    EXPECT_FLOAT_EQ(copy.speed->value.load(), 1.5f);
    EXPECT_EQ(copy.color->getColor(), (std::array<float, 4>{1, 0.5f, 0, 1}));
    EXPECT_TRUE(copy.speedOscillator->enabled->boolValue.load());
    EXPECT_FLOAT_EQ(copy.speedOscillator->enabled->value.load(), 1.0f);
    EXPECT_EQ(copy.serialize(), j);
}

TEST(Settings, RegisterParametersStampsOwnerAndRegisters) {
    SpeedSettings settings;
    settings.speedOscillator->enabled->setValue(1.0f);
    settings.registerParameters();
    auto* parameters = ParameterService::getInstance();
    auto* oscillation = OscillationService::getInstance();
    EXPECT_EQ(parameters->getParameter(settings.speed->paramId), settings.speed);
    EXPECT_EQ(settings.speed->settingsName, "Speed Kind");
    EXPECT_EQ(settings.color->settingsId, settings.id);
    EXPECT_EQ(oscillation->getOscillator(settings.speed), settings.speedOscillator);
    // Counts entries and doesn't just look for one, so an oscillator listed twice, and therefore
    // ticked twice, would fail.
    EXPECT_EQ(std::count(oscillation->activeOscillators.begin(), oscillation->activeOscillators.end(),
                         settings.speedOscillator),
              1);
}

// A loaded document that changes a registered parameter's id moves both registrations to the new
// id: nothing stays behind under the old one, so removing the node removes everything.
TEST(Settings, LoadedIdReplacesTheOldRegistrations) {
    auto* parameters = ParameterService::getInstance();
    auto* oscillation = OscillationService::getInstance();
    std::string oldId;
    {
        // The inner block ends the settings' life before the last checks, which look at what the
        // destructor left behind.
        SpeedSettings settings;
        settings.registerParameters();
        // Copied now, because loading overwrites the id.
        oldId = settings.speed->paramId;

        // Gives a new id and, through the "osc" key, switches the oscillator on, so it must also
        // appear in the oscillation config under the new id.
        settings.deserialize(json{{"param", {{"Speed", {{"paramId", "Speed-5e77ed01"}, {"value", 0.4}}}}},
                                  {"osc", {{"Speed", json::object()}}}});
        EXPECT_EQ(settings.speed->paramId, "Speed-5e77ed01");
        EXPECT_FALSE(parameters->getParameter(oldId));
        EXPECT_EQ(parameters->getParameter("Speed-5e77ed01"), settings.speed);
        EXPECT_EQ(oscillation->oscillators.count(oldId), 0u);
        EXPECT_EQ(oscillation->getOscillator(settings.speed), settings.speedOscillator);
        // The oscillator has its own copy of the id, which must change together with the
        // parameter's.
        EXPECT_EQ(settings.speedOscillator->paramId, "Speed-5e77ed01");
        EXPECT_TRUE(oscillation->config().contains("Speed-5e77ed01"));
    }
    // The node is gone (its settings removed their registrations on destruction).
    EXPECT_FALSE(parameters->getParameter(oldId));
    EXPECT_FALSE(parameters->getParameter("Speed-5e77ed01"));
    EXPECT_EQ(oscillation->oscillators.count("Speed-5e77ed01"), 0u);
    EXPECT_FALSE(oscillation->config().contains("Speed-5e77ed01"));
}

// An oscillator that a document switches on runs, whether its settings registered before the
// document was applied (kinds that register when they are made) or register after it.
TEST(Settings, OscillatorsSwitchedOnByADocumentRun) {
    auto* oscillation = OscillationService::getInstance();
    const json document{{"param", {{"Speed", {{"value", 0.4}}}}}, {"osc", {{"Speed", json::object()}}}};
    // Returns how often the oscillator is listed as active, so that 0, 1 and a duplicate can be
    // told apart.
    auto running = [&](const std::shared_ptr<Oscillator>& o) {
        return std::count(oscillation->activeOscillators.begin(), oscillation->activeOscillators.end(), o);
    };
    struct Case {
        const char* name;
        bool registerFirst;
    };
    for (const Case c : {Case{"registered before", true}, Case{"registered after", false}}) {
        // Built anew for each case; its destructor clears the registrations before the next case
        // starts.
        SpeedSettings settings;
        if (c.registerFirst) settings.registerParameters();
        settings.deserialize(document);
        if (!c.registerFirst) {
            EXPECT_EQ(running(settings.speedOscillator), 0) << c.name;  // unregistered settings never run
            settings.registerParameters();
        }
        EXPECT_EQ(running(settings.speedOscillator), 1) << c.name;
        EXPECT_TRUE(oscillation->config().contains(settings.speed->paramId)) << c.name;
    }
}

TEST(Settings, OldIdHeldByAnotherParameterStays) {
    auto* parameters = ParameterService::getInstance();
    SpeedSettings settings;
    settings.registerParameters();
    const std::string oldId = settings.speed->paramId;
    auto other = std::make_shared<Parameter>("Other", ParameterType::standard);
    // Puts another parameter under the old id. Loading may remove the old entry only if it still
    // points to the parameter being renamed; otherwise it would drop somebody else's registration.
    parameters->parameters[oldId] = other;
    settings.deserialize(json{{"param", {{"Speed", {{"paramId", "Speed-0123abcd"}}}}}, {"osc", json::object()}});
    EXPECT_EQ(parameters->getParameter(oldId), other);
    EXPECT_EQ(parameters->getParameter("Speed-0123abcd"), settings.speed);
    // No settings object owns this parameter, so its entry has to be erased by hand.
    parameters->parameters.erase(oldId);
}

TEST(Settings, StoredMidiDescriptorIsBoundAgain) {
    SpeedSettings settings;
    testing::internal::CaptureStdout();
    settings.deserialize(json{{"param", {{"Speed", {{"midiDescriptor", "0:Bus 1:176:1:21:$"}}}}}, {"osc", json::object()}});
    // Only part of the output is compared, so other lines may be printed around this one.
    EXPECT_THAT(testing::internal::GetCapturedStdout(), testing::HasSubstr("Saving Speed for 0:Bus 1:176:1:21:$\n"));
    auto* midi = MidiService::getInstance();
    // The binding is reachable in two ways, by parameter id and by descriptor, and both must lead
    // to the same parameter.
    EXPECT_TRUE(midi->hasBinding(settings.speed->paramId));
    EXPECT_EQ(midi->getBinding(settings.speed->paramId).midiDescriptor, "0:Bus 1:176:1:21:$");
    // The map is read directly below, not through a method of the service, so the test takes the
    // lock itself.
    std::lock_guard<std::mutex> guard(midi->lock);
    EXPECT_EQ(midi->bindingsByDescriptor["0:Bus 1:176:1:21:$"].paramId, settings.speed->paramId);
}

}  // namespace
