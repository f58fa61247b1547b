#pragma once
// The shader kinds: one record per kind, keyed by the kind's number (its ShaderType, stored in
// documents as "shaderType"). A record holds what the engine knows of its kind: the display name,
// the classes and how the settings are named, the browser categories that list it, the generator
// source type it is offered as, its parameters with their defaults and ranges, and, for a kind
// made of a table row, its program with the clock, the flags, the uniforms its parameters reach
// (TableShader.h describes the lists) and the panel. The display names, the catalogue's lists,
// the factory, the settings of the table kinds, the generator source types and the settings
// lookup are all read from the records.
//
// Adding a kind: its record in a table of kinds (generators in
// engine/shaders/generators/GeneratorKinds.cpp, effects in engine/shaders/effects/EffectKinds.cpp,
// a kind with classes of its own beside them) and its program data/shaders/<stem>.frag. A table
// of kinds is one line of the list in ShaderKinds.cpp; a test may register a record of its own
// (registerShaderKind) before the engine's services exist.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/model/Parameter.h"

class Shader;
class ShaderSettings;
struct ShaderKind;

// The kind of a shader node; 0 means no shader. Stored in documents as "shaderType".
using ShaderType = int;

inline constexpr ShaderType ShaderTypeNone = 0;
// Values the engine itself refers to.
inline constexpr ShaderType ShaderTypeHSB = 1;
inline constexpr ShaderType ShaderTypeMirror = 5;
inline constexpr ShaderType ShaderTypeTransform = 6;
inline constexpr ShaderType ShaderTypeFeedback = 7;
inline constexpr ShaderType ShaderTypeLumaMask = 41;
inline constexpr ShaderType ShaderTypeColorMask = 45;
inline constexpr ShaderType ShaderTypeRotate = 75;
inline constexpr ShaderType ShaderTypeBlend = 80;
inline constexpr ShaderType ShaderTypeIsoFract = 91;
inline constexpr ShaderType ShaderTypeDoubleBlur = 101;
inline constexpr ShaderType ShaderTypeBackground = 124;
inline constexpr ShaderType ShaderTypeLighten = 172;
inline constexpr ShaderType ShaderTypeDarken = 173;

// Category index of the catalogue lists.
enum ShaderCategory : int {
    ShaderCategory_All = 0,
    ShaderCategory_Basic = 1,
    ShaderCategory_Mix = 2,
    ShaderCategory_Transform = 3,
    ShaderCategory_Filter = 4,
    ShaderCategory_Mask = 5,
    ShaderCategory_Glitch = 6,
};
inline constexpr int ShaderCategoryCount = 7;

// ---- The program of a table kind ------------------------------------------------------------

// Where a kind's "time" comes from.
enum class ShaderClock : uint8_t {
    none,          // no time uniform
    global,        // the "Time" parameter of the global time block
    privateClock,  // a per-node clock advanced from global time, scaled by the clock parameter
    elapsed,       // the kit's elapsed seconds
    scaledGlobal,  // global time times the clock parameter, taken afresh every pass
};

namespace TableFlag {
enum : uint16_t {
    ClearOpaqueFirst = 1 << 0,       // the canvas is cleared to opaque black right after it is begun
    ClearTransparentFirst = 1 << 1,  // ... to transparent black
    ClearOpaqueBeforeDraw = 1 << 2,  // ... to opaque black after the uniforms, before the frame is drawn
    RepeatWrap = 1 << 3,             // the input's and the canvas's textures repeat (set before the pass)
    LoadOnConstruction = 1 << 4,     // the constructor loads the program; setup does not reload it
    BlankPassFirst = 1 << 5,         // the program first runs once over a frame-sized transparent
                                     // rectangle with the uniforms of the previous pass
    MirrorLeftHalf = 1 << 6,         // draws the frame's left half in place and mirrored onto the right
    UpsideDown = 1 << 7,             // draws the frame upside down
    AlphaBlending = 1 << 8,          // alpha blending is switched on before the pass (and stays on)
    PlainWithoutSecondInput = 1 << 9,  // without a second input the frame is drawn without the program
    DrawsNothing = 1 << 10,          // the program is loaded, but the pass leaves the canvas as it is
};
}

// What a table kind's one class (TableShader) does for it.
struct TableKind {
    const char* stem = nullptr;         // the program under "shaders/"; nullptr: the kind has no table row
    const char* title = nullptr;        // the panel's title; nullptr: no title line
    ShaderClock clock = ShaderClock::none;
    const char* clockParameter = nullptr;  // private and scaled clocks: the parameter scaling time
    int inputs = 1;                     // input pins: 1, or 0 for kinds without an input
    const char* uniforms = nullptr;     // the uniform list (TableShader.h)
    const char* panel = nullptr;        // the panel list; nullptr: every listed parameter in list order
    const char* audioSwitch = nullptr;  // the bool parameter that switches audio on, for `?on`
    uint16_t flags = 0;                 // TableFlag bits
    const char* overlaySwitch = nullptr;  // a bool parameter: while on, the input is drawn again
                                          // over the result, without the program
};

// ---- Settings -----------------------------------------------------------------------------------

// What the settings do after making their parameters.
enum class CatalogueSteps : uint8_t {
    applyThenRegister,  // fill the lists, apply the document, register
    registerOnly,       // fill the lists and register; a saved entry arrives when the graph applies it again
    registerThenApply,  // fill the lists, register, then apply the document
    createOnly,         // make the parameters only: no lists, nothing applied or registered
};

// One parameter of a kind, in the order the settings make them: P("Speed", 1, 0, 5).osc().
struct KindParameter {
    const char* name;
    ParameterType type = ParameterType::standard;
    float value = 0, min = 0, max = 1;  // the default and the range
    bool oscillator = false;            // has a WaveformOscillator
    bool listed = true;                 // false: made and kept at its values, but neither saved,
                                        // shown, driven nor registered
    bool switchedOn = false;            // value 1 once the lists are filled; the default stays
    bool hasColor = false;              // the colour below replaces the default 0, 0, 0, 1
    std::array<float, 4> rgba{0, 0, 0, 1};
    std::vector<std::string> options{};  // option names, index n selected by intValue n
    const char* text = nullptr;         // the text right after construction

    KindParameter osc() const { return with([](KindParameter& p) { p.oscillator = true; }); }
    KindParameter unlisted() const { return with([](KindParameter& p) { p.listed = false; }); }
    KindParameter switchOn() const { return with([](KindParameter& p) { p.switchedOn = true; }); }
    KindParameter color(double r, double g, double b, double a) const {
        return with([&](KindParameter& p) {
            p.hasColor = true;
            p.rgba = {float(r), float(g), float(b), float(a)};
        });
    }
    KindParameter choices(std::vector<std::string> names) const {
        return with([&](KindParameter& p) { p.options = std::move(names); });
    }
    KindParameter initialText(const char* value) const { return with([&](KindParameter& p) { p.text = value; }); }

private:
    template <class Change>
    KindParameter with(Change change) const {
        KindParameter copy = *this;
        change(copy);
        return copy;
    }
};

// A standard parameter, or one of the given type. Numbers are narrowed to 32-bit floats.
inline KindParameter P(const char* name, double value, double min, double max) {
    return {name, ParameterType::standard, float(value), float(min), float(max)};
}
inline KindParameter P(const char* name, ParameterType type, double value, double min, double max) {
    return {name, type, float(value), float(min), float(max)};
}

// ---- Classes of their own -------------------------------------------------------------------------

// A kind written as classes: how its settings and its shader are made. Settings made without a
// maker are the record's own (CatalogueSettings from its parameters); a shader made without one
// is a TableShader of the record's table row.
using KindSettingsMaker = std::unique_ptr<ShaderSettings> (*)(const ShaderKind& kind, const std::string& shaderId,
                                                              const nlohmann::json& document, const std::string& name);
using KindShaderMaker = std::shared_ptr<Shader> (*)(const ShaderKind& kind, ShaderSettings* settings);
struct KindClasses {
    KindSettingsMaker settings = nullptr;
    KindShaderMaker shader = nullptr;
};

// The classes of a kind: its shader class ShaderClass, constructed from a SettingsClass pointer
// (and the record first, when it takes one), and, when it is not the record's own, its settings
// class, constructed from (record, id, document, name), (id, document, name) or (id, document).
template <class ShaderClass, class SettingsClass = ShaderSettings>
KindClasses classesOf();

// ---- The record --------------------------------------------------------------------------------

// A place in one catalogue list: entries are listed by ascending order.
struct KindListing {
    ShaderCategory category;
    double order;
};

// How a generator offered as a source makes its generator.
enum class SourceGeneratorKind {
    none,     // no generator
    empty,    // the placeholder generator
    graph,    // the graph's shader factory makes it
    ownName,  // as graph, but its settings carry the source's own name (`generatorName`)
};

// A generator offered as a video source under a ShaderSourceType of its own (0 to 98, stored as
// "shaderSourceType"); the catalogue files it under its category.
struct KindSource {
    int type = -1;  // the ShaderSourceType; -1: the kind is no source
    const char* category = nullptr;
    bool offered = false;  // listed by the catalogue and the bridge
    double order = -1;     // place among the offered; -1: the source type itself
    SourceGeneratorKind generator = SourceGeneratorKind::graph;
    const char* generatorName = nullptr;  // ownName: the generator's settings name
};

struct ShaderKind {
    ShaderType id;
    const char* name;                 // the display name; names are not unique
    const char* className = nullptr;  // "Blur": the classes BlurShader and BlurSettings; nullptr: no kind
    const char* ownName = nullptr;    // the settings' own name; nullptr: they take the display name
    bool takesName = false;           // own-named settings whose constructor still takes a name
    std::vector<KindListing> listings{};
    KindSource source{};
    CatalogueSteps steps = CatalogueSteps::applyThenRegister;
    std::vector<KindParameter> parameters{};
    std::vector<std::string> listOrder{};        // the listed parameters in this order instead of creation order
    std::vector<std::string> oscillatorOrder{};  // the oscillators in this order instead of list order
    TableKind program{};
    KindClasses classes{};
    // Draws the same picture, scaled, into a frame smaller than the output (it places and samples
    // by the picture's own coordinates, nothing by pixels): a node of the kind shown only small
    // may draw reduced (engine/nodes/NodeDemand.h).
    bool reducible = false;

    std::string shaderClass() const;    // "BlurShader"; "" without a kind
    std::string settingsClass() const;  // "BlurSettings"; "" without a kind
    // The factory makes the kind: it has classes of its own or a table row.
    bool isMade() const { return className && (classes.shader || program.stem); }
    // The name the factory gives its settings.
    std::string settingsName() const { return ownName ? ownName : name; }
};

// The record of a kind number; nullptr when none has it.
const ShaderKind* findShaderKind(ShaderType id);
// Every record, by ascending number.
const std::vector<const ShaderKind*>& shaderKinds();
// Adds a record (kept for the process; the record must outlive it). Only before the records are
// first listed (shaderKinds(): the catalogue, the source types and the settings lookup read them
// so), as a test does before main. False, with nothing added, when that time is past or its
// number or its source type is taken.
bool registerShaderKind(const ShaderKind& kind);

// The tables of the kinds made from table rows, for the tests and benchmarks that go through them.
std::span<const ShaderKind> generatorKinds();
std::span<const ShaderKind> effectKinds();

// The display name of a type; "Unknown Shader" for a number without a record.
std::string shaderTypeName(int type);

// The catalogue's categories in the order the "all" list joins them (basic, mix, filter,
// transform, mask, glitch), each with its kinds in list order. The same tables decide the
// per-type shader folders made at start-up.
struct ShaderCategoryTable {
    ShaderCategory category;
    std::vector<ShaderType> types;
};
const std::vector<ShaderCategoryTable>& shaderCategoryTables();

// The record offered under a generator source type; nullptr when none is.
const ShaderKind* findSourceKind(int shaderSourceType);
// The records offered by the source catalogue, in its order of taking them.
const std::vector<const ShaderKind*>& offeredSourceKinds();

// ---- The factory ------------------------------------------------------------------------------

// True when the factory makes the kind of a number.
bool canMakeShaderOfKind(ShaderType type);
// Makes the kind of a number: its settings from the document (a node's saved entry, or a value
// that is not an object for a new node) under `settingsName` (the record's name for its settings
// when empty), then its shader, and runs the shader's setup. Empty for a number the factory does
// not make.
std::shared_ptr<Shader> makeShaderOfKind(ShaderType type, const std::string& id, const nlohmann::json& document,
                                         const std::string& settingsName = {});
// Makes the kind as an optional effect of a node's chain: as above, switched off and not set up
// (no program is loaded until the effect is first switched on).
std::shared_ptr<Shader> makeOptionalEffectOfKind(ShaderType type, const std::string& id,
                                                 const nlohmann::json& document);
// The settings alone, as the factory makes them for the kind (no shader, no setup).
std::unique_ptr<ShaderSettings> makeSettingsOfKind(const ShaderKind& kind, const std::string& id,
                                                   const nlohmann::json& document, const std::string& name);

// ---- Template definitions ----------------------------------------------------------------------

template <class ShaderClass, class SettingsClass>
KindClasses classesOf() {
    KindClasses classes;
    if constexpr (!std::is_same_v<SettingsClass, ShaderSettings>) {
        classes.settings = [](const ShaderKind& kind, const std::string& id, const nlohmann::json& document,
                              const std::string& name) -> std::unique_ptr<ShaderSettings> {
            if constexpr (std::is_constructible_v<SettingsClass, const ShaderKind&, const std::string&,
                                                  const nlohmann::json&, const std::string&>)
                return std::make_unique<SettingsClass>(kind, id, document, name);
            else if constexpr (std::is_constructible_v<SettingsClass, const std::string&, const nlohmann::json&,
                                                       const std::string&>)
                return std::make_unique<SettingsClass>(id, document, name);
            else
                return std::make_unique<SettingsClass>(id, document);
        };
    }
    classes.shader = [](const ShaderKind& kind, ShaderSettings* settings) -> std::shared_ptr<Shader> {
        auto* typed = static_cast<SettingsClass*>(settings);
        if constexpr (std::is_constructible_v<ShaderClass, const ShaderKind&, SettingsClass*>)
            return std::make_shared<ShaderClass>(kind, typed);
        else
            return std::make_shared<ShaderClass>(typed);
    };
    return classes;
}
