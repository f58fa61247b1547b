#pragma once
// MIDI ports: inputs that hand each received message to their listeners, outputs that are only
// held open, the choice of the system's MIDI interface, and a watcher that notices ports appearing
// and vanishing (neither interface reports port changes here, so the watcher compares port lists).
//
// Interfaces: ALSA's sequencer (through RtMidi) is the default. VLR_MIDI_API chooses another for a
// process: "alsa", "jack" or "none" (no MIDI at all). JACK goes through clients of our own
// (JackMidi.h), which survive the server dropping them; it is only ever asked without starting a
// server, and no JACK client or port is made unless a server answers.
//
// Threads: ports are made, opened, listed and closed on one thread (the engine's). Listeners are
// called on the MIDI interface's thread, one message at a time per input; adding and removing a
// listener is safe meanwhile, and a removed listener is not called after removeListener returns.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ofxMidi {

enum class Api { none, alsa, jack };

// The interface VLR_MIDI_API names; `fallback` when it is unset or names none of the three.
Api apiFromEnvironment(Api fallback);
const char* apiName(Api api);
// True when a JACK server answers; never starts one.
bool jackServerRunning();
// True when ALSA's sequencer can be opened (there is none without /dev/snd/seq). The libraries'
// own complaints about a missing sequencer or server go to the verbose log.
bool alsaSequencerAvailable();
// The client names of this program's own inputs and outputs.
extern const char* const InputClientName;
extern const char* const OutputClientName;
// True for a port of one of this program's own clients ("ofxMidiIn Client:..." and the numbered
// names that JACK gives further clients of the same name). Such ports are never opened: each
// opened port adds a port of ours, which would be noticed and opened in turn, without end.
bool isOwnPort(const std::string& portName);
// True for a port this process's MIDI opens: any but its own, or only those a narrowing accepts.
// Tests that share the server with other test processes narrow it to the ports they made, so that
// no other process's messages reach them. The narrowing is set before any port is opened.
bool takesPort(const std::string& portName);
void narrowPorts(std::function<bool(const std::string& portName)> accepts);

}  // namespace ofxMidi

// One received message (MIDI status bytes and their fields).
struct ofxMidiMessage {
    int status = 0;   // below 0xF0 without the channel bits (144 note on, 176 control change, ...)
    int channel = 0;  // 1 to 16; 0 for system messages
    int control = 0;  // controller number of a control change, else 0
    int value = 0;    // control value, program, pressure or 14-bit pitch bend / song position
    int pitch = 0;    // key of note and polyphonic pressure messages
    int velocity = 0; // velocity of note messages
    int portNum = -1;
    std::string portName;

    // Reads one complete message. False (and the message untouched) for an empty one, one whose
    // first byte is not a status byte, one longer or shorter than its status asks for, one with a
    // data byte of 0x80 or above, and for the kinds inputs filter out: system exclusive, MIDI time
    // code, clock and active sensing. Reads no byte past size.
    static bool fromBytes(const uint8_t* bytes, size_t size, ofxMidiMessage& message);
};

class ofxMidiListener {
public:
    virtual void onMidiMessage(ofxMidiMessage& message) = 0;

protected:
    ~ofxMidiListener() = default;
};

class ofxMidiConnectionListener {
public:
    virtual void onInputAdded(std::string name, bool isNetwork) = 0;
    virtual void onInputRemoved(std::string name, bool isNetwork) = 0;
    virtual void onOutputAdded(std::string name, bool isNetwork) = 0;
    virtual void onOutputRemoved(std::string name, bool isNetwork) = 0;

protected:
    ~ofxMidiConnectionListener() = default;
};

// An input of the chosen interface. The constructor throws (a std::exception) when the interface
// cannot be reached: no ALSA sequencer, no JACK server, or "none".
class ofxMidiIn {
public:
    ofxMidiIn(const std::string& clientName, ofxMidi::Api api);
    ~ofxMidiIn();
    ofxMidiIn(const ofxMidiIn&) = delete;
    ofxMidiIn& operator=(const ofxMidiIn&) = delete;

    void listInPorts();  // to the kit's log
    unsigned int getNumInPorts();
    std::vector<std::string> getInPortList();
    // A failed open leaves the input closed and is logged.
    bool openPort(unsigned int portNumber);
    bool openPort(const std::string& portName);
    void closePort();
    int getPort() const;
    std::string getName() const;
    bool isOpen() const;
    void addListener(ofxMidiListener* listener);
    void removeListener(ofxMidiListener* listener);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// An output of the chosen interface; nothing is ever sent through it.
class ofxMidiOut {
public:
    ofxMidiOut(const std::string& clientName, ofxMidi::Api api);
    ~ofxMidiOut();
    ofxMidiOut(const ofxMidiOut&) = delete;
    ofxMidiOut& operator=(const ofxMidiOut&) = delete;

    void listOutPorts();
    unsigned int getNumOutPorts();
    std::vector<std::string> getOutPortList();
    bool openPort(unsigned int portNumber);
    bool openPort(const std::string& portName);
    void closePort();
    int getPort() const;
    std::string getName() const;
    bool isOpen() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// Compares the port lists of one interface at most once a second and tells the listener about
// each port name that appeared or vanished since the last look (this program's own ports left
// out). The first look only records the lists. Throws as ofxMidiIn does when the interface cannot
// be reached.
class ofxMidiConnectionWatcher {
public:
    ofxMidiConnectionWatcher(ofxMidi::Api api, ofxMidiConnectionListener* listener);
    ~ofxMidiConnectionWatcher();
    // `now` in seconds of any steady clock.
    void poll(double now);
    // Looks again at once, whatever the time.
    void pollNow();

private:
    ofxMidiIn inputProbe;
    ofxMidiOut outputProbe;
    ofxMidiConnectionListener* listener;
    std::vector<std::string> inputs, outputs;
    bool looked = false;
    double lastLook = 0.0;
};
