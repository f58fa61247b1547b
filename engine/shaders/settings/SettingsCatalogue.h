#pragma once
// The table-driven settings kinds: every kind whose parameters SettingsCatalogue.def lists. Each
// is a class named after its shader kind with Settings appended (AuroraSettings), with one
// member per parameter named after it in lowerCamelCase ("Color Shift" in `colorShift`) and one
// per oscillator with Oscillator appended (`colorShiftOscillator`), sharing the objects held by
// `parameters` and `oscillators`. Parameters that a kind makes but does not list are members
// too; the kind's shader reads them at the values they were made with.
//
// Kinds that name themselves are constructed from (shaderId, document); kinds named by the
// factory from (shaderId, document, name). SettingsFactory.h finds either by class name.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/shaders/settings/ShaderSettings.h"

// What a kind's constructor does after making its parameters.
enum class CatalogueSteps {
    applyThenRegister,  // fill the lists, apply the document, register
    registerOnly,       // fill the lists and register; a saved entry arrives when the graph applies it again
    registerThenApply,  // fill the lists, register, then apply the document
    createOnly,         // make the parameters only: no lists, nothing applied or registered
};

// One index per table-driven kind, in catalogue order.
enum class CatalogueKind : int {
#define KIND_OWN(Stem, Name, steps) Stem,
#define KIND_PASSED(Stem, steps) Stem,
#define KIND_PASSED_OWN(Stem, Name, steps) Stem,
#include "engine/shaders/settings/SettingsCatalogueExpand.h"
};

// The common base of the table-driven kinds: builds a kind from its catalogue entry.
class CatalogueSettings : public ShaderSettings {
public:
    ~CatalogueSettings() override;

    // A parameter the kind made, listed or not, by its exact name; throws std::out_of_range for a
    // name the kind does not have.
    const std::shared_ptr<Parameter>& tableParameter(const std::string& parameterName) const;
    // The oscillator made for that parameter; empty when it has none.
    std::shared_ptr<WaveformOscillator> tableOscillator(const std::string& parameterName) const;
    // Every parameter the kind made, in the order it made them.
    const std::vector<std::shared_ptr<Parameter>>& madeParameters() const { return made; }

    const CatalogueKind kind;

protected:
    CatalogueSettings(CatalogueKind kind, const std::string& shaderId, const nlohmann::json& document,
                      const std::string& settingsName);

private:
    std::vector<std::shared_ptr<Parameter>> made;
    std::vector<std::shared_ptr<WaveformOscillator>> madeOscillators;  // by index of `made`; empty when none
};

// The kinds. Their constructors only pass their catalogue entry to CatalogueSettings.
#define KIND_OWN(Stem, Name, steps)                                                    \
    class Stem##Settings : public CatalogueSettings {                                  \
    public:                                                                            \
        Stem##Settings(const std::string& shaderId, const nlohmann::json& document);
#define KIND_PASSED(Stem, steps)                                                       \
    class Stem##Settings : public CatalogueSettings {                                  \
    public:                                                                            \
        Stem##Settings(const std::string& shaderId, const nlohmann::json& document, const std::string& name);
#define KIND_PASSED_OWN(Stem, Name, steps) KIND_PASSED(Stem, steps)
#define CATALOGUE_OSCILLATOR_MEMBER_osc(member, name) \
    std::shared_ptr<WaveformOscillator> member##Oscillator = tableOscillator(name);
#define CATALOGUE_OSCILLATOR_MEMBER_none(member, name)
#define PARAM(member, name, type, value, min, max, oscillator) \
    std::shared_ptr<Parameter> member = tableParameter(name);  \
    CATALOGUE_OSCILLATOR_MEMBER_##oscillator(member, name)
#define UNLISTED(member, name, type, value, min, max) std::shared_ptr<Parameter> member = tableParameter(name);
#define TEXTURE_NAMES() std::vector<std::string> textureNames;  // filled by the kind's shader
#define END_KIND(Stem) \
    }                  \
    ;
#include "engine/shaders/settings/SettingsCatalogueExpand.h"
#undef CATALOGUE_OSCILLATOR_MEMBER_osc
#undef CATALOGUE_OSCILLATOR_MEMBER_none
