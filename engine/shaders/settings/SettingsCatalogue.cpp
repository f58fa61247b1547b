#include "engine/shaders/settings/SettingsCatalogue.h"

#include <array>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

enum class Step { param, unlisted, color, options, text, switchOn, listOrder, oscillatorOrder };

// One line of a kind's catalogue entry.
struct Line {
    Step step;
    const char* name = "";    // the parameter's name (param and unlisted lines)
    const char* member = "";  // the member the line is about
    ParameterType type = ParameterType::standard;
    float value = 0.0f;
    float min = 0.0f;
    float max = 1.0f;
    bool oscillator = false;
    std::array<float, 4> rgba{0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<std::string> strings{};
};

struct Entry {
    CatalogueSteps steps;
    std::vector<Line> lines;
};

#define CATALOGUE_TYPE_standard ParameterType::standard
#define CATALOGUE_TYPE_int ParameterType::int_
#define CATALOGUE_TYPE_bool ParameterType::bool_
#define CATALOGUE_TYPE_color ParameterType::color
#define CATALOGUE_TYPE_text ParameterType::text
#define CATALOGUE_HAS_osc true
#define CATALOGUE_HAS_none false

const std::vector<Entry>& entries() {
    static const std::vector<Entry> table = {
#define KIND_OWN(Stem, Name, steps) {CatalogueSteps::steps, {
#define KIND_PASSED(Stem, steps) {CatalogueSteps::steps, {
#define KIND_PASSED_OWN(Stem, Name, steps) {CatalogueSteps::steps, {
#define PARAM(m_, n_, t_, v_, lo_, hi_, o_)                                                        \
    Line{.step = Step::param, .name = n_, .member = #m_, .type = CATALOGUE_TYPE_##t_, .value = float(v_), \
         .min = float(lo_), .max = float(hi_), .oscillator = CATALOGUE_HAS_##o_},
#define UNLISTED(m_, n_, t_, v_, lo_, hi_)                                                             \
    Line{.step = Step::unlisted, .name = n_, .member = #m_, .type = CATALOGUE_TYPE_##t_, .value = float(v_), \
         .min = float(lo_), .max = float(hi_)},
#define COLOR(m_, r_, g_, b_, a_) \
    Line{.step = Step::color, .member = #m_, .rgba = {float(r_), float(g_), float(b_), float(a_)}},
#define OPTIONS(m_, ...) Line{.step = Step::options, .member = #m_, .strings = {__VA_ARGS__}},
#define TEXT(m_, text_) Line{.step = Step::text, .member = #m_, .strings = {text_}},
#define SWITCH_ON(m_) Line{.step = Step::switchOn, .member = #m_},
#define LIST_ORDER(...) Line{.step = Step::listOrder, .strings = {__VA_ARGS__}},
#define OSC_ORDER(...) Line{.step = Step::oscillatorOrder, .strings = {__VA_ARGS__}},
#define END_KIND(Stem) }},
#include "engine/shaders/settings/SettingsCatalogueExpand.h"
    };
    return table;
}

size_t indexOf(const std::vector<std::shared_ptr<Parameter>>& made, const std::vector<const char*>& members,
               const std::string& key, bool byMember) {
    for (size_t i = 0; i < made.size(); ++i) {
        if ((byMember ? std::string(members[i]) : made[i]->name) == key) return i;
    }
    throw std::logic_error("settings catalogue names an unknown parameter: " + key);
}

}  // namespace

CatalogueSettings::CatalogueSettings(CatalogueKind kind, const std::string& shaderId, const nlohmann::json& document,
                                     const std::string& settingsName)
    : ShaderSettings(shaderId, document, settingsName), kind(kind) {
    const Entry& entry = entries().at(static_cast<size_t>(kind));
    std::vector<const char*> members;
    std::vector<bool> listed;
    const std::vector<std::string>* listOrder = nullptr;
    const std::vector<std::string>* oscillatorOrder = nullptr;
    std::vector<size_t> switchOn;

    for (const Line& line : entry.lines) {
        switch (line.step) {
        case Step::param:
        case Step::unlisted:
            made.push_back(makeParameter(line.name, line.value, line.min, line.max, line.type));
            madeOscillators.push_back(line.oscillator ? makeOscillator(made.back()) : nullptr);
            members.push_back(line.member);
            listed.push_back(line.step == Step::param);
            break;
        case Step::color:
            made[indexOf(made, members, line.member, true)]->setColor(line.rgba);
            break;
        case Step::options:
            made[indexOf(made, members, line.member, true)]->setOptions(line.strings);
            break;
        case Step::text:
            made[indexOf(made, members, line.member, true)]->setStringValue(line.strings.front());
            break;
        case Step::switchOn:
            switchOn.push_back(indexOf(made, members, line.member, true));
            break;
        case Step::listOrder:
            listOrder = &line.strings;
            break;
        case Step::oscillatorOrder:
            oscillatorOrder = &line.strings;
            break;
        }
    }
    if (entry.steps == CatalogueSteps::createOnly) return;

    // The listed parameters: in the given order, else in creation order.
    std::vector<size_t> order;
    if (listOrder) {
        for (const auto& name : *listOrder) order.push_back(indexOf(made, members, name, false));
    } else {
        for (size_t i = 0; i < made.size(); ++i)
            if (listed[i]) order.push_back(i);
    }
    for (size_t i : order) parameters.push_back(made[i]);
    // The oscillators: in the given order, else in the order of their listed parameters.
    if (oscillatorOrder) {
        for (const auto& name : *oscillatorOrder) {
            auto& oscillator = madeOscillators[indexOf(made, members, name, false)];
            if (!oscillator) throw std::logic_error("settings catalogue orders a missing oscillator: " + name);
            oscillators.push_back(oscillator);
        }
    } else {
        for (size_t i : order)
            if (madeOscillators[i]) oscillators.push_back(madeOscillators[i]);
    }
    for (size_t i : switchOn) made[i]->setValue(1.0f);

    switch (entry.steps) {
    case CatalogueSteps::applyThenRegister:
        applyAndRegister(document);
        break;
    case CatalogueSteps::registerOnly:
        registerParameters();
        break;
    case CatalogueSteps::registerThenApply:
        registerParameters();
        deserialize(document);
        break;
    case CatalogueSteps::createOnly:
        break;
    }
}

CatalogueSettings::~CatalogueSettings() = default;

const std::shared_ptr<Parameter>& CatalogueSettings::tableParameter(const std::string& parameterName) const {
    for (const auto& p : made) {
        if (p->name == parameterName) return p;
    }
    throw std::out_of_range("no parameter named " + parameterName);
}

std::shared_ptr<WaveformOscillator> CatalogueSettings::tableOscillator(const std::string& parameterName) const {
    for (size_t i = 0; i < made.size(); ++i) {
        if (made[i]->name == parameterName) return madeOscillators[i];
    }
    return nullptr;
}

// The kinds' constructors.
#define KIND_OWN(Stem, Name, steps)                                                                       \
    Stem##Settings::Stem##Settings(const std::string& shaderId, const nlohmann::json& document)           \
        : CatalogueSettings(CatalogueKind::Stem, shaderId, document, Name) {}
#define KIND_PASSED(Stem, steps)                                                                          \
    Stem##Settings::Stem##Settings(const std::string& shaderId, const nlohmann::json& document,           \
                                   const std::string& name)                                               \
        : CatalogueSettings(CatalogueKind::Stem, shaderId, document, name) {}
#define KIND_PASSED_OWN(Stem, Name, steps)                                                                \
    Stem##Settings::Stem##Settings(const std::string& shaderId, const nlohmann::json& document,           \
                                   const std::string& /*name*/)                                           \
        : CatalogueSettings(CatalogueKind::Stem, shaderId, document, Name) {}
#include "engine/shaders/settings/SettingsCatalogueExpand.h"
