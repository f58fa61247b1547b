// MIDI traffic from the test's JACK port while the front end learns, lists and removes bindings
// and switches smoothing on its own thread, with the engine thread ticking. Built and run under
// ThreadSanitizer by the test script.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/midi/MidiService.h"
#include "engine/model/Parameter.h"
#include "engine/model/ParameterService.h"
#include "engine/runtime/EngineLoop.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "tests/engine/midi/MidiTestSupport.h"

namespace miditest {
namespace {

using namespace std::chrono_literals;

// The parameters the learned callback named, in order.
std::mutex learnedMutex;
std::vector<std::string> learnedIds;
void recordLearned(const char* paramId, const char* descriptor) {
    if (!paramId || !descriptor) return;
    std::lock_guard<std::mutex> guard(learnedMutex);
    learnedIds.emplace_back(paramId);
}
bool learnedSince(size_t from, const std::string& paramId) {
    std::lock_guard<std::mutex> guard(learnedMutex);
    return std::find(learnedIds.begin() + static_cast<std::ptrdiff_t>(std::min(from, learnedIds.size())),
                     learnedIds.end(), paramId) != learnedIds.end();
}
size_t learnedCount() {
    std::lock_guard<std::mutex> guard(learnedMutex);
    return learnedIds.size();
}

class MidiStressTest : public MidiEngineTest {};

TEST_F(MidiStressTest, TrafficWhileLearningListingAndRemovingFromAnotherThread) {
    ASSERT_TRUE(waitForJack()) << "no JACK server answers: start one with `jackd --no-realtime -d dummy`";
    std::vector<std::shared_ptr<Parameter>> parameters;
    for (int i = 0; i < 3; ++i) {
        parameters.push_back(std::make_shared<Parameter>("Stress " + std::to_string(i), 0.0f, 0.0f, 1.0f,
                                                         i == 2 ? ParameterType::bool_ : ParameterType::standard));
        ParameterService::getInstance()->addParameter(parameters.back());
    }
    JackSender sender;
    ASSERT_TRUE(tickUntil([&] { return inputPortNumber(sender.fullName()) >= 0; }));
    vlr_start_engine_thread();

    std::atomic<bool> done{false};
    std::thread traffic([&] {
        for (int i = 0; i < 1500 && !done; ++i) {
            sender.send({static_cast<unsigned char>(0xB0 | (i % 2)), static_cast<unsigned char>(i % 4),
                         static_cast<unsigned char>(i % 128)});
            if (i % 50 == 0) sender.send({0xB0, 3});  // short
            if (i % 40 == 0) sender.send({0xE0, static_cast<unsigned char>(i % 128), 64});
            std::this_thread::sleep_for(500us);
        }
    });
    std::thread frontEnd([&] {
        for (int round = 0; round < 60; ++round) {
            const auto& p = parameters[round % parameters.size()];
            vlr_register_midi_learned_callback(round % 5 == 0 ? nullptr : &recordLearned);
            vlr_begin_midi_learning(p->paramId.c_str());
            // Each count is read only after the call that sets it: beside the call, as the next
            // argument, it could be read first and free records that were never made.
            int inputCount = 0, assignmentCount = 0;
            VLRMidiInputInfo* inputs = vlr_get_midi_inputs(&inputCount);
            vlr_free_midi_input_infos(inputs, inputCount);
            VLRMidiAssignmentInfo* assignments = vlr_get_midi_assignments(&assignmentCount);
            vlr_free_midi_assignment_infos(assignments, assignmentCount);
            vlr_set_midi_smoothing_enabled(round % 3 == 0);
            vlr_set_midi_smoothing_duration_ms(static_cast<float>(round % 4) * 20.0f);
            (void)vlr_get_midi_smoothing_enabled();
            (void)vlr_get_midi_smoothing_duration_ms();
            if (round % 7 == 0) vlr_remove_midi_binding(p->paramId.c_str());
            if (round % 11 == 0) vlr_stop_midi_learning();
            std::this_thread::sleep_for(10ms);
        }
    });
    frontEnd.join();
    done = true;
    traffic.join();

    // Still learning after the storm: the next message binds. Messages of the storm still on their
    // way may first bind the parameter that the last round learned, so the wait is for this one.
    vlr_register_midi_learned_callback(&recordLearned);
    const size_t before = learnedCount();
    vlr_begin_midi_learning(parameters[0]->paramId.c_str());
    sender.send({0xB0, 9, 1});
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!learnedSince(before, parameters[0]->paramId) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(learnedSince(before, parameters[0]->paramId));
    vlr_stop_engine_thread();
    EXPECT_TRUE(MidiService::getInstance()->hasBinding(parameters[0]->paramId));
    vlr_set_midi_smoothing_enabled(false);
    ParameterService::getInstance()->removeParameters(parameters);
}

}  // namespace
}  // namespace miditest
