// Values that reach the engine through the bridge: a NaN or an infinity given to a setter or a
// move is ignored, so every node keeps values that can be saved and read back; undoing a clear
// brings back the nodes' running oscillators and favourites.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "engine/graph/ShaderChainerService.h"
#include "engine/model/OscillationService.h"
#include "engine/model/Oscillator.h"
#include "engine/model/ParameterService.h"
#include "engine/model/Settings.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/settings/ShaderSettings.h"
#include "engine/sources/VideoSourceService.h"
#include "tests/engine/runtime/RuntimeTestSupport.h"

namespace runtimetest {
namespace {

// The node of this type has to bring along what both tests look for: the first needs some
// parameter with a waveform oscillator, the second a parameter and an oscillator found under
// "alpha". Another type without these stops the tests at their assertions.
constexpr int IsofractalType = 91;

class BridgeSettersTest : public EngineTest {};

TEST_F(BridgeSettersTest, SettersAndMovesIgnoreValuesThatAreNotFinite) {
    const std::string shaderId = addShaderOfType(IsofractalType);
    const std::string sourceId = addCountingSource();
    auto shader = ShaderChainerService::getInstance()->shaderForId(shaderId);
    auto source = VideoSourceService::getInstance()->videoSourceForId(sourceId);
    ASSERT_TRUE(shader && shader->shaderSettings && source);
    std::shared_ptr<Parameter> parameter;
    std::shared_ptr<WaveformOscillator> waveform;
    // Takes the first parameter whose oscillator is a WaveformOscillator, since the frequency and
    // output cases read that class's fields. The cast gives null for no oscillator and for one of
    // another kind, so both are passed over.
    for (const auto& p : shader->shaderSettings->parameters) {
        waveform = std::dynamic_pointer_cast<WaveformOscillator>(OscillationService::getInstance()->getOscillator(p));
        if (waveform) {
            parameter = p;
            break;
        }
    }
    ASSERT_TRUE(parameter && waveform);
    // Attached before the table runs, so the driver shift and scale cases act on a parameter that
    // has a driver. It is removed again at the end of the test.
    parameter->setDriver(std::make_shared<Parameter>("driver", 0.5f, ParameterType::standard));
    // Points into the parameter's own string, so it holds only while the parameter lives and its
    // paramId stays unchanged.
    const char* id = parameter->paramId.c_str();

    // `set` goes through the bridge and `read` looks at the engine's object directly, so a case
    // compares the stored value and not what the bridge would report back.
    struct Case {
        const char* name;
        std::function<void(float)> set;
        std::function<float()> read;
    };
    // The lambdas capture this test's locals by reference and must not outlive it. Where a call
    // takes several numbers only one varies: the colour case changes component 1, the shader move
    // changes y and the source move changes x, so both coordinates are covered.
    const Case cases[] = {
        {"value", [&](float v) { vlr_set_parameter_value(id, v); }, [&] { return parameter->value.load(); }},
        {"colour", [&](float v) { vlr_set_parameter_color(id, 0.5f, v, 0.5f, 1.0f); },
         [&] { return parameter->getColor()[1]; }},
        {"frequency", [&](float v) { vlr_set_oscillator_frequency(id, v); },
         [&] { return waveform->frequency->value.load(); }},
        {"minimum output", [&](float v) { vlr_set_oscillator_min_output(id, v); },
         [&] { return waveform->minOutput->value.load(); }},
        {"maximum output", [&](float v) { vlr_set_oscillator_max_output(id, v); },
         [&] { return waveform->maxOutput->value.load(); }},
        {"driver shift", [&](float v) { vlr_set_parameter_driver_shift(id, v); },
         [&] { return parameter->shift->value.load(); }},
        {"driver scale", [&](float v) { vlr_set_parameter_driver_scale(id, v); },
         [&] { return parameter->scale->value.load(); }},
        {"shader position", [&](float v) { vlr_set_connectable_position(shaderId.c_str(), 3.0f, v); },
         [&] { return shader->shaderSettings->y->value.load(); }},
        {"source position", [&](float v) { vlr_set_connectable_position(sourceId.c_str(), v, 3.0f); },
         [&] { return source->x.load(); }},
    };
    const float notFinite[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity()};
    for (const Case& c : cases) {
        c.set(0.25f);
        // 0.25 is exact in binary floating point, so plain equality is enough here. A stored NaN
        // would also be caught below, because NaN equals nothing.
        ASSERT_EQ(c.read(), 0.25f) << c.name;
        for (float bad : notFinite) {
            c.set(bad);
            EXPECT_EQ(c.read(), 0.25f) << c.name << " set to " << bad;
        }
    }
    // A move keeps both coordinates when either is not finite.
    vlr_set_connectable_position(sourceId.c_str(), 7.0f, std::numeric_limits<float>::quiet_NaN());
    // Both values come from the "source position" case, which wrote x = 0.25 beside a fixed y = 3.
    // The move above offered a valid x of 7, so an x still at 0.25 shows that the move was dropped
    // as a whole.
    EXPECT_EQ(source->x.load(), 0.25f);
    EXPECT_EQ(source->y.load(), 3.0f);
    parameter->removeDriver();
}

TEST_F(BridgeSettersTest, UndoingAClearRunsTheOscillatorsAndKeepsTheFavouritesOfEveryNode) {
    const std::string shaderId = addShaderOfType(IsofractalType);
    auto shader = ShaderChainerService::getInstance()->shaderForId(shaderId);
    ASSERT_TRUE(shader && shader->shaderSettings);
    auto alpha = shader->shaderSettings->findParameter("alpha");
    auto oscillator = shader->shaderSettings->findOscillator("alpha");
    ASSERT_TRUE(alpha && oscillator);
    auto* oscillators = OscillationService::getInstance();
    auto* parameters = ParameterService::getInstance();
    // Both settings are made before the clear, so that the undo has a running oscillator and a
    // favourite to bring back.
    oscillators->setOscillatorEnabled(oscillator, true);
    parameters->addFavoriteParameter(alpha);

    vlr_clear_graph();
    // Shows that the clear really took the node away; otherwise the checks after the undo would
    // pass on a graph that never changed.
    EXPECT_FALSE(ShaderChainerService::getInstance()->shaderForId(shaderId));
    vlr_undo();
    // Compares pointers: the undo must return the same shader object, not an equal copy. The
    // `alpha` and `oscillator` held from before the clear are compared by identity in the same way
    // below.
    ASSERT_EQ(ShaderChainerService::getInstance()->shaderForId(shaderId), shader);
    EXPECT_EQ(parameters->getParameter(alpha->paramId), alpha);
    const auto& running = oscillators->activeOscillators;
    EXPECT_NE(std::find(running.begin(), running.end(), oscillator), running.end());
    EXPECT_TRUE(oscillators->config().contains(alpha->paramId));
    EXPECT_TRUE(parameters->isFavoriteParameter(alpha));

    oscillators->setOscillatorEnabled(oscillator, false);
    parameters->removeFavoriteParameter(alpha);
}

}  // namespace
}  // namespace runtimetest
