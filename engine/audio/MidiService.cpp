/*
 * Keeps each MIDI binding in two maps, by descriptor and by parameter id, which bindParameter
 * fills under one lock. The mutex is not recursive, so bindParameter takes it in short stretches
 * and lets go of it around the configuration notice and the callback.
 */
#include "engine/audio/MidiService.h"

#include "engine/model/ConfigurationChanged.h"
#include "engine/model/Identifiers.h"
#include "engine/model/Parameter.h"

MidiService* MidiService::getInstance() {
    static MidiService* instance = [] {
        auto* service = new MidiService();  // lives until the process ends
        service->reset();
        return service;
    }();
    return instance;
}

void MidiService::reset() {
    std::lock_guard<std::mutex> guard(lock);
    // Ends learning only; both binding maps and learnedCallback stay as they are.
    learnTarget.reset();
    portsOpened = false;
}

void MidiService::bindParameter(std::shared_ptr<Parameter> parameter, const std::string& descriptor) {
    if (!parameter) return;
    logFormatted("Saving %s for %s", parameter->name.c_str(), descriptor.c_str());
    parameter->midiDescriptor = descriptor;
    {
        std::lock_guard<std::mutex> guard(lock);
        MidiBinding binding{parameter->paramId, descriptor};
        bindingsByDescriptor[descriptor] = binding;
        bindingsByParamId[parameter->paramId] = binding;
    }
    // Outside the lock: saving reads this service's bindings back.
    configurationChanged().notify();
    std::function<void(const std::string&, const std::string&)> callback;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Copied under the lock and called outside it, so the callback may use this service, and
        // replacing learnedCallback meanwhile does not disturb the call.
        callback = learnedCallback;
    }
    if (callback) callback(parameter->paramId, descriptor);
    std::lock_guard<std::mutex> guard(lock);
    learnTarget.reset();
}

bool MidiService::hasBinding(const std::string& paramId) {
    std::lock_guard<std::mutex> guard(lock);
    return bindingsByParamId.count(paramId) > 0;
}

MidiBinding MidiService::getBinding(const std::string& paramId) {
    std::lock_guard<std::mutex> guard(lock);
    auto it = bindingsByParamId.find(paramId);
    return it == bindingsByParamId.end() ? MidiBinding{} : it->second;
}
