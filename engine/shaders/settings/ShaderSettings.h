#pragma once
// ShaderSettings: the settings of one shader node. Besides the kind's own parameters and
// oscillators (the lists of Settings) it keeps the node's id and its position on the editor
// canvas in "x" and "y", which are hidden from the node and never listed, so they are neither
// registered, saved under "param", shown nor driven.
//
// Every settings kind derives from it and follows one construction pattern: make the parameters
// (and a WaveformOscillator for each animated one), fill `parameters` and `oscillators`, apply the
// document through the deserialize slot, then register through the registerParameters slot.
// Kinds that depart from that pattern say so next to their declaration.
#include <array>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/model/Oscillator.h"
#include "engine/model/Parameter.h"
#include "engine/model/Settings.h"

class ShaderSettings : public Settings {
public:
    // shaderId: the node's id. document: the node's saved entry (its "param" and "osc" objects as
    // serialize wrote them) or, for a new node, a value that is not an object. The base only keeps
    // the id and makes "x" and "y"; applying the document and registering are the kind's work.
    ShaderSettings(const std::string& shaderId, const nlohmann::json& document, const std::string& settingsName);
    ~ShaderSettings() override;

    // Applies a saved document like Settings::deserialize, with one safeguard: a stored paramId
    // that already belongs to another live parameter (registered with ParameterService for a
    // different Parameter object, or claimed by an earlier entry of the same document) is not
    // taken over; that parameter keeps the id it has. An empty stored id is ignored likewise. A
    // document loaded twice, or crafted to name another node's ids, therefore cannot make edits
    // reach the wrong node.
    void deserialize(const nlohmann::json& document) override;

    std::string shaderId;
    std::shared_ptr<Parameter> x;  // "x", 0 in 0..10000, hidden from the node, not listed
    std::shared_ptr<Parameter> y;  // "y", 0 in 0..10000, hidden from the node, not listed
    // "Selector", int: the node's ShaderType, stored when the graph registers the node; not listed.
    std::shared_ptr<Parameter> selector;

protected:
    // The pattern's building blocks for the kinds.
    static std::shared_ptr<Parameter> makeParameter(const std::string& name, float value, float min, float max,
                                                    ParameterType type = ParameterType::standard);
    static std::shared_ptr<WaveformOscillator> makeOscillator(const std::shared_ptr<Parameter>& target);
    // The pattern's last two steps: apply the document, then register (both through their slots).
    void applyAndRegister(const nlohmann::json& document);
};
