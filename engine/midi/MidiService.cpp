/*
 * Opens the MIDI ports, follows devices as they come and go, and turns incoming messages into
 * parameter changes. A message is posted to the engine thread, reduced to a descriptor text that
 * identifies its control, and then either bound to the parameter being learned or applied to the
 * parameter already bound to it. Bindings are kept in two maps, by descriptor for incoming
 * messages and by parameter id for queries and removal. The mutex covers the learn target, both
 * maps and the learned callback; it is released before other services or callbacks are called,
 * because they may call back in here.
 */
#include "engine/midi/MidiService.h"

#include <algorithm>
#include <charconv>

#include <nlohmann/json.hpp>

#include "engine/midi/MidiSmoothingService.h"
#include "engine/model/ConfigurationChanged.h"
#include "engine/model/EngineQueue.h"
#include "engine/model/Identifiers.h"
#include "engine/model/MidiBindings.h"
#include "engine/model/Parameter.h"
#include "engine/model/ParameterService.h"
#include "platform/kit/ofLog.h"
#include "platform/kit/ofUtils.h"

namespace {

constexpr const char* Module = "MidiService";
constexpr int PitchBend = 224;

// A whole piece of decimal digits with an optional sign; false for anything else.
bool readInt(std::string_view piece, int& out) {
    if (piece.empty()) return false;
    const char* begin = piece.data();
    // from_chars accepts a minus but no plus, so the plus is skipped by hand.
    if (*begin == '+') ++begin;
    const char* end = piece.data() + piece.size();
    auto [rest, error] = std::from_chars(begin, end, out);
    // Requires the whole piece to be used: "12x" fails although `out` already holds 12, and a
    // number too large for int fails through `error`.
    return error == std::errc() && rest == end && begin != end;
}

// Closes and drops the first port of the list with that port name (after `release`); nothing
// without one.
template <class Port, class Release>
void closeFirstNamed(std::vector<std::unique_ptr<Port>>& ports, const std::string& name, Release release) {
    auto it = std::find_if(ports.begin(), ports.end(), [&](const auto& port) { return port->getName() == name; });
    if (it == ports.end()) return;
    (*it)->closePort();
    // The port still exists here, so `release` can detach listeners before erase destroys it.
    release(**it);
    ports.erase(it);
}

// The model binds loaded parameters to their stored controls through this service.
[[maybe_unused]] const bool midiBinderProvided =
    (provideMidiBinder([](const std::shared_ptr<Parameter>& parameter, const std::string& descriptor) {
         // The service is fetched inside the lambda, so registering during static initialisation
         // does not create it yet.
         MidiService::getInstance()->bindParameter(parameter, descriptor);
     }),
     true);

}  // namespace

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
    learnTarget.reset();
    // Makes the next ensureSetup() run setup() again; the bindings are left alone.
    portsOpened = false;
}

// ---------------------------------------------------------------------------------------------
// Ports

void MidiService::ensureSetup() {
    if (!portsOpened) {
        setup();
        // Set even when setup() opened nothing, so a machine without MIDI is probed once and not
        // on each call. closePorts() clears it to allow another attempt.
        portsOpened = true;
        return;
    }
    // Null when MIDI is off or when opening failed before the watcher was made.
    if (!watcher) return;
    // A port that cannot be made (the interface went away) must not end the engine's tick.
    try {
        watcher->poll(ofGetElapsedTimef());
    } catch (const std::exception& e) {
        ofLogError(Module) << "MIDI port change failed: " << e.what();
    }
}

void MidiService::setup() {
    {
        std::lock_guard<std::mutex> guard(lock);
        learnTarget.reset();
    }
    const ofxMidi::Api requested = ofxMidi::apiFromEnvironment(ofxMidi::Api::alsa);
    if (requested == ofxMidi::Api::none) return;
    // Turns an exception from openAllPorts() into false. Ports opened before the throw stay in the
    // lists, which is why the fallback below also checks that both are empty.
    auto attempt = [this](ofxMidi::Api candidate) {
        try {
            openAllPorts(candidate);
            return true;
        } catch (const std::exception& e) {
            ofLogError(Module) << "MIDI port initialization failed: " << e.what();
        } catch (...) {
            ofLogError(Module) << "MIDI port initialization failed (unknown error)";
        }
        return false;
    };
    // Without ALSA's sequencer (a usual machine without sound hardware), a running JACK server
    // (never one started for us) carries MIDI; without either, MIDI is off. Each is one notice.
    if (requested == ofxMidi::Api::alsa && !ofxMidi::alsaSequencerAvailable()) {
        ofLogNotice(Module) << "No ALSA sequencer here: MIDI controllers are reached through a JACK server instead";
        if (!ofxMidi::jackServerRunning()) {
            ofLogNotice(Module) << "No JACK server runs either: MIDI controllers are off; video, audio and the "
                                   "rest of Veloran work";
            return;
        }
        ofLogNotice(Module) << "Using JACK MIDI";
        attempt(ofxMidi::Api::jack);
        return;
    }
    if (attempt(requested)) return;
    // A sequencer that fails to open its ports: a running JACK server may still carry MIDI.
    if (requested == ofxMidi::Api::alsa && inputs.empty() && outputs.empty() && ofxMidi::jackServerRunning()) {
        ofLogNotice(Module) << "Using JACK MIDI";
        attempt(ofxMidi::Api::jack);
    }
}

void MidiService::openAllPorts(ofxMidi::Api candidate) {
    ofxMidiIn inputProbe(ofxMidi::InputClientName, candidate);
    ofxMidiOut outputProbe(ofxMidi::OutputClientName, candidate);
    inputProbe.listInPorts();
    outputProbe.listOutPorts();
    // Must precede the loops: onInputAdded() and onOutputAdded() ignore ports while `api` is none.
    // It follows the probes, so a probe that throws leaves `api` unchanged.
    api = candidate;
    for (const std::string& name : inputProbe.getInPortList())
        if (ofxMidi::takesPort(name)) onInputAdded(name, false);
    for (const std::string& name : outputProbe.getOutPortList())
        if (ofxMidi::takesPort(name)) onOutputAdded(name, false);
    // Made after the ports, so the first look finds them already open. If opening one throws, this
    // line is not reached.
    watcher = std::make_unique<ofxMidiConnectionWatcher>(candidate, this);
    watcher->pollNow();  // the lists as they are now; later looks report the changes
}

void MidiService::closePorts() {
    // The watcher goes first, so it can report no port change while the lists are being emptied.
    // Bindings survive and work again once ports are reopened.
    watcher.reset();
    for (auto& input : inputs) input->removeListener(this);
    inputs.clear();
    outputs.clear();
    api = ofxMidi::Api::none;
    portsOpened = false;
}

void MidiService::onInputAdded(std::string name, bool) {
    // Checked here as well as in openAllPorts(), because the watcher calls this directly for
    // devices plugged in later.
    if (!ofxMidi::takesPort(name) || api == ofxMidi::Api::none) return;
    auto input = std::make_unique<ofxMidiIn>(ofxMidi::InputClientName, api);
    input->openPort(name);
    input->addListener(this);
    // Listed only once open: if openPort() throws, the unique_ptr destroys the port and the list
    // stays as it was. Names are not checked for duplicates, so two ports of one name make two
    // entries, and each removal drops one.
    inputs.push_back(std::move(input));
}

void MidiService::onInputRemoved(std::string name, bool) {
    // The listener is detached after closing and before the port is destroyed.
    closeFirstNamed(inputs, name, [this](ofxMidiIn& input) { input.removeListener(this); });
}

void MidiService::onOutputAdded(std::string name, bool) {
    if (!ofxMidi::takesPort(name) || api == ofxMidi::Api::none) return;
    auto output = std::make_unique<ofxMidiOut>(ofxMidi::OutputClientName, api);
    output->openPort(name);
    outputs.push_back(std::move(output));
}

void MidiService::onOutputRemoved(std::string name, bool) {
    closeFirstNamed(outputs, name, [](ofxMidiOut&) {});
}

std::vector<MidiService::InputInfo> MidiService::inputInfos() {
    std::vector<InputInfo> infos;
    // Copies the details out, so callers hold no reference to a port that a later removal
    // destroys.
    for (const auto& input : inputs) infos.push_back({input->getName(), input->getPort(), input->isOpen()});
    return infos;
}

// ---------------------------------------------------------------------------------------------
// Messages

void MidiService::onMidiMessage(ofxMidiMessage& message) {
    // Learning saves the configuration, which reads every service, and applying writes
    // parameters: both belong to the engine thread.
    postToEngine([message] { MidiService::getInstance()->handleMessage(message); });
}

// Runs on the engine thread. While a parameter is being learned, the message only creates the
// binding and its value is not applied; otherwise a message from an unbound control is dropped
// silently.
void MidiService::handleMessage(const ofxMidiMessage& message) {
    const std::string descriptor = descriptorFor(message);
    std::shared_ptr<Parameter> target;
    std::string paramId;
    {
        std::lock_guard<std::mutex> guard(lock);
        // The target and id are copied out under the lock and used after it is released:
        // bindParameter() takes the same mutex, which is not recursive, so calling it from inside
        // would deadlock.
        target = learnTarget;
        if (!target) {
            auto it = bindingsByDescriptor.find(descriptor);
            if (it != bindingsByDescriptor.end()) paramId = it->second.paramId;
        }
    }
    if (target)
        bindParameter(target, descriptor);
    else if (!paramId.empty())
        applyMessage(paramId, message);
}

void MidiService::applyMessage(const std::string& paramId, const ofxMidiMessage& message) {
    auto parameter = ParameterService::getInstance()->getParameter(paramId);
    if (!parameter) {
        logFormatted("MIDI message for %s dropped: the parameter no longer exists", paramId.c_str());
        return;
    }
    if (parameter->type == ParameterType::bool_) {
        // A bool parameter flips on each matching message, whatever value the message carries.
        parameter->setBoolValue(!parameter->boolValue.load());
        return;
    }
    // Scales to 0..1: pitch bend is a 14-bit value (0..16383), other messages carry 7 bits
    // (0..127).
    const float v = static_cast<float>(message.value / (message.status == PitchBend ? 16383.0 : 127.0));
    auto* smoothing = MidiSmoothingService::getInstance();
    if (smoothing->isEnabled() && smoothing->getDurationMs() > 0.0f)
        smoothing->setTarget(parameter, v);
    else
        parameter->setValue(parameter->min + v * (parameter->max - parameter->min));
}

std::string MidiService::descriptorFor(const ofxMidiMessage& message) {
    // The message's value is left out on purpose, so every position of one knob yields the same
    // key. Port 1 named "Pad" with status 176, channel 1 and control 7 gives "1:Pad:176:1:7:$".
    // parseDescriptor() must be changed along with this layout.
    return std::to_string(message.portNum) + ":" + message.portName + ":" + std::to_string(message.status) + ":" +
           std::to_string(message.channel) + ":" + std::to_string(message.control) + ":$";
}

bool MidiService::parseDescriptor(const std::string& descriptor, ofxMidiMessage& message) {
    std::string_view text(descriptor);
    // The ending is optional, so a text without it is read too.
    if (text.size() >= 2 && text.substr(text.size() - 2) == ":$") text.remove_suffix(2);
    // port ":" name ":" status ":" channel ":" control, where only the name may hold ":".
    const size_t afterPort = text.find(':');
    if (afterPort == std::string_view::npos) return false;
    size_t cuts[3];
    size_t end = text.size();
    // Cuts from the right because the name may contain colons. "1:USB:Pad:176:1:7" is cut before
    // 7, before 1 and before 176, which leaves "USB:Pad" between the first colon and the last cut.
    // A cut that reaches the first colon means too few fields.
    for (size_t& cut : cuts) {
        if (end == 0) return false;
        cut = text.rfind(':', end - 1);
        if (cut == std::string_view::npos || cut <= afterPort) return false;
        end = cut;
    }
    // cuts[0] precedes the control, cuts[1] the channel, cuts[2] the status.
    ofxMidiMessage parsed;
    if (!readInt(text.substr(0, afterPort), parsed.portNum) ||
        !readInt(text.substr(cuts[2] + 1, cuts[1] - cuts[2] - 1), parsed.status) ||
        !readInt(text.substr(cuts[1] + 1, cuts[0] - cuts[1] - 1), parsed.channel) ||
        !readInt(text.substr(cuts[0] + 1), parsed.control))
        return false;
    parsed.portName = std::string(text.substr(afterPort + 1, cuts[2] - afterPort - 1));
    // Written only on success; after a false return the caller's message is untouched.
    message = std::move(parsed);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Learning and bindings

void MidiService::learn(std::shared_ptr<Parameter> parameter) {
    if (!parameter) return;
    logFormatted("Starting to learn for %s", parameter->name.c_str());
    std::optional<std::string> removed;
    {
        std::lock_guard<std::mutex> guard(lock);
        // The old binding goes as soon as learning starts, so the former control no longer moves
        // the parameter. Erasing and setting the target share one lock, so no message is handled
        // between them.
        removed = eraseBinding(*parameter);
        learnTarget = parameter;
    }
    afterRemoval(*parameter, removed);
}

void MidiService::stopLearning() {
    std::lock_guard<std::mutex> guard(lock);
    // Does not bring back the binding that learn() erased.
    learnTarget.reset();
}

bool MidiService::isLearning() {
    std::lock_guard<std::mutex> guard(lock);
    return learnTarget != nullptr;
}

// Shared by learning, loading and the model's binder. The maps are filled before anyone is
// notified, so a listener that reads the bindings sees the new one.
void MidiService::bindParameter(std::shared_ptr<Parameter> parameter, const std::string& descriptor) {
    if (!parameter) return;
    logFormatted("Saving %s for %s", parameter->name.c_str(), descriptor.c_str());
    parameter->midiDescriptor = descriptor;
    {
        std::lock_guard<std::mutex> guard(lock);
        MidiBinding binding{parameter->paramId, descriptor};
        // A control drives one parameter: binding it again replaces the former owner in this map.
        bindingsByDescriptor[descriptor] = binding;
        bindingsByParamId[parameter->paramId] = binding;
    }
    // Outside the lock: saving reads this service's bindings back.
    configurationChanged().notify();
    std::function<void(const std::string&, const std::string&)> callback;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Copied under the lock and called outside it, so the callback may use this service and
        // may be replaced meanwhile.
        callback = learnedCallback;
    }
    if (callback) callback(parameter->paramId, descriptor);
    std::lock_guard<std::mutex> guard(lock);
    // Learning ends last, so isLearning() is still true while the listeners and the callback run.
    learnTarget.reset();
}

// The caller must hold `lock`. Returns the descriptor that was removed, or nullopt when the
// parameter had none, for afterRemoval() to report once the lock is released.
std::optional<std::string> MidiService::eraseBinding(const Parameter& parameter) {
    auto bound = bindingsByParamId.find(parameter.paramId);
    if (bound == bindingsByParamId.end()) return std::nullopt;
    // A copy, since the entry it comes from is erased below.
    std::string descriptor = bound->second.midiDescriptor;
    // The control may have been learned by another parameter since: it keeps it.
    auto byDescriptor = bindingsByDescriptor.find(descriptor);
    // If P was bound to a control and Q learned it later, the descriptor map names Q while P's own
    // entry still holds that descriptor. Removing P must then leave Q's entry in place.
    if (byDescriptor != bindingsByDescriptor.end() && byDescriptor->second.paramId == parameter.paramId)
        bindingsByDescriptor.erase(byDescriptor);
    bindingsByParamId.erase(bound);
    return descriptor;
}

void MidiService::afterRemoval(const Parameter& parameter, const std::optional<std::string>& removedDescriptor) {
    if (!removedDescriptor) {
        logFormatted("No need to remove %s", parameter.name.c_str());
        return;
    }
    logFormatted("Removed %s from %s", parameter.name.c_str(), removedDescriptor->c_str());
    // Call without holding `lock`, as this enters another service. It cancels any transition still
    // under way for the parameter.
    MidiSmoothingService::getInstance()->cancelTransition(parameter.paramId);
}

void MidiService::removeBinding(std::shared_ptr<Parameter> parameter) {
    if (!parameter) return;
    std::optional<std::string> removed;
    {
        std::lock_guard<std::mutex> guard(lock);
        removed = eraseBinding(*parameter);
    }
    afterRemoval(*parameter, removed);
}

bool MidiService::hasBinding(const std::string& paramId) {
    std::lock_guard<std::mutex> guard(lock);
    return bindingsByParamId.count(paramId) > 0;
}

MidiBinding MidiService::getBinding(const std::string& paramId) {
    std::lock_guard<std::mutex> guard(lock);
    auto it = bindingsByParamId.find(paramId);
    // An unbound id gives a default MidiBinding; use hasBinding() to tell the cases apart.
    return it == bindingsByParamId.end() ? MidiBinding{} : it->second;
}

void MidiService::setLearnedCallback(std::function<void(const std::string&, const std::string&)> callback) {
    std::lock_guard<std::mutex> guard(lock);
    // An empty function switches the callback off, as bindParameter() tests it before calling.
    learnedCallback = std::move(callback);
}

// ---------------------------------------------------------------------------------------------
// Configuration

nlohmann::json MidiService::config() {
    nlohmann::json section = nlohmann::json::object();
    std::lock_guard<std::mutex> guard(lock);
    // Goes by descriptor, so a parameter whose control was taken over by another is not written.
    // The result maps parameter ids to descriptors, the form loadConfig() reads.
    for (const auto& [descriptor, binding] : bindingsByDescriptor) section[binding.paramId] = binding.midiDescriptor;
    return section;
}

void MidiService::loadConfig(const nlohmann::json& section) {
    // A null section counts as nothing saved. Loading adds to the present bindings and does not
    // clear them first.
    if (section.is_null()) return;
    if (!section.is_object()) {
        logFormatted("MIDI config is not an object: nothing loaded");
        return;
    }
    for (const auto& [paramId, value] : section.items()) {
        if (!value.is_string()) {
            logFormatted("Skipping the MIDI binding of %s: its descriptor is not a text", paramId.c_str());
            continue;
        }
        auto parameter = ParameterService::getInstance()->getParameter(paramId);
        // An id without a parameter is passed over without a log line.
        if (!parameter) continue;
        ofxMidiMessage message;
        const auto& text = value.get_ref<const std::string&>();
        if (!parseDescriptor(text, message)) {
            logFormatted("Skipping the MIDI binding of %s: unreadable descriptor \"%s\"", paramId.c_str(), text.c_str());
            continue;
        }
        // The descriptor is rebuilt from the parsed fields, so a stored text without ":$" or with
        // "+7" for 7 becomes exactly the key that handleMessage() looks up. Each entry takes the
        // full bindParameter() path, including its notifications and the end of any learning.
        bindParameter(parameter, descriptorFor(message));
    }
    logFormatted("Loaded MIDI config.");
}
