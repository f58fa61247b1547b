// Mixers and masks to the pixel: Blend's fourteen modes, layers, swap, strengths and previews;
// Multi-Mix's shares over ten inputs and its re-balancing; Pie Split's slices and spin; the
// Switcher on the test clock and on a driven beat, with its sources' active flags; Stage's
// placement; CircleMix; the Masker, Texture Masker, Luma Mask and Color Mask with its auxiliary
// strand; every mixer with a second input that is missing, empty or connected; and a contact sheet
// of them all.
#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSourceService.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/model/Constants.h"
#include "engine/shaders/effects/MaskShaders.h"
#include "engine/shaders/effects/MixerShaders.h"
#include "engine/shaders/effects/TextureLibrary.h"
#include "engine/sources/OptionalSourceShaders.h"
#include "platform/kit/ofLog.h"
#include "platform/kit/ofUtils.h"
#include "tests/engine/shaders/effects/EffectTestSupport.h"
#include "tests/support/ContactSheet.h"

namespace {

using namespace fxtest;
using Rgba = std::array<int, 4>;

// A stand-in video source: only its kind and active flag matter here.
class FakeSource : public Connectable {
public:
    std::string id() override { return "fake-source"; }
    std::string name() override { return "Fake"; }
    std::shared_ptr<Settings> settings() override { return nullptr; }
    std::shared_ptr<ofFbo> inputFrame() override { return nullptr; }
    int inputCount() override { return 0; }
    void drawSettings() override {}
    void drawOptionalSettings() override {}
    std::shared_ptr<VideoSourceSettings> sourceSettings() override { return nullptr; }
    std::shared_ptr<ofFbo> frame() override { return nullptr; }
    // Reporting the source type is what sets this node apart from the shader nodes between it and
    // the switcher. Frames, settings and inputs are all null or zero, so a test can use it only as
    // the head of a chain.
    ConnectableType connectableType() override { return ConnectableType_Source; }
};

// Registers one connection object at both ends, while connectSecond in the support header fills
// only the input side. Strands and source flags are checked on graphs built with this helper, so
// both directions are present there. Note that the connection's constructor takes the output slot
// before the input slot.
void connect(const std::shared_ptr<Connectable>& start, const std::shared_ptr<Connectable>& end, int inputSlot,
             int outputSlot = 0) {
    auto c = std::make_shared<Connection>(start, end, 0, outputSlot, inputSlot);
    // An input slot holds one cable, so connecting again replaces the entry. The earlier start
    // node keeps its own record of the old cable, because nothing here removes it from that node's
    // outputs.
    end->inputs[inputSlot] = c;
    // An output slot holds a list, so one node may feed several others; the contact sheet relies
    // on this when it reuses the same pictures in many cells.
    start->outputs[outputSlot].push_back(c);
}

// Fixture for tests that need nodes with real output frame buffers and two-way cables. The base
// set-up has already drawn the test picture into the shared input and kept a copy of it in memory,
// which the tests compare against after the input has been drawn over.
class MixerPixelsTest : public EffectTest {
protected:
    // The clock, the chosen audio source and the selected node belong to process-wide state, so
    // they are put back here whether or not the test changed them. Left alone, a frozen clock or a
    // selected node would carry over into the next test.
    void TearDown() override {
        ofReleaseElapsedTimeForTesting();
        AudioSourceService::getInstance()->selectAudioSource(nullptr);
        ShaderChainerService::getInstance()->clearSelectedConnectable();
        EffectTest::TearDown();
    }

    // A node of the kind with its output allocated.
    std::shared_ptr<Shader> makeNode(int type) {
        auto node = makeEffect(type);
        node->output = std::make_shared<ofFbo>();
        node->output->allocate(Width, Height, GL_RGBA);
        return node;
    }

    // The node is an HSB effect used only as a carrier: its output is filled once here and the
    // helper does not shade it. Mixers then read that frame buffer as a finished picture. A size
    // other than the default gives a layer smaller than the canvas, as the Stage test needs.
    std::shared_ptr<Shader> solidNode(int r, int g, int b, int a = 255, int w = Width, int h = Height) {
        auto node = makeEffect(1);
        node->output = std::make_shared<ofFbo>();
        node->output->allocate(w, h, GL_RGBA);
        fillColor(*node->output, r, g, b, a);
        return node;
    }

    // A node whose output is the fixture's input picture, feeding slot 0.
    std::shared_ptr<Shader> inputNode() {
        auto node = makeEffect(1);
        // Shares the fixture's frame buffer instead of copying it, so a later fill of the input is
        // seen through this node as well.
        node->output = input;
        return node;
    }
};

// ---- Blend -------------------------------------------------------------------------------------

float overlay(float b, float t) { return b < 0.5f ? 2 * b * t : 1 - 2 * (1 - b) * (1 - t); }
// Both branches meet at t = 0.5, where the result is b unchanged. Below that the base is darkened,
// above it the base moves towards its square root: b = 0.25 with t = 1 gives 0.25 + (0.5 - 0.25) =
// 0.5.
float softLight(float b, float t) {
    return t < 0.5f ? b - (1 - 2 * t) * b * (1 - b) : b + (2 * t - 1) * (std::sqrt(b) - b);
}
// Reference arithmetic for one channel in 0..1, with b the base and t the layer on top. It is
// worked out on the CPU so that the shader's result has something independent to be held against.
// Mode 0 has no case of its own and takes the default, which returns the layer. Results may leave
// 0..1; the caller clamps them.
float blendChannel(int mode, float b, float t) {
    switch (mode) {
        case 1: return b * t;
        case 2: return 1 - (1 - b) * (1 - t);
        case 3: return std::min(b, t);
        case 4: return std::max(b, t);
        case 5: return std::fabs(b - t);
        case 6: return b + t - 2 * b * t;
        case 7: return overlay(b, t);
        // The same formula as mode 7 with the two arguments exchanged, so here the layer decides
        // between the dark and the bright branch.
        case 8: return overlay(t, b);
        case 9: return softLight(b, t);
        // The floor under the divisor keeps the result finite for a layer of 1: a base of 0 then
        // gives 0 instead of 0/0, and a base above the floor reaches the cap of 1. Mode 12 guards
        // a layer of 0 in the same way.
        case 10: return std::min(b / std::max(1 - t, 0.0001f), 1.0f);
        case 11: return std::min(b + t, 1.0f);
        case 12: return 1 - std::min((1 - b) / std::max(t, 0.0001f), 1.0f);
        case 13: return std::max(b + t - 1, 0.0f);
        default: return t;
    }
}

TEST_F(MixerPixelsTest, BlendModesOnFlatColours) {
    // Both colours are opaque, so alpha plays no part, and the three channels differ enough to
    // reach both sides of the 0.5 branches: the base has 0.78, 0.39 and 0.20, the layer 0.24, 0.71
    // and 0.86.
    const Rgba base{200, 100, 50, 255}, layer{60, 180, 220, 255};
    fillColor(*input, base[0], base[1], base[2], 255);
    auto blend = makeNode(80);
    connect(inputNode(), blend, 0);
    connect(solidNode(layer[0], layer[1], layer[2]), blend, 1);
    for (int mode = 0; mode < 14; ++mode) {
        for (float strength : {1.0f, 0.5f}) {
            SCOPED_TRACE(BlendModeNames[static_cast<size_t>(mode)] + " at " + std::to_string(strength));
            parameterOf(*blend, "Mode")->setIntValue(mode);
            parameterOf(*blend, "Input 2 Strength")->setValue(strength);
            Rgba expected{0, 0, 0, 255};
            for (size_t c = 0; c < 3; ++c) {
                const float b = base[c] / 255.0f, t = layer[c] / 255.0f;
                // The blended value is clamped first and only then mixed with the base by the
                // strength; the other order would differ for modes that overshoot. Multiply on
                // red: 200 x 60 / 255 = 47.06 at full strength, and halfway from 200 to that is
                // 123.5, which rounds to 124.
                const float v = b + (std::clamp(blendChannel(mode, b, t), 0.0f, 1.0f) - b) * strength;
                expected[c] = static_cast<int>(std::lround(v * 255.0f));
            }
            EXPECT_TRUE(near(rgba(render(*blend, 1.0f), 100, 60), expected, 1))
                << rgba(render(*blend, 1.0f), 100, 60)[0] << " vs " << expected[0];
        }
    }
}

// One node is taken through stacking, swapping, slot-to-strength mapping and hidden flags in turn.
// Each part starts from the cables and parameter values that the previous part left, so the order
// of the blocks matters.
TEST_F(MixerPixelsTest, BlendLayersSwapStrengthsAndHiddenFlags) {
    fillColor(*input, 255, 0, 0, 255);
    auto blend = makeNode(80);
    parameterOf(*blend, "Mode")->setIntValue(0);
    connect(inputNode(), blend, 0);
    // One to three translucent blue layers, each laid at half over what is there.
    Rgba expected{255, 0, 0, 255};
    for (int layers = 1; layers <= 3; ++layers) {
        // The layers pile up, since earlier slots stay connected. The strengths are still at their
        // defaults, and the expected values count them as full: only the layer's alpha of 128/255
        // weighs in.
        connect(solidNode(0, 0, 255, 128), blend, layers);
        const float w = 128 / 255.0f;
        // The expected colour is carried from layer to layer: (127, 0, 128), then (63, 0, 192),
        // then (31, 0, 224). Rounding at every step, here and in the frame buffers, is why the
        // comparison allows 2.
        expected = {static_cast<int>(std::lround(expected[0] * (1 - w))), 0,
                    static_cast<int>(std::lround(expected[2] * (1 - w) + 255 * w)), 255};
        EXPECT_TRUE(near(rgba(render(*blend, 1.0f), 50, 50), expected, 2)) << layers << " layers";
    }
    // Swap: the accumulated picture is laid over the layer.
    blend->inputs.erase(2);
    blend->inputs.erase(3);
    blend->inputs.erase(1);
    connect(solidNode(0, 255, 0), blend, 1);
    // In mode 0 an opaque top layer hides what lies below it, so the colour tells directly which
    // input was on top: green normally, the main input's red once swapped.
    EXPECT_EQ(rgba(render(*blend, 1.0f), 50, 50), (Rgba{0, 255, 0, 255}));
    parameterOf(*blend, "Swap Inputs")->setValue(1.0f);
    EXPECT_EQ(rgba(render(*blend, 1.0f), 50, 50), (Rgba{255, 0, 0, 255}));
    // Swap goes back to off because the strength checks that follow expect the layers to lie over
    // the main input.
    parameterOf(*blend, "Swap Inputs")->setValue(0.0f);

    // Strengths follow the connected order: layers in slots 2 and 5 use Input 2 and Input 3.
    blend->inputs.erase(1);
    // With gaps between the slots, the name of a strength and the slot number part ways: slot 5 is
    // the second layer and so answers to Input 3. Setting that strength to 0 uncovers the green of
    // slot 2, and setting it to 1 covers it with blue.
    connect(solidNode(0, 255, 0), blend, 2);
    connect(solidNode(0, 0, 255), blend, 5);
    parameterOf(*blend, "Input 2 Strength")->setValue(1.0f);
    parameterOf(*blend, "Input 3 Strength")->setValue(0.0f);
    EXPECT_EQ(rgba(render(*blend, 1.0f), 50, 50), (Rgba{0, 255, 0, 255}));
    parameterOf(*blend, "Input 3 Strength")->setValue(1.0f);
    EXPECT_EQ(rgba(render(*blend, 1.0f), 50, 50), (Rgba{0, 0, 255, 255}));
    // Two layers are connected, so only the strengths of Input 2 and Input 3 stay on the node;
    // those from 4 to 9 must be hidden.
    for (int k = 2; k <= 9; ++k)
        EXPECT_EQ(parameterOf(*blend, "Input " + std::to_string(k) + " Strength")->hiddenFromNode.load(), k > 3) << k;
    EXPECT_FALSE(parameterOf(*blend, "Main Input Strength")->hiddenFromNode.load());
    // The flags are brought up to date by shading, so the main input is unplugged, one pass is
    // rendered, and only then is its flag read.
    blend->inputs.erase(0);
    render(*blend, 1.0f);
    EXPECT_TRUE(parameterOf(*blend, "Main Input Strength")->hiddenFromNode.load());
}

TEST_F(MixerPixelsTest, BlendKeepsATranslucentResultThroughEveryPass) {
    // Over a transparent main input a half-opaque blue layer gives half-opaque blue; empty layers
    // after it add nothing, however many passes they take.
    fillColor(*input, 0, 0, 0, 0);
    auto blend = makeNode(80);
    parameterOf(*blend, "Mode")->setIntValue(0);
    connect(inputNode(), blend, 0);
    connect(solidNode(0, 0, 255, 128), blend, 1);
    for (int layers = 1; layers <= 4; ++layers) {
        if (layers > 1) connect(solidNode(0, 0, 0, 0), blend, layers);
        // The colour must stay at a full 255 with the alpha carrying the translucency. A pass that
        // multiplied the colour by its alpha would roughly halve the blue, and every further empty
        // layer would repeat the loss.
        EXPECT_TRUE(near(rgba(render(*blend, 1.0f), 50, 50), (Rgba{0, 0, 255, 128}), 1)) << layers << " layers";
    }
}

TEST_F(MixerPixelsTest, BlendStrengthsShowForTheLayersConnectedNow) {
    auto blend = makeNode(80);
    // Packs the nine hidden flags into one string so that a failed step shows the whole pattern: M
    // or a dash for the main strength, followed by a plus or a dash for Inputs 2 to 9.
    auto flags = [&] {
        std::string shown = parameterOf(*blend, "Main Input Strength")->hiddenFromNode.load() ? "-" : "M";
        for (int k = 2; k <= 9; ++k)
            shown += parameterOf(*blend, "Input " + std::to_string(k) + " Strength")->hiddenFromNode.load() ? "-" : "+";
        return shown;
    };
    // The flags come from the latest pass, so even the state with no cables needs a render before
    // it can be read.
    render(*blend, 1.0f);
    EXPECT_EQ(flags(), "---------") << "nothing connected";
    struct Step {
        std::vector<int> plug, unplug;
        const char* shown;  // the main strength, then Input 2 .. 9 Strength
    };
    // The steps build on each other. The count follows the slots, not merely the number of cables:
    // after 1 and 5 are unplugged, slots 2, 3, 4, 6, 7 and 8 give six pluses, although slot 9 is
    // still plugged in and there would be room for a seventh strength.
    const Step steps[] = {
        {{0}, {}, "M--------"},
        {{1}, {}, "M+-------"},
        {{5, 8}, {}, "M+++-----"},
        {{2, 3, 4, 6, 7}, {}, "M++++++++"},
        {{9}, {}, "M++++++++"},  // a tenth cable is never drawn
        {{}, {1, 5}, "M++++++--"},
        {{}, {0}, "-++++++--"},
        {{}, {2, 3, 4, 6, 7, 8, 9}, "---------"},
    };
    for (const Step& step : steps) {
        for (int slot : step.plug) connect(slot == 0 ? inputNode() : solidNode(0, 0, 255), blend, slot);
        for (int slot : step.unplug) blend->inputs.erase(slot);
        render(*blend, 1.0f);
        EXPECT_EQ(flags(), step.shown);
    }
}

// Two equal runs of 60 passes differ only in whether the node is selected. The first must allocate
// the preview buffers but leave them transparent, the second must fill them. Running many passes
// leaves room for a refresh that does not happen on each one.
TEST_F(MixerPixelsTest, BlendPreviewsRefreshOnlyWhileSelected) {
    auto blend = makeNode(80);
    auto* node = dynamic_cast<BlendShader*>(blend.get());
    ASSERT_NE(node, nullptr);
    connect(inputNode(), blend, 0);
    connect(solidNode(0, 0, 255), blend, 1);
    for (int i = 0; i < 60; ++i) render(*blend, 1.0f);
    // The preview is looked up by mode name just below, so the test stops here if the buffers have
    // not been made.
    ASSERT_TRUE(node->previewsAllocated);
    EXPECT_EQ(rgba(read(*node->previewFbos.at("Multiply")), 20, 20)[3], 0) << "refreshed while not selected";
    ShaderChainerService::getInstance()->setSelectedConnectable(blend);
    for (int i = 0; i < 60; ++i) render(*blend, 1.0f);
    // The layer is pure blue, so the product with any picture has no red, while the alpha of 255
    // shows that the preview was really drawn this time.
    const Rgba multiplied = rgba(read(*node->previewFbos.at("Multiply")), 20, 20);
    EXPECT_EQ(multiplied[3], 255);
    EXPECT_EQ(multiplied[0], 0);  // red times no red
}

// ---- Multi-Mix and Pie Split ---------------------------------------------------------------------

TEST_F(MixerPixelsTest, MultiMixSharesOverTenInputs) {
    auto mix = makeNode(74);
    auto* multi = dynamic_cast<MultiMixShader*>(mix.get());
    ASSERT_NE(multi, nullptr);
    // Red rises by 25 per slot and green falls by 25, so each input can be told from the others.
    // Their average is 112.5 red and 137.5 green, which gives the expected (113, 138, 100) at
    // equal shares of 0.1.
    for (int slot = 0; slot < 10; ++slot) connect(solidNode(slot * 25, 250 - slot * 25, 100), mix, slot);
    render(*mix, 1.0f);  // balances the weights, used from the next pass
    for (int slot = 0; slot < 10; ++slot)
        EXPECT_FLOAT_EQ(parameterOf(*mix, "Mix " + std::to_string(slot + 1))->value.load(), 0.1f);
    EXPECT_TRUE(near(rgba(render(*mix, 1.0f), 10, 10), (Rgba{113, 138, 100, 255}), 2));
    // Each input alone at full weight, the ones bound from unit 32 on included.
    for (int only : {0, 6, 7, 9}) {
        // The number of cables is unchanged, so these hand-set weights survive the render; a
        // re-balance would put all ten back to 0.1.
        for (int slot = 0; slot < 10; ++slot)
            parameterOf(*mix, "Mix " + std::to_string(slot + 1))->value = slot == only ? 1.0f : 0.0f;
        EXPECT_EQ(rgba(render(*mix, 1.0f), 10, 10), (Rgba{only * 25, 250 - only * 25, 100, 255})) << only;
    }
    // Unplugging slot 9: its share vanishes and the others are balanced again.
    mix->inputs.erase(9);
    // The loop above left every remaining weight at 0 and slot 9's at 1. Equal shares of 1/9
    // therefore show that balancing assigns new values and does not scale the old ones. Uniform
    // names count from 0 and parameter names from 1, so mix_9 belongs to Mix 10.
    render(*mix, 1.0f);
    EXPECT_FLOAT_EQ(uniformFloats(*mix, "mix_9").at(0), 0.0f);
    EXPECT_NEAR(parameterOf(*mix, "Mix 1")->value.load(), 1.0f / 9.0f, 1e-6);
    EXPECT_FLOAT_EQ(parameterOf(*mix, "Mix 10")->value.load(), 0.0f);
}

// Follows when Multi-Mix may overwrite the user's weights: not when a cable moves, yes when the
// number of cables changes, and not on the first pass of a node restored from saved settings.
TEST_F(MixerPixelsTest, MultiMixRebalancesOnlyWhenTheCountChangesAndKeepsSavedWeights) {
    auto mix = makeNode(74);
    for (int slot : {0, 1, 2}) connect(solidNode(90, 90, 90), mix, slot);
    render(*mix, 1.0f);
    // Set only after the first pass, because that pass sees the count go from none to three and
    // balances the weights.
    parameterOf(*mix, "Mix 1")->value = 0.7f;
    parameterOf(*mix, "Mix 2")->value = 0.2f;
    parameterOf(*mix, "Mix 3")->value = 0.1f;
    // Moving slot 2's cable to slot 4 keeps the count: no re-balance, slot 4 brings its own weight.
    mix->inputs.erase(2);
    connect(solidNode(90, 90, 90), mix, 4);
    render(*mix, 1.0f);
    EXPECT_FLOAT_EQ(parameterOf(*mix, "Mix 1")->value.load(), 0.7f);
    EXPECT_FLOAT_EQ(parameterOf(*mix, "Mix 5")->value.load(), 0.0f);
    // Unplugging one: the remaining two share equally.
    mix->inputs.erase(4);
    render(*mix, 1.0f);
    EXPECT_FLOAT_EQ(parameterOf(*mix, "Mix 1")->value.load(), 0.5f);
    EXPECT_FLOAT_EQ(parameterOf(*mix, "Mix 2")->value.load(), 0.5f);
    // Saved weights come back and stay after the first pass of the loaded node.
    parameterOf(*mix, "Mix 1")->value = 0.8f;
    parameterOf(*mix, "Mix 2")->value = 0.2f;
    // Round trip through serialize: the settings return, the cables do not, so two inputs are
    // connected by hand to match the two saved weights.
    auto loaded = ShaderChainerService::getInstance()->makeShader(74, "loaded-mix", mix->serialize());
    ASSERT_TRUE(loaded);
    // The loaded node borrows the first node's frame buffer, since makeShader alone is not relied
    // on to allocate one.
    loaded->output = mix->output;
    connect(solidNode(90, 90, 90), loaded, 0);
    connect(solidNode(90, 90, 90), loaded, 1);
    // Going from no inputs to two looks like a change of count. If this first pass treated it as
    // one, the saved 0.8 and 0.2 would both turn into 0.5.
    render(*loaded, 1.0f);
    EXPECT_FLOAT_EQ(parameterOf(*loaded, "Mix 1")->value.load(), 0.8f);
    EXPECT_FLOAT_EQ(parameterOf(*loaded, "Mix 2")->value.load(), 0.2f);
}

// Checks slice order and size at a standstill, then the spin, both as a computed angle and in the
// picture. The test clock stays at 0 for the first half, so Auto-Rotate cannot disturb the sample
// points.
TEST_F(MixerPixelsTest, PieSplitSlicesAndSpin) {
    ofSetElapsedTimeForTesting(0);
    auto pie = makeNode(78);
    for (int slot = 0; slot < 10; ++slot) connect(solidNode(slot * 25, 255 - slot * 25, 40), pie, slot);
    const ofPixels out = render(*pie, 1.0f);
    const double pi = 3.14159265358979323846;
    for (int slice = 0; slice < 10; ++slice) {
        // Samples the middle of each 36-degree slice, 60 pixels from the centre and so well inside
        // the 90 available vertically. Slice 0 is read at 18 degrees, which is pixel (217, 109).
        // Rows grow downwards, so increasing angles run clockwise on screen.
        const double angle = (slice * 36 + 18) * pi / 180.0;
        const int x = Width / 2 + static_cast<int>(std::lround(60 * std::cos(angle)));
        const int y = Height / 2 + static_cast<int>(std::lround(60 * std::sin(angle)));
        EXPECT_EQ(rgba(out, x, y), (Rgba{slice * 25, 255 - slice * 25, 40, 255})) << slice;
    }
    // Auto-Rotate 1 turns the pie by 50 degrees a second: after 2 s the first slice starts at 100.
    auto* split = dynamic_cast<PieSplitShader*>(pie.get());
    ASSERT_NE(split, nullptr);
    parameterOf(*pie, "Auto-Rotate")->setValue(1.0f);
    EXPECT_FLOAT_EQ(split->rotationAt(2.0), 100.0f);
    // At this speed two seconds would give 0.005 degrees. The exact 0 expected next shows that
    // very small speeds count as standing still.
    parameterOf(*pie, "Auto-Rotate")->setValue(0.00005f);
    EXPECT_FLOAT_EQ(split->rotationAt(2.0), 0.0f);
    parameterOf(*pie, "Auto-Rotate")->setValue(-1.0f);
    ofSetElapsedTimeForTesting(2.0);
    // Erasing eight cables leaves two slices of 180 degrees. With the turn of -100 the second one
    // covers 80 to 260, so the point at 180 degrees, left of the centre, belongs to slot 1.
    for (int slot = 2; slot < 10; ++slot) pie->inputs.erase(slot);
    // Two slices turned by -100 degrees: the first covers -100..80, so the point at 0 degrees.
    const ofPixels spun = render(*pie, 1.0f);
    EXPECT_EQ(rgba(spun, Width / 2 + 60, Height / 2), (Rgba{0, 255, 40, 255}));
    EXPECT_EQ(rgba(spun, Width / 2 - 60, Height / 2), (Rgba{25, 230, 40, 255}));
    EXPECT_EQ(uniformInt(*pie, "tex3_active"), 0) << "an unplugged slot keeps its slice";
}

// ---- Switcher ------------------------------------------------------------------------------------

class SwitcherTest : public MixerPixelsTest {
protected:
    // Builds three chains of fake source, flat colour node and switcher. The source sits one node
    // behind the switcher's input, so its active flag can change only if the switcher reaches
    // upstream through the cables. The clock is set to 0 before the switcher exists, so its timer
    // has a known start.
    void SetUp() override {
        MixerPixelsTest::SetUp();
        ofSetElapsedTimeForTesting(0);
        switcher = makeNode(76);
        const Rgba colours[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
        for (int i = 0; i < 3; ++i) {
            sources[i] = std::make_shared<FakeSource>();
            auto node = solidNode(colours[i][0], colours[i][1], colours[i][2]);
            connect(sources[i], node, 0);
            connect(node, switcher, i);
        }
    }
    // Moves the clock and shades one pass. The switcher keeps state between passes, so a test must
    // call this with times that do not run backwards.
    Rgba at(double seconds) {
        ofSetElapsedTimeForTesting(seconds);
        return rgba(render(*switcher, 1.0f), 20, 20);
    }
    // True means the source may run. During a fade two flags are expected to be true, as both
    // pictures are still needed.
    std::array<bool, 3> activeFlags() const { return {sources[0]->active, sources[1]->active, sources[2]->active}; }

    std::shared_ptr<Shader> switcher;
    std::shared_ptr<FakeSource> sources[3];
};

TEST_F(SwitcherTest, TimedSwitchesWithCrossfadesOverSeveralCycles) {
    struct Step {
        double time;
        Rgba colour;
        std::array<bool, 3> active;
    };
    // Length 4, crossfade 1: each fade runs from 4 s to 5 s after the last switch completed.
    const Step steps[] = {
        {1.0, {255, 0, 0, 255}, {true, false, false}},   {4.5, {128, 128, 0, 255}, {true, true, false}},
        {5.0, {0, 255, 0, 255}, {false, true, false}},   {8.0, {0, 255, 0, 255}, {false, true, false}},
        {9.25, {0, 191, 64, 255}, {false, true, true}},  {10.0, {0, 0, 255, 255}, {false, false, true}},
        {14.75, {191, 0, 64, 255}, {true, false, true}}, {15.0, {255, 0, 0, 255}, {true, false, false}},
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(near(at(s.time), s.colour, 1)) << s.time;
        EXPECT_EQ(activeFlags(), s.active) << s.time;
    }
}

TEST_F(SwitcherTest, HardCutsAndBeats) {
    // A transition this short is treated as a cut: at exactly 4.0 s the second input shows in
    // full, with no trace of the first.
    parameterOf(*switcher, "Transition Duration")->setValue(0.005f);
    EXPECT_EQ(at(3.9), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(at(4.0), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(at(8.1), (Rgba{0, 0, 255, 255}));

    // Beat mode: a switch on every second rise of the pulse; a decaying pulse switches nothing.
    parameterOf(*switcher, "Beat Mode")->setValue(1.0f);
    parameterOf(*switcher, "Beats Per Switch")->setValue(2.0f);
    auto audio = std::make_shared<AudioSource>();
    AudioSourceService::getInstance()->selectAudioSource(audio);
    // Rises fall at indices 0, 3, 5 and 7, counting the first pulse as a rise from nothing. With
    // two beats per switch, the output moves at index 3 from 2 round to 0, and at index 7 from 0
    // to 1.
    const float pulses[] = {1.0f, 0.8f, 0.6f, 1.0f, 0.7f, 1.0f, 0.5f, 1.0f};
    const int outputs[] = {2, 2, 2, 0, 0, 0, 0, 1};
    for (size_t i = 0; i < std::size(pulses); ++i) {
        AudioAnalysisFrame frame;
        frame.beatPulse = pulses[i];
        audio->publish(frame);
        // The clock stands at 8.2 s for the whole loop, so the time-based switch cannot come due
        // and each change of output must come from the pulses.
        at(8.2);
        EXPECT_EQ(parameterOf(*switcher, "Output")->intValue.load(), outputs[i]) << i;
    }
    // Without an audio source, beat mode keeps switching by time.
    AudioSourceService::getInstance()->selectAudioSource(nullptr);
    const int before = parameterOf(*switcher, "Output")->intValue.load();
    // Far beyond the 4 s length, so that a switch by time is due on this pass. The modulo in the
    // next check allows for the wrap from the last input to the first.
    at(100.0);
    EXPECT_EQ(parameterOf(*switcher, "Output")->intValue.load(), (before + 1) % 3);
}

TEST_F(SwitcherTest, AFadeCutShortByBeatModeEndsWhenTimeModeReturns) {
    // A crossfade runs from 4 s to 5 s; beat mode, switched on halfway, leaves it running to its
    // end and then holds it there: only the incoming input shows.
    EXPECT_TRUE(near(at(4.5), (Rgba{128, 128, 0, 255}), 1));
    // No frame has been published yet, so beat mode is on with no pulse to count. Whatever changes
    // at 4.75 s and 5.5 s is the old fade running on the clock.
    auto audio = std::make_shared<AudioSource>();
    AudioSourceService::getInstance()->selectAudioSource(audio);
    parameterOf(*switcher, "Beat Mode")->setValue(1.0f);
    EXPECT_TRUE(near(at(4.75), (Rgba{64, 191, 0, 255}), 1));
    EXPECT_EQ(at(5.5), (Rgba{0, 255, 0, 255}));
    AudioAnalysisFrame frame;
    // One rise is enough here, as Beats Per Switch is left at its default.
    frame.beatPulse = 1.0f;
    audio->publish(frame);
    EXPECT_EQ(at(5.6), (Rgba{0, 0, 255, 255})) << "a beat switches without a fade";
    EXPECT_EQ(activeFlags(), (std::array<bool, 3>{false, true, true})) << "the fade still holds the outgoing input";
    // Back in time mode the held fade ends at once and the timer starts again from there.
    parameterOf(*switcher, "Beat Mode")->setValue(0.0f);
    // This pass is where time mode takes over, so the 4 s are counted from 6.0: nothing happens at
    // 9.9 s, the fade begins at 10, is half done at 10.5 and ends at 11.
    EXPECT_EQ(at(6.0), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(activeFlags(), (std::array<bool, 3>{false, false, true}));
    EXPECT_EQ(at(9.9), (Rgba{0, 0, 255, 255}));
    EXPECT_TRUE(near(at(10.5), (Rgba{128, 0, 128, 255}), 1)) << "the next fade, 4 s after time mode took over";
    EXPECT_EQ(activeFlags(), (std::array<bool, 3>{true, false, true}));
    EXPECT_EQ(at(11.0), (Rgba{255, 0, 0, 255}));
}

// A source that the switcher has put to sleep must not stay asleep once the switcher no longer
// governs it. The first pass at 1 s puts sources 1 and 2 to sleep, which the rest of the test then
// undoes.
TEST_F(SwitcherTest, SourcesRunAgainOnceUnpluggedOrRemoved) {
    at(1.0);
    EXPECT_EQ(activeFlags(), (std::array<bool, 3>{true, false, false}));
    // Unplugging the input fed by source 1 lets that source run again.
    switcher->inputs.erase(1);
    // Must come after the cable is gone from the inputs, because the call has to see what is still
    // connected. Source 2 remains plugged in and off screen, so it stays inactive.
    switcher->inputDisconnected();
    EXPECT_EQ(activeFlags(), (std::array<bool, 3>{true, true, false}));
    // Removing the switcher (its cables go first) lets every source run.
    switcher->inputs.clear();
    switcher->inputDisconnected();
    EXPECT_EQ(activeFlags(), (std::array<bool, 3>{true, true, true}));
}

// ---- Stage and CircleMix -------------------------------------------------------------------------

TEST_F(MixerPixelsTest, StagePlacesTheSecondPicture) {
    // Flat red behind a small green picture makes each sample either clearly inside or clearly
    // outside. Slot 0 is left empty; the main picture is the one the fixture hands over when
    // rendering.
    fillColor(*input, 255, 0, 0, 255);
    auto stage = makeNode(156);
    connect(solidNode(0, 255, 0, 255, 40, 20), stage, 1);
    struct Case {
        float x, y, scale, rotation, alpha;
        int inX, inY;    // a pixel inside the placed picture
        int outX, outY;  // a pixel just outside it
        Rgba inside;
    };
    // The placed picture is 40 x 20, so its edges lie 20 and 10 pixels from its centre, and
    // samples are taken 2 to 4 pixels either side of an edge. Scale 2 at X 0.25 spans columns 40
    // to 120, so 42 is inside and 38 outside. Y runs upwards: 1 centres the picture on the top row
    // and 0 on the bottom edge. A quarter turn exchanges the half sizes, which puts row 108 inside
    // and column 174 outside.
    const Case cases[] = {
        {0.5f, 0.5f, 1, 0, 1, 160 + 18, 90 + 8, 160 + 22, 90, {0, 255, 0, 255}},
        {0.25f, 0.5f, 2, 0, 1, 80 - 38, 90 + 18, 80 - 42, 90, {0, 255, 0, 255}},
        {0.5f, 1.0f, 1, 0, 1, 160, 8, 160, 12, {0, 255, 0, 255}},
        {0.5f, 0.0f, 1, 0, 1, 160, Height - 9, 160, Height - 13, {0, 255, 0, 255}},
        {0.5f, 0.5f, 1, 1.5707964f, 1, 160 + 8, 90 + 18, 160 + 14, 90, {0, 255, 0, 255}},
        {0.5f, 0.5f, 1, 0, 0.5f, 160, 90, 160 + 22, 90, {128, 128, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " scale " + std::to_string(c.scale) +
                     " rotation " + std::to_string(c.rotation) + " alpha " + std::to_string(c.alpha));
        parameterOf(*stage, "X")->setValue(c.x);
        parameterOf(*stage, "Y")->setValue(c.y);
        parameterOf(*stage, "Scale")->setValue(c.scale);
        parameterOf(*stage, "Rotation")->setValue(c.rotation);
        parameterOf(*stage, "Alpha")->setValue(c.alpha);
        const ofPixels out = render(*stage, 1.0f);
        // Colour only: the kit's blending lowers the canvas's alpha under a translucent draw.
        Rgba inside = rgba(out, c.inX, c.inY);
        inside[3] = 255;
        EXPECT_TRUE(near(inside, c.inside, 1)) << inside[0] << " " << inside[1];
        // Alpha is compared here as well: where the second picture does not reach, the canvas must
        // stay opaque red.
        EXPECT_EQ(rgba(out, c.outX, c.outY), (Rgba{255, 0, 0, 255}));
    }
}

TEST_F(MixerPixelsTest, CircleMixWithOneInputShowsIt) {
    auto circle = makeNode(151);
    // With no second input the output has to equal the fixture's picture in every channel of every
    // pixel, the transparent band included.
    EXPECT_EQ(largestDifference(render(*circle, 1.0f), picture), 0);
    connect(solidNode(0, 0, 255), circle, 1);
    const ofPixels mixed = render(*circle, 1.0f);
    // The second input appears in the middle and the main picture stays in the corner, so these
    // two pixels show which input lies inside the circle.
    EXPECT_EQ(rgba(mixed, Width / 2, Height / 2), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(rgba(mixed, 5, 5), rgba(picture, 5, 5));
}

// Every mixer with slot 1 empty, fed by a node without output, then connected.
TEST_F(MixerPixelsTest, MixersWithAMissingSecondInput) {
    // For each kind the picture with slot 1 empty is the baseline. A node with an unallocated
    // frame buffer must give exactly the same picture, and a real one must change it visibly,
    // which rules out a mixer that simply ignores the slot.
    for (int type : {80, 74, 78, 156, 151, 40}) {
        SCOPED_TRACE(type);
        auto node = makeNode(type);
        connect(inputNode(), node, 0);
        if (type == 74) render(*node, 1.0f);  // balances the weights
        const ofPixels empty = render(*node, 1.0f);
        auto unallocated = makeEffect(1);
        unallocated->output = std::make_shared<ofFbo>();
        connect(unallocated, node, 1);
        // Plugging in a cable changes Multi-Mix's count. Its new weights count only from the
        // following pass, so the comparison needs this extra one.
        if (type == 74) render(*node, 1.0f);
        EXPECT_EQ(largestDifference(empty, render(*node, 1.0f)), 0);
        connect(solidNode(0, 0, 60), node, 1);
        if (type == 74) render(*node, 1.0f);
        EXPECT_GT(largestDifference(empty, render(*node, 1.0f)), 40) << "connecting slot 1 changed nothing";
    }
}

// ---- Masks ---------------------------------------------------------------------------------------

TEST_F(MixerPixelsTest, MaskerWithAndWithoutSwap) {
    auto masker = makeNode(40);
    // The mask: opaque white on the left half, transparent on the right.
    auto mask = solidNode(0, 0, 0, 0);
    mask->output->begin();
    // Drawn straight into the carrier's transparent buffer, so only the left half gains alpha.
    // Column 30 must then show the picture and column 250 must be fully transparent.
    ofSetColor(255);
    ofDrawRectangle(0, 0, Width / 2, Height);
    mask->output->end();
    connect(mask, masker, 1);
    const ofPixels out = render(*masker, 1.0f);
    EXPECT_EQ(rgba(out, 30, 20), rgba(picture, 30, 20));
    EXPECT_EQ(rgba(out, 250, 20)[3], 0);
    // Swapped: the main input is the mask, the second input the picture.
    masker->inputs.erase(1);
    connect(solidNode(0, 0, 255), masker, 1);
    parameterOf(*masker, "Swap")->setValue(1.0f);
    const ofPixels swapped = render(*masker, 1.0f);
    // Only the blue picture shows, the more opaque the brighter the main input is there.
    int lastAlpha = -1;
    // None of these columns, nor row 20, lies on a white grid line, so brightness follows the red
    // gradient from left to right and the alpha must rise strictly. Column 40 is on a grid line
    // and is checked on its own below.
    for (int x : {10, 150, 300}) {
        const Rgba got = rgba(swapped, x, 20);
        EXPECT_EQ(got[0], 0);
        EXPECT_EQ(got[1], 0);
        EXPECT_GT(got[3], lastAlpha) << x;
        lastAlpha = got[3];
    }
    EXPECT_EQ(rgba(swapped, 40, 20), (Rgba{0, 0, 255, 255})) << "a white grid line keeps the whole picture";
}

// The parameter is an index into the option names, with entry 0 standing for no texture. The node
// updates selectedTexture when it is shaded, so each change is followed by a render before the
// pointer is read.
TEST_F(MixerPixelsTest, TextureMaskerPictureFromTheParameter) {
    auto node = makeNode(63);
    auto* masker = dynamic_cast<TextureMaskShader*>(node.get());
    ASSERT_NE(masker, nullptr);
    const auto options = parameterOf(*node, "texture")->getOptions();
    // The test picks index 1 and reads that option's name, so at least one real texture has to be
    // listed.
    ASSERT_GE(options.size(), 2u);
    EXPECT_EQ(options.front(), "No Texture");
    const ofPixels none = render(*node, 1.0f);
    EXPECT_EQ(masker->selectedTexture, nullptr);
    parameterOf(*node, "texture")->setValue(1.0f);
    const ofPixels chosen = render(*node, 1.0f);
    ASSERT_NE(masker->selectedTexture, nullptr);
    EXPECT_EQ(masker->selectedTexture->name, options[1]);
    EXPECT_GT(largestDifference(none, chosen), 20);
    parameterOf(*node, "texture")->setValue(999.0f);
    render(*node, 1.0f);
    EXPECT_EQ(masker->selectedTexture, nullptr) << "an index past the names chooses none";
}

TEST_F(MixerPixelsTest, LumaMaskWindowOnAGreyRamp) {
    ofPixels ramp;
    ramp.allocate(Width, Height, 4);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            // Integer division spreads the 255 levels over 320 columns, so some neighbours share a
            // level. The checking loop repeats the same formula and therefore knows the exact grey
            // of each column.
            const auto v = static_cast<unsigned char>(x * 255 / (Width - 1));
            ramp.setColor(static_cast<size_t>(x), static_cast<size_t>(y), ofColor(v, v, v, 255));
        }
    fill(*input, ramp);
    auto luma = makeNode(41);
    parameterOf(*luma, "Lower")->setValue(0.25f);
    parameterOf(*luma, "Upper")->setValue(0.75f);
    parameterOf(*luma, "Draw Input")->setValue(0.0f);
    parameterOf(*luma, "Draw Input")->setIntValue(0);
    for (bool invert : {false, true}) {
        for (bool drawInput : {false, true}) {
            parameterOf(*luma, "Invert")->setValue(invert ? 1.0f : 0.0f);
            parameterOf(*luma, "Draw Input")->setValue(drawInput ? 1.0f : 0.0f);
            const ofPixels out = render(*luma, 1.0f);
            for (int x = 0; x < Width; ++x) {
                const int v = x * 255 / (Width - 1);
                const float level = v / 255.0f;
                // Columns next to a window edge are left out, because rounding could decide them
                // either way. 0.25 lies between the levels 63 and 64 and 0.75 between 191 and 192;
                // those four are skipped, while 62 and 65 are still checked.
                if (std::fabs(level - 0.25f) < 0.005f || std::fabs(level - 0.75f) < 0.005f) continue;
                // Comparing with invert flips the decision when invert is set: a level of 0.5 is
                // kept normally and dropped when inverted.
                const bool kept = (level >= 0.25f && level <= 0.75f) != invert;
                // A dropped pixel is transparent black whatever Draw Input says. A kept one shows
                // the input's grey with Draw Input on, and plain white, the mask itself, with it
                // off.
                const Rgba expected = !kept ? Rgba{0, 0, 0, 0} : drawInput ? Rgba{v, v, v, 255} : Rgba{255, 255, 255, 255};
                ASSERT_EQ(rgba(out, x, 10), expected) << x << " invert " << invert << " draw " << drawInput;
            }
        }
    }
}

TEST_F(MixerPixelsTest, ColorMaskKeysFlatColours) {
    // Four flat columns.
    const Rgba columns[] = {{255, 0, 0, 255}, {240, 20, 10, 255}, {0, 255, 0, 255}, {0, 0, 0, 255}};
    input->begin();
    for (int i = 0; i < 4; ++i) {
        ofSetColor(columns[i][0], columns[i][1], columns[i][2]);
        ofDrawRectangle(i * 80.0f, 0, 80, Height);
    }
    // The drawing colour is shared state of the kit. Without this reset the last column's black
    // would tint pictures drawn afterwards.
    ofSetColor(255);
    input->end();
    auto key = makeNode(45);
    // The key's alpha of 0.3 is deliberately not opaque, so the check after the loop can show that
    // the program receives 1 in its place.
    parameterOf(*key, "Color")->setColor({1.0f, 0.0f, 0.0f, 0.3f});
    parameterOf(*key, "Tolerance")->setValue(0.1f);
    struct Case {
        bool drawMatch, drawMiss, invert;
        std::array<bool, 4> shown;  // which columns keep their colour
    };
    // The first two columns are red and nearly red, so both match within the tolerance; green and
    // black miss. Invert exchanges the two groups before the draw switches apply: with only Draw
    // Match on, the inverted key shows green and black.
    const Case cases[] = {
        {true, false, false, {true, true, false, false}},
        {false, true, false, {false, false, true, true}},
        {true, true, false, {true, true, true, true}},
        {true, false, true, {false, false, true, true}},
    };
    for (const Case& c : cases) {
        parameterOf(*key, "Draw Match")->setValue(c.drawMatch ? 1.0f : 0.0f);
        parameterOf(*key, "Draw Miss")->setValue(c.drawMiss ? 1.0f : 0.0f);
        parameterOf(*key, "Invert")->setValue(c.invert ? 1.0f : 0.0f);
        const ofPixels out = render(*key, 1.0f);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(rgba(out, i * 80 + 40, 50), (c.shown[static_cast<size_t>(i)] ? columns[i] : Rgba{0, 0, 0, 0}))
                << "column " << i << " match " << c.drawMatch << " miss " << c.drawMiss << " invert " << c.invert;
    }
    EXPECT_FLOAT_EQ(uniformFloats(*key, "chromaKey", 4).at(3), 1.0f);
}

// Counts the log lines of a single module and ignores their level and text, so unrelated messages
// do not satisfy the check.
class LineCounter : public ofBaseLoggerChannel {
public:
    void log(ofLogLevel, const std::string& module, const std::string&) override {
        if (module == "ColorKeyMaskMaker") ++lines;
    }
    int lines = 0;
};

TEST_F(MixerPixelsTest, ColorMaskAuxiliaryStrandAndACyclicOne) {
    fillColor(*input, 200, 200, 200, 255);
    auto key = makeNode(45);
    // The key equals the flat input, so every pixel matches and the whole output shows either the
    // input or, later, the strand's result.
    parameterOf(*key, "Color")->setColor({200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1.0f});
    EXPECT_EQ(rgba(render(*key, 1.0f), 10, 10), (Rgba{200, 200, 200, 255}));
    // An auxiliary strand darkening the picture: the matched area shows it.
    auto darken = makeNode(173);
    parameterOf(*darken, "Amount")->setValue(1.0f);
    // The cable leaves through the key's auxiliary slot, so darken is run as part of shading the
    // key and not as the next node in the chain. Its result replaces the matched pixels, which
    // turns 200 into something below 150.
    connect(key, darken, 0, AuxOutputSlot);
    const Rgba strand = rgba(render(*key, 1.0f), 10, 10);
    EXPECT_LT(strand[0], 150);
    // A strand leading back into the key ends, with a log line.
    connect(darken, key, 0);
    auto counter = std::make_shared<LineCounter>();
    // The counting channel is in place for a single render and the previous one is put back
    // straight after, so later tests log as before.
    auto previous = ofGetLoggerChannel();
    ofSetLoggerChannel(counter);
    render(*key, 1.0f);
    ofSetLoggerChannel(previous);
    EXPECT_GE(counter->lines, 1);
    // Removes the closing cable from both of its ends, so the two nodes no longer lead into each
    // other when the test ends.
    key->inputs.clear();
    darken->outputs.clear();
}

TEST_F(MixerPixelsTest, ASourceChainWithColorMaskAndLumaMaskKeysItsPicture) {
    std::vector<std::shared_ptr<Shader>> chain;
    createSourceOptionalShaders(chain);
    for (const auto& effect : chain)
        if (effect->type() == 45 || effect->type() == 41) effect->optionalEnabled = true;
    // The chain writes its result back into the frame buffer it is given, so the input now holds
    // the keyed picture. The untouched original is the fixture's copy in memory.
    runSourceOptionalShaders(chain, input);
    const ofPixels out = read(*input);
    // Dark parts (below the luma window's 0.5) are keyed out; bright ones stay.
    const Rgba dark = rgba(picture, 5, 5), bright = rgba(picture, Width - 5, Height / 2 - 5);
    ASSERT_LT(luminance(dark), 100);
    ASSERT_GT(luminance(bright), 140);
    EXPECT_EQ(rgba(out, 5, 5)[3], 0);
    EXPECT_TRUE(near(rgba(out, Width - 5, Height / 2 - 5), bright, 1));
}

// ---- Contact sheet -------------------------------------------------------------------------------

// Every mixer and mask kind on two test pictures, labelled: mixer_contact_sheet.png beside the test
// program. The first picture is the fixture's (gradients, a grid, a transparent band); the second
// orange and navy rings.
TEST_F(MixerPixelsTest, ContactSheetOfTheMixersAndMasks) {
    ofSetCircleResolution(64);
    // Runs a drawing routine on a transparent carrier node and resets the colour afterwards. The
    // routine is called before the helper returns, so the lambdas passed in may capture loop
    // variables by reference.
    auto drawn = [&](const std::function<void()>& draw) {
        auto node = solidNode(0, 0, 0, 0);
        node->output->begin();
        draw();
        ofSetColor(255);
        node->output->end();
        return node;
    };
    auto first = inputNode();
    // The circles are drawn from the largest to the smallest, each covering the middle of the one
    // before. The first radius is 192, more than the 184 from centre to corner, so no transparent
    // pixel is left; the last is 38.
    auto rings = drawn([] {
        for (int ring = 0; ring < 8; ++ring) {
            if (ring % 2) ofSetColor(30, 40, 110);
            else ofSetColor(250, 140, 30);
            ofDrawCircle(Width / 2.0f, Height / 2.0f, Width * 0.6f - ring * 22.0f);
        }
    });
    auto disc = drawn([] {
        ofSetColor(255);
        ofDrawCircle(Width / 2.0f, Height / 2.0f, Height * 0.4f);
    });
    // Ten inputs: a flat colour each, and a vertical band each on a transparent picture.
    auto hue = [](int k) { return ofColor::fromHsb(static_cast<float>(k) * 25.0f, 220, 255); };
    std::vector<std::shared_ptr<Shader>> flats, bands;
    for (int k = 0; k < 10; ++k) {
        const ofColor c = hue(k);
        flats.push_back(solidNode(c.r, c.g, c.b));
        bands.push_back(drawn([&] {
            ofSetColor(c);
            ofDrawRectangle(k * Width / 10.0f, 0, Width / 10.0f, Height);
        }));
    }
    // Eight translucent horizontal bars, one per layer.
    std::vector<std::shared_ptr<Shader>> bars;
    for (int k = 0; k < 8; ++k)
        bars.push_back(drawn([&] {
            const ofColor c = hue(k + 1);
            ofSetColor(c.r, c.g, c.b, 190);
            // Each bar is 10 pixels high in steps of 20, from row 10 to row 160, so the eight
            // layers do not overlap and a missing one leaves a visible gap.
            ofDrawRectangle(0, (k + 0.5f) * Height / 9.0f, Width, Height / 18.0f);
        }));

    // Nodes are built by a function when their turn comes, not when the table is filled. Cells
    // that set the clock or render once to balance weights therefore do so right before their own
    // node is shaded.
    struct Cell {
        std::string label;
        std::function<std::shared_ptr<Shader>()> make;  // a node ready to shade
        std::shared_ptr<Shader> over = nullptr;         // the node whose picture it shades; the first's when none
    };
    auto with = [&](int type, const std::vector<std::pair<const char*, float>>& values) {
        auto node = makeNode(type);
        for (const auto& [name, value] : values) parameterOf(*node, name)->setValue(value);
        return node;
    };
    // The first picture goes into slot 0 and the layers into the slots from 1 upwards, in list
    // order, so the last layer in the list lies on top.
    auto blendOf = [&](int mode, const std::vector<std::shared_ptr<Shader>>& layers) {
        auto node = with(80, {});
        parameterOf(*node, "Mode")->setIntValue(mode);
        connect(first, node, 0);
        for (size_t k = 0; k < layers.size(); ++k) connect(layers[k], node, static_cast<int>(k) + 1);
        return node;
    };
    auto fed = [&](int type, const std::vector<std::shared_ptr<Shader>>& inputs) {
        auto node = makeNode(type);
        for (size_t k = 0; k < inputs.size(); ++k) connect(inputs[k], node, static_cast<int>(k));
        return node;
    };
    // The key colour is exactly the orange of the rings, so the navy rings are the misses.
    auto orangeKey = [&](const std::vector<std::pair<const char*, float>>& values) {
        auto node = with(45, values);
        parameterOf(*node, "Color")->setColor({250 / 255.0f, 140 / 255.0f, 30 / 255.0f, 1.0f});
        parameterOf(*node, "Tolerance")->setValue(0.1f);
        return node;
    };
    std::shared_ptr<Shader> strand;  // the Color Mask's auxiliary strand, unhooked at the end
    const std::vector<Cell> cells = {
        {"first picture", [&] { return first; }},
        {"second picture", [&] { return rings; }},
        {"80 Blend, Multiply", [&] { return blendOf(1, {rings}); }},
        {"80 Blend, Screen", [&] { return blendOf(2, {rings}); }},
        {"80 Blend, Difference", [&] { return blendOf(5, {rings}); }},
        {"80 Blend, Mix: 8 translucent bars", [&] { return blendOf(0, bars); }},
        {"74 Multi-Mix, both at 0.5", [&] {
             auto node = fed(74, {first, rings});
             render(*node, 1.0f);  // balances the weights
             return node;
         }},
        {"74 Multi-Mix, 10 bands at weight 1", [&] {
             auto node = fed(74, bands);
             // The count has to settle before the weights are set, otherwise the balancing pass
             // would overwrite them. The bands do not overlap, so a weight of 1 for each shows
             // them at full strength without adding up anywhere.
             render(*node, 1.0f);
             for (int k = 1; k <= 10; ++k) parameterOf(*node, "Mix " + std::to_string(k))->setValue(1.0f);
             return node;
         }},
        {"78 Pie Split, 10 colours", [&] { return fed(78, flats); }},
        {"78 Pie Split, both, Rotation 45", [&] {
             auto node = fed(78, {first, rings});
             parameterOf(*node, "Rotation")->setValue(45.0f);
             return node;
         }},
        {"76 Switcher, halfway from first to second", [&] {
             // The switcher is made at 0 s and shaded at 4.5 s, in the middle of its first fade
             // from 4 to 5 s. The clock stays at 4.5 for the cells after it, until the fixture
             // releases it.
             ofSetElapsedTimeForTesting(0);
             auto node = fed(76, {first, rings});
             ofSetElapsedTimeForTesting(4.5);
             return node;
         }},
        {"156 Stage, second at .7,.35 x.4 turned", [&] {
             auto node = with(156, {{"X", 0.7f}, {"Y", 0.35f}, {"Scale", 0.4f}, {"Rotation", 0.5f}, {"Alpha", 0.85f}});
             connect(rings, node, 1);
             return node;
         }},
        {"151 CircleMix, second in the circle", [&] {
             auto node = with(151, {{"radius", 0.9f}});
             connect(rings, node, 1);
             return node;
         }},
        {"40 Masker, first through a disc", [&] {
             auto node = makeNode(40);
             connect(disc, node, 1);
             return node;
         }},
        {"40 Masker, Swap: second where first is bright", [&] {
             auto node = with(40, {{"Swap", 1.0f}});
             connect(rings, node, 1);
             return node;
         }},
        {"63 Texture Masker, Rust through the first", [&] {
             auto node = makeNode(63);
             const auto names = parameterOf(*node, "texture")->getOptions();
             // If the name is missing the expectation fails but the cell is still drawn: the index
             // then lies one past the names, which selects no texture.
             const auto rust = std::find(names.begin(), names.end(), "Rust");
             EXPECT_NE(rust, names.end());
             parameterOf(*node, "texture")->setValue(static_cast<float>(rust - names.begin()));
             return node;
         }},
        {"41 Luma Mask 0.5-1, Draw Input", [&] { return with(41, {{"Lower", 0.5f}, {"Draw Input", 1.0f}}); }},
        {"41 Luma Mask 0.5-1, the mask", [&] {
             auto node = with(41, {{"Lower", 0.5f}, {"Draw Input", 0.0f}});
             parameterOf(*node, "Draw Input")->setIntValue(0);
             return node;
         }},
        {"45 Color Mask on the second, orange kept", [&] { return orangeKey({}); }, rings},
        {"45 Color Mask, orange out, Draw Miss", [&] { return orangeKey({{"Draw Match", 0.0f}, {"Draw Miss", 1.0f}}); },
         rings},
        {"45 Color Mask, orange from its strand (HSB)", [&] {
             auto node = orangeKey({{"Draw Miss", 1.0f}});
             // Kept in a variable outside the table so that its cable can be removed after the
             // sheet has been drawn.
             strand = with(1, {{"Hue", 0.5f}});
             connect(node, strand, 0, AuxOutputSlot);
             return node;
         },
         rings},
    };

    veloran::test::ContactSheet sheet(static_cast<int>(cells.size()), 1, 4, 288, 162);
    for (size_t i = 0; i < cells.size(); ++i) {
        auto node = cells[i].make();
        // The first two cells are carriers that already hold a finished picture. Shading them
        // would run the HSB effect, so their output is placed directly.
        if (node == first || node == rings) {
            sheet.place(static_cast<int>(i), 0, node->output->getTexture());
        } else {
            time()->setValue(1.0f);
            // All cells share one canvas. Many results are partly transparent, and without
            // clearing it the previous cell could show through.
            canvas->begin();
            ofClear(0, 0, 0, 0);
            canvas->end();
            node->shade(cells[i].over ? cells[i].over->output : input, canvas);
            // Has to happen before the next turn of the loop, which clears the canvas and draws
            // the next cell over it.
            sheet.place(static_cast<int>(i), 0, canvas->getTexture());
        }
        sheet.label(static_cast<int>(i), cells[i].label);
    }
    // Unhooks the strand from the Color Mask that feeds it, now that the last cell has been drawn.
    if (strand) strand->inputs.clear();
    EXPECT_FALSE(sheet.save("mixer_contact_sheet.png").empty());
}

}  // namespace
