/*
 * Checks how OscillationService keeps two collections in step: oscillators, a map keyed by
 * parameter id, and activeOscillators, the ordered list that update() ticks. The tests follow an
 * oscillator through adding, switching, selecting, saving, loading, rekeying and removal,
 * including the cases where the two collections differ on purpose. The last test covers
 * GlobalTimeParameters, which computes the time value and registers its parameters and oscillators
 * with the shared services.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/model/GlobalTimeParameters.h"
#include "engine/model/OscillationService.h"
#include "engine/model/ParameterService.h"
#include "engine/persistence/LayoutStateService.h"

namespace {

using nlohmann::json;

// Counts its ticks and records their order.
struct CountingOscillator : Oscillator {
    // The order vector is borrowed, not owned: it must outlive the oscillator's ticks.
    CountingOscillator(std::shared_ptr<Parameter> target, std::vector<int>* order, int tag)
        : Oscillator(std::move(target)), order(order), tag(tag) {}
    OscillatorKind kind() const override { return OscillatorKind::value; }
    void tick() override { order->push_back(tag); }
    std::vector<int>* order;
    int tag;
};

// Each test gets a fresh service, but the enabled flag in LayoutStateService is shared by the
// process, so TearDown puts it back for the tests that follow.
struct OscillationServiceTest : testing::Test {
    OscillationService service;

    std::shared_ptr<WaveformOscillator> waveform(const std::string& name = "Speed") {
        return std::make_shared<WaveformOscillator>(std::make_shared<Parameter>(name, 0.5f, 0.0f, 1.0f));
    }
    void TearDown() override { LayoutStateService::getInstance()->oscillationEnabled = true; }
};

TEST_F(OscillationServiceTest, UpdateTicksActiveOscillatorsInSwitchOnOrderWhileEnabled) {
    std::vector<int> order;
    auto a = std::make_shared<CountingOscillator>(std::make_shared<Parameter>("A", ParameterType::standard), &order, 1);
    auto b = std::make_shared<CountingOscillator>(std::make_shared<Parameter>("B", ParameterType::standard), &order, 2);
    service.addOscillator(a);
    service.addOscillator(b);
    // Switched on in the reverse of the order they were added, so the expected {2, 1} can come
    // only from the switching. The second call for a must not list it twice, or the result would
    // be {2, 1, 1}.
    service.setOscillatorEnabled(b, true);
    service.setOscillatorEnabled(a, true);
    service.setOscillatorEnabled(a, true);
    service.update();
    EXPECT_EQ(order, (std::vector<int>{2, 1}));

    LayoutStateService::getInstance()->oscillationEnabled = false;
    // The global switch is off, so nothing is ticked and the order still holds two entries.
    service.update();
    EXPECT_EQ(order.size(), 2u);
}

TEST_F(OscillationServiceTest, AddEnableAndRemove) {
    auto off = waveform();
    service.addOscillator(off);
    // Adding the same oscillator again changes nothing: one entry remains.
    service.addOscillator(off);
    EXPECT_EQ(service.oscillators.size(), 1u);
    EXPECT_TRUE(service.activeOscillators.empty());
    EXPECT_EQ(service.getOscillator(off->parameter), off);

    // A different oscillator for the same id replaces the entry; the earlier one stays active.
    service.setOscillatorEnabled(off, true);
    auto replacement = std::make_shared<WaveformOscillator>(off->parameter);
    service.addOscillator(replacement);
    EXPECT_EQ(service.getOscillator(off->parameter), replacement);
    EXPECT_EQ(service.activeOscillators.size(), 1u);

    // The switch writes only the bool view.
    EXPECT_FALSE(off->enabled->intValue.load());
    service.setOscillatorEnabled(nullptr, true);
    service.setOscillatorEnabled(replacement, false);  // not listed: only the flag changes
    EXPECT_FALSE(replacement->enabled->boolValue.load());

    auto other = waveform("Other");
    // Already on when it is added, so addOscillator itself puts it in the active list.
    other->enabled->setValue(1.0f);
    service.addOscillator(other);
    EXPECT_EQ(service.activeOscillators.size(), 2u);
    // This set is drawn from the registered oscillators whose flag is on. The replaced one is
    // still in activeOscillators but no longer registered, so it is missing here.
    EXPECT_EQ(service.getActiveOscillators(), (std::set<std::shared_ptr<Oscillator>>{other}));

    // Set directly, the flag shows up in the list without the oscillator being ticked.
    replacement->enabled->boolValue = true;
    EXPECT_EQ(service.getActiveOscillators().size(), 2u);

    // Removal goes by parameter, switches the oscillator off and takes it out of both collections.
    // A parameter without an oscillator is ignored, and the replaced oscillator stays active
    // because its parameter is not in the list.
    service.removeOscillators({other->parameter, std::make_shared<Parameter>("None", ParameterType::standard)});
    EXPECT_FALSE(other->enabled->boolValue.load());
    EXPECT_FALSE(service.getOscillator(other->parameter));
    EXPECT_EQ(service.activeOscillators, (std::vector<std::shared_ptr<Oscillator>>{off}));
}

TEST_F(OscillationServiceTest, SelectionTogglesAndSwitchesOn) {
    auto o = waveform();
    service.addOscillator(o);
    service.selectOscillator(o, o->parameter);
    EXPECT_EQ(service.selectedOscillator, o);
    EXPECT_EQ(ParameterService::getInstance()->selectedParameter, o->parameter);
    EXPECT_TRUE(o->enabled->boolValue.load());
    // Selecting the selected oscillator again clears the selection.
    service.selectOscillator(o, o->parameter);
    EXPECT_FALSE(service.selectedOscillator);
    EXPECT_TRUE(o->enabled->boolValue.load());  // stays on
    EXPECT_EQ(service.activeOscillators.size(), 1u);
    // The selected parameter belongs to the shared ParameterService, so it must not leak into
    // later tests.
    ParameterService::getInstance()->selectedParameter.reset();
}

TEST_F(OscillationServiceTest, ConfigSectionForm) {
    EXPECT_EQ(service.config(), json::object());
    auto on = waveform("B");
    auto off = waveform("A");
    // Ids are set before adding, because the map takes its key from the id at that moment.
    on->parameter->paramId = "b-id";
    off->parameter->paramId = "a-id";
    service.addOscillator(on);
    service.addOscillator(off);
    // Switched on but still absent from the section, as is the waveform that is off: only the
    // active waveform is written.
    auto value = std::make_shared<ValueOscillator>(std::make_shared<Parameter>("Loudness", ParameterType::standard));
    value->enabled->setValue(1.0f);
    service.addOscillator(value);
    service.setOscillatorEnabled(on, true);
    on->frequency->setValue(2.0f);
    on->waveShape->setValue(4.0f);
    // The bounds are floats widened to double. The literal 0.3 is a different double from 0.3f, so
    // the expected values need the cast.
    EXPECT_EQ(service.config(), (json{{"b-id",
                                       {{"freq", 2.0},
                                        {"minOutput", static_cast<double>(0.3f)},
                                        {"maxOutput", static_cast<double>(0.7f)},
                                        {"waveShape", 4}}}}));
}

TEST_F(OscillationServiceTest, LoadingTheSection) {
    auto a = waveform("A");
    auto b = waveform("B");
    auto c = waveform("C");
    auto d = waveform("D");
    a->parameter->paramId = "a";
    b->parameter->paramId = "b";
    c->parameter->paramId = "c";
    d->parameter->paramId = "d";
    auto value = std::make_shared<ValueOscillator>(std::make_shared<Parameter>("Loudness", ParameterType::standard));
    value->parameter->paramId = "v";
    for (const auto& o : std::vector<std::shared_ptr<Oscillator>>{a, b, c, d, value}) service.addOscillator(o);
    // Gives c a shape other than 0, so that the reset to a sine by an entry without "waveShape"
    // can be seen.
    c->waveShape->setValue(6.0f);

    testing::internal::CaptureStdout();
    // The entries cover the present form, the older amp and shift form, incomplete pairs, a
    // boolean frequency, an unknown id and an id held by a value oscillator. Only the unknown id
    // is reported; the value oscillator is passed over silently.
    service.loadConfig(json{{"a", {{"freq", 3}, {"minOutput", 0.1}, {"maxOutput", 0.9}, {"waveShape", 7}}},
                            {"b", {{"freq", 2}, {"amp", 1}, {"shift", 0.5}}},
                            {"c", {{"minOutput", 0.1}, {"amp", 1}}},
                            {"d", {{"freq", true}}},
                            {"missing", {{"freq", 1}}},
                            {"v", {{"freq", 1}}}});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Couldn't find missing\n");

    EXPECT_FLOAT_EQ(a->frequency->value.load(), 3.0f);
    EXPECT_FLOAT_EQ(a->minOutput->value.load(), 0.1f);
    EXPECT_FLOAT_EQ(a->maxOutput->value.load(), 0.9f);
    EXPECT_EQ(a->waveShape->intValue.load(), 7);
    // amp 1 and shift 0.5 give 0.5 - 0.3 = 0.2 and 0.3 + 0.5 = 0.8. The comparison is exact, so
    // the arithmetic here must stay in float.
    EXPECT_EQ(b->minOutput->value.load(), 0.5f - 1.0f * 0.3f);  // older form, single precision
    EXPECT_EQ(b->maxOutput->value.load(), 1.0f * 0.3f + 0.5f);
    EXPECT_FLOAT_EQ(c->frequency->value.load(), 0.0f);  // no "freq"
    EXPECT_FLOAT_EQ(c->minOutput->value.load(), 0.3f);  // incomplete pairs change neither bound
    EXPECT_FLOAT_EQ(c->maxOutput->value.load(), 0.7f);
    EXPECT_EQ(c->waveShape->intValue.load(), 0);  // saved before shapes were: a sine
    // A JSON true converts to the number 1.
    EXPECT_FLOAT_EQ(d->frequency->value.load(), 1.0f);
    // Being listed in the section is enough to switch a waveform on, even for c, which has no
    // frequency.
    for (const auto& o : {a, b, c, d}) EXPECT_TRUE(o->enabled->boolValue.load()) << o->paramId;
    EXPECT_FALSE(value->enabled->boolValue.load());
    EXPECT_EQ(service.activeOscillators.size(), 4u);

    json saved = service.config();
    // The older entry is saved again in the present form, with bounds in place of amp and shift
    // and no loss of precision.
    EXPECT_EQ(saved["b"]["minOutput"].get<double>(), static_cast<double>(0.5f - 1.0f * 0.3f));
    EXPECT_EQ(saved["a"]["waveShape"], 7);

    // A round trip through the section restores the shape.
    a->waveShape->setValue(2.0f);
    service.loadConfig(saved);
    EXPECT_EQ(a->waveShape->intValue.load(), 7);
}

TEST_F(OscillationServiceTest, MalformedSectionAppliesNothing) {
    auto a = waveform("A");
    a->parameter->paramId = "a";
    service.addOscillator(a);
    // The entry for a is valid and sorts before the broken one, yet the checks below find a
    // unchanged. The section must therefore be checked as a whole before any of it is applied.
    EXPECT_THROW(service.loadConfig(json{{"a", {{"freq", 3}}}, {"b", 1}}), json::type_error);
    EXPECT_THROW(service.loadConfig(json{{"a", {{"freq", "fast"}}}}), json::type_error);
    EXPECT_FLOAT_EQ(a->frequency->value.load(), 1.0f);
    EXPECT_FALSE(a->enabled->boolValue.load());
    // A null section is accepted and does nothing.
    EXPECT_NO_THROW(service.loadConfig(json(nullptr)));
}

TEST_F(OscillationServiceTest, RekeyMovesOnlyTheSameOscillator) {
    auto o = waveform();
    // Copied before the id changes: it is still the key under which the map holds the oscillator.
    const std::string oldId = o->parameter->paramId;
    service.addOscillator(o);
    o->parameter->paramId = "Speed-new";
    // Lookup uses the parameter's current id, so the oscillator cannot be found until it is
    // rekeyed.
    EXPECT_FALSE(service.getOscillator(o->parameter));
    service.rekeyOscillator(oldId, o);
    EXPECT_EQ(service.getOscillator(o->parameter), o);
    EXPECT_EQ(service.oscillators.count(oldId), 0u);

    auto stranger = waveform();
    service.rekeyOscillator("Speed-new", stranger);  // holds another oscillator: untouched
    EXPECT_EQ(service.oscillators.at("Speed-new"), o);
}

TEST(GlobalTimeParameters, AdvanceAndRegistration) {
    GlobalTimeParameters block;
    EXPECT_EQ(block.time->name, "Time");
    EXPECT_EQ(block.time->max, 1e9f);
    EXPECT_FLOAT_EQ(block.timeSpeed->value.load(), 1.0f);
    EXPECT_EQ(block.timeOffset->max, 10.0f);
    EXPECT_EQ(block.timeOscillator->name, " - Time");
    EXPECT_FALSE(block.timeOscillator->enabled->boolValue.load());

    block.time->setIntValue(9);
    block.advance(10.0f);
    EXPECT_FLOAT_EQ(block.time->value.load(), 10.0f);
    EXPECT_EQ(block.time->intValue.load(), 9);  // only the float is written
    block.timeSpeed->setValue(2.0f);
    block.timeOffset->setValue(3.0f);
    // Time is the argument times the speed plus the offset: 10 * 2 + 3 = 23. It replaces the
    // earlier 10 instead of adding to it.
    block.advance(10.0f);
    EXPECT_FLOAT_EQ(block.time->value.load(), 23.0f);
    block.timeSpeed->setValue(0.0f);
    // With speed 0 the argument drops out and only the offset remains: 55 * 0 + 3 = 3.
    block.advance(55.0f);
    EXPECT_FLOAT_EQ(block.time->value.load(), 3.0f);

    block.registerWithServices();
    auto* parameters = ParameterService::getInstance();
    auto* oscillation = OscillationService::getInstance();
    EXPECT_EQ(parameters->getParameter(block.timeSpeed->paramId), block.timeSpeed);
    EXPECT_EQ(oscillation->getOscillator(block.timeOffset), block.timeOffsetOscillator);
    // One list serves both removals, since oscillators are removed by their parameter. Without
    // them the shared services would keep this local block's objects after the test.
    const std::vector<std::shared_ptr<Parameter>> all{block.time, block.timeSpeed, block.timeOffset};
    parameters->removeParameters(all);
    oscillation->removeOscillators(all);

    EXPECT_EQ(GlobalTimeParameters::getInstance(), GlobalTimeParameters::getInstance());
}

}  // namespace
