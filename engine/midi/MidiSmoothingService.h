#pragma once
// Glides of MIDI-driven parameters: each new MIDI value of a parameter becomes a short glide from
// where the parameter is to the new value, advanced once per engine tick with an ease-out curve
// (1 - (1 - t)^3). Off by default; while off, or with a duration of 0, MIDI values are set
// directly.
//
// Threads: every call runs on the engine thread except the start-up load; `lock` guards the
// glides all the same, and the flag and the duration are atomics the bridge's getters read.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/model/ConfigurableService.h"

class Parameter;

struct SmoothingTransition {
    std::weak_ptr<Parameter> parameter;  // the glide does not keep the parameter alive
    float startValue = 0.0f;
    float targetValue = 0.0f;
    double startTime = 0.0;  // seconds of `clock`
    float duration = 0.0f;   // seconds
};

class MidiSmoothingService : public ConfigurableService {
public:
    static constexpr float MaxDurationMs = 4000.0f;

    static MidiSmoothingService* getInstance();

    // Switching off lands every glide on its target at the next update.
    void setEnabled(bool on);
    bool isEnabled() const { return enabled.load(); }
    // Kept within 0 to 4000; a value that is not a finite number is ignored.
    void setDurationMs(float ms);
    float getDurationMs() const { return durationMs.load(); }
    // Starts or restarts the parameter's glide to min + v * (max - min).
    void setTarget(const std::shared_ptr<Parameter>& parameter, float v);
    void cancelTransition(const std::string& paramId);
    // Advances every glide; a glide at its end sets the target exactly and ends.
    void update();
    bool isGliding(const std::string& paramId);

    // {"enabled": bool, "durationMs": number}; a load takes each key only with its own type.
    nlohmann::json config() override;
    void loadConfig(const nlohmann::json& section) override;

    // Seconds of the engine's elapsed-time clock; tests drive their own.
    std::function<double()> clock;

    std::atomic<bool> enabled{false};
    std::atomic<float> durationMs{80.0f};

private:
    MidiSmoothingService();

    std::mutex lock;
    std::map<std::string, SmoothingTransition> transitions;  // by paramId, guarded by lock
    std::atomic<size_t> transitionCount{0};
};
