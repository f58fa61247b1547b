/*
 * Decides from plain parameter and node values where each parameter is edited and how pad
 * positions and typed text turn into values. isShownInList drops what a pane or a pad takes over,
 * and listEntries then looks up a vertical partner for each parameter left. The builders of pads
 * and sections return pointers into the caller's list, so their results hold only while that list
 * stays unchanged. An empty optional means that a control is not shown or that there is no value
 * to send.
 */
#include "app/inspector/InspectorRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>

#include "app/client/ParameterEditing.h"
#include "app/design/DSControls.h"

namespace inspector {

namespace {

using Type = ParameterInfo::ParameterType;

template <size_t N>
bool oneOf(const std::string& name, const std::array<const char*, N>& names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

// The horizontal names of a pad with their partners; whether the pair must lie within 0…1.
struct PadNames {
    const char* x;
    const char* y;
    bool unitRange;
};
constexpr PadNames PadPairs[] = {{"Orb X", "Orb Y", false}, {"X Position", "Y Position", true}, {"X", "Y", true}};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Placement

bool inUnitRange(const ParameterInfo& p) { return p.minValue >= 0 && p.maxValue <= 1; }

const ParameterInfo* firstNamed(const Parameters& list, std::string_view name) {
    for (const auto& p : list)
        if (p.name == name) return &p;
    return nullptr;
}

bool isTransformNode(const Parameters& list) {
    std::set<std::string_view> names;
    for (const auto& p : list) names.insert(p.name);
    return std::all_of(TransformParameterNames.begin(), TransformParameterNames.end(),
                       [&](const char* n) { return names.count(n) != 0; });
}

// Each test below can only hide the parameter; one that gets past them all is shown. The tests for
// a pane also look at its BuiltPanes flag, so a parameter stays a row while its pane is off.
bool isShownInList(const ParameterInfo& p, const ListScope& scope) {
    const std::string& name = p.name;
    if (p.parameterType == Type::hidden || p.hiddenFromNode) return false;
    if (scope.hasTextSourceState && scope.panes.textSource) {
        if (name == "Orb X" || name == "Orb Y") return false;
        if ((name == "X Position" || name == "X") && inUnitRange(p)) return false;
        if ((name == "Y Position" || name == "Y") && inUnitRange(p)) return false;
    }
    if (scope.panes.auxiliaryStrand && scope.node && scope.node->supportsAuxOutput && name == AllowAuxiliaryName)
        return false;
    if (oneOf(name, AlwaysHiddenNames)) return false;
    if (scope.panes.iconSource && scope.hasIconSourceState && oneOf(name, IconSourceHiddenNames)) return false;
    // The names alone are not enough: an "X" on a node that has no "Scale" gets no placement pad
    // and must stay in the list.
    if (scope.panes.transformPads && (oneOf(name, CropParameterNames) || oneOf(name, PlaceParameterNames)) &&
        isTransformNode(scope.parameters))
        return false;
    // The vertical names of PadPairs get no entry of their own, under the same range rule as
    // there. A pair added to that table needs its vertical name hidden here too, or it shows
    // twice.
    if (name == "Orb Y") return false;
    if ((name == "Y Position" || name == "Y") && inUnitRange(p)) return false;
    return true;
}

std::optional<PadPair> positionPadSection(const NodeModel* node, const Parameters& list, bool hasTextSourceState) {
    if (!node || hasTextSourceState || isTransformNode(list)) return std::nullopt;
    const ParameterInfo* x = firstNamed(list, "X");
    const ParameterInfo* y = firstNamed(list, "Y");
    if (!x || !y) return std::nullopt;
    return PadPair{x, y};
}

std::optional<MaskPresetSection> maskPresetSection(const NodeModel* node, const Parameters& list) {
    if (!node || !node->isEffect() || node->nodeType.raw != MaskEngineShaderType) return std::nullopt;
    const ParameterInfo* source = firstNamed(list, "Source Mode");
    if (!source) return std::nullopt;
    return MaskPresetSection{source, firstNamed(list, "Output Mode")};
}

std::optional<TransformPads> transformPads(const NodeModel* node, const Parameters& list,
                                           const std::vector<ConnectionModel>& connections) {
    if (!node || !isTransformNode(list)) return std::nullopt;
    TransformPads pads;
    pads.minX = firstNamed(list, "Min X");
    pads.maxX = firstNamed(list, "Max X");
    pads.minY = firstNamed(list, "Min Y");
    pads.maxY = firstNamed(list, "Max Y");
    if (!pads.minX || !pads.maxX || !pads.minY || !pads.maxY) return std::nullopt;
    if (node->isSource()) {
        pads.cropInput = "sourceRaw:" + node->id;
    } else {
        for (const auto& c : connections)
            if (c.endNodeId == node->id && c.inputSlot == 0) {
                pads.cropInput = c.startNodeId;
                break;
            }
    }
    const ParameterInfo* mode = firstNamed(list, "Mode");
    TransformPads::Place place{firstNamed(list, "X"), firstNamed(list, "Y"), firstNamed(list, "Scale")};
    if (mode && mode->intValue == 0 && place.x && place.y && place.scale) {
        // A negative or NaN width is no width.
        auto width = [](float from, float to) { return to - from > 0 ? to - from : 0.f; };
        // Min X 0.25 and Max X 0.75 give 0.5. Crossed bounds such as 0.75 and 0.25 give 0, and so
        // does a NaN, because the comparison with it fails.
        place.cropWidthFrac = width(pads.minX->value, pads.maxX->value);
        place.cropHeightFrac = width(pads.minY->value, pads.maxY->value);
        pads.place = place;
    }
    return pads;
}

// ---------------------------------------------------------------------------------------------
// The list's entries

const ParameterInfo* padPartner(const ParameterInfo& p, const Parameters& list) {
    // At most one entry matches the name, so a failed check returns null at once instead of trying
    // the next pair. An "X" over 0…10 stays a plain row even when the list has a "Y".
    for (const PadNames& pair : PadPairs) {
        if (p.name != pair.x) continue;
        if (pair.unitRange && !inUnitRange(p)) return nullptr;
        for (const auto& candidate : list)
            if (candidate.name == pair.y && candidate.parameterType != Type::hidden &&
                (!pair.unitRange || inUnitRange(candidate)))
                return &candidate;
        return nullptr;
    }
    return nullptr;
}

std::vector<ListEntry> listEntries(const ListScope& scope) {
    std::vector<ListEntry> entries;
    // The partner is looked up in the whole list, since isShownInList keeps the vertical halves
    // out of the entries.
    for (const auto& p : scope.parameters)
        if (isShownInList(p, scope)) entries.push_back({&p, padPartner(p, scope.parameters)});
    return entries;
}

// ---------------------------------------------------------------------------------------------
// A row's controls

RowParts rowParts(ParameterControlKind kind) {
    // By kind: none, slider, intSlider, optionPicker, toggle, color, text.
    static constexpr RowParts Parts[] = {{false, false}, {true, true}, {true, true}, {false, true},
                                         {false, true},  {false, true}, {false, false}};
    // Indexed by the enum's value without a check, so the table has to keep the enum's order and
    // gain a row with each new kind.
    return Parts[size_t(kind)];
}

std::optional<int64_t> sliderInteger(float sliderValue) { return roundedInteger(double(sliderValue)); }

std::optional<float> typedCommit(const std::string& text, float minValue, float maxValue) {
    constexpr float Infinity = std::numeric_limits<float>::infinity();
    // The slider's reading of typed text: the whole text a number, NaN refused.
    std::optional<float> v = DSSliderMath::typedValue(text, -Infinity, Infinity);
    if (!v) return std::nullopt;
    // Clamped by hand so that a NaN bound fails its comparison and is skipped. With 0…1, a typed 5
    // becomes 1. If the bounds are crossed the maximum wins, as it comes last.
    if (*v < minValue) v = minValue;
    if (*v > maxValue) v = maxValue;
    if (!std::isfinite(*v)) return std::nullopt;
    return v;
}

// ---------------------------------------------------------------------------------------------
// Position pads

std::optional<float> normalised(float value, float lower, float upper) {
    // The width is tested too, because two finite bounds far apart can overflow to an infinite
    // difference. The result is not clamped: in 0…10, 2.5 gives 0.25 and 15 gives 1.5.
    if (!sliderRange(lower, upper).usable || !std::isfinite(upper - lower)) return std::nullopt;
    const float n = (value - lower) / (upper - lower);
    if (std::isnan(n)) return std::nullopt;
    return n;
}

std::optional<float> valueAt(float position, float lower, float upper) {
    if (!sliderRange(lower, upper).usable || !std::isfinite(upper - lower) || std::isnan(position)) return std::nullopt;
    return lower + position * (upper - lower);
}

bool padTopIsMinimum(const ParameterInfo& y) { return y.name == "Orb Y"; }

namespace {
float axis(std::optional<float> n, bool flipped) { return n ? (flipped ? 1.f - *n : *n) : 0.5f; }
}  // namespace

PadPoint listPadPoint(float xValue, float yValue, const ParameterInfo& x, const ParameterInfo& y) {
    return {axis(normalised(xValue, x.minValue, x.maxValue), false),
            axis(normalised(yValue, y.minValue, y.maxValue), !padTopIsMinimum(y))};
}

PadPoint sectionPadPoint(float xValue, float yValue, const ParameterInfo& x, const ParameterInfo& y) {
    return {axis(normalised(xValue, x.minValue, x.maxValue), false),
            axis(normalised(yValue, y.minValue, y.maxValue), true)};
}

std::optional<float> padXValue(float u, const ParameterInfo& x) { return valueAt(u, x.minValue, x.maxValue); }

std::optional<float> padYValue(float v, const ParameterInfo& y, bool topIsMinimum) {
    // Undoes the flip made when the handle was placed, so a handle drawn at a value gives that
    // value back. In 0…10 with the maximum at the top, v = 0.25 gives 7.5.
    return valueAt(topIsMinimum ? v : 1.f - v, y.minValue, y.maxValue);
}

// ---------------------------------------------------------------------------------------------
// MIDI

std::string formatMidiDescriptor(const std::string& descriptor) {
    std::vector<std::string> pieces;
    // Stepping one past each colon ends the loop after the last piece. Empty pieces are dropped,
    // so doubled colons do not add to the count.
    for (size_t start = 0; start <= descriptor.size();) {
        const size_t colon = std::min(descriptor.find(':', start), descriptor.size());
        if (colon > start) pieces.push_back(descriptor.substr(start, colon - start));
        start = colon + 1;
    }
    if (!pieces.empty() && pieces.back() == "$") pieces.pop_back();
    // The port number, at least one piece of name, the status, the channel and the controller.
    if (pieces.size() < 5) return descriptor;
    const size_t n = pieces.size();
    // "0:My:Port:176:1:7" has six pieces and reads "CC 7 · Ch 1"; counting from the end makes the
    // colon inside the name harmless.
    return "CC " + pieces[n - 1] + " \u00b7 Ch " + pieces[n - 2];
}

}  // namespace inspector
