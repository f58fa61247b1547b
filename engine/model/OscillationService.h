#pragma once
// The registry of oscillators, each kept under the paramId of the parameter it drives; ticks the
// switched-on ones once per frame (gated by the process-wide oscillation switch, which the layout
// keeps as its "oscillationEnabled") and owns the "osc" section of the configuration. Engine
// thread only, apart from the switch; no lock.
#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/model/ConfigurableService.h"
#include "engine/model/Oscillator.h"
#include "engine/model/Parameter.h"

class OscillationService : public ConfigurableService {
public:
    static OscillationService* getInstance();
    OscillationService() = default;

    // The switch that lets oscillators move at all, shared by every instance; on at start-up.
    // Readable and writable from any thread.
    static std::atomic<bool>& oscillationSwitch();

    // Stores the oscillator under its target's current paramId (replacing what was there) and
    // lists it as active when it is switched on.
    void addOscillator(const std::shared_ptr<Oscillator>& oscillator);
    // Moves the entry under previousId to the target's current paramId, when that entry holds
    // this oscillator; used when a loaded document changes a parameter's id.
    void rekeyOscillator(const std::string& previousId, const std::shared_ptr<Oscillator>& oscillator);
    // Per frame: ticks the active oscillators in the order they were switched on.
    void update();
    // Sets "enabled"'s boolValue only, and adds to or removes from the active list.
    void setOscillatorEnabled(const std::shared_ptr<Oscillator>& oscillator, bool isEnabled);
    // The tile browser's selection toggle: selecting switches the oscillator on; announces a
    // configuration change (which autosaves).
    void selectOscillator(const std::shared_ptr<Oscillator>& oscillator, const std::shared_ptr<Parameter>& parameter);
    std::shared_ptr<Oscillator> getOscillator(const std::shared_ptr<Parameter>& parameter) const;
    // Switches off and forgets the oscillators of the listed parameters.
    void removeOscillators(const std::vector<std::shared_ptr<Parameter>>& list);
    // Every registered oscillator whose "enabled" is on, ordered by object identity.
    std::set<std::shared_ptr<Oscillator>> getActiveOscillators() const;

    // The "osc" section: {paramId: {"freq", "minOutput", "maxOutput", "waveShape"}} for every
    // switched-on waveform oscillator, in ascending id order.
    nlohmann::json config() override;
    // Restores the section: sets frequency, output range and wave shape (missing: sine) of each
    // named waveform oscillator and switches it on. A wrongly shaped section raises the JSON
    // library's type error before anything is applied.
    void loadConfig(const nlohmann::json& section) override;

    std::shared_ptr<Oscillator> selectedOscillator;
    std::map<std::string, std::shared_ptr<Oscillator>> oscillators;
    std::vector<std::shared_ptr<Oscillator>> activeOscillators;

private:
    void activate(const std::shared_ptr<Oscillator>& oscillator);
};
