// MIDI through real ports: the test's own JACK output sends bytes to the engine's inputs, and the
// front end's bridge calls learn, list and remove bindings.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "engine/midi/MidiService.h"
#include "engine/midi/MidiSmoothingService.h"
#include "engine/model/Parameter.h"
#include "engine/model/ParameterService.h"
#include "engine/runtime/EngineLoop.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "platform/kit/ofLog.h"
#include "platform/midi/ofxMidi.h"
#include "tests/engine/midi/MidiTestSupport.h"

namespace miditest {
namespace {

using Bytes = std::vector<unsigned char>;

// What the learned callback reported, in order.
std::mutex learnedMutex;
std::vector<std::pair<std::string, std::string>> learned;

void recordLearned(const char* paramId, const char* descriptor) {
    std::lock_guard<std::mutex> guard(learnedMutex);
    learned.emplace_back(paramId, descriptor);
}

std::vector<std::pair<std::string, std::string>> learnedSoFar() {
    std::lock_guard<std::mutex> guard(learnedMutex);
    return learned;
}

std::vector<std::pair<std::string, std::string>> assignments() {
    int count = 0;
    VLRMidiAssignmentInfo* infos = vlr_get_midi_assignments(&count);
    std::vector<std::pair<std::string, std::string>> list;
    for (int i = 0; i < count; ++i) list.emplace_back(infos[i].paramId, infos[i].midiDescriptor);
    vlr_free_midi_assignment_infos(infos, count);
    return list;
}

class MidiJackTest : public MidiEngineTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(waitForJack()) << "no JACK server answers: start one with `jackd --no-realtime -d dummy` "
                                      "(scripts/test.sh does)";
        MidiEngineTest::SetUp();
        if (HasFatalFailure()) return;
        {
            std::lock_guard<std::mutex> guard(learnedMutex);
            learned.clear();
        }
        vlr_register_midi_learned_callback(&recordLearned);
        MidiSmoothingService::getInstance()->setEnabled(false);
        sender = std::make_unique<JackSender>();
        ASSERT_TRUE(tickUntil([&] { return inputPortNumber(sender->fullName()) >= 0; }))
            << "the engine opened no input for " << sender->fullName();
    }
    void TearDown() override {
        ParameterService::getInstance()->removeParameters(made);
        sender.reset();
        MidiEngineTest::TearDown();
    }
    std::shared_ptr<Parameter> make(const std::string& name, float value, float min, float max, ParameterType type) {
        auto p = std::make_shared<Parameter>(name, value, min, max, type);
        p->settingsName = "Test Node";
        ParameterService::getInstance()->addParameter(p);
        made.push_back(p);
        return p;
    }
    // The descriptor the engine gives a message of the sender's port.
    std::string descriptorOf(const JackSender& from, const Bytes& bytes) {
        ofxMidiMessage m;
        m.portNum = inputPortNumber(from.fullName());
        m.portName = from.fullName();
        EXPECT_TRUE(ofxMidiMessage::fromBytes(bytes.data(), bytes.size(), m));
        return MidiService::descriptorFor(m);
    }
    // Learns the control of the message for the parameter through the bridge; true once bound.
    bool learn(const std::shared_ptr<Parameter>& p, const Bytes& bytes, JackSender* from = nullptr) {
        from = from ? from : sender.get();
        const size_t before = learnedSoFar().size();
        vlr_begin_midi_learning(p->paramId.c_str());
        from->send(bytes);
        return tickUntil([&] { return learnedSoFar().size() > before; }) &&
               learnedSoFar().back() == std::make_pair(p->paramId, descriptorOf(*from, bytes));
    }
    // Sends the message and ticks until the parameter's value leaves `from`.
    static bool sendAndWait(JackSender& to, const Bytes& bytes, const std::shared_ptr<Parameter>& p, float from) {
        to.send(bytes);
        return tickUntil([&] { return p->value.load() != from; });
    }

    std::unique_ptr<JackSender> sender;
    std::vector<std::shared_ptr<Parameter>> made;
};

TEST_F(MidiJackTest, LearningBindsTheNextControlChange) {
    auto p = make("Level", 0.0f, 0.0f, 1.0f, ParameterType::standard);
    ASSERT_TRUE(learn(p, {0xB0, 21, 64}));
    const std::string descriptor = std::to_string(inputPortNumber(sender->fullName())) + ":" + sender->fullName() + ":176:1:21:$";
    EXPECT_EQ(learnedSoFar().back(), std::make_pair(p->paramId, descriptor));
    EXPECT_EQ(p->midiDescriptor, descriptor);
    EXPECT_EQ(p->value.load(), 0.0f) << "the learning message is not applied";
    EXPECT_EQ(assignments(), (std::vector<std::pair<std::string, std::string>>{{p->paramId, descriptor}}));
    int count = 0;
    VLRMidiAssignmentInfo* infos = vlr_get_midi_assignments(&count);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(infos[0].paramName, "Level");
    EXPECT_STREQ(infos[0].ownerName, "Test Node");
    vlr_free_midi_assignment_infos(infos, count);
}

TEST_F(MidiJackTest, MessagesSetParametersOfEveryKind) {
    struct Kind {
        const char* name;
        ParameterType type;
        float start, min, max;
    };
    const Kind kinds[] = {
        {"float", ParameterType::standard, 0.37f, 0.0f, 1.0f},
        {"int", ParameterType::int_, 7.0f, 0.0f, 10.0f},
        {"bool", ParameterType::bool_, 0.0f, 0.0f, 1.0f},
    };
    struct Message {
        const char* name;
        Bytes bytes;
        double normalised;  // the message's value over its range
    };
    const Message messages[] = {
        {"control change 64", {0xB0, 22, 64}, 64 / 127.0},
        {"control change 127", {0xB1, 22, 127}, 1.0},
        {"control change 0", {0xB2, 22, 0}, 0.0},
        {"pitch bend centre", {0xE0, 0x00, 0x40}, 8192 / 16383.0},
        {"note on", {0x90, 60, 100}, 0.0},
    };
    for (const Kind& kind : kinds) {
        for (const Message& message : messages) {
            SCOPED_TRACE(std::string(kind.name) + " parameter, " + message.name);
            auto p = make(kind.name, kind.start, kind.min, kind.max, kind.type);
            if (kind.type == ParameterType::bool_) p->setBoolValue(false);
            ASSERT_TRUE(learn(p, message.bytes));
            const float before = p->value.load();
            ASSERT_TRUE(sendAndWait(*sender, message.bytes, p, before));
            if (kind.type == ParameterType::bool_) {
                EXPECT_TRUE(p->boolValue.load()) << "a message toggles a bool parameter";
                EXPECT_EQ(p->value.load(), 1.0f);
                ASSERT_TRUE(sendAndWait(*sender, message.bytes, p, 1.0f));
                EXPECT_FALSE(p->boolValue.load());
                continue;
            }
            const float v = static_cast<float>(message.normalised);
            const float expected = kind.min + v * (kind.max - kind.min);
            EXPECT_FLOAT_EQ(p->value.load(), expected);
            EXPECT_EQ(p->intValue.load(), static_cast<int>(expected));
            vlr_remove_midi_binding(p->paramId.c_str());
        }
    }
}

TEST_F(MidiJackTest, RelearningMovesAControlAndRemovingTheOldBindingKeepsIt) {
    auto first = make("First", 0.0f, 0.0f, 1.0f, ParameterType::standard);
    auto second = make("Second", 0.0f, 0.0f, 1.0f, ParameterType::standard);
    auto other = make("Other", 0.0f, 0.0f, 1.0f, ParameterType::standard);
    ASSERT_TRUE(learn(first, {0xB0, 23, 1}));
    ASSERT_TRUE(learn(other, {0xB0, 24, 1}));
    ASSERT_TRUE(learn(second, {0xB0, 23, 1}));  // the same control, learned again
    const std::string moved = descriptorOf(*sender, {0xB0, 23, 1});

    ASSERT_TRUE(sendAndWait(*sender, {0xB0, 23, 127}, second, 0.0f));
    EXPECT_EQ(first->value.load(), 0.0f) << "the control drives only the parameter that learned it last";

    vlr_remove_midi_binding(first->paramId.c_str());
    EXPECT_EQ(first->midiDescriptor, "");
    const auto list = assignments();
    EXPECT_THAT(list, testing::Contains(std::make_pair(second->paramId, moved)));
    EXPECT_THAT(list, testing::Not(testing::Contains(testing::Key(first->paramId))));

    ASSERT_TRUE(sendAndWait(*sender, {0xB0, 23, 0}, second, 1.0f)) << "the moved control still drives its parameter";
    ASSERT_TRUE(sendAndWait(*sender, {0xB0, 24, 127}, other, 0.0f)) << "the other binding is untouched";
    EXPECT_EQ(first->value.load(), 0.0f);
}

TEST_F(MidiJackTest, MalformedAndFilteredBytesAreNeitherLearnedNorApplied) {
    const Bytes malformed[] = {
        {0xB0, 25},             // one byte short
        {0xB0, 25, 0x80},       // a data byte of 0x80
        {0xB0, 0x90, 5},        // a status byte among the data
        {0xC0},                 // program change without its program
        {0x19, 25, 5},          // no status byte
        {0xF0, 1, 2, 0xF7},     // system exclusive
        {0xF8},                 // clock
        {0xFE},                 // active sensing
    };
    auto p = make("Target", 0.37f, 0.0f, 1.0f, ParameterType::standard);
    auto marker = make("Marker", 0.0f, 0.0f, 1.0f, ParameterType::standard);
    // While learning: none of them is learned; the control change after them is.
    const size_t before = learnedSoFar().size();
    vlr_begin_midi_learning(p->paramId.c_str());
    for (const Bytes& bytes : malformed) sender->send(bytes);
    sender->send({0xB0, 25, 1});
    ASSERT_TRUE(tickUntil([&] { return learnedSoFar().size() > before; }));
    EXPECT_EQ(learnedSoFar().back(), std::make_pair(p->paramId, descriptorOf(*sender, {0xB0, 25, 1})));
    EXPECT_EQ(learnedSoFar().size(), before + 1);

    // Bound: none of them moves the parameter; the marker's message sent after them arrives.
    ASSERT_TRUE(learn(marker, {0xB0, 26, 1}));
    for (const Bytes& bytes : malformed) sender->send(bytes);
    ASSERT_TRUE(sendAndWait(*sender, {0xB0, 26, 127}, marker, 0.0f));
    EXPECT_EQ(p->value.load(), 0.37f);
}

TEST_F(MidiJackTest, PortsThatAppearAreListedAndOpenedAndThoseThatGoAreDropped) {
    auto onFirst = make("On First", 0.0f, 0.0f, 1.0f, ParameterType::standard);
    auto onSecond = make("On Second", 0.0f, 0.0f, 1.0f, ParameterType::standard);
    ASSERT_TRUE(learn(onFirst, {0xB0, 27, 1}));
    auto second = std::make_unique<JackSender>("second");
    const std::string secondName = second->fullName();
    ASSERT_TRUE(tickUntil([&] { return inputPortNumber(secondName) >= 0; })) << secondName << " is never listed";
    ASSERT_TRUE(learn(onSecond, {0xB0, 27, 1}, second.get())) << "the new port's messages arrive";
    EXPECT_NE(onSecond->midiDescriptor, onFirst->midiDescriptor);

    second.reset();
    ASSERT_TRUE(tickUntil([&] { return inputPortNumber(secondName) < 0; })) << secondName << " stays listed";
    ASSERT_TRUE(sendAndWait(*sender, {0xB0, 27, 127}, onFirst, 0.0f)) << "the first port's binding still works";
    EXPECT_EQ(onSecond->value.load(), 0.0f);

    // The engine's own ports are never opened as inputs.
    int count = 0;
    VLRMidiInputInfo* inputs = vlr_get_midi_inputs(&count);
    for (int i = 0; i < count; ++i) EXPECT_FALSE(ofxMidi::isOwnPort(inputs[i].name)) << inputs[i].name;
    vlr_free_midi_input_infos(inputs, count);
}

// Records the kit's log lines.
class RecordingChannel : public ofBaseLoggerChannel {
public:
    void log(ofLogLevel, const std::string& module, const std::string& message) override {
        std::lock_guard<std::mutex> guard(mutex);
        lines.push_back(module + ": " + message);
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

// Points the process's JACK clients at the named server until the scope ends, then back at the
// server the run chose.
class JackServerName {
public:
    explicit JackServerName(const std::string& name) {
        if (const char* previous = std::getenv("JACK_DEFAULT_SERVER")) previous_ = previous;
        setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    }
    ~JackServerName() {
        if (previous_)
            setenv("JACK_DEFAULT_SERVER", previous_->c_str(), 1);
        else
            unsetenv("JACK_DEFAULT_SERVER");
    }

private:
    std::optional<std::string> previous_;
};

TEST_F(MidiEngineTest, WithoutAnyMidiANoticeSaysWhatStillWorksNothingIsListedAndTheEngineTicks) {
    // The default interface (ALSA, which has no sequencer here), and a JACK server that does not
    // exist: nothing may start one.
    JackServerName absent("veloran-absent-" + std::to_string(getpid()));
    unsetenv("VLR_MIDI_API");
    auto channel = std::make_shared<RecordingChannel>();
    auto previous = ofGetLoggerChannel();
    ofSetLoggerChannel(channel);
    const int ticks = 20;
    for (int i = 0; i < ticks; ++i) EngineLoop::getInstance()->tick();
    ofSetLoggerChannel(previous);

    // One notice for the missing sequencer, one for the missing server, saying what still works;
    // no error.
    EXPECT_THAT(channel->lines, testing::Contains(testing::StartsWith("MidiService: No ALSA sequencer here")));
    EXPECT_THAT(channel->lines,
                testing::Contains(testing::AllOf(testing::StartsWith("MidiService: No JACK server runs either"),
                                                 testing::HasSubstr("the rest of Veloran work"))));
    EXPECT_THAT(channel->lines, testing::Not(testing::Contains(testing::HasSubstr("initialization failed"))));
    int count = -1;
    EXPECT_EQ(vlr_get_midi_inputs(&count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(ofxMidi::jackServerRunning()) << "a JACK server was started";
}

// A JACK server of the test's own with the dummy driver, under its own name, which the test stops.
class OwnJackServer {
public:
    OwnJackServer() : name_("veloran-own-" + std::to_string(getpid())), scope_(name_) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {"jackd", "-n", name_.c_str(), "--no-realtime", "-d", "dummy", nullptr};
        if (posix_spawnp(&pid_, "jackd", &actions, nullptr, const_cast<char* const*>(argv), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~OwnJackServer() { stop(); }
    bool answers() const { return pid_ > 0 && waitForJack(); }
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    std::string name_;
    JackServerName scope_;
    pid_t pid_ = -1;
};

TEST_F(MidiEngineTest, WhenTheJackServerStopsItsPortsAreDroppedAndTheEngineTicksOn) {
    auto server = std::make_unique<OwnJackServer>();
    ASSERT_TRUE(server->answers()) << "jackd did not start";
    // A server that has just started may refuse its first ports while it settles (under load).
    std::unique_ptr<JackSender> sender;
    for (int attempt = 0; attempt < 40 && !sender; ++attempt) {
        try {
            sender = std::make_unique<JackSender>();
        } catch (const std::exception&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    }
    ASSERT_TRUE(sender) << "the test's server takes no port";
    ASSERT_TRUE(tickUntil([&] { return inputPortNumber(sender->fullName()) >= 0; }));

    // The server drops every client of the engine and of the sender: the input goes from the list,
    // and closing what is left of them, the engine's and the sender's, harms nothing.
    server->stop();
    EXPECT_TRUE(tickUntil([&] { return inputPortNumber(sender->fullName()) < 0; }));
    sender.reset();
    server.reset();
    MidiService::getInstance()->closePorts();

    // Opened again, the engine's ports work on the run's own server.
    ASSERT_TRUE(waitForJack());
    JackSender again;
    EXPECT_TRUE(tickUntil([&] { return inputPortNumber(again.fullName()) >= 0; }));
}

}  // namespace
}  // namespace miditest
