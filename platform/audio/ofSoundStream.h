#pragma once
// The kit's sound stream on PulseAudio (or PipeWire's pulse server). Input streams capture from a
// PulseAudio source (a microphone, or a sink's monitor for the computer's own sound); output streams
// play into the default sink. Samples are 32-bit floats; PulseAudio converts to and from the device's
// own rate, so a stream always runs at the rate it asked for. Buffers are delivered on a thread of
// the stream's own, never on the caller's.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/ofSoundBuffer.h"

// One PulseAudio source or sink as a device of the kit.
struct ofSoundDevice {
    enum class Api { UNSPECIFIED, PULSE };
    Api api = Api::UNSPECIFIED;
    std::string name = "Unknown";  // the description shown to users
    int deviceID = -1;             // PulseAudio's index of the source
    unsigned inputChannels = 0;
    unsigned outputChannels = 0;
    bool isDefaultInput = false;
    bool isDefaultOutput = false;
    std::vector<unsigned> sampleRates;
    std::string pulseName;  // PulseAudio's name of the source ("" = the server's default)
    bool isMonitor = false; // the source records what a sink plays
};

struct ofSoundStreamSettings {
    ofSoundDevice inDevice;  // an input stream opens this source (pulseName empty: the default source)
    int sampleRate = 44100;
    int numInputChannels = 0;
    int numOutputChannels = 0;
    int bufferSize = 512;  // frames per callback
    int numBuffers = 4;
    std::function<void(ofSoundBuffer&)> inCallback;
    std::function<void(ofSoundBuffer&)> outCallback;
    void setInDevice(const ofSoundDevice& device) { inDevice = device; }
};

// The PulseAudio server as the streams see it.
namespace pulse {
// True when a server answers; otherwise false with the cause (for example "Connection refused")
// in `error`. Never starts a server.
bool serverAvailable(std::string* error = nullptr);
// Every source of the server with its flags; empty with the cause in `error` without a server.
std::vector<ofSoundDevice> listSources(std::string* error = nullptr);
// The monitor source of the default sink ("" with the cause in `error` when there is none).
std::string defaultSinkMonitor(std::string* error = nullptr);
}  // namespace pulse

class ofSoundStream {
public:
    ofSoundStream() = default;
    ~ofSoundStream();
    ofSoundStream(const ofSoundStream&) = delete;
    ofSoundStream& operator=(const ofSoundStream&) = delete;

    // Opens the stream and starts delivering buffers. False (with the cause in getLastError) when the
    // server is missing or refuses the stream; nothing runs then.
    bool setup(const ofSoundStreamSettings& settings);
    // Stops delivering and closes the stream; waits for a callback that is running to return. Must not
    // be called from the stream's own callback.
    void stop();
    void close() { stop(); }
    bool isRunning() const { return running.load(); }
    const std::string& getLastError() const { return lastError; }

    // The sources of the default server, as devices with input channels.
    static std::vector<ofSoundDevice> getDeviceList();

private:
    void run(void* connection, ofSoundStreamSettings settings, bool input);

    std::thread worker;
    std::atomic<bool> running{false};
    std::atomic<bool> stopRequested{false};
    std::string lastError;
};
