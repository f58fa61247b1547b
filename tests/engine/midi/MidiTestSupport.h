#pragma once
// Shared pieces of the MIDI tests: a MIDI output of the test's own on the JACK server (a virtual
// port named after the process) that sends real bytes to the engine's inputs, the wait for the
// server, and an engine started for MIDI over JACK that the test ticks on its own thread. The
// engines of a test process open only the ports that process made: other test processes on the
// same server neither reach them nor shift what they learn.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ofxMidi {
class JackMidiClient;
}

namespace miditest {

// True once a JACK server answers (waits up to five seconds for one that is starting).
bool waitForJack();

// Whether this process's engines take MIDI over JACK: CTest gives the tests that learn from a JACK
// port VLR_MIDI_API=jack; every other test's engine has MIDI off.
bool engineTakesJackMidi();
inline constexpr const char* JackMidiHint = "this test's engine has MIDI off: run it with VLR_MIDI_API=jack (CTest does)";

// An output port of a JACK client of the test, "veloran-test-<pid>-<n>:<port>", whose bytes go out
// as they are, one message per call, in the next cycle.
class JackSender {
public:
    explicit JackSender(const std::string& portName = "out");
    ~JackSender();
    JackSender(const JackSender&) = delete;
    JackSender& operator=(const JackSender&) = delete;
    // The port's name as the engine's inputs list it.
    const std::string& fullName() const { return fullName_; }
    // Waits until an input (the engine's) is connected to the port: what is sent before goes to
    // nobody. False after `seconds`.
    bool waitForConnection(double seconds);
    void send(const std::vector<unsigned char>& bytes);

private:
    std::mutex pendingMutex_;
    std::vector<std::vector<unsigned char>> pending_;  // sent, for the next cycle
    std::unique_ptr<ofxMidi::JackMidiClient> client_;
    std::string fullName_;
};

// The engine started once per process; every test begins with its MIDI ports closed, the
// interface chosen by VLR_MIDI_API ("jack" unless the test says otherwise) and no engine thread.
class MidiEngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Ticks the engine on this thread until the condition holds; false after `seconds`.
    static bool tickUntil(const std::function<bool()>& condition, double seconds = 5.0);
    // The port number under which the engine's inputs list the port; -1 when none does.
    static int inputPortNumber(const std::string& name);
};

}  // namespace miditest
