#pragma once
// A JACK client with at most one MIDI port: the JACK side of ofxMidi's inputs, outputs and port
// lists, and of anything else that talks MIDI through a JACK server.
//
// It never starts a server. It stays safe when the server drops it (the server stopped, or
// found the client too slow under load): the client is then marked lost, lists no ports,
// connects nothing and is closed once, by its owner. (libjack closes a dropped client that has
// no shutdown handler by itself, behind its owner's back.) Writing to a dropped server's socket
// raises SIGPIPE: the first client makes the process ignore it when nothing else handles it.
//
// Threads: `process` runs on JACK's thread once per cycle, with the port's buffer; it is not
// called after the destructor returns. Everything else belongs to the owner's thread.
#include <jack/types.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace ofxMidi {

class JackMidiClient {
public:
    enum class Port { none, input, output };
    using Process = std::function<void(void* portBuffer, jack_nframes_t frames)>;

    // Opens the client (JACK may number its name) with a port of that short name, or none; throws a
    // std::runtime_error when no server answers or the client or its port cannot be made.
    JackMidiClient(const std::string& clientName, Port port, const std::string& portName = {}, Process process = {});
    ~JackMidiClient();
    JackMidiClient(const JackMidiClient&) = delete;
    JackMidiClient& operator=(const JackMidiClient&) = delete;

    // The server's MIDI ports an input connects from (`sources`) or an output to; empty once lost.
    std::vector<std::string> sources();
    std::vector<std::string> destinations();
    // Connects this client's port with the named port (from it for an input, to it for an output);
    // false, logged, when that fails.
    bool connect(const std::string& peer);
    // Drops every connection of this client's port.
    void disconnect();
    // "<client>:<port>"; empty without a port.
    std::string portName() const;
    // True once the server has dropped this client.
    bool lost() const { return lost_.load(); }
    // True while this client's port has a connection in the server's graph.
    bool connected() const;

private:
    static int onProcess(jack_nframes_t frames, void* self);
    static void onShutdown(jack_status_t code, const char* reason, void* self);
    std::vector<std::string> midiPorts(unsigned long flags);

    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    Port direction = Port::none;
    Process process;
    std::atomic<bool> lost_{false};
};

}  // namespace ofxMidi
