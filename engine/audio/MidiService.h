#pragma once
// MIDI control bindings: which control (by descriptor) drives which parameter (by paramId).
// Ports, learning and message handling come with the MIDI input itself.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class Parameter;

// One bound control.
struct MidiBinding {
    std::string paramId;
    std::string midiDescriptor;
};

class MidiService {
public:
    // The process-wide service: made on first use (then reset), never destroyed. Opens no port.
    static MidiService* getInstance();

    void reset();
    // Prints "Saving <name> for <descriptor>", stores the descriptor on the parameter, records the
    // binding under both keys (a control drives one parameter), announces a configuration change
    // (which autosaves), tells learnedCallback, and ends any learning in progress.
    void bindParameter(std::shared_ptr<Parameter> parameter, const std::string& descriptor);
    bool hasBinding(const std::string& paramId);
    // The binding of a parameter; empty fields when it has none.
    MidiBinding getBinding(const std::string& paramId);

    // Guarded by `lock`.
    std::map<std::string, MidiBinding> bindingsByDescriptor;
    std::map<std::string, MidiBinding> bindingsByParamId;
    std::mutex lock;
    bool portsOpened = false;
    std::function<void(const std::string& paramId, const std::string& descriptor)> learnedCallback;
    std::shared_ptr<Parameter> learnTarget;

private:
    MidiService() = default;
};
