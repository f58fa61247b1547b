#include "platform/midi/ofxMidi.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <type_traits>

#include "platform/kit/ofLog.h"
#include "platform/midi/JackMidi.h"

namespace ofxMidi {

const char* const InputClientName = "ofxMidiIn Client";
const char* const OutputClientName = "ofxMidiOut Client";

namespace {

struct ApiName {
    Api api;
    const char* name;
};
constexpr ApiName ApiNames[] = {{Api::none, "none"}, {Api::alsa, "alsa"}, {Api::jack, "jack"}};

// "name" or "name-<digits>": JACK numbers further clients that ask for a name already taken.
bool isClientNamed(const std::string& client, const std::string& name) {
    if (client.compare(0, name.size(), name) != 0) return false;
    if (client.size() == name.size()) return true;
    if (client[name.size()] != '-' || client.size() == name.size() + 1) return false;
    return std::all_of(client.begin() + static_cast<std::ptrdiff_t>(name.size()) + 1, client.end(),
                       [](unsigned char c) { return std::isdigit(c) != 0; });
}

}  // namespace

Api apiFromEnvironment(Api fallback) {
    const char* value = std::getenv("VLR_MIDI_API");
    if (!value) return fallback;
    for (const ApiName& entry : ApiNames)
        if (std::strcmp(value, entry.name) == 0) return entry.api;
    return fallback;
}

const char* apiName(Api api) {
    for (const ApiName& entry : ApiNames)
        if (entry.api == api) return entry.name;
    return "none";
}

namespace {

// ALSA's and JACK's libraries print their own lines on standard error ("cannot open /dev/snd/seq",
// "attempt to connect to server failed") when there is no sequencer or no server, which is usual;
// the MIDI service says once what that means, so their lines go to the verbose log.
void alsaLine(const char* file, int line, const char* function, int error, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ofLogVerbose("ALSA") << function << ": " << text;
}
void jackLine(const char* text) { ofLogVerbose("JACK") << text; }

void quietLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        snd_lib_error_set_handler(&alsaLine);
        jack_set_error_function(&jackLine);
        jack_set_info_function(&jackLine);
    });
}

}  // namespace

bool alsaSequencerAvailable() {
    quietLibraries();
    snd_seq_t* sequencer = nullptr;
    if (snd_seq_open(&sequencer, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) return false;
    snd_seq_close(sequencer);
    return true;
}

bool jackServerRunning() {
    quietLibraries();
    jack_status_t status{};
    jack_client_t* client = jack_client_open("veloran-probe", JackNoStartServer, &status);
    if (!client) return false;
    jack_client_close(client);
    return true;
}

bool isOwnPort(const std::string& portName) {
    const std::string client = portName.substr(0, portName.find(':'));
    return isClientNamed(client, InputClientName) || isClientNamed(client, OutputClientName);
}

namespace {
std::function<bool(const std::string&)>& narrowing() {
    static std::function<bool(const std::string&)> accepts;
    return accepts;
}
}  // namespace

bool takesPort(const std::string& portName) {
    return !isOwnPort(portName) && (!narrowing() || narrowing()(portName));
}

void narrowPorts(std::function<bool(const std::string& portName)> accepts) { narrowing() = std::move(accepts); }

}  // namespace ofxMidi

// ---------------------------------------------------------------------------------------------
// Messages

namespace {

// The data bytes a status byte asks for; -1 for the kinds that inputs filter out.
int dataBytesFor(uint8_t status) {
    if (status < 0xF0) {
        switch (status & 0xF0) {
            case 0xC0:  // program change
            case 0xD0:  // channel pressure
                return 1;
            default:
                return 2;
        }
    }
    switch (status) {
        case 0xF0:  // system exclusive and its end
        case 0xF7:
        case 0xF1:  // time code
        case 0xF8:  // clock
        case 0xFE:  // active sensing
            return -1;
        case 0xF2:  // song position
            return 2;
        case 0xF3:  // song select
            return 1;
        default:
            return 0;
    }
}

}  // namespace

bool ofxMidiMessage::fromBytes(const uint8_t* bytes, size_t size, ofxMidiMessage& message) {
    if (!bytes || size == 0 || bytes[0] < 0x80) return false;
    const uint8_t first = bytes[0];
    const int data = dataBytesFor(first);
    if (data < 0 || size != static_cast<size_t>(data) + 1) return false;
    for (size_t i = 1; i < size; ++i)
        if (bytes[i] >= 0x80) return false;
    const int d1 = data >= 1 ? bytes[1] : 0;
    const int d2 = data >= 2 ? bytes[2] : 0;

    ofxMidiMessage m;
    m.portNum = message.portNum;
    m.portName = std::move(message.portName);
    if (first < 0xF0) {
        m.status = first & 0xF0;
        m.channel = (first & 0x0F) + 1;
    } else {
        m.status = first;
    }
    switch (m.status) {
        case 0x80:  // note off
        case 0x90:  // note on
            m.pitch = d1;
            m.velocity = d2;
            break;
        case 0xA0:  // polyphonic pressure
            m.pitch = d1;
            m.value = d2;
            break;
        case 0xB0:  // control change
            m.control = d1;
            m.value = d2;
            break;
        case 0xC0:  // program change
        case 0xD0:  // channel pressure
        case 0xF3:  // song select
            m.value = d1;
            break;
        case 0xE0:  // pitch bend
        case 0xF2:  // song position
            m.value = d2 * 128 + d1;
            break;
        default:
            break;
    }
    message = std::move(m);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Ports

namespace {

constexpr const char* Module = "ofxMidi";
constexpr const char* InputPortName = "Veloran Input";
constexpr const char* OutputPortName = "Veloran Output";

using Receive = std::function<void(const uint8_t* bytes, size_t size)>;

// One input or output of one interface: the ports it can connect to, one connection at a time.
class Connection {
public:
    virtual ~Connection() = default;
    virtual std::vector<std::string> portNames() = 0;
    // Connects to the port listed under that number and name; false, logged, when it failed.
    virtual bool open(unsigned int number, const std::string& name) = 0;
    virtual void close() = 0;
};

void logRtMidiError(RtMidiError::Type type, const std::string& text, void*) {
    if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING)
        ofLogWarning(Module) << text;
    else
        ofLogError(Module) << text;
}

// ALSA's sequencer through RtMidi (RtMidiIn or RtMidiOut). The constructor throws without one.
template <class Rt>
class RtMidiConnection : public Connection {
public:
    RtMidiConnection(const std::string& clientName, const char* ownPortName, Receive receive)
        : receive(std::move(receive)), ownPortName(ownPortName), midi(RtMidi::LINUX_ALSA, clientName) {
        // From here on RtMidi reports failures through the log instead of throwing.
        midi.setErrorCallback(&logRtMidiError, nullptr);
        if constexpr (std::is_same_v<Rt, RtMidiIn>) {
            midi.ignoreTypes(true, true, true);  // system exclusive, time code and clock, active sensing
            midi.setCallback(&RtMidiConnection::received, this);
        }
    }

    std::vector<std::string> portNames() override {
        std::vector<std::string> names;
        const unsigned int count = midi.getPortCount();
        for (unsigned int i = 0; i < count; ++i) names.push_back(midi.getPortName(i));
        return names;
    }

    bool open(unsigned int number, const std::string&) override {
        if (midi.isPortOpen()) midi.closePort();
        try {
            midi.openPort(number, ownPortName);
        } catch (const std::exception& e) {
            ofLogError(Module) << "Could not open port " << number << ": " << e.what();
            return false;
        }
        return midi.isPortOpen();
    }

    void close() override { midi.closePort(); }

private:
    static void received(double, std::vector<unsigned char>* bytes, void* self) {
        auto* connection = static_cast<RtMidiConnection*>(self);
        if (bytes && connection->receive) connection->receive(bytes->data(), bytes->size());
    }

    Receive receive;
    const char* ownPortName;
    Rt midi;  // last: closing it ends its thread before the members above go
};

// A JACK server through a client of this program's own (see JackMidi.h).
class JackConnection : public Connection {
public:
    JackConnection(const std::string& clientName, bool input, Receive receive)
        : input(input),
          receive(std::move(receive)),
          jack(clientName, input ? ofxMidi::JackMidiClient::Port::input : ofxMidi::JackMidiClient::Port::output,
               input ? InputPortName : OutputPortName,
               input ? ofxMidi::JackMidiClient::Process([this](void* buffer, jack_nframes_t) { deliver(buffer); })
                     : ofxMidi::JackMidiClient::Process()) {}

    std::vector<std::string> portNames() override { return input ? jack.sources() : jack.destinations(); }

    // By name: the numbers shift as other ports come and go.
    bool open(unsigned int, const std::string& name) override {
        jack.disconnect();
        return jack.connect(name);
    }

    void close() override { jack.disconnect(); }

private:
    void deliver(void* buffer) {
        if (!receive) return;
        const uint32_t count = jack_midi_get_event_count(buffer);
        for (uint32_t i = 0; i < count; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, i) == 0) receive(event.buffer, event.size);
        }
    }

    bool input;
    Receive receive;
    ofxMidi::JackMidiClient jack;  // last: closing it ends its process calls before the members above go
};

std::unique_ptr<Connection> makeConnection(ofxMidi::Api api, const std::string& clientName, bool input,
                                           Receive receive) {
    switch (api) {
        case ofxMidi::Api::alsa:
            if (input) return std::make_unique<RtMidiConnection<RtMidiIn>>(clientName, InputPortName, std::move(receive));
            return std::make_unique<RtMidiConnection<RtMidiOut>>(clientName, OutputPortName, Receive());
        case ofxMidi::Api::jack:
            return std::make_unique<JackConnection>(clientName, input, std::move(receive));
        default:
            throw std::runtime_error("MIDI is switched off (VLR_MIDI_API=none)");
    }
}

// Logs the ports there are to connect to, by their numbers in the list; this program's own ports
// (its inputs' and outputs', the probes') are none of them.
void listPorts(Connection& connection, const char* what) {
    const auto names = connection.portNames();
    const auto others = size_t(std::count_if(names.begin(), names.end(), [](const std::string& name) {
        return !ofxMidi::isOwnPort(name);
    }));
    ofLogNotice(Module) << others << " " << what << " ports available";
    for (size_t i = 0; i < names.size(); ++i)
        if (!ofxMidi::isOwnPort(names[i])) ofLogNotice(Module) << i << ": " << names[i];
}

// The index of the name in the current list; -1, logged, when it is not there.
int indexOfPort(Connection& connection, const std::string& name, const char* what) {
    const auto names = connection.portNames();
    auto it = std::find(names.begin(), names.end(), name);
    if (it != names.end()) return static_cast<int>(it - names.begin());
    ofLogError(Module) << "Could not open " << what << " port \"" << name << "\": no such port";
    return -1;
}

// What an open port is connected to, shared by the port and (for inputs) the MIDI thread.
struct PortState {
    int number = -1;
    std::string name;
    bool open = false;
};

// Opens the port by number; true and `state` filled when it opened.
bool openConnection(Connection& connection, unsigned int number, PortState& state) {
    std::string name;
    try {
        const auto names = connection.portNames();
        if (number >= names.size()) {
            ofLogError(Module) << "Could not open port " << number << ": no such port";
            return false;
        }
        name = names[number];
        if (!connection.open(number, name)) return false;
    } catch (const std::exception& e) {
        ofLogError(Module) << "Could not open port " << number << ": " << e.what();
        return false;
    }
    state.number = static_cast<int>(number);
    state.name = name;
    state.open = true;
    return true;
}

}  // namespace

struct ofxMidiIn::Impl {
    // Guards the port state and the listeners against the MIDI thread.
    mutable std::mutex lock;
    PortState state;
    std::vector<ofxMidiListener*> listeners;
    std::unique_ptr<Connection> connection;

    void received(const uint8_t* bytes, size_t size) {
        ofxMidiMessage message;
        std::lock_guard<std::mutex> guard(lock);
        message.portNum = state.number;
        message.portName = state.name;
        if (!ofxMidiMessage::fromBytes(bytes, size, message)) return;
        for (ofxMidiListener* listener : listeners) listener->onMidiMessage(message);
    }
};

ofxMidiIn::ofxMidiIn(const std::string& clientName, ofxMidi::Api api) : impl(std::make_unique<Impl>()) {
    Impl* self = impl.get();
    impl->connection = makeConnection(api, clientName, true,
                                      [self](const uint8_t* bytes, size_t size) { self->received(bytes, size); });
}

ofxMidiIn::~ofxMidiIn() {
    // Closing the connection first ends its thread, so no call reaches the state after this.
    impl->connection.reset();
}

void ofxMidiIn::listInPorts() { listPorts(*impl->connection, "input"); }
unsigned int ofxMidiIn::getNumInPorts() { return static_cast<unsigned int>(impl->connection->portNames().size()); }
std::vector<std::string> ofxMidiIn::getInPortList() { return impl->connection->portNames(); }

bool ofxMidiIn::openPort(unsigned int portNumber) {
    PortState opened;
    {
        std::lock_guard<std::mutex> guard(impl->lock);
        impl->state = PortState{};
    }
    if (!openConnection(*impl->connection, portNumber, opened)) return false;
    std::lock_guard<std::mutex> guard(impl->lock);
    impl->state = opened;
    return true;
}

bool ofxMidiIn::openPort(const std::string& portName) {
    const int index = indexOfPort(*impl->connection, portName, "input");
    return index >= 0 && openPort(static_cast<unsigned int>(index));
}

void ofxMidiIn::closePort() {
    impl->connection->close();
    std::lock_guard<std::mutex> guard(impl->lock);
    impl->state.open = false;
}

int ofxMidiIn::getPort() const {
    std::lock_guard<std::mutex> guard(impl->lock);
    return impl->state.number;
}

std::string ofxMidiIn::getName() const {
    std::lock_guard<std::mutex> guard(impl->lock);
    return impl->state.name;
}

bool ofxMidiIn::isOpen() const {
    std::lock_guard<std::mutex> guard(impl->lock);
    return impl->state.open;
}

void ofxMidiIn::addListener(ofxMidiListener* listener) {
    std::lock_guard<std::mutex> guard(impl->lock);
    if (listener && std::find(impl->listeners.begin(), impl->listeners.end(), listener) == impl->listeners.end())
        impl->listeners.push_back(listener);
}

void ofxMidiIn::removeListener(ofxMidiListener* listener) {
    std::lock_guard<std::mutex> guard(impl->lock);
    impl->listeners.erase(std::remove(impl->listeners.begin(), impl->listeners.end(), listener),
                          impl->listeners.end());
}

struct ofxMidiOut::Impl {
    std::unique_ptr<Connection> connection;
    PortState state;
};

ofxMidiOut::ofxMidiOut(const std::string& clientName, ofxMidi::Api api) : impl(std::make_unique<Impl>()) {
    impl->connection = makeConnection(api, clientName, false, Receive());
}

ofxMidiOut::~ofxMidiOut() = default;

void ofxMidiOut::listOutPorts() { listPorts(*impl->connection, "output"); }
unsigned int ofxMidiOut::getNumOutPorts() { return static_cast<unsigned int>(impl->connection->portNames().size()); }
std::vector<std::string> ofxMidiOut::getOutPortList() { return impl->connection->portNames(); }

bool ofxMidiOut::openPort(unsigned int portNumber) {
    impl->state = PortState{};
    return openConnection(*impl->connection, portNumber, impl->state);
}

bool ofxMidiOut::openPort(const std::string& portName) {
    const int index = indexOfPort(*impl->connection, portName, "output");
    return index >= 0 && openPort(static_cast<unsigned int>(index));
}

void ofxMidiOut::closePort() {
    impl->connection->close();
    impl->state.open = false;
}

int ofxMidiOut::getPort() const { return impl->state.number; }
std::string ofxMidiOut::getName() const { return impl->state.name; }
bool ofxMidiOut::isOpen() const { return impl->state.open; }

// ---------------------------------------------------------------------------------------------
// Port changes

namespace {

std::vector<std::string> takenPorts(std::vector<std::string> names) {
    const auto passed = [](const std::string& name) { return !ofxMidi::takesPort(name); };
    names.erase(std::remove_if(names.begin(), names.end(), passed), names.end());
    return names;
}

// Calls `report` for each name of `from` that `in` lacks.
template <class Report>
void eachMissing(const std::vector<std::string>& from, const std::vector<std::string>& in, Report report) {
    for (const auto& name : from)
        if (std::find(in.begin(), in.end(), name) == in.end()) report(name);
}

constexpr double PollInterval = 1.0;

}  // namespace

ofxMidiConnectionWatcher::ofxMidiConnectionWatcher(ofxMidi::Api api, ofxMidiConnectionListener* listener)
    : inputProbe(ofxMidi::InputClientName, api), outputProbe(ofxMidi::OutputClientName, api), listener(listener) {}

ofxMidiConnectionWatcher::~ofxMidiConnectionWatcher() = default;

void ofxMidiConnectionWatcher::poll(double now) {
    if (looked && now - lastLook < PollInterval && now >= lastLook) return;
    lastLook = now;
    pollNow();
}

void ofxMidiConnectionWatcher::pollNow() {
    auto nowInputs = takenPorts(inputProbe.getInPortList());
    auto nowOutputs = takenPorts(outputProbe.getOutPortList());
    if (looked && listener) {
        eachMissing(inputs, nowInputs, [&](const std::string& name) { listener->onInputRemoved(name, false); });
        eachMissing(nowInputs, inputs, [&](const std::string& name) { listener->onInputAdded(name, false); });
        eachMissing(outputs, nowOutputs, [&](const std::string& name) { listener->onOutputRemoved(name, false); });
        eachMissing(nowOutputs, outputs, [&](const std::string& name) { listener->onOutputAdded(name, false); });
    }
    inputs = std::move(nowInputs);
    outputs = std::move(nowOutputs);
    looked = true;
}
