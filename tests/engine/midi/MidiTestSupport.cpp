/*
 * Gives the MIDI tests a JACK output of their own and an engine that they tick themselves.
 * JackSender::send queues bytes under a mutex, and the callback handed to the JACK client later
 * moves them into the port buffer, so sending and delivery happen at different times. The fixture
 * brings the process-wide engine back to the same state around a test: engine thread stopped,
 * ports closed, queue drained. tickUntil then drives the engine from the test's thread while
 * inputPortNumber looks for the sender's port.
 */
#include "tests/engine/midi/MidiTestSupport.h"

#include <jack/midiport.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/midi/MidiService.h"
#include "engine/runtime/EngineLoop.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "platform/midi/JackMidi.h"
#include "platform/midi/ofxMidi.h"

namespace miditest {

using Clock = std::chrono::steady_clock;

namespace {

// The prefix of the JACK clients this process sends from.
std::string ownSenderPrefix() { return "veloran-test-" + std::to_string(getpid()) + "-"; }

// Test processes of other runs share the machine's one JACK server: the engines of this one open
// only the ports it made, so a message another process sends (to learn, say) never reaches them.
[[maybe_unused]] const bool keptToOwnPorts = (ofxMidi::narrowPorts([](const std::string& name) {
                                                  // rfind with position 0 can match only at the start,
                                                  // so this is a prefix test. The dash that ends the
                                                  // prefix keeps process 12 from accepting the ports
                                                  // of process 123. The comma expression runs
                                                  // narrowPorts during static initialisation.
                                                  return name.rfind(ownSenderPrefix(), 0) == 0;
                                              }),
                                              true);

}  // namespace

bool waitForJack() {
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (!ofxMidi::jackServerRunning()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// The counter gives senders of one process different client names, ending in 1-, 2- and so on
// without the dash.
JackSender::JackSender(const std::string& portName) {
    static std::atomic<int> serial{0};
    const std::string client = ownSenderPrefix() + std::to_string(++serial);
    // The callback captures this, so it must not outlive the queue and its mutex: client_ is
    // declared after both and is therefore destroyed before them.
    client_ = std::make_unique<ofxMidi::JackMidiClient>(
        client, ofxMidi::JackMidiClient::Port::output, portName, [this](void* buffer, jack_nframes_t) {
            std::lock_guard<std::mutex> guard(pendingMutex_);
            for (const auto& bytes : pending_) {
                // Events share offset 0 and keep their queue order. An empty message, or one for
                // which the buffer has no room, is skipped and then cleared with the rest, not
                // retried.
                jack_midi_data_t* event = bytes.empty() ? nullptr : jack_midi_event_reserve(buffer, 0, bytes.size());
                if (event) std::copy(bytes.begin(), bytes.end(), event);
            }
            pending_.clear();
        });
    fullName_ = client_->portName();
}

// Defined here, where JackMidiClient is a complete type; the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
JackSender::~JackSender() = default;

bool JackSender::waitForConnection(double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (!client_->connected()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void JackSender::send(const std::vector<unsigned char>& bytes) {
    std::lock_guard<std::mutex> guard(pendingMutex_);
    pending_.push_back(bytes);
}

bool engineTakesJackMidi() {
    const char* api = std::getenv("VLR_MIDI_API");
    return api && std::string(api) == "jack";
}

void MidiEngineTest::SetUp() {
    setenv("VLR_MIDI_API", "jack", 1);
    ASSERT_TRUE(vlr_initialize()) << "the engine did not start: run the MIDI tests under xvfb-run -a";
    // The engine thread stops before this thread takes the context, which can be current on one
    // thread at a time. Ports close before the queue is drained, so they cannot refill it
    // afterwards.
    EngineLoop::getInstance()->stop();
    EngineLoop::getInstance()->makeContextCurrent();
    MidiService::getInstance()->closePorts();
    EngineLoop::getInstance()->drainQueue();  // messages of earlier tests still queued
}

void MidiEngineTest::TearDown() {
    EngineLoop::getInstance()->stop();
    EngineLoop::getInstance()->makeContextCurrent();
    vlr_register_midi_learned_callback(nullptr);
    vlr_stop_midi_learning();
    MidiService::getInstance()->closePorts();
    EngineLoop::getInstance()->drainQueue();
    setenv("VLR_MIDI_API", "jack", 1);
}

// The condition is tested before the first tick, so one that already holds costs no tick.
bool MidiEngineTest::tickUntil(const std::function<bool()>& condition, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (Clock::now() > end) return false;
        EngineLoop::getInstance()->tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A port that is listed but not open also gives -1. The number is copied out before the list is
// freed.
int MidiEngineTest::inputPortNumber(const std::string& name) {
    int count = 0;
    VLRMidiInputInfo* inputs = vlr_get_midi_inputs(&count);
    int port = -1;
    for (int i = 0; i < count; ++i)
        if (name == inputs[i].name && inputs[i].isOpen) port = inputs[i].port;
    vlr_free_midi_input_infos(inputs, count);
    return port;
}

}  // namespace miditest
