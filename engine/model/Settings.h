#pragma once
// The parameters and oscillators of one node: a Settings object owns them, registers them with
// ParameterService and OscillationService, and writes and reads them as
// {"param": {name: Parameter JSON}, "osc": {parameter name: Oscillator JSON}}.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/model/Lifecycle.h"
#include "engine/model/Oscillator.h"
#include "engine/model/Parameter.h"

class JSONSerializable {
public:
    virtual ~JSONSerializable() = default;
    virtual nlohmann::json serialize() = 0;
    virtual void deserialize(const nlohmann::json& j) = 0;
};

// While one lives on a thread, the settings documents read there came from outside (a strand
// fetched from the community service): their parameters take no MIDI control of the user's, so a
// stored descriptor is dropped instead of bound.
class FetchedDocumentScope {
public:
    FetchedDocumentScope();
    ~FetchedDocumentScope();
    FetchedDocumentScope(const FetchedDocumentScope&) = delete;
    FetchedDocumentScope& operator=(const FetchedDocumentScope&) = delete;
    static bool active();
};

class Settings : public JSONSerializable {
public:
    Settings();

    // Adds every listed parameter to ParameterService (stamping this settings' name and id on it),
    // then every oscillator to OscillationService.
    virtual void registerParameters();
    // {"param": {...}, "osc": {...}}: every listed parameter, and every switched-on oscillator
    // under the name of the parameter it drives.
    nlohmann::json serialize() override;
    // Reads the form above. A parameter whose stored "paramId" differs from its own is registered
    // again under the stored id (its entry under the old id is dropped and its oscillator is moved
    // to the new id); a stored MIDI descriptor is bound again (dropped inside a
    // FetchedDocumentScope); an "osc" entry switches that
    // oscillator on, and it runs at once when these settings are registered already. A JSON value
    // that is not an object changes nothing; an object without the two members logs "Invalid JSON
    // format for Settings".
    void deserialize(const nlohmann::json& j) override;

    // Reads one parameter's stored form (Parameter::deserialize). When the stored "paramId"
    // differs from the parameter's own, the parameter is registered again under the stored id
    // (its entry under the old id is dropped) and its oscillator is moved to the new id.
    void readParameter(const std::shared_ptr<Parameter>& parameter, const nlohmann::json& stored);

    // The first listed parameter with exactly this name; empty when none.
    std::shared_ptr<Parameter> findParameter(const std::string& parameterName) const;
    // The first oscillator whose driven parameter has exactly this name; empty when none.
    std::shared_ptr<Oscillator> findOscillator(const std::string& parameterName) const;

    std::vector<std::shared_ptr<Oscillator>> oscillators;
    std::vector<std::shared_ptr<Parameter>> parameters;
    std::string name = "None";
    std::string id;

private:
    lifecycle::Tracker tracker{"Settings"};
};

// Copies parameter values between two settings of the same kind, matched by position: the three
// value views, the MIDI descriptor text, the favourite flag and the colour components.
void copyParameterValues(Settings& destination, const Settings& source);

// The settings of every video source. "Selector" is made but not listed, so it is neither
// registered, saved nor shown.
class VideoSourceSettings : public Settings {
public:
    // The id argument is not kept: the settings have the fresh id of the base. A config that is
    // not a JSON object (new sources pass the number 0) keeps the defaults.
    VideoSourceSettings(const std::string& sourceId, const nlohmann::json& config);
    // Settings at their defaults under a fresh id: what a shader without a source upstream reads.
    static std::shared_ptr<VideoSourceSettings> makeDefault();

    std::shared_ptr<Parameter> width;     // "width", 720 in 100..2000
    std::shared_ptr<Parameter> height;    // "height", 480 in 100..2000
    std::shared_ptr<Parameter> start;     // "start", 0 in 0..1
    std::shared_ptr<Parameter> end;       // "end", 1 in 0..1
    std::shared_ptr<Parameter> selector;  // "Selector", int 0 in 0..1, not listed
};
