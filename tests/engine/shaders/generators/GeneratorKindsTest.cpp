// The table-made generators: both factories, their type, stem and clock, saving and reopening,
// their programs' uniforms, their pictures over time, the values their uniforms receive, the
// private clock, the audio forms and live editing.
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSourceService.h"
#include "engine/model/Parameter.h"
#include "engine/shaders/settings/ShaderSettings.h"
#include "engine/sources/ShaderSourceTypes.h"
#include "tests/engine/shaders/generators/GeneratorTestSupport.h"

namespace {

using namespace gentest;

// Finds a listed parameter by name. A miss records a failure but still returns a detached
// parameter, so callers can dereference the result without a check and the test goes on to report
// its other failures.
std::shared_ptr<Parameter> parameterOf(Shader& shader, const std::string& name) {
    for (const auto& p : shader.shaderSettings->parameters)
        if (p->name == name) return p;
    ADD_FAILURE() << shader.name() << " has no listed parameter " << name;
    return std::make_shared<Parameter>(name, 0.0f, 0.0f, 1.0f);
}

// Selects an audio source for the test's lifetime and lets it publish frames.
class CurrentAudioSource {
public:
    // The selection lives in a service shared by the whole process, so the destructor must clear
    // it; otherwise later tests would draw with this source's last frame.
    CurrentAudioSource() : source(std::make_shared<AudioSource>()) {
        AudioSourceService::getInstance()->selectAudioSource(source);
    }
    ~CurrentAudioSource() { AudioSourceService::getInstance()->selectAudioSource(nullptr); }
    // Publishes one whole frame. Arrays passed as {} are empty in it, and lows and highs are 0
    // unless given, so nothing carries over from an earlier call through these arguments.
    void publish(std::vector<float> spectrum, std::vector<float> mel, std::vector<float> wave, float lows = 0,
                 float highs = 0) {
        AudioAnalysisFrame frame;
        frame.spectrumValues = std::move(spectrum);
        frame.melValues = std::move(mel);
        frame.waveformValues = std::move(wave);
        frame.lows = lows;
        frame.highs = highs;
        source->publish(std::move(frame));
    }
    std::shared_ptr<AudioSource> source;
};

// Builds test arrays whose entries differ, so a shifted or swapped array is noticed: ramp(3, 0.5,
// 0.25) gives 0.5, 0.75, 1. Each value is computed from its index, not summed, so a longer ramp
// begins with exactly the values of a shorter one. A step of 0 gives a constant array.
std::vector<float> ramp(size_t count, float start, float step) {
    std::vector<float> values(count);
    for (size_t i = 0; i < count; ++i) values[i] = start + step * static_cast<float>(i);
    return values;
}

class GeneratorKindsTest : public GeneratorTest {};

TEST_F(GeneratorKindsTest, BothFactoriesBuildEveryKindAsTheCatalogueNamesIt) {
    for (const Expected& e : Kinds)
        expectBuiltByBothFactories(e, [&](Shader& node, Shader& generator) {
            // The two factories must hand out separate ids for what is otherwise the same kind.
            EXPECT_NE(generator.shaderId, node.shaderId);
            // Only Cyber Warehouse is named apart by the source factory.
            EXPECT_EQ(generator.shaderSettings->name, e.type == 167 ? std::string("CyberWarehouse") : e.settingsName);
        });
}

TEST_F(GeneratorKindsTest, SavedNodesReopenAsTheSameKindWithTheirValues) {
    for (const Expected& e : Kinds) {
        SCOPED_TRACE(e.name);
        auto node = make(e.type);
        ASSERT_TRUE(node);
        std::shared_ptr<Parameter> changed;
        // There is no break, so the last standard parameter is the one changed. A kind without any
        // leaves this null and is checked for its type and name only.
        for (const auto& p : node->shaderSettings->parameters)
            if (p->type == ParameterType::standard) changed = p;
        // A quarter of the way up the range is valid for any limits: 0 to 4 gives 1, and -180 to
        // 180 gives -90.
        if (changed) changed->setValue(changed->min + (changed->max - changed->min) * 0.25f);
        const nlohmann::json saved = node->serialize();
        EXPECT_EQ(saved["shaderType"], e.type);
        // The type is read back from the saved document, so the test follows the same path as
        // reopening: type first, then the values from the same JSON.
        auto reopened = ShaderChainerService::getInstance()->makeShader(saved["shaderType"].get<int>(), "reopened", saved);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(reopened->type(), e.type);
        EXPECT_EQ(reopened->name(), e.name);
        if (changed) {
            EXPECT_FLOAT_EQ(parameterOf(*reopened, changed->name)->value, changed->value);
        }
    }
}

TEST_F(GeneratorKindsTest, RowsThatCannotBeReadAreRejectedWithTheEntry) {
    // Each pair is a uniform list with one mistake and a piece of the message it must raise.
    // Matching a piece leaves the rest of the wording free to change.
    const std::pair<const char*, const char*> broken[] = {
        {"tex; speed", "unknown value"},
        {"f:Speed", "needs a uniform name"},
        {"angle=f:Angle|deg", "unknown conversion"},
        {"audio:loud", "unknown audio array"},
        {"audio/300", "count outside"},
        {"steps=n:Steps|x2", "float sends only"},
        {"k=k:abc", "not a number"},
        {"tex=lib:texture,+always", "+always needs a default picture"},
        {"tex2=lib:Texture,bark1,+none", "+none takes no default picture"},
        {"tex2=lib:Texture,bark1,Granite", "a library entry takes"},
    };
    for (const auto& [list, why] : broken) {
        const TableKind kind{"Broken", nullptr, ShaderClock::global, nullptr, 1, list};
        try {
            // Parsing must throw std::invalid_argument. If it returns, the next line records the
            // failure and the loop goes on to the next list; an exception of another type is not
            // caught here and ends the test.
            tableUniforms(kind);
            ADD_FAILURE() << list << " was accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(why), std::string::npos) << error.what();
        }
    }
}

TEST_F(GeneratorKindsTest, ProgramsDeclareExactlyTheRowsUniforms) {
    // Covers each catalogue entry, so a uniform added to a program or to its row alone is reported
    // under that kind.
    for (const Expected& e : Kinds) expectRowsUniforms(e);
}

// Every program draws a picture that is not flat, moves with its clock, and stands still with
// "Time" unless its clock is elapsed time.
TEST_F(GeneratorKindsTest, PicturesMoveWithTheirClockAndGlobalOnesStopWithTime) {
    for (const Expected& e : Kinds) {
        SCOPED_TRACE(e.name);
        auto node = make(e.type);
        ASSERT_TRUE(node->shader.isLoaded());
        render(*node, 20.0f);  // a private clock starts here
        // The passes are 0.25 apart because a private clock ignores larger jumps. A wider gap
        // would leave those kinds standing still and fail the movement check below.
        const ofPixels first = render(*node, 20.25f);
        // Elapsed time follows the real clock, not the time given to render, so these kinds need
        // an actual wait before their picture can change.
        if (e.clock == ShaderClock::elapsed) std::this_thread::sleep_for(std::chrono::milliseconds(400));
        const ofPixels later = render(*node, 20.5f);  // a quarter second on
        EXPECT_GT(spread(first), 16) << "a flat picture";
        EXPECT_GT(largestDifference(first, later), 0) << "the picture does not move";
        if (e.clock == ShaderClock::elapsed) std::this_thread::sleep_for(std::chrono::milliseconds(400));
        // Repeats the time of the previous pass. Global and private clocks then advance by nothing
        // and must give the identical picture, while elapsed time has moved on during the wait.
        const ofPixels still = render(*node, 20.5f);
        if (e.clock == ShaderClock::elapsed)
            EXPECT_GT(largestDifference(later, still), 0) << "elapsed time stood still";
        else
            EXPECT_EQ(largestDifference(later, still), 0) << "moves while Time stands";
    }
}

// A document that asks for a billion steps, layers or octaves still gives a picture in one pass.
TEST_F(GeneratorKindsTest, CountsOfABillionFromADocumentRender) {
    for (const Expected& e : Kinds) {
        // This first node only supplies the parameter names and types; the node that is drawn is
        // built from the document, so the billion arrives by loading and not through setValue on a
        // live node.
        auto fresh = make(e.type);
        nlohmann::json document = {{"param", nlohmann::json::object()}, {"osc", nlohmann::json::object()}};
        for (const auto& p : fresh->shaderSettings->parameters)
            if (p->type == ParameterType::int_) document["param"][p->name] = {{"value", 1e9}};
        // Kinds without whole-number parameters have nothing to bound here.
        if (document["param"].empty()) continue;
        SCOPED_TRACE(e.name);
        auto node = ShaderChainerService::getInstance()->makeShader(e.type, "billion", document);
        ASSERT_TRUE(node);
        EXPECT_GT(spread(render(*node, 4.0f)), 16);
    }
}

// ---- Values as the programs receive them ------------------------------------------------------

TEST_F(GeneratorKindsTest, ConversionsAndCountsReachTheProgramAsTheCatalogueSays) {
    // One parameter value and what its uniform must then hold. isInt tells how the uniform is read
    // back, since integer and float uniforms are queried separately.
    struct Case {
        int type;
        const char* parameter;
        float value;
        const char* uniform;
        float expected;
        bool isInt;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The rows cover each kind of conversion: degrees to radians (180 gives pi), one minus the
    // value (0.6 gives 0.4), and a factor of four (2.5 gives 10). Integer uniforms drop the
    // fraction, so 16.9 columns become 16, while float ones keep it, so 8.5 blobs stay 8.5. Size
    // appears twice because it feeds two uniforms.
    const Case cases[] = {
        {174, "Angle", 180.0f, "angle", 3.14159265f, false},
        {174, "Angle", -180.0f, "angle", -3.14159265f, false},
        {174, "Angle", 0.0f, "angle", 0.0f, false},
        {174, "Layer Count", 10.0f, "layerCount", 10.0f, false},
        {176, "Steps", 79.0f, "steps", 79.0f, false},
        {176, "Steps", 1e9f, "steps", 120.0f, false},  // counts stay inside their range
        {176, "Steps", nan, "steps", 30.0f, false},    // NaN is the minimum
        {169, "Columns", 16.9f, "columns", 16.0f, true},
        {153, "Blob Count", 8.5f, "blobCount", 8.5f, false},
        {147, "Layer Count", 4.9f, "layerCount", 4.0f, true},
        {147, "Repetition", 1e9f, "repetition", 64.0f, true},
        {146, "Max Planes", 24.5f, "maxPlanes", 24.5f, false},
        {28, "Smoothness", 0.6f, "smoothness", 0.4f, false},
        {28, "Smoothness", 0.0f, "smoothness", 1.0f, false},
        {111, "Audio Scale", 2.5f, "audioDisplacementScale", 10.0f, false},
        {111, "Complexity", 4.9f, "patternComplexity", 4.0f, true},
        {105, "Size", 1.5f, "size", 1.5f, false},
        {105, "Size", 1.5f, "audio", 1.5f, false},
        {148, "Max Iterations", 1e9f, "maxIterations", 24.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.parameter) + " of " + std::to_string(c.type));
        // A fresh node for each row keeps the value set by one case from affecting the next.
        auto node = probe(c.type);
        ASSERT_TRUE(node);
        parameterOf(*node, c.parameter)->setValue(c.value);
        render(*node, 3.0f);
        if (c.isInt) {
            EXPECT_EQ(uniformInt(*node, c.uniform), static_cast<int>(c.expected));
        } else {
            const auto values = uniformFloats(*node, c.uniform);
            // The size is asserted before the first element is read, so a uniform that gives no
            // values ends the test instead of reading past an empty vector.
            ASSERT_EQ(values.size(), 1u);
            EXPECT_NEAR(values[0], c.expected, 1e-5f);
        }
    }
}

TEST_F(GeneratorKindsTest, PairsColoursAndConstantsAreSentWhole) {
    auto fuji = probe(25);
    ASSERT_TRUE(fuji);
    // Two separate parameters are joined into one vec2. The values differ in size and sign, so
    // swapped components would fail.
    parameterOf(*fuji, "cloud1X")->setValue(0.25f);
    parameterOf(*fuji, "cloud1Y")->setValue(-0.5f);
    render(*fuji, 1.0f);
    EXPECT_EQ(uniformFloats(*fuji, "cloud1", 2), (std::vector<float>{0.25f, -0.5f}));

    auto plasma = probe(24);
    ASSERT_TRUE(plasma);
    render(*plasma, 1.0f);
    EXPECT_EQ(uniformFloats(*plasma, "dimensions", 2), (std::vector<float>{Width, Height}));
    EXPECT_EQ(uniformFloats(*plasma, "sourceDimensions", 2), (std::vector<float>{Width, Height}));

    auto companions = probe(132);
    ASSERT_TRUE(companions);
    render(*companions, 1.0f);
    // No parameter is set before this pass; these values are what the kind sends by itself.
    EXPECT_EQ(uniformFloats(*companions, "glowColor", 4), (std::vector<float>{0.5f, 0.2f, 1.0f, 1.0f}));
    EXPECT_EQ(uniformFloats(*companions, "position", 2), (std::vector<float>{0.5f, 0.5f}));

    auto spiral = probe(127);
    ASSERT_TRUE(spiral);
    render(*spiral, 1.0f);
    EXPECT_EQ(uniformFloats(*spiral, "speed"), (std::vector<float>{1.0f}));
    EXPECT_EQ(uniformFloats(*spiral, "mainColor", 3), (std::vector<float>{1.0f, 1.0f, 1.0f}));
}

TEST_F(GeneratorKindsTest, DimensionsFollowTheInputFrameNotTheCanvas) {
    auto node = probe(183);
    ASSERT_TRUE(node);
    // Only the input is reallocated; the canvas keeps its size. The pattern is drawn again because
    // allocation does not keep the old picture.
    input->allocate(160, 90, GL_RGBA);
    drawPattern(*input);
    render(*node, 1.0f);
    EXPECT_EQ(uniformFloats(*node, "dimensions", 2), (std::vector<float>{160.0f, 90.0f}));
}

TEST_F(GeneratorKindsTest, ScaledTimeIsTakenAfreshAndGlobalTimeIsSentAsItIs) {
    auto clouds = probe(27);
    auto discoSun = probe(175);
    ASSERT_TRUE(clouds && discoSun);
    // Both passes use time 100, so only Speed differs: 100 * 0 = 0, then 100 * 2 = 200. The
    // product is taken anew in each pass, so a change of Speed rescales the whole time and does
    // not continue from the last value, unlike the private clock.
    parameterOf(*clouds, "Speed")->setValue(0.0f);
    render(*clouds, 100.0f);
    EXPECT_EQ(uniformFloats(*clouds, "time"), (std::vector<float>{0.0f}));
    parameterOf(*clouds, "Speed")->setValue(2.0f);
    render(*clouds, 100.0f);
    EXPECT_EQ(uniformFloats(*clouds, "time"), (std::vector<float>{200.0f}));
    render(*discoSun, 100.0f);
    EXPECT_EQ(uniformFloats(*discoSun, "time"), (std::vector<float>{100.0f}));
}

TEST_F(GeneratorKindsTest, PrivateClockStartsAtZeroAndSkipsJumps) {
    auto node = probe(180);  // Ferro
    ASSERT_TRUE(node);
    // The concrete type gives access to advanceTime, so the steps below can drive the clock
    // without drawing.
    auto& ferro = static_cast<TableShader&>(*node);
    auto speed = parameterOf(*node, "Speed");
    render(*node, 50.0f);
    EXPECT_EQ(uniformFloats(*node, "time"), (std::vector<float>{0.0f}));  // first pass: 0 whatever the time

    struct Step {
        float globalTime;
        float speed;
        float clock;
    };
    // The steps build on each other and must stay in this order. A refused step still becomes the
    // reference for the next one: after 50.40 is refused, 50.50 adds 0.10 and gives 0.35. Measured
    // from the last accepted time, 50.25, it would have added 0.25. The same holds at Speed 0:
    // 50.70 counts from 50.60, so it adds 0.1 * 4 = 0.4.
    const Step steps[] = {
        {50.25f, 1, 0.25f},   // exactly a quarter second advances in full
        {50.51f, 1, 0.25f},   // 0.26 is a jump: no advance
        {50.40f, 1, 0.25f},   // backwards: no advance
        {50.50f, 1, 0.35f},   // the next normal step advances again
        {50.60f, 0, 0.35f},   // Speed 0 freezes
        {50.70f, 4, 0.75f},   // Speed 4 runs four times as fast
    };
    for (const Step& s : steps) {
        speed->setValue(s.speed);
        // The tolerance absorbs float rounding, as times near 50 have few digits left for small
        // differences.
        EXPECT_NEAR(ferro.advanceTime(s.globalTime), s.clock, 1e-4f) << s.globalTime;
    }
    // The pass sends the clock, not Speed.
    speed->setValue(1);
    // A pass advances the same clock as the direct calls: 50.8 is 0.1 after the last step, so 0.75
    // becomes 0.85.
    render(*node, 50.8f);
    EXPECT_NEAR(uniformFloats(*node, "time")[0], 0.85f, 1e-4f);
    EXPECT_TRUE(uniformFloats(*node, "speed").empty());
}

// ---- Audio -----------------------------------------------------------------------------------

TEST_F(GeneratorKindsTest, WithoutASourceAudioKindsDrawTheirNoSourceForms) {
    // Clears the selection explicitly so that the result does not depend on which test ran before.
    AudioSourceService::getInstance()->selectAudioSource(nullptr);
    auto colorWheel = probe(112);
    auto fractal = probe(109);
    ASSERT_TRUE(colorWheel && fractal);
    // Amount is set to 3 to show that it is overridden: without a source the program receives 1,
    // together with an array of ones.
    parameterOf(*colorWheel, "Amount")->setValue(3.0f);
    render(*colorWheel, 1.0f);
    EXPECT_EQ(uniformArray(*colorWheel, "audio", 256), std::vector<float>(256, 1.0f));
    EXPECT_EQ(uniformFloats(*colorWheel, "amount"), (std::vector<float>{1.0f}));
    render(*fractal, 1.0f);
    EXPECT_EQ(uniformArray(*fractal, "audio", 14), std::vector<float>(14, 0.0f));
    // The rest still draws: every kind renders without a source.
    for (int type : {176, 169, 168, 164, 154, 152, 150, 134, 111, 110, 105}) {
        auto node = probe(type);
        ASSERT_TRUE(node);
        // The bound is 0 here, not 16, because a kind without audio may draw a faint picture; it
        // only must not be flat.
        EXPECT_GT(spread(render(*node, 1.0f)), 0) << type;
    }
}

TEST_F(GeneratorKindsTest, EachKindReadsItsArrayOfOneFrameInOneTick) {
    CurrentAudioSource audio;
    // The three lengths differ on purpose. The spectrum's 300 values must be cut to the 256 the
    // program takes, the 11 mel bands must be padded with zeros to 256, and the waveform fits
    // exactly.
    const auto spectrum = ramp(300, 0.001f, 0.001f);
    const auto mel = ramp(11, 0.5f, 0.01f);
    const auto wave = ramp(256, -0.5f, 0.002f);
    audio.publish(spectrum, mel, wave, 0.3f, 0.7f);

    auto oscillator = probe(154);
    auto ball = probe(150);
    auto glowBars = probe(152);
    auto blocks = probe(105);
    ASSERT_TRUE(oscillator && ball && glowBars && blocks);
    // All four draw from one published frame, so reading it for one kind must not use it up for
    // the next.
    for (auto* node : {oscillator.get(), ball.get(), glowBars.get(), blocks.get()}) render(*node, 1.0f);
    std::vector<float> melPadded(256, 0.0f);
    std::copy(mel.begin(), mel.end(), melPadded.begin());
    EXPECT_EQ(uniformArray(*oscillator, "audio", 256), wave);
    EXPECT_EQ(uniformArray(*ball, "audio", 256), std::vector<float>(spectrum.begin(), spectrum.begin() + 256));
    EXPECT_EQ(uniformArray(*glowBars, "audio", 256), melPadded);
    // The two levels are sent as single floats, and 0.3 against 0.7 would reveal them swapped.
    EXPECT_EQ(uniformFloats(*blocks, "audioLow"), (std::vector<float>{0.3f}));
    EXPECT_EQ(uniformFloats(*blocks, "audioHigh"), (std::vector<float>{0.7f}));
}

TEST_F(GeneratorKindsTest, SwitchedAudioKindsFollowTheirSwitch) {
    CurrentAudioSource audio;
    const auto spectrum = ramp(256, 0.002f, 0.001f);
    audio.publish(spectrum, ramp(11, 0.1f, 0.05f), ramp(256, 0, 0));

    auto colorWheel = probe(112);
    ASSERT_TRUE(colorWheel);
    parameterOf(*colorWheel, "Amount")->setValue(3.0f);
    // With a source selected and the switch on, the real spectrum is sent and Amount keeps its 3
    // instead of the fixed 1 used without a source.
    parameterOf(*colorWheel, "Enable Audio")->setBoolValue(true);
    render(*colorWheel, 1.0f);
    EXPECT_EQ(uniformArray(*colorWheel, "audio", 256), spectrum);
    EXPECT_EQ(uniformFloats(*colorWheel, "amount"), (std::vector<float>{3.0f}));

    auto flicker = probe(110);
    ASSERT_TRUE(flicker);
    parameterOf(*flicker, "Enable Audio")->setBoolValue(true);
    render(*flicker, 1.0f);
    EXPECT_EQ(uniformInt(*flicker, "enableAudio"), 1);
    parameterOf(*flicker, "Enable Audio")->setBoolValue(false);
    // The new spectrum is a constant 0.9, unlike the earlier ramp, so the check below can tell a
    // kept array from a refreshed one.
    audio.publish(ramp(256, 0.9f, 0), {}, {});
    render(*flicker, 1.0f);
    EXPECT_EQ(uniformInt(*flicker, "enableAudio"), 0);
    EXPECT_EQ(uniformArray(*flicker, "audio", 256), spectrum);  // keeps the last spectrum it received

    // Fractal pads the mel bands it gets (11 from the analysis) with zeros to 14.
    auto fractal = probe(109);
    ASSERT_TRUE(fractal);
    parameterOf(*fractal, "Enable Audio")->setBoolValue(true);
    const auto mel = ramp(11, 0.2f, 0.05f);
    audio.publish(ramp(256, 0, 0), mel, {});
    render(*fractal, 1.0f);
    std::vector<float> padded = mel;
    padded.resize(14, 0.0f);
    EXPECT_EQ(uniformArray(*fractal, "audio", 14), padded);
    // This kind takes its switch as a float, while the flicker kind above takes an integer, so the
    // two are read back differently.
    EXPECT_EQ(uniformFloats(*fractal, "enableAudio"), (std::vector<float>{1.0f}));
    // More bands than the program holds are cut: of 20 values the first 14 arrive, and nothing is
    // left of the previous, padded array.
    audio.publish(ramp(256, 0, 0), ramp(20, 0.01f, 0.01f), {});
    render(*fractal, 1.0f);
    EXPECT_EQ(uniformArray(*fractal, "audio", 14), ramp(14, 0.01f, 0.01f));
}

TEST_F(GeneratorKindsTest, DiscoAudioWaitsForAWholeSpectrum) {
    CurrentAudioSource audio;
    auto disco = probe(111);
    ASSERT_TRUE(disco);
    // 100 values are fewer than the 256 this kind needs, so the frame is passed over whole. It is
    // not padded as the mel bands are, and the array stays at zero.
    audio.publish(ramp(100, 0.5f, 0), {}, {});
    render(*disco, 1.0f);
    EXPECT_EQ(uniformArray(*disco, "audio", 256), std::vector<float>(256, 0.0f));  // never received any
    const auto spectrum = ramp(256, 0.25f, 0.001f);
    // The first frame with 256 values is taken up on the next pass, so an earlier short one does
    // not block later audio.
    audio.publish(spectrum, {}, {});
    render(*disco, 1.0f);
    EXPECT_EQ(uniformArray(*disco, "audio", 256), spectrum);
}

TEST_F(GeneratorKindsTest, TheEmptyGeneratorPassesItsInputThrough) {
    auto empty = makeSourceGenerator(ShaderSourceTypeEmpty);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->type(), 0);
    EXPECT_EQ(empty->shaderFileName(), "empty");
    // A difference of 0 means that each pixel equals the input's, with no change of colour, alpha
    // or orientation.
    EXPECT_EQ(largestDifference(render(*empty, 1.0f), read(*input)), 0);
}

// ---- Live editing ------------------------------------------------------------------------------

TEST_F(GeneratorKindsTest, EditsReachTheProgramDrawnAndRevertReadsTheStem) {
    // A complete program with a constant result and no uniforms, so it does not depend on the kind
    // it is put into.
    const char* red = "#version 150\nin vec2 coord;\nout vec4 outputColor;\nvoid main() { outputColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";
    for (int type : {27, 121, 28, 112, 109, 105}) {  // clouds, Plasmor, Melt and three kinds once with a program of their own
        SCOPED_TRACE(type);
        auto node = make(type);
        // A failed compile shows its log in the failure message.
        ASSERT_TRUE(node->setFragmentSource(red)) << node->compileErrorLog;
        const ofPixels edited = render(*node, 1.0f);
        // The centre pixel must be pure, opaque red, which shows that the edited program is the
        // one drawn and not merely stored.
        EXPECT_EQ(rgba(edited, Width / 2, Height / 2), (std::array<int, 4>{255, 0, 0, 255}));
        // Reverting must do three things, checked in turn: drop the custom text, leave a loaded
        // program, and make fragmentSource() return usable text again. The picture is compared
        // last because the red program could still be the one in use after the text is cleared.
        node->revertSource();
        EXPECT_TRUE(node->customFragmentSource.empty());
        EXPECT_TRUE(node->shader.isLoaded());
        EXPECT_NE(node->fragmentSource().find("outputColor"), std::string::npos);
        EXPECT_GT(largestDifference(edited, render(*node, 1.0f)), 0) << "revert left the edit in place";
    }
}

}  // namespace
