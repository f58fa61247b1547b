// The table-made effects: the factory builds each kind as the catalogue names it, its program
// declares exactly the uniforms it is sent, each kind's output on the test picture looks as its
// name promises and moves with its parameters, and the uniforms hold the values their
// conversions give.
#include <cmath>
#include <set>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSourceService.h"
#include "engine/shaders/effects/MirrorShader.h"
#include "tests/engine/shaders/effects/EffectTestSupport.h"

namespace {

using namespace fxtest;

// Fixture for the tests of the table-made effects. Each test makes its node, sets parameters,
// shades, and then reads back either the pixels or the uniforms that the draw left in the program.
class EffectKindsTest : public EffectTest {
protected:
    // The global time stays at 1 unless a test passes another, so two calls on one node normally
    // differ only by the parameters changed between them. A kind that takes its time from elapsed
    // seconds is the exception.
    ofPixels shadeEffect(Shader& shader, float globalTime = 1.0f) { return render(shader, globalTime); }

    static std::vector<int> uniformInts(Shader& shader, const std::string& name, int count) {
        std::vector<int> values(static_cast<size_t>(count), -12345);
        const GLuint program = shader.shader.getProgram();
        const GLint location = glGetUniformLocation(program, name.c_str());
        if (location < 0) return {};
        glGetUniformiv(program, location, values.data());
        return values;
    }
};

// How many neighbouring pixels of row y differ from each other.
int changesAlong(const ofPixels& pixels, int y) {
    int changes = 0;
    // Starts at 1 because each pixel is compared with its left neighbour, so the result lies
    // between 0 and Width - 1. The comparison is exact in all four channels, alpha included.
    for (int x = 1; x < Width; ++x)
        if (rgba(pixels, x, y) != rgba(pixels, x - 1, y)) ++changes;
    return changes;
}

// Mean over every third pixel of every third row. Fully transparent pixels are left out of both
// the sum and the count, so an empty area does not pull the mean down; a picture with no visible
// sample gives 0.
int meanLuminance(const ofPixels& pixels) {
    long sum = 0;
    long count = 0;
    for (int y = 0; y < Height; y += 3)
        for (int x = 0; x < Width; x += 3)
            if (rgba(pixels, x, y)[3] > 0) sum += luminance(rgba(pixels, x, y)), ++count;
    return count ? static_cast<int>(sum / count) : 0;
}

// Compares the effect's output with the input picture by one rule per look. The checks are all
// non-fatal, so a failing effect is reported under the caller's trace and the loop goes on to the
// next one.
void expectLook(Look look, const ofPixels& in, const ofPixels& out) {
    // A row just inside the band at bandTop, where the input has alpha 0, as the bandFilled case
    // confirms before relying on it.
    const int band = bandTop(Height) + 2;
    switch (look) {
        case Look::changed: EXPECT_GT(largestDifference(in, out), 8); break;
        case Look::blocks:
            // Fewer than a quarter of the input's changes may remain: with 200 changes going in,
            // 49 pass (196 < 200) and 50 fail.
            EXPECT_LT(changesAlong(out, 20) * 4, changesAlong(in, 20)) << "no blocks along a row";
            break;
        case Look::edges: {
            // Two flat areas of the gradient, far apart in colour, come out alike; a grid line does not.
            EXPECT_GT(std::abs(rgba(in, 60, 20)[1] - rgba(in, 60, 100)[1]), 100);
            // Luminance of the same two points after the effect. Their green differs by more than
            // 100 going in, so a small difference here means that the flat colour itself has been
            // dropped.
            const int flat = std::abs(luminance(rgba(out, 60, 20)) - luminance(rgba(out, 60, 100)));
            int line = 0;  // beside or on the grid line at x = 80
            // Takes the strongest contrast in the five columns around the line, since an edge
            // filter may respond next to the line instead of on it. The flat point at (60, 20) is
            // the reference.
            for (int x = 78; x <= 82; ++x)
                line = std::max(line, std::abs(luminance(rgba(out, x, 60)) - luminance(rgba(out, 60, 20))));
            EXPECT_LT(flat, 30);
            EXPECT_GT(line, 60);
            break;
        }
        // Column x pairs with Width - 1 - x, so column 3 is compared with Width - 4. Equality is
        // exact, with no tolerance for filtering.
        case Look::mirroredX:
            for (int x : {3, 50, 121})
                for (int y : {10, 70, 170}) EXPECT_EQ(rgba(out, x, y), rgba(out, Width - 1 - x, y)) << x << "," << y;
            break;
        // Gathers the distinct RGBA values on a coarse grid. The rows stop at bandTop, because the
        // transparent band could add a third value; a single flat colour fails as well.
        case Look::twoColours: {
            std::set<std::array<int, 4>> colours;
            for (int y = 0; y < bandTop(Height); y += 7)
                for (int x = 0; x < Width; x += 5) colours.insert(rgba(out, x, y));
            EXPECT_EQ(colours.size(), 2u);
            break;
        }
        case Look::hueTurned: {
            // Red must end up below both green and blue. Merely dimming it is not enough: (100,
            // 10, 10) would still fail.
            const auto red = rgba(out, Width - 5, 5);  // the input is red there
            EXPECT_GT(rgba(in, Width - 5, 5)[0], 200);
            EXPECT_LT(red[0], red[1]);
            EXPECT_LT(red[0], red[2]);
            break;
        }
        // The margin of 10 keeps a slight shift from counting: an input mean of 120 needs an
        // output mean of 109 or less.
        case Look::darker: EXPECT_LT(meanLuminance(out) + 10, meanLuminance(in)); break;
        case Look::lighter: EXPECT_GT(meanLuminance(out), meanLuminance(in) + 10); break;
        case Look::bandFilled:
            EXPECT_EQ(rgba(in, 100, band)[3], 0);
            EXPECT_GT(rgba(out, 100, band)[3], 128);
            break;
        case Look::transparent:
            EXPECT_EQ(gentest::spread(out), 0);
            EXPECT_EQ(rgba(out, 10, 10), (std::array<int, 4>{0, 0, 0, 0}));
            break;
    }
}

// Walks the catalogue and compares each built node with its entry. The ASSERT checks guard
// pointers that later lines dereference, so a missing row or node ends the whole test, whereas a
// wrong name or stem only marks that effect as failed.
TEST_F(EffectKindsTest, TheFactoryBuildsEveryKindAsTheCatalogueNamesIt) {
    for (const Effect& e : Effects) {
        SCOPED_TRACE(e.name);
        const TableKind* row = findTableKind(e.type);
        ASSERT_TRUE(row);
        auto node = makeEffect(e.type);
        ASSERT_TRUE(node);
        // A cast to the base type also accepts nodes of a derived class.
        EXPECT_TRUE(dynamic_cast<TableShader*>(node.get()));
        EXPECT_EQ(node->type(), e.type);
        EXPECT_EQ(node->name(), e.name);
        EXPECT_EQ(node->shaderFileName(), e.stem);
        EXPECT_EQ(node->inputCount(), e.inputs);
        EXPECT_EQ(checkTableKind(*row, *node->shaderSettings), "");
        EXPECT_TRUE(node->shader.isLoaded()) << "program " << e.stem << " did not link";
        EXPECT_FALSE(node->fragmentSource().empty());
    }
}

// The program's active uniforms are the row's (Mirror adds its mode uniforms). Two departures:
// Outline draws with the text source's program, which has no use for "time"; Diffusion's program
// is loaded but never drawn.
TEST_F(EffectKindsTest, ProgramsUseEveryUniformTheyAreSent) {
    for (const Effect& e : Effects) {
        if (e.type == 149) continue;
        SCOPED_TRACE(e.name);
        auto node = makeEffect(e.type);
        ASSERT_TRUE(node && node->shader.isLoaded());
        // The names the node is going to send, taken from its table row and then adjusted for the
        // kinds that depart from it.
        std::set<std::string> expected;
        for (const TableUniform& u : tableUniforms(*findTableKind(e.type))) expected.insert(u.name);
        if (e.type == 5) expected.insert({"mirrorXEnabled", "mirrorYEnabled", "offset"});
        if (e.type == 102) expected.erase("time");
        std::set<std::string> active;
        for (const auto& entry : gentest::activeUniforms(node->shader.getProgram())) active.insert(entry.first);
        // Erasing a name that is absent does nothing, so these four are tolerated in the program
        // but not required.
        if (e.type == 102) active.erase("backgroundColor"), active.erase("edgeSoftness"), active.erase("minThresh"),
            active.erase("maxThresh");  // the text source's own uniforms, left at 0 by Outline
        // Set equality checks both directions: a sent name that the linker dropped as unused
        // fails, and so does an active uniform that nothing sends.
        EXPECT_EQ(active, expected);
    }
}

// Renders each effect once with its catalogue settings as the reference, checks its look, and then
// searches for one parameter, or failing that the clock, that visibly changes the picture.
TEST_F(EffectKindsTest, EachKindLooksAsItsNamePromisesAndFollowsItsParameters) {
    auto second = std::make_shared<ofFbo>();
    second->allocate(Width, Height, GL_RGBA);
    fillColor(*second, 20, 40, 250, 255);
    // This node only carries the flat blue picture to the second input of two-input effects. Its
    // output is assigned by hand, so it is not shaded here.
    auto feeder = makeEffect(1);
    feeder->output = second;
    for (const Effect& e : Effects) {
        SCOPED_TRACE(e.name);
        auto node = makeEffect(e.type);
        ASSERT_TRUE(node);
        if (e.inputs == 2) connectSecond(feeder, node);
        // Glitch Audio glitches on the beat: a loud source.
        auto source = std::make_shared<AudioSource>();
        if (e.type == 100) {
            // The service is a shared singleton, so this selection outlasts the node and has to be
            // undone at the end of the pass. The source is declared outside the if block and so
            // lives through all the renders below.
            AudioSourceService::getInstance()->selectAudioSource(source);
            AudioAnalysisFrame frame;
            frame.spectrumValues.assign(256, 1.0f);
            source->publish(std::move(frame));
        }
        // Applied before the reference render, so the parameter search below starts from these
        // values and not from the defaults.
        for (const auto& [name, value] : e.settings) parameterOf(*node, name)->setValue(value);
        const ofPixels out = shadeEffect(*node);
        expectLook(e.look, picture, out);

        // The look has already been checked by now; only the search for movement is skipped.
        if (e.type == 149) continue;  // Diffusion never draws
        // Some parameter moves the picture: try each listed one at either end of its range.
        bool moved = false;
        for (const auto& p : node->shaderSettings->parameters) {
            // Once something has moved the picture, the remaining parameters are skipped. Text
            // parameters and those named x or y are not tried.
            if (moved || p->type == ParameterType::text || p->name == "x" || p->name == "y") continue;
            // The value and colour are saved so that each parameter is tried alone against the
            // same reference picture.
            const float before = p->value.load();
            const auto colour = p->getColor();
            // For a range of 0 to 2 this tries 0, 2 and 1. The midpoint helps where the start
            // value is already at one end, or where both ends look the same.
            for (float target : {p->min, p->max, (p->min + p->max) * 0.5f}) {
                if (moved) break;
                // Red and blue are inverted and green is fixed at 0.2, so (0.1, 0.5, 0.9) becomes
                // (0.9, 0.2, 0.1). The target is not used here, so all three passes set a colour
                // the same way.
                if (p->type == ParameterType::color) p->setColor({1.0f - colour[0], 0.2f, 1.0f - colour[2], 1.0f});
                else p->setValue(target);
                moved = largestDifference(out, shadeEffect(*node)) > 4;
            }
            p->setValue(before);
            if (p->type == ParameterType::color) p->setColor(colour);
        }
        const bool timeDriven = findTableKind(e.type)->clock != ShaderClock::none;
        // A last resort for kinds with a clock: the parameters are back at their reference values,
        // and only the time goes from 1 to 7.3.
        if (!moved && timeDriven) moved = largestDifference(out, shadeEffect(*node, 7.3f)) > 4;
        // A kind with at most two parameters passes even if nothing moved, since so few leave
        // little to try.
        EXPECT_TRUE(moved || node->shaderSettings->parameters.size() <= 2) << "nothing moves the picture";
        // Without this, the effects and tests that follow would still find the loud source
        // selected.
        if (e.type == 100) AudioSourceService::getInstance()->selectAudioSource(nullptr);
    }
}

// Uniform values stay in a program after a draw, so each block sets parameters, shades once and
// reads back what was sent. Reading before shading would show the previous draw's values.
TEST_F(EffectKindsTest, UniformsHoldTheValuesTheirConversionsGive) {
    // Texture units: "tex" on 4, or on 0 for the repeating kinds; second inputs and pictures on 8.
    for (const auto& [type, unit] : std::vector<std::pair<int, int>>{{1, 4}, {9, 0}, {166, 0}, {10, 0}, {124, 4}}) {
        auto node = makeEffect(type);
        shadeEffect(*node);
        EXPECT_EQ(uniformInt(*node, "tex"), unit) << type;
    }
    {  // HSB: the three values in one vector, "amount" apart, no time.
        auto hsb = makeEffect(1);
        parameterOf(*hsb, "Hue")->setValue(0.25f);
        parameterOf(*hsb, "Saturation")->setValue(1.5f);
        parameterOf(*hsb, "Brightness")->setValue(0.75f);
        parameterOf(*hsb, "Amount")->setValue(0.5f);
        shadeEffect(*hsb);
        EXPECT_EQ(uniformFloats(*hsb, "hsbScalar", 3), (std::vector<float>{0.25f, 1.5f, 0.75f}));
        EXPECT_EQ(uniformFloats(*hsb, "amount"), std::vector<float>{0.5f});
        EXPECT_EQ(uniformFloats(*hsb, "dimensions", 2), (std::vector<float>{Width, Height}));
    }
    {  // Mix: "tex2_mix" is one minus the amount.
        auto mix = makeEffect(11);
        auto feeder = makeEffect(1);
        feeder->output = input;
        connectSecond(feeder, mix);
        // Both ends and one value between: at amount 1 the uniform is 0, at 0 it is 1, and 0.25
        // gives 0.75.
        for (const auto& [amount, sent] : std::vector<std::pair<float, float>>{{1, 0}, {0, 1}, {0.25f, 0.75f}}) {
            parameterOf(*mix, "Mix Amount")->setValue(amount);
            shadeEffect(*mix);
            EXPECT_FLOAT_EQ(uniformFloats(*mix, "tex2_mix")[0], sent);
            EXPECT_EQ(uniformInt(*mix, "tex2"), 8);
        }
    }
    {  // Color Steps: "speed" is the maximum minus the value.
        auto steps = makeEffect(73);
        // The maximum is 10, so 4 is sent as 6 and the highest setting as 0. The check uses a
        // tolerance because 10 - 0.1 is not exact in float.
        for (const auto& [speed, sent] : std::vector<std::pair<float, float>>{{10, 0}, {0.1f, 9.9f}, {4, 6}}) {
            parameterOf(*steps, "Speed")->setValue(speed);
            shadeEffect(*steps);
            EXPECT_NEAR(uniformFloats(*steps, "speed")[0], sent, 1e-5f);
        }
    }
    {  // Int readings.
        auto pass = makeEffect(34);
        // 0.9 must read as 0 and 1.0 as 1, which shows that the value is truncated; rounding would
        // already give 1 for 0.9.
        parameterOf(*pass, "Draw Miss")->setValue(0.9f);
        shadeEffect(*pass);
        EXPECT_EQ(uniformInt(*pass, "drawMiss"), 0);
        EXPECT_EQ(uniformInt(*pass, "invert"), 0);
        parameterOf(*pass, "Draw Miss")->setValue(1.0f);
        shadeEffect(*pass);
        EXPECT_EQ(uniformInt(*pass, "drawMiss"), 1);

        auto retro = makeEffect(157);
        parameterOf(*retro, "Palette")->setIntValue(3);
        shadeEffect(*retro);
        EXPECT_EQ(uniformInt(*retro, "palette"), 3);

        auto scratchy = makeEffect(118);
        // True comes first, so the 0 expected for false has to replace a 1 and cannot be the
        // uniform's initial value.
        for (bool on : {true, false}) {
            parameterOf(*scratchy, "Direction")->setBoolValue(on);
            shadeEffect(*scratchy);
            EXPECT_EQ(uniformInt(*scratchy, "direction"), on ? 1 : 0);
        }

        auto gameboy = makeEffect(54);
        // Levels has a lower bound of 2: 1 is raised to 2, while 2, 3 and 8 pass unchanged.
        for (const auto& [levels, sent] : std::vector<std::pair<int, int>>{{1, 2}, {2, 2}, {3, 3}, {8, 8}}) {
            parameterOf(*gameboy, "Levels")->setIntValue(levels);
            shadeEffect(*gameboy);
            EXPECT_EQ(uniformInt(*gameboy, "levels"), sent) << levels;
        }
        parameterOf(*gameboy, "Tint Color")->setColor({0.1f, 0.2f, 0.3f, 0.4f});
        shadeEffect(*gameboy);
        EXPECT_EQ(uniformFloats(*gameboy, "tintColor", 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
        EXPECT_EQ(uniformInt(*gameboy, "mode"), 1);

        auto swap = makeEffect(71);
        // The two settings differ, so a swap of the two uniforms would show.
        parameterOf(*swap, "Main RGB")->setIntValue(2);
        parameterOf(*swap, "Aux RGB")->setIntValue(1);
        shadeEffect(*swap);
        EXPECT_EQ(uniformInt(*swap, "mainRGB"), 2);
        EXPECT_EQ(uniformInt(*swap, "auxRGB"), 1);

        auto triple = makeEffect(56);
        parameterOf(*triple, "Show Left")->setBoolValue(false);
        parameterOf(*triple, "Blend Mode")->setValue(5);
        shadeEffect(*triple);
        EXPECT_EQ(uniformInt(*triple, "drawLeft"), 0);
        EXPECT_EQ(uniformInt(*triple, "blendMode"), 5);
    }
    {  // Colours: alpha as stored, forced to 1 by Outline, left out by Autotangent.
        auto dither = makeEffect(87);
        parameterOf(*dither, "Light Color")->setColor({0.9f, 0.8f, 0.7f, 0.5f});
        shadeEffect(*dither);
        EXPECT_EQ(uniformFloats(*dither, "lightColor", 4), (std::vector<float>{0.9f, 0.8f, 0.7f, 0.5f}));

        auto outline = makeEffect(102);
        // Alpha is set to 0 so that the 1 read back can only come from the effect.
        parameterOf(*outline, "Color")->setColor({0.3f, 0.6f, 0.9f, 0.0f});
        shadeEffect(*outline);
        EXPECT_EQ(uniformFloats(*outline, "strokeColor", 4), (std::vector<float>{0.3f, 0.6f, 0.9f, 1.0f}));

        auto tangent = makeEffect(120);
        parameterOf(*tangent, "Color")->setColor({0.25f, 0.5f, 0.75f, 0.0f});
        shadeEffect(*tangent);
        EXPECT_EQ(uniformFloats(*tangent, "color", 3), (std::vector<float>{0.25f, 0.5f, 0.75f}));

        auto stellar = makeEffect(129);
        // Two separate scalar parameters travel as one vector, X first; unequal values reveal a
        // wrong order.
        parameterOf(*stellar, "Center X")->setValue(0.2f);
        parameterOf(*stellar, "Center Y")->setValue(0.7f);
        shadeEffect(*stellar);
        EXPECT_EQ(uniformFloats(*stellar, "center", 2), (std::vector<float>{0.2f, 0.7f}));
    }
    {  // Time: the global "Time" value, or the kit's seconds for Strange Screen.
        auto darken = makeEffect(173);
        shadeEffect(*darken, 42.5f);
        EXPECT_FLOAT_EQ(uniformFloats(*darken, "time")[0], 42.5f);
        auto strange = makeEffect(131);
        // The clock cannot be set from here, so the sent time is bracketed between a reading taken
        // before the draw and one taken after it.
        const float before = ofGetElapsedTimef();
        shadeEffect(*strange, 42.5f);
        const float sent = uniformFloats(*strange, "time")[0];
        EXPECT_GE(sent, before);
        EXPECT_LE(sent, ofGetElapsedTimef());
        EXPECT_FLOAT_EQ(uniformFloats(*strange, "cellCount")[0], 39.0f);
    }
}

// Shades the same node first with no source selected and then with one. The first half depends on
// other tests having cleared the shared selection.
TEST_F(EffectKindsTest, GlitchAudioReadsTheCurrentSourceWhenThereIsOne) {
    auto glitch = makeEffect(100);
    shadeEffect(*glitch);
    EXPECT_EQ(uniformFloats(*glitch, "audio[0]")[0], 0.0f);  // never set without a source
    auto source = std::make_shared<AudioSource>();
    AudioSourceService::getInstance()->selectAudioSource(source);
    AudioAnalysisFrame frame;
    frame.spectrumValues.assign(256, 0.5f);
    source->publish(std::move(frame));
    shadeEffect(*glitch);
    // The selection is cleared before the check; the uniform read next already sits in the program
    // and is not affected.
    AudioSourceService::getInstance()->selectAudioSource(nullptr);
    // The last element is read because it shows that the array is filled to its end, all 256
    // values.
    EXPECT_FLOAT_EQ(uniformFloats(*glitch, "audio[255]")[0], 0.5f);
}

TEST_F(EffectKindsTest, MirrorSendsItsModeAndHidesTheOffsetItDoesNotUse) {
    auto node = makeEffect(5);
    auto* mirror = dynamic_cast<MirrorShader*>(node.get());
    ASSERT_TRUE(mirror);
    auto type = parameterOf(*node, "Mirror Type");
    auto x = parameterOf(*node, "Offset X");
    auto y = parameterOf(*node, "Offset Y");
    // Unequal offsets, so that a result shows which parameter each component came from.
    x->setValue(0.25f);
    y->setValue(0.75f);
    struct Case {
        int mode;
        int mirrorX, mirrorY;
        std::vector<float> offset;
        bool hideX, hideY;
    };
    // Mode 0 uses Offset X for both axes and hides Y, mode 1 uses both offsets, and modes 2 and 3
    // mirror one axis, send 0 for the other and hide its offset.
    const Case cases[] = {
        {0, 1, 1, {0.25f, 0.25f}, false, true},
        {1, 1, 1, {0.25f, 0.75f}, false, false},
        {2, 1, 0, {0.25f, 0.0f}, false, true},
        {3, 0, 1, {0.0f, 0.75f}, true, false},
    };
    // One node runs through all modes in order, so the hidden flags must be cleared as well as
    // set: X turns hidden in mode 3, while Y, hidden in mode 2, has to reappear.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        type->setIntValue(c.mode);
        shadeEffect(*node);
        EXPECT_EQ(uniformInt(*node, "mirrorXEnabled"), c.mirrorX);
        EXPECT_EQ(uniformInt(*node, "mirrorYEnabled"), c.mirrorY);
        EXPECT_EQ(uniformFloats(*node, "offset", 2), c.offset);
        EXPECT_EQ(x->hiddenFromNode.load(), c.hideX);
        EXPECT_EQ(y->hiddenFromNode.load(), c.hideY);
    }
    // A mode outside 0..3 sends nothing new and hides neither offset.
    type->setIntValue(7);
    // The 0 read next is left over from mode 3; falling back to mode 0, 1 or 2 would send 1.
    // Offset X was hidden by mode 3, so finding it visible shows that the flags are still updated.
    shadeEffect(*node);
    EXPECT_EQ(uniformInt(*node, "mirrorXEnabled"), 0);
    EXPECT_FALSE(x->hiddenFromNode.load() || y->hiddenFromNode.load());
    // The int reading: intValue 0 and off, the value truncated.
    type->intValue = 0;
    type->boolValue = false;
    type->value = 2.7f;
    // The mode is asked for directly, without a draw: 2.7 gives 2, where rounding would give 3.
    EXPECT_EQ(mirror->mode(), 2);
}

// Gives the node an input half the canvas size in each direction. The size uniform must follow the
// input, and the drawing must not be stretched over the whole canvas.
TEST_F(EffectKindsTest, DimensionsFollowTheInputAndASmallInputLeavesTheRestTransparent) {
    auto small = std::make_shared<ofFbo>();
    small->allocate(Width / 2, Height / 2, GL_RGBA);
    fill(*small, testPicture(Width / 2, Height / 2));
    for (int type : {1, 173, 124, 3}) {
        SCOPED_TRACE(type);
        auto node = makeEffect(type);
        // The canvas is cleared to transparent first, since pixels left by the previous effect
        // outside the small picture would fail the checks below.
        canvas->begin();
        ofClear(0, 0, 0, 0);
        canvas->end();
        node->shade(small, canvas);
        EXPECT_EQ(uniformFloats(*node, "dimensions", 2), (std::vector<float>{Width / 2, Height / 2}));
        const ofPixels out = read(*canvas);
        // One point to the right of the small picture and one past its height must stay empty,
        // while a point inside must be drawn, so an effect that draws nothing fails too.
        EXPECT_EQ(rgba(out, Width / 2 + 5, 5), (std::array<int, 4>{0, 0, 0, 0}));
        EXPECT_EQ(rgba(out, 5, Height / 2 + 5), (std::array<int, 4>{0, 0, 0, 0}));
        EXPECT_GT(rgba(out, 5, 5)[3], 0);
    }
}

}  // namespace
