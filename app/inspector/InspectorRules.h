#pragma once
// The inspector's decisions, as plain functions of the editor model's values that tests call
// without drawing: where each parameter of the selected node goes (a row of the list, a pad, a
// pane above the list, or nowhere), which controls a row is made of, the integers and typed values
// a row sends, the mappings of the position pads and how a MIDI binding reads (the oscillator's
// preview curve is app/widgets/WaveformPreview's). Names are compared exactly ("x" is not "X").
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/client/EditorModels.h"
#include "app/client/Mirrors.h"
#include "app/client/ParameterEditing.h"

namespace inspector {

using Parameters = std::vector<ParameterInfo>;

// ---- Names the inspector places parameters by

inline constexpr std::array<const char*, 8> TransformParameterNames = {"Min X", "Max X", "Min Y", "Max Y",
                                                                       "X",     "Y",     "Scale", "Mode"};
inline constexpr std::array<const char*, 4> CropParameterNames = {"Min X", "Max X", "Min Y", "Max Y"};
inline constexpr std::array<const char*, 4> PlaceParameterNames = {"X", "Y", "Center", "Scale From Center"};
inline constexpr std::array<const char*, 4> AlwaysHiddenNames = {"width", "height", "start", "end"};
inline constexpr std::array<const char*, 3> IconSourceHiddenNames = {"icon", "texture", "Enable Texture"};
inline constexpr std::array<const char*, 3> MaskEnginePresets = {"Luma", "Color Key", "Match Blend"};
// As the engine names the switch of the auxiliary output.
inline constexpr const char* AllowAuxiliaryName = "Allow Auxillary";

// The shader types the inspector treats apart.
inline constexpr int64_t FeedbackShaderType = VLR_SHADER_TYPE_FEEDBACK;
inline constexpr int64_t BounceShaderType = VLR_SHADER_TYPE_BOUNCE;
inline constexpr int64_t MaskEngineShaderType = VLR_SHADER_TYPE_MASK_ENGINE;

// ---- Placement

// The panes above and below the list that edit some parameters in their own way, as far as they
// are built; a parameter such a pane would take stays a row of the list while its pane is not.
struct BuiltPanes {
    bool textSource = false;       // the text source's controls, with the text's own position
    bool iconSource = false;       // the icon source's controls
    bool auxiliaryStrand = false;  // the editor of a node's auxiliary strand
    bool transformPads = false;    // the crop and placement pads of a transform node
};
// What the inspector shows: all of them.
inline constexpr BuiltPanes InspectorPanes{true, true, true, true};

// What the list filter looks at beside the parameter itself.
struct ListScope {
    const Parameters& parameters;  // the node's whole list, in the engine's order
    const NodeModel* node = nullptr;  // the selected node, when the model has it
    bool hasTextSourceState = false;
    bool hasIconSourceState = false;
    BuiltPanes panes = InspectorPanes;
};

// minValue at least 0 and maxValue at most 1; a NaN bound fails.
bool inUnitRange(const ParameterInfo& p);
// The first parameter of the list with exactly that name; null when none has it.
const ParameterInfo* firstNamed(const Parameters& list, std::string_view name);
// The list names every transform parameter.
bool isTransformNode(const Parameters& list);
// Whether the parameter gets an entry of the list (a row, or a pad standing for a pair).
bool isShownInList(const ParameterInfo& p, const ListScope& scope);

// The pad above the list for a node's "X" and "Y" (present for a resolved node that holds both,
// is no text source and no transform node; ranges and types are not looked at).
struct PadPair {
    const ParameterInfo* x = nullptr;
    const ParameterInfo* y = nullptr;
};
std::optional<PadPair> positionPadSection(const NodeModel* node, const Parameters& list, bool hasTextSourceState);

// The mask engine's presets: for a Mask node with a "Source Mode".
struct MaskPresetSection {
    const ParameterInfo* sourceMode = nullptr;
    const ParameterInfo* outputMode = nullptr;  // may be none
};
std::optional<MaskPresetSection> maskPresetSection(const NodeModel* node, const Parameters& list);

// The crop pad of a transform node, with the placement pad while its "Mode" is 0.
struct TransformPads {
    // The picture under the crop frame: "sourceRaw:<id>" for a source, else the node feeding input
    // slot 0 (none when no cable does).
    std::optional<std::string> cropInput;
    const ParameterInfo *minX = nullptr, *maxX = nullptr, *minY = nullptr, *maxY = nullptr;
    struct Place {
        const ParameterInfo *x = nullptr, *y = nullptr, *scale = nullptr;
        float cropWidthFrac = 0, cropHeightFrac = 0;  // never negative or NaN
    };
    std::optional<Place> place;
};
std::optional<TransformPads> transformPads(const NodeModel* node, const Parameters& list,
                                           const std::vector<ConnectionModel>& connections);

// ---- The list's entries: a pad for a horizontal parameter with a partner, else a plain row

// The vertical partner that makes the listed parameter a pad ("Orb X" whatever its range, "X
// Position" and "X" within 0…1); null when it has none and stays a plain row.
const ParameterInfo* padPartner(const ParameterInfo& p, const Parameters& list);

struct ListEntry {
    const ParameterInfo* param = nullptr;
    const ParameterInfo* partner = nullptr;  // set: a pad of param and partner
};
std::vector<ListEntry> listEntries(const ListScope& scope);

// ---- A parameter row's controls

// The parts a row adds to the control its parameter's kind takes (ParameterEditing.h).
struct RowParts {
    bool modulation = false;        // the oscillator, audio driver and MIDI toggles and their panels
    bool resetAndFavorite = false;  // the reset button and the favourite star
};
RowParts rowParts(ParameterControlKind kind);

// The integer a drag of the integer slider gives (nearest, halves away from zero); none for NaN.
std::optional<int64_t> sliderInteger(float sliderValue);

// A value typed into a row: the whole text a number in the C locale (no leading blank, nothing
// after it), raised to the minimum then lowered to the maximum (bounds that are NaN are skipped);
// none when it is not a number or not finite after that.
std::optional<float> typedCommit(const std::string& text, float minValue, float maxValue);

// ---- Position pads

// The pad's position of a value, 0 at the range's minimum and 1 at its maximum; none when the
// range is not a positive finite width (the handle then stands in the middle and nothing is sent).
std::optional<float> normalised(float value, float lower, float upper);
// The value at a pad position; none for such a range.
std::optional<float> valueAt(float position, float lower, float upper);

// The list's pad: its vertical axis has the maximum at the top, "Orb Y" the minimum.
bool padTopIsMinimum(const ParameterInfo& y);
// Where the handle stands for the two values (0.5 on an axis whose range cannot be mapped).
struct PadPoint {
    float x = 0.5f, y = 0.5f;
    bool operator==(const PadPoint&) const = default;
};
PadPoint listPadPoint(float xValue, float yValue, const ParameterInfo& x, const ParameterInfo& y);
// The section pad above the list: the vertical axis always has the maximum at the top.
PadPoint sectionPadPoint(float xValue, float yValue, const ParameterInfo& x, const ParameterInfo& y);
// The value a drag to the pad position gives on an axis; none when the axis's range cannot be
// mapped (nothing is sent).
std::optional<float> padXValue(float u, const ParameterInfo& x);
std::optional<float> padYValue(float v, const ParameterInfo& y, bool topIsMinimum);

// ---- MIDI

// How the panel shows a binding: "CC <controller> · Ch <channel>", the two read from the end of
// the descriptor (port names may hold ':'); a descriptor without a port number, a name, a status,
// a channel and a controller shows as it stands.
std::string formatMidiDescriptor(const std::string& descriptor);

}  // namespace inspector
