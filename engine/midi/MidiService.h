#pragma once
// MIDI control bindings: which control (by descriptor) drives which parameter (by paramId), the
// MIDI ports, learning, and turning incoming messages into parameter values.
//
// A descriptor names one control: "<port number>:<port name>:<status>:<channel>:<control>:$".
//
// Threads: messages arrive on the MIDI library's thread and are handed to the engine thread
// (its task queue), where they are learned or applied; so do bindings, the configuration save
// that follows one, the learned callback and every parameter write. Ports are opened, watched
// and closed on the engine thread. `lock` guards the two tables, `learnTarget` and
// `learnedCallback`, which the bridge and the tile browser read.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/model/ConfigurableService.h"
#include "platform/midi/ofxMidi.h"

class Parameter;

// One bound control.
struct MidiBinding {
    std::string paramId;
    std::string midiDescriptor;
};

class MidiService : public ofxMidiListener, public ofxMidiConnectionListener, public ConfigurableService {
public:
    // The process-wide service: made on first use (then reset), never destroyed. Opens no port.
    static MidiService* getInstance();

    void reset();
    // The engine tick's last step: opens the ports on the first call, then looks for ports that
    // appeared or vanished about once a second.
    void ensureSetup();
    // Opens every input and output port of the system's MIDI interface (ALSA; JACK when the ALSA
    // sequencer is missing and a JACK server answers; VLR_MIDI_API chooses for tests).
    void setup();
    // Closes and forgets every port and the port watcher; the next ensureSetup opens them again.
    void closePorts();

    // From an input, on the MIDI library's thread: queued for the engine thread.
    void onMidiMessage(ofxMidiMessage& message) override;
    // Port changes, from the port watcher on the engine thread.
    void onInputAdded(std::string name, bool isNetwork) override;
    void onInputRemoved(std::string name, bool isNetwork) override;
    void onOutputAdded(std::string name, bool isNetwork) override;
    void onOutputRemoved(std::string name, bool isNetwork) override;

    // Engine thread: learning binds the next message's control, or applies it to its binding.
    void handleMessage(const ofxMidiMessage& message);

    // Prints "Starting to learn for <name>", drops the parameter's binding and makes it the
    // parameter the next message binds.
    void learn(std::shared_ptr<Parameter> parameter);
    void stopLearning();
    bool isLearning();
    // Prints "Saving <name> for <descriptor>", stores the descriptor on the parameter, records the
    // binding under both keys (a control drives one parameter), announces a configuration change
    // (which autosaves), tells learnedCallback, and ends any learning in progress.
    void bindParameter(std::shared_ptr<Parameter> parameter, const std::string& descriptor);
    // Drops the parameter's binding and its glide; its control stays with another parameter that
    // has learned it since. Leaves the parameter's midiDescriptor as it is.
    void removeBinding(std::shared_ptr<Parameter> parameter);
    bool hasBinding(const std::string& paramId);
    // The binding of a parameter; empty fields when it has none.
    MidiBinding getBinding(const std::string& paramId);
    void setLearnedCallback(std::function<void(const std::string& paramId, const std::string& descriptor)> callback);

    // Sets the parameter from the message (bool parameters toggle), directly or as a glide.
    void applyMessage(const std::string& paramId, const ofxMidiMessage& message);

    static std::string descriptorFor(const ofxMidiMessage& message);
    // Reads a descriptor back: the port number from its front; the status, channel and control
    // from its end, so a port name may hold ":". False for text that is not a descriptor.
    static bool parseDescriptor(const std::string& descriptor, ofxMidiMessage& message);

    // The "midi" section: {paramId: descriptor} per bound control. A load binds every entry whose
    // parameter exists; an entry that is not a readable descriptor is skipped with a line.
    nlohmann::json config() override;
    void loadConfig(const nlohmann::json& section) override;

    struct InputInfo {
        std::string name;
        int port = -1;
        bool open = false;
    };
    std::vector<InputInfo> inputInfos();

    // Guarded by `lock`.
    std::map<std::string, MidiBinding> bindingsByDescriptor;
    std::map<std::string, MidiBinding> bindingsByParamId;
    std::mutex lock;
    bool portsOpened = false;
    std::function<void(const std::string& paramId, const std::string& descriptor)> learnedCallback;
    std::shared_ptr<Parameter> learnTarget;

private:
    MidiService() = default;
    // Steps of setup that may throw: probes, then one input and one output per port.
    void openAllPorts(ofxMidi::Api api);
    // With `lock` held: erases the parameter's binding; its descriptor, nothing when it had none.
    std::optional<std::string> eraseBinding(const Parameter& parameter);
    // Without the lock: the line and the glide's end that follow a removal.
    void afterRemoval(const Parameter& parameter, const std::optional<std::string>& removedDescriptor);

    // Engine-thread state.
    ofxMidi::Api api = ofxMidi::Api::none;
    std::vector<std::unique_ptr<ofxMidiIn>> inputs;
    std::vector<std::unique_ptr<ofxMidiOut>> outputs;
    std::unique_ptr<ofxMidiConnectionWatcher> watcher;
};
