/*
 * Turns a kind's record into live settings. The constructor makes a parameter for each row, puts
 * the chosen ones and their oscillators into the base's lists, then applies the document and
 * registers in the order the record's steps select. `made` and `madeOscillators` run in parallel,
 * and the lookups by name search them rather than the lists, so unlisted parameters are found too.
 */
#include "engine/shaders/settings/SettingsCatalogue.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

namespace {

// A name in a record's order lists that matches no row throws during construction instead of being
// dropped silently.
size_t indexOf(const std::vector<std::shared_ptr<Parameter>>& made, const std::string& name) {
    for (size_t i = 0; i < made.size(); ++i)
        if (made[i]->name == name) return i;
    throw std::logic_error("a kind's record names an unknown parameter: " + name);
}

}  // namespace

// The record is kept by reference, so it must outlive the settings.
CatalogueSettings::CatalogueSettings(const ShaderKind& kind, const std::string& shaderId,
                                     const nlohmann::json& document, const std::string& name)
    : ShaderSettings(shaderId, document, kind.ownName ? kind.ownName : name), kind(kind) {
    for (const KindParameter& row : kind.parameters) {
        made.push_back(makeParameter(row.name, row.value, row.min, row.max, row.type));
        // A row without an oscillator stores null, so that an index means the same parameter in
        // both vectors.
        madeOscillators.push_back(row.oscillator ? makeOscillator(made.back()) : nullptr);
        if (row.hasColor) made.back()->setColor(row.rgba);
        if (!row.options.empty()) made.back()->setOptions(row.options);
        if (row.text) made.back()->setStringValue(row.text);
    }
    // With createOnly the base's lists stay empty and nothing is switched on, applied or
    // registered.
    if (kind.steps == CatalogueSteps::createOnly) return;

    // The listed parameters: in the given order, else in creation order.
    std::vector<size_t> order;
    if (!kind.listOrder.empty()) {
        for (const auto& listed : kind.listOrder) order.push_back(indexOf(made, listed));
    } else {
        for (size_t i = 0; i < made.size(); ++i)
            if (kind.parameters[i].listed) order.push_back(i);
    }
    for (size_t i : order) parameters.push_back(made[i]);
    // The oscillators: in the given order, else in the order of their listed parameters.
    if (!kind.oscillatorOrder.empty()) {
        for (const auto& animated : kind.oscillatorOrder) {
            auto& oscillator = madeOscillators[indexOf(made, animated)];
            if (!oscillator) throw std::logic_error("a kind's record orders a missing oscillator: " + animated);
            oscillators.push_back(oscillator);
        }
    } else {
        for (size_t i : order)
            if (madeOscillators[i]) oscillators.push_back(madeOscillators[i]);
    }
    // Done before the document is applied, so that 1 is a starting value which a saved one can
    // still replace.
    for (size_t i = 0; i < made.size(); ++i)
        if (kind.parameters[i].switchedOn) made[i]->setValue(1.0f);

    switch (kind.steps) {
    case CatalogueSteps::applyThenRegister:
        applyAndRegister(document);
        break;
    // The document is not applied here, so the parameters keep the values set above.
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
    // An unknown name also ends here with null, whereas tableParameter throws.
    return nullptr;
}
