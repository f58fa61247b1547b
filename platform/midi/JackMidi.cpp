#include "platform/midi/JackMidi.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <cerrno>
#include <csignal>
#include <mutex>
#include <stdexcept>

#include "platform/kit/ofLog.h"

namespace ofxMidi {

namespace {

constexpr const char* Module = "ofxMidi";

// libjack writes requests to the server's socket without guarding against SIGPIPE: once the
// server has gone, the next request would end the process.
void ignoreBrokenPipes() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) std::signal(SIGPIPE, SIG_IGN);
    });
}

}  // namespace

JackMidiClient::JackMidiClient(const std::string& clientName, Port port, const std::string& portName, Process process)
    : direction(port), process(std::move(process)) {
    ignoreBrokenPipes();
    jack_status_t status{};
    client = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
    if (!client) throw std::runtime_error("no JACK server is running");
    // With a handler, libjack leaves a dropped client for its owner to close.
    jack_on_info_shutdown(client, &JackMidiClient::onShutdown, this);
    if (direction != Port::none) {
        this->port = jack_port_register(client, portName.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                        direction == Port::input ? JackPortIsInput : JackPortIsOutput, 0);
        if (!this->port || jack_set_process_callback(client, &JackMidiClient::onProcess, this) != 0) {
            jack_client_close(client);
            throw std::runtime_error("could not make the JACK MIDI port \"" + portName + "\"");
        }
    }
    // Active even without a port, so that a client that only lists ports hears of the server's end.
    if (jack_activate(client) != 0) {
        jack_client_close(client);
        throw std::runtime_error("could not activate the JACK client \"" + clientName + "\"");
    }
}

JackMidiClient::~JackMidiClient() {
    // Deactivates first: no process call after this.
    jack_client_close(client);
}

int JackMidiClient::onProcess(jack_nframes_t frames, void* self) {
    auto* owner = static_cast<JackMidiClient*>(self);
    void* buffer = jack_port_get_buffer(owner->port, frames);
    // An output nobody writes to still sends an empty buffer each cycle, not last cycle's events.
    if (owner->direction == Port::output) jack_midi_clear_buffer(buffer);
    if (owner->process) owner->process(buffer, frames);
    return 0;
}

void JackMidiClient::onShutdown(jack_status_t, const char* reason, void* self) {
    auto* owner = static_cast<JackMidiClient*>(self);
    owner->lost_.store(true);
    ofLogError(Module) << "The JACK server dropped a MIDI client: " << (reason ? reason : "no reason given");
}

std::vector<std::string> JackMidiClient::midiPorts(unsigned long flags) {
    std::vector<std::string> names;
    if (lost()) return names;
    const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, flags);
    if (!ports) return names;
    for (const char** name = ports; *name; ++name) names.emplace_back(*name);
    jack_free(ports);
    return names;
}

std::vector<std::string> JackMidiClient::sources() { return midiPorts(JackPortIsOutput); }
std::vector<std::string> JackMidiClient::destinations() { return midiPorts(JackPortIsInput); }

bool JackMidiClient::connect(const std::string& peer) {
    if (!port || lost()) return false;
    const std::string own = portName();
    const bool input = direction == Port::input;
    const int result = jack_connect(client, input ? peer.c_str() : own.c_str(), input ? own.c_str() : peer.c_str());
    if (result != 0 && result != EEXIST) {
        ofLogError(Module) << "Could not connect to JACK port \"" << peer << "\"";
        return false;
    }
    return true;
}

void JackMidiClient::disconnect() {
    if (port && !lost()) jack_port_disconnect(client, port);
}

bool JackMidiClient::connected() const { return port && !lost() && jack_port_connected(port) > 0; }

std::string JackMidiClient::portName() const { return port ? jack_port_name(port) : std::string(); }

}  // namespace ofxMidi
