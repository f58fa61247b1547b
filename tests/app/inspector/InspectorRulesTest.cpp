// The inspector's decisions as plain functions, one table row per case: where parameters go (rows,
// pads, panes), which row a parameter gets, the pads' mappings, integer bounds, typed values, the
// oscillator preview's values and bounds, and how MIDI bindings read; with odd names, options and
// ranges (zero, inverted, NaN, infinite, huge).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "app/client/ParameterEditing.h"
#include "app/inspector/InspectorKit.h"
#include "app/inspector/InspectorRules.h"
#include "app/widgets/WaveformPreview.h"

using namespace inspector;

namespace {

using Type = ParameterInfo::ParameterType;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr int64_t Max64 = std::numeric_limits<int64_t>::max();
constexpr int64_t Min64 = std::numeric_limits<int64_t>::min();

// The default range of 0 to 1 matters: it lets param("X") qualify for a pad, while the tests give
// other ranges to disqualify it. The value is left at its default, so tests that need one set it
// afterwards.
ParameterInfo param(const std::string& name, float lo = 0, float hi = 1, Type type = Type::standard) {
    ParameterInfo p;
    p.id = name + "-id";
    p.name = name;
    p.minValue = lo;
    p.maxValue = hi;
    p.parameterType = type;
    return p;
}

// The fixed id \"node\" is what the connections and the expected crop input below refer to.
NodeModel node(NodeModel::NodeType type, bool aux = false) {
    NodeModel n;
    n.id = "node";
    n.name = "Node";
    n.nodeType = type;
    n.supportsAuxOutput = aux;
    return n;
}
// An ordinary shader node, used wherever the node's own type should play no part; it is also the
// default node of entries().
const NodeModel Shader = node(NodeModel::NodeType::shader(1));

// The names of the list's entries, a pad written "X+Y".
std::vector<std::string> entries(const Parameters& list, const NodeModel* n = &Shader, bool text = false,
                                 bool icon = false, BuiltPanes panes = InspectorPanes) {
    // A pad takes one entry for two parameters, so comparing the whole list also shows that the
    // partner has no second entry and that the order is kept.
    std::vector<std::string> names;
    for (const ListEntry& e : listEntries(ListScope{list, n, text, icon, panes}))
        names.push_back(e.partner ? e.param->name + "+" + e.partner->name : e.param->name);
    return names;
}

// Builds the full set of parameters by which a transform node is recognised. Tests index into it,
// so the order is part of the contract: 0 to 3 are Min X, Max X, Min Y and Max Y.
Parameters transformList(int64_t mode) {
    Parameters list;
    for (const char* n : {"Min X", "Max X", "Min Y", "Max Y"}) list.push_back(param(n));
    for (const char* n : {"X", "Y"}) list.push_back(param(n, -1, 1));
    list.push_back(param("Scale", 0, 5));
    list.push_back(param("Mode", 0, 3, Type::int_));
    // Must directly follow the insertion of Mode, since it writes to the last element.
    list.back().intValue = mode;
    list.push_back(param("Center", 0, 1, Type::bool_));
    list.push_back(param("Scale From Center", 0, 1, Type::bool_));
    return list;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Placement

TEST(InspectorRulesTest, TheListKeepsWhatNoPaneTakes) {
    struct Case {
        const char* what;
        Parameters list;
        std::vector<std::string> listed;
    };
    // Two separate ways to keep a parameter out of the list: its type, or a flag on a parameter of
    // an ordinary type.
    ParameterInfo hidden = param("Gain", 0, 1, Type::hidden), fromNode = param("Depth");
    fromNode.hiddenFromNode = true;
    // With several Ys the hidden one vanishes, the one reaching 3 fails the range and keeps its
    // own row, and the last pairs with X, giving \"X+Y\" and \"Y\". A unit-range Y Position gets
    // no row even when its X Position is too wide for a pad, so only X Position is listed there.
    const Case cases[] = {
        {"Orb X and Orb Y, whatever their ranges: one pad where Orb X stands",
         {param("Speed"), param("Orb X", -2, 2), param("Orb Y", -5, 9)}, {"Speed", "Orb X+Orb Y"}},
        {"Orb Y without Orb X: nowhere", {param("Orb Y", -1, 1), param("Speed")}, {"Speed"}},
        {"Y outside the unit range has a row of its own", {param("X", 0, 1), param("Y", 0, 2)}, {"X", "Y"}},
        {"X and Y within 0…1: one pad entry for X, none for Y", {param("X"), param("Y")}, {"X+Y"}},
        {"width never has a row, Width does", {param("width"), param("Width"), param("start"), param("end")}, {"Width"}},
        {"hidden, or hidden from the node, never has a row", {hidden, fromNode, param("Mix")}, {"Mix"}},
        {"X Position beyond 1 is a plain row", {param("X Position", 0, 2), param("Y Position")}, {"X Position"}},
        {"X within 0…1 whose only Y is hidden: a plain row", {param("X"), param("Y", 0, 1, Type::hidden)}, {"X"}},
        {"the first Y that is shown and within 0…1 is the partner",
         {param("X"), param("Y", 0, 1, Type::hidden), param("Y", 0, 3), param("Y")}, {"X+Y", "Y"}},
        {"names are exact", {param("x"), param("y"), param("Orb  X")}, {"x", "y", "Orb  X"}},
        {"a NaN bound fails the unit range", {param("X", NaN, 1), param("Y", 0, NaN)}, {"X", "Y"}},
    };
    for (const Case& c : cases) EXPECT_EQ(entries(c.list), c.listed) << c.what;
}

TEST(InspectorRulesTest, ThePanesTakeTheirParametersOutOfTheList) {
    const NodeModel text = node(NodeModel::NodeType::source(VLR_VIDEO_SOURCE_TEXT));
    // Both have the same shader type and differ only in the auxiliary output, so the flag alone
    // decides the result.
    const NodeModel aux = node(NodeModel::NodeType::shader(7), true), plain = node(NodeModel::NodeType::shader(7));
    const Parameters positions = {param("X Position"), param("Y Position"), param("Size")};
    const Parameters wide = {param("X Position", 0, 4), param("Y Position", 0, 4)};
    const Parameters icons = {param("icon", 0, 9, Type::int_), param("Enable Texture", 0, 1, Type::bool_)};
    const Parameters auxiliary = {param("Allow Auxillary", 0, 1, Type::bool_)};
    struct Case {
        const char* what;
        Parameters list;
        const NodeModel* n;
        bool textState, iconState;
        // The same parameters and states are listed twice, once with no pane built and once with
        // the inspector's panes. Lists that agree mean that no pane claimed anything.
        std::vector<std::string> withoutPanes, withPanes;
    };
    // In the transform case X and Y run from -1 to 1, outside the unit range, so without panes
    // they are two rows and not a pad. With panes only Scale and Mode remain, the crop, position
    // and centring parameters being taken out.
    const Case cases[] = {
        {"a text source's positions within 0…1", positions, &text, true, false, {"X Position+Y Position", "Size"}, {"Size"}},
        {"a text source's positions beyond it", wide, &text, true, false, {"X Position", "Y Position"},
         {"X Position", "Y Position"}},
        {"Enable Texture while an icon state is loaded", icons, &plain, false, true, {"icon", "Enable Texture"}, {}},
        {"Enable Texture without an icon state", icons, &plain, false, false, {"icon", "Enable Texture"},
         {"icon", "Enable Texture"}},
        {"the auxiliary switch of a node with the output", auxiliary, &aux, false, false, {"Allow Auxillary"}, {}},
        {"the auxiliary switch of a node without it", auxiliary, &plain, false, false, {"Allow Auxillary"},
         {"Allow Auxillary"}},
        {"a transform node whose Mode is 1", transformList(1), &Shader, false, false,
         {"Min X", "Max X", "Min Y", "Max Y", "X", "Y", "Scale", "Mode", "Center", "Scale From Center"},
         {"Scale", "Mode"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(entries(c.list, c.n, c.textState, c.iconState, BuiltPanes{}), c.withoutPanes) << c.what;
        // Leaves the last argument to its default, the inspector's panes; everything else equals
        // the call above, so a difference comes from the panes.
        EXPECT_EQ(entries(c.list, c.n, c.textState, c.iconState), c.withPanes) << c.what << ", with the panes";
    }
}

TEST(InspectorRulesTest, SectionsAboveTheListAndTheTransformPads) {
    // Y reaches 2, which would rule out a pad inside the list, but the section above the list asks
    // only for the two names.
    const Parameters xy = {param("X", 0, 1), param("Y", 0, 2)};
    EXPECT_TRUE(positionPadSection(&Shader, xy, false)) << "no range is tested";
    EXPECT_FALSE(positionPadSection(&Shader, xy, true)) << "a text source";
    EXPECT_FALSE(positionPadSection(nullptr, xy, false)) << "no node";
    EXPECT_FALSE(positionPadSection(&Shader, transformList(0), false)) << "a transform node";
    // X alone is not enough; the section needs both parameters.
    EXPECT_FALSE(positionPadSection(&Shader, {param("X")}, false));

    const NodeModel mask = node(NodeModel::NodeType::shader(MaskEngineShaderType));
    const Parameters modes = {param("Source Mode", 0, 3, Type::int_), param("Output Mode", 0, 2, Type::int_)};
    // Asserted rather than expected, because the next line dereferences the result.
    ASSERT_TRUE(maskPresetSection(&mask, modes));
    EXPECT_EQ(maskPresetSection(&mask, modes)->outputMode->name, "Output Mode");
    // Source Mode alone is enough for the section; the missing Output Mode is reported as a null
    // pointer, which users of the section have to check.
    EXPECT_EQ(maskPresetSection(&mask, {modes[0]})->outputMode, nullptr);
    EXPECT_FALSE(maskPresetSection(&Shader, modes)) << "not a Mask node";
    EXPECT_FALSE(maskPresetSection(&mask, {modes[1]})) << "no Source Mode";

    // The crop input: a source's raw frame, else what feeds slot 0 (nothing through slot 1 only).
    const NodeModel source = node(NodeModel::NodeType::source(VLR_VIDEO_SOURCE_WEBCAM));
    // A source has no upstream node to crop, so its input is named by a prefix and its own id.
    EXPECT_EQ(transformPads(&source, transformList(0), {})->cropInput, "sourceRaw:node");
    const std::vector<ConnectionModel> slotOne = {{"c1", "other", "node", 0, 1}};
    EXPECT_EQ(transformPads(&Shader, transformList(0), slotOne)->cropInput, std::nullopt);
    // The last number is the input slot. The connection into slot 1 comes first in the list, yet
    // \"b\" is expected: the slot decides, not the order.
    const std::vector<ConnectionModel> slotZero = {{"c1", "a", "node", 0, 1}, {"c2", "b", "node", 0, 0}};
    EXPECT_EQ(transformPads(&Shader, transformList(0), slotZero)->cropInput, "b");
    // The placement pad only in Mode 0; its crop fractions are never negative or NaN.
    EXPECT_FALSE(transformPads(&Shader, transformList(1), {})->place);
    // Starts from Mode 0, since in Mode 1 there is no placement to read the fractions from.
    Parameters crop = transformList(0);
    // The width is 0.75 - 0.25 = 0.5. The vertical pair is inverted, and 0.25 - 0.5 = -0.25 must
    // come out as 0.
    crop[0].value = 0.25f, crop[1].value = 0.75f, crop[2].value = 0.5f, crop[3].value = 0.25f;
    const auto place = transformPads(&Shader, crop, {})->place;
    ASSERT_TRUE(place);
    EXPECT_FLOAT_EQ(place->cropWidthFrac, 0.5f);
    EXPECT_FLOAT_EQ(place->cropHeightFrac, 0.f);
    // A NaN maximum makes the difference NaN; the fraction must then be 0 so that it cannot spread
    // into the pad's geometry.
    crop[1].value = NaN;
    EXPECT_FLOAT_EQ(transformPads(&Shader, crop, {})->place->cropWidthFrac, 0.f);
    Parameters missing = transformList(0);
    missing.erase(missing.begin() + 3);  // no "Max Y": not a transform node
    EXPECT_FALSE(transformPads(&Shader, missing, {}));
}

// ---------------------------------------------------------------------------------------------
// Rows

TEST(InspectorRulesTest, EachKindHasItsRow) {
    // The type and range are those of an integer slider; the presence of options is what turns the
    // row into a picker.
    ParameterInfo options = param("Mode", 0, 3, Type::int_);
    options.options = {"A", "B"};
    struct Case {
        ParameterInfo p;
        ParameterControlKind kind;
        // Modulation goes with the two slider kinds only. Reset and favorite are wider: pickers,
        // toggles and colors have them, text and hidden parameters do not.
        bool modulation, resetAndFavorite;
    };
    const Case cases[] = {
        {param("Mix"), ParameterControlKind::slider, true, true},
        {param("Count", 0, 8, Type::int_), ParameterControlKind::intSlider, true, true},
        {options, ParameterControlKind::optionPicker, false, true},
        {param("On", 0, 1, Type::bool_), ParameterControlKind::toggle, false, true},
        {param("Tint", 0, 1, Type::color), ParameterControlKind::color, false, true},
        {param("Title", 0, 1, Type::text), ParameterControlKind::text, false, false},
        {param("Secret", 0, 1, Type::hidden), ParameterControlKind::none, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parameterControlKind(c.p), c.kind) << c.p.name;
        EXPECT_EQ(rowParts(c.kind).modulation, c.modulation) << c.p.name;
        EXPECT_EQ(rowParts(c.kind).resetAndFavorite, c.resetAndFavorite) << c.p.name;
    }
}

TEST(InspectorRulesTest, IntegerBoundsDropTheFractionAndStayIn64Bits) {
    struct Case {
        float lo, hi;
        // Empty where the float bound is NaN or infinite and so gives no integer; a finite bound
        // too large for 64 bits is held at the nearest limit instead.
        std::optional<int64_t> lower, upper;
        bool usable;
    };
    // Dropping the fraction moves towards zero, so -7.9 becomes -7 and -0.5 becomes 0. An inverted
    // pair such as 3 and 0 keeps both bounds but is no usable slider range, as that needs a lower
    // bound strictly below the upper.
    const Case cases[] = {
        {-0.5f, 7.9f, 0, 7, true},       {0, 3, 0, 3, true},
        {-7.9f, -0.5f, -7, 0, true},     {3, 0, 3, 0, false},
        {NaN, 5, std::nullopt, 5, false}, {-Inf, Inf, std::nullopt, std::nullopt, false},
        {-1e30f, 1e30f, Min64, Max64, true}, {2, 2, 2, 2, false},
        {2, 2.9f, 2, 2, false},  // one whole number is no range
    };
    for (const Case& c : cases) {
        ParameterInfo p = param("Count", c.lo, c.hi, Type::int_);
        const IntegerBounds b = integerBounds(p);
        EXPECT_EQ(b.lower, c.lower) << c.lo;
        EXPECT_EQ(b.upper, c.upper) << c.hi;
        EXPECT_EQ(sliderRange(p).usable, c.usable) << c.lo << ".." << c.hi;
    }
    // Minus and plus never step past a bound; a value outside is shown and moves only inwards.
    const IntegerBounds b{0, 3};
    EXPECT_FALSE(b.canStepDown(0));
    EXPECT_TRUE(b.canStepUp(0));
    EXPECT_FALSE(b.canStepUp(3));
    // At 9, above the range of 0 to 3, plus is refused while minus is allowed, which lets the user
    // bring the value back.
    EXPECT_FALSE(b.canStepUp(9));
    EXPECT_TRUE(b.canStepDown(9));
    // Without bounds the 64-bit limits are what remains; one above the minimum there is still room
    // for a step.
    EXPECT_TRUE(IntegerBounds{}.canStepDown(Min64 + 1));
    // The slider's float comes back as the nearest integer, halves away from zero.
    EXPECT_EQ(sliderInteger(2.5f), 3);
    EXPECT_EQ(sliderInteger(-2.5f), -3);
    EXPECT_EQ(sliderInteger(2.49f), 2);
    EXPECT_EQ(sliderInteger(NaN), std::nullopt);
    // An infinite slider value is held at the 64-bit limit, unlike an infinite bound, which counts
    // as no bound at all. NaN has no nearest integer and gives nothing.
    EXPECT_EQ(sliderInteger(Inf), Max64);
    EXPECT_EQ(sliderInteger(-1e30f), Min64);
    EXPECT_EQ(roundedInteger(9.3e18), Max64);
    // This float lies one float step, 2^39, below 2^63. It still fits, so it must convert exactly
    // and not be held at the maximum.
    EXPECT_EQ(integerBound(9.2233715e18f), 9223371487098961920);
}

// The whole text must be a number, with nothing before or after it; fractions and exponents are
// accepted.
TEST(InspectorRulesTest, TypedValuesAreWholeNumbersWithinTheRange) {
    struct Case {
        const char* text;
        float lo, hi;
        // Empty means the text is refused and no edit is made.
        std::optional<float> committed;
    };
    // The result is tested for being finite after it has been limited: \"inf\" within 0 to 10
    // becomes 10 and is accepted, but with an infinite maximum it stays infinite and is refused.
    // NaN bounds leave 7 as it is. With the inverted range 10 to 0, raising 7 to 10 and then
    // lowering it to 0 gives 0, so the maximum is applied last.
    const Case cases[] = {
        {"1e3", 0, 10, 10.f},   {" 5", 0, 10, std::nullopt}, {"5a", 0, 10, std::nullopt},
        {"nan", 0, 10, std::nullopt}, {"", 0, 10, std::nullopt}, {"-3", 0, 10, 0.f},
        {"0.25", 0, 1, 0.25f},  {"inf", 0, Inf, std::nullopt}, {"inf", 0, 10, 10.f},
        {"-inf", -Inf, Inf, std::nullopt}, {"7", NaN, NaN, 7.f}, {"7", 10, 0, 0.f},
        {"1e39", -1e30f, 1e30f, 1e30f}, {"-.5", -1, 1, -0.5f},
    };
    for (const Case& c : cases) EXPECT_EQ(typedCommit(c.text, c.lo, c.hi), c.committed) << '"' << c.text << '"';
    // Decimal values show two places; integers show their plain digits without grouping.
    EXPECT_EQ(valueText(0.5f), "0.50");
    EXPECT_EQ(integerText(-12345), "-12345");
}

// ---------------------------------------------------------------------------------------------
// Pads

TEST(InspectorRulesTest, PadsMapValuesAndDragsBothWays) {
    // The range is lopsided so that a mapping that assumed 0 to 1, or a range centred on 0, would
    // give wrong numbers.
    const ParameterInfo orbX = param("Orb X", -1, 2), orbY = param("Orb Y", -1, 2);
    const ParameterInfo y = param("Y Position"), x = param("X Position");
    // Orb Y's minimum at the top, every other Y's maximum.
    EXPECT_EQ(listPadPoint(-1, -1, orbX, orbY), (PadPoint{0, 0}));
    EXPECT_EQ(listPadPoint(2, 2, orbX, orbY), (PadPoint{1, 1}));
    // X at its minimum is the left edge and Y at its maximum the top, hence (0, 0), the same
    // corner that Orb Y reaches with its minimum.
    EXPECT_EQ(listPadPoint(0, 1, x, y), (PadPoint{0, 0}));
    EXPECT_EQ(padYValue(0, y, padTopIsMinimum(y)), 1.f) << "top edge: the maximum";
    EXPECT_EQ(padYValue(1, y, padTopIsMinimum(y)), 0.f) << "bottom edge: the minimum";
    EXPECT_EQ(padYValue(0, orbY, padTopIsMinimum(orbY)), -1.f);
    // Halfway across a range of -1 to 2 is -1 + 0.5 * 3 = 0.5.
    EXPECT_EQ(padXValue(0.5f, orbX), 0.5f);
    // The section pad inverts Y always, Orb or not.
    EXPECT_EQ(sectionPadPoint(0, -1, orbX, orbY).y, 1.f);
    // Ranges that cannot be mapped: the handle in the middle, a drag sends nothing.
    for (const auto& [lo, hi] : std::vector<std::pair<float, float>>{{1, 1}, {2, 1}, {NaN, 1}, {0, Inf}, {-3e38f, 3e38f}}) {
        // The last pair is finite at both ends, but its width of 6e38 is beyond the largest float,
        // about 3.4e38, so it counts as unmappable like the equal, inverted, NaN and infinite
        // ranges.
        const ParameterInfo odd = param("X", lo, hi);
        EXPECT_EQ(listPadPoint(5, 5, odd, odd), (PadPoint{0.5f, 0.5f})) << lo << ".." << hi;
        EXPECT_EQ(padXValue(0.3f, odd), std::nullopt) << lo << ".." << hi;
        EXPECT_EQ(padYValue(0.3f, odd, false), std::nullopt) << lo << ".." << hi;
    }
    // Only the axis with the NaN value falls back to the middle; the range itself is fine here.
    EXPECT_EQ(listPadPoint(NaN, 0.5f, x, y).x, 0.5f) << "a NaN value";
    EXPECT_EQ(padXValue(NaN, x), std::nullopt);
    // Values beyond the range map beyond the pad (the pad itself never writes them).
    EXPECT_FLOAT_EQ(listPadPoint(1.5f, 0.5f, x, y).x, 1.5f);
}

// ---------------------------------------------------------------------------------------------
// The oscillator's preview

TEST(InspectorRulesTest, WaveValuesFollowTheirShapes) {
    const double pi = std::numbers::pi;
    struct Case {
        WaveShape shape;
        // a is the angle in radians and t the time; t is 0 throughout the table, so these rows
        // test the shapes by angle alone.
        double a, t, expected;
    };
    // Expected values are written as the arithmetic that yields them. The sawtooth at three
    // quarters of a turn gives 2 * 0.75 - 1 = 0.5, the square counts a sine of exactly 0 as high,
    // and the bitcrushed sine at 0.2 gives 1/7, about 0.143, where the plain sine would be about
    // 0.199.
    const Case cases[] = {
        {WaveShape::sine, pi / 2, 0, 1},
        {WaveShape::square, -0.1, 0, -1},
        {WaveShape::square, 0, 0, 1},
        {WaveShape::sawtooth, pi, 0, 0},
        {WaveShape::sawtooth, -pi / 2, 0, 0.5},  // a negative angle wraps to 3/4 of a turn
        {WaveShape::triangle, 0, 0, 1},
        {WaveShape::triangle, pi, 0, -1},
        {WaveShape::pulseTrain, 0.1, 0, 1},
        {WaveShape::pulseTrain, pi, 0, -1},
        {WaveShape::exponentialSine, pi / 2, 0, (std::exp(1.0) - 1.175) / 1.55},
        {WaveShape::exponentialSine, -pi / 2, 0, (-std::exp(-1.0) - 1.175) / 1.55},
        {WaveShape::harmonicStack, pi / 2, 0, (1 + 0 - 0.25) / 1.75},
        {WaveShape::rectifiedSine, 0, 0, -1},
        {WaveShape::noiseModulatedSine, 0, 0, 0},
        {WaveShape::bitcrushedSine, pi / 2, 0, 1},
        {WaveShape::bitcrushedSine, 0.2, 0, 1 * 0.125 * 1.1428571428571428},
        {WaveShape::moireOscillation, pi / 2, 0, 0.5 + 0.5 * std::sin(0.25)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(waveValue(c.shape, c.a, c.t, 1.0, 0.25), c.expected, 1e-9) << displayName(c.shape) << " at " << c.a;
    // Frequency 0 holds every shape still but the noise-modulated one, which moves with time.
    for (WaveShape shape : allCases<WaveShape>()) {
        // With frequency 0 the angle does not advance across the picture, so movement in the curve
        // can only come from time itself.
        const auto picture = waveformPicture(shape, 0, 0, 1, 0, 1, 100, 0.3, 60, 80);
        // Compares each height with that of the first point, allowing for rounding.
        const bool flat = std::all_of(picture.curve.begin(), picture.curve.end(),
                                      [&](const auto& p) { return std::fabs(p.second - picture.curve[0].second) < 1e-9; });
        // Checks both directions: the other shapes must be flat, and the noise-modulated one must
        // not be. A shape added to the enumeration is tested here without a change to the loop.
        EXPECT_EQ(flat, shape != WaveShape::noiseModulatedSine) << displayName(shape);
    }
}

TEST(InspectorRulesTest, ThePreviewsBoundsLinesAndCurve) {
    // Sine at 1 rad/s over the parameter's whole range: bottom to top, a little under one period.
    const auto full = waveformPicture(WaveShape::sine, 1, 0, 1, 0, 1, 10, 0, 200, 80);
    // One curve point for each unit of the picture's width. Asserted because the checks below read
    // the last point.
    ASSERT_EQ(full.curve.size(), 200u);
    EXPECT_TRUE(full.boundsInside);
    // Heights grow downwards, so the lower output lies at 80, the picture's height, and the upper
    // one at 0.
    EXPECT_DOUBLE_EQ(full.yLo, 80);
    EXPECT_DOUBLE_EQ(full.yHi, 0);
    EXPECT_EQ(full.loLabel, "0.0");
    EXPECT_EQ(full.hiLabel, "1.0");
    EXPECT_DOUBLE_EQ(full.curve.back().first, 200);
    // The right edge stands for an angle of 10: sin 10 is about -0.544, which is 0.228 of the way
    // up, so the height is about 0.772 * 80 = 61.8.
    EXPECT_NEAR(full.curve.back().second, (1 - (std::sin(10.0) + 1) / 2) * 80, 1e-9);

    // An output bound outside: warning, the curve flattened at the range's edge, the line outside.
    const auto outside = waveformPicture(WaveShape::square, 1, 0.5f, 3, 0, 2, 10, 0, 100, 80);
    EXPECT_FALSE(outside.boundsInside);
    // The output 3 in a range of 0 to 2 lies at (1 - 3 / 2) * 80 = -40. The line keeps that true
    // position, while the curve is held at the edge.
    EXPECT_LT(outside.yHi, 0);
    for (const auto& p : outside.curve) EXPECT_GE(p.second, 0) << "never above the top edge";

    // Outputs swapped give the same curve; the lower line still carries minOutput's text.
    const auto swapped = waveformPicture(WaveShape::sine, 1, 1, 0, 0, 1, 10, 0, 200, 80);
    // Compared exactly, point by point: the lower and upper outputs are sorted out before the
    // curve is calculated, so their order leaves no trace, not even in rounding.
    EXPECT_EQ(swapped.curve, full.curve);
    // The label belongs to the output and the line to the position: the bottom line reads 1.0, the
    // value given as the minimum, and still stands at 80.
    EXPECT_EQ(swapped.loLabel, "1.0");
    EXPECT_DOUBLE_EQ(swapped.yLo, 80);

    // Equal outputs: one line, a flat curve.
    const auto flat = waveformPicture(WaveShape::sine, 1, 0.5f, 0.5f, 0, 1, 10, 0, 50, 80);
    EXPECT_DOUBLE_EQ(flat.yLo, flat.yHi);
    // An output of 0.5 in a range of 0 to 1 is the middle of the picture: (1 - 0.5) * 80 = 40.
    for (const auto& p : flat.curve) EXPECT_DOUBLE_EQ(p.second, 40);

    // No range (equal, inverted or NaN bounds): background and grid only.
    for (const auto& [lo, hi] : std::vector<std::pair<float, float>>{{1, 1}, {2, 1}, {NaN, 1}, {0, NaN}})
        EXPECT_FALSE(waveformPicture(WaveShape::sine, 1, 0, 1, lo, hi, 10, 0, 200, 80).hasRange) << lo << ".." << hi;
    // Narrower than 2 points: lines and labels but no curve; a NaN frequency leaves gaps only.
    const auto narrow = waveformPicture(WaveShape::sine, 1, 0, 1, 0, 1, 10, 0, 1.5, 80);
    EXPECT_TRUE(narrow.hasRange && narrow.curve.empty());
    EXPECT_TRUE(waveformPicture(WaveShape::sine, NaN, 0, 1, 0, 1, 10, 0, 50, 80).curve.empty());
    // Here the frequency and the range are finite and the outputs are not; no curve point may be
    // made from them.
    EXPECT_EQ(waveformPicture(WaveShape::sine, 1, -Inf, Inf, -1e30f, 1e30f, 10, 0, 50, 80).curve.size(), 0u);
}

// ---------------------------------------------------------------------------------------------
// MIDI

TEST(InspectorRulesTest, BindingsReadTheirChannelAndControllerFromTheEnd) {
    // Reading from the end makes the number of pieces in the port's name irrelevant: once a
    // closing \"$\" is set aside, the last piece is the controller and the one before it the
    // channel. The \"$\" may be absent. A descriptor that does not fit, having too few pieces or
    // letters for numbers, is shown unchanged, so the user still sees something.
    const std::pair<const char*, const char*> cases[] = {
        {"0:Launch Control:176:1:7:$", "CC 7 \u00b7 Ch 1"},
        {"2:veloran-test-1-0:knob:176:1:21:$", "CC 21 \u00b7 Ch 1"},  // a JACK port's name holds ':'
        {"1:a:b:c:176:16:127:$", "CC 127 \u00b7 Ch 16"},
        {"0:port:176:1:7", "CC 7 \u00b7 Ch 1"},
        {"0:port::176:1:7:$", "CC 7 \u00b7 Ch 1"},  // empty pieces drop out
        {"0:port:176:$", "0:port:176:$"},
        {"a:b:c:d:$", "a:b:c:d:$"},
        {"", ""},
        {":::::", ":::::"},
    };
    for (const auto& [descriptor, shown] : cases) EXPECT_EQ(formatMidiDescriptor(descriptor), shown) << descriptor;
}

// ---------------------------------------------------------------------------------------------
// Edits of one control

TEST(InspectorRulesTest, AnEditLineKeepsOneEditInFlightAndSendsTheNewestAfterIt) {
    std::vector<int> sent;
    // Keeps each edit's completion instead of calling it, so the test decides when an edit
    // finishes and can look at the line in between.
    std::vector<EditorDone> completions;
    EditLine line;
    // Makes an edit that records its value when it runs. The value is captured by copy because the
    // edit may run long after this call has returned; the two vectors outlive the edits and are
    // captured by reference.
    const auto edit = [&](int value) {
        return [&, value](EditorDone done) {
            sent.push_back(value);
            completions.push_back(std::move(done));
        };
    };
    line.send(edit(1));
    line.send(edit(2));
    line.send(edit(3));  // a drag's newer steps: only the newest waits
    EXPECT_EQ(sent, std::vector<int>{1});
    EXPECT_TRUE(line.busy());
    // Finishing edit 1 starts the waiting one from within the completion. Edit 2 was replaced by 3
    // and is never sent.
    completions.back()(true);
    EXPECT_EQ(sent, (std::vector<int>{1, 3}));
    EXPECT_TRUE(line.busy());
    completions.back()(false);  // an edit that did not run frees the line all the same
    EXPECT_FALSE(line.busy());
    // The line is idle again, so this edit runs at once without waiting for a completion.
    line.send(edit(4));
    EXPECT_EQ(sent, (std::vector<int>{1, 3, 4}));
    // The waiting edit still goes when the control is gone.
    {
        // A line of its own, so the unfinished edit 4 on the other line does not hold up edit 5.
        EditLine gone;
        gone.send(edit(5));
        gone.send(edit(6));
    }
    EXPECT_EQ(sent, (std::vector<int>{1, 3, 4, 5}));
    // The newest completion belongs to edit 5, whose line has been destroyed. Calling it must
    // still send 6, so what the completion needs has to outlive the line itself.
    completions.back()(true);
    EXPECT_EQ(sent, (std::vector<int>{1, 3, 4, 5, 6}));
}
