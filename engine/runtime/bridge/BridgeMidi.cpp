// The bridge's MIDI calls: learning, removing and listing bindings, the learned callback, the
// input ports, and the smoothing of MIDI-driven values.
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/midi/MidiService.h"
#include "engine/midi/MidiSmoothingService.h"
#include "engine/model/Parameter.h"
#include "engine/model/ParameterService.h"
#include "engine/runtime/bridge/BridgeNodes.h"
#include "engine/runtime/bridge/veloran_bridge.h"

namespace {

// Holds the front end's function: vlr_register_midi_learned_callback writes it and forwardLearned
// reads it. It is atomic so that the two can run on different threads without a lock, and it
// starts as null, which means that nobody is told.
std::atomic<VLRMidiLearnedCallback> learnedCallbackSlot{nullptr};

// Reads the slot at every call, so registering NULL silences the notifications at once.
void forwardLearned(const std::string& paramId, const std::string& descriptor) {
    // The slot is loaded once, so the pointer tested is the pointer called even if another
    // registration lands in between. The texts belong to the strings passed in, so a callback that
    // wants them after it returns must copy them.
    if (VLRMidiLearnedCallback callback = learnedCallbackSlot.load()) callback(paramId.c_str(), descriptor.c_str());
}

// Runs the work with the parameter of the id on the engine thread; nothing for NULL and unknown ids.
template <class Work>
void withParameter(const char* paramId, Work work) {
    if (!paramId) return;
    // The id is copied into the lambda, but the work is captured by reference: the lambda must be
    // done with it before this function returns, or it would use a dead object.
    bridge::runOnEngineThread([id = std::string(paramId), &work] {
        if (auto parameter = ParameterService::getInstance()->getParameter(id)) work(parameter);
    });
}

}  // namespace

void vlr_begin_midi_learning(const char* paramId) {
    withParameter(paramId, [](const std::shared_ptr<Parameter>& parameter) { MidiService::getInstance()->learn(parameter); });
}

void vlr_stop_midi_learning(void) {
    bridge::runOnEngineThread([] { MidiService::getInstance()->stopLearning(); });
}

void vlr_remove_midi_binding(const char* paramId) {
    withParameter(paramId, [](const std::shared_ptr<Parameter>& parameter) {
        // Both steps are needed: the service drops its binding, and the empty descriptor is what
        // makes fillParameterInfo report no MIDI binding for the parameter.
        MidiService::getInstance()->removeBinding(parameter);
        parameter->midiDescriptor.clear();
    });
}

void vlr_register_midi_learned_callback(VLRMidiLearnedCallback callback) {
    // The slot is filled before the forwarder is installed, so the forwarder's first call already
    // finds the new function. NULL takes the same path: the forwarder is installed, finds an empty
    // slot and does nothing.
    learnedCallbackSlot.store(callback);
    MidiService::getInstance()->setLearnedCallback(&forwardLearned);
}

VLRMidiInputInfo* vlr_get_midi_inputs(int* outCount) {
    // Zeroed before the engine-thread call, so the caller reads 0 even if the lambda never reaches
    // makeList.
    if (outCount) *outCount = 0;
    return bridge::runOnEngineThread(
        [outCount] {
            return bridge::makeList<VLRMidiInputInfo>(MidiService::getInstance()->inputInfos(), outCount,
                                                      [](VLRMidiInputInfo& info, const MidiService::InputInfo& input) {
                                                          info.name = bridge::copyString(input.name);
                                                          info.port = input.port;
                                                          info.isOpen = input.open ? 1 : 0;
                                                      });
        },
        static_cast<VLRMidiInputInfo*>(nullptr));
}

void vlr_free_midi_input_infos(VLRMidiInputInfo* infos, int count) {
    bridge::freeList(infos, count, [](VLRMidiInputInfo& info) { std::free(info.name); });
}

VLRMidiAssignmentInfo* vlr_get_midi_assignments(int* outCount) {
    if (outCount) *outCount = 0;
    return bridge::runOnEngineThread(
        [outCount] {
            auto* midi = MidiService::getInstance();
            std::vector<MidiBinding> bindings;
            {
                // The bindings are copied under the MIDI lock, which ends with this block, so the
                // parameter look-ups and string copies below run without holding it.
                std::lock_guard<std::mutex> guard(midi->lock);
                for (const auto& [paramId, binding] : midi->bindingsByParamId) bindings.push_back(binding);
            }
            return bridge::makeList<VLRMidiAssignmentInfo>(
                bindings, outCount, [](VLRMidiAssignmentInfo& info, const MidiBinding& binding) {
                    // A binding whose id has no registered parameter is still listed, with its own
                    // id and descriptor and "Unknown" for both names, so the front end can show it
                    // and the name fields are not left null.
                    auto parameter = ParameterService::getInstance()->getParameter(binding.paramId);
                    info.paramId = bridge::copyString(binding.paramId);
                    info.paramName = bridge::copyString(parameter ? parameter->name : "Unknown");
                    info.ownerName = bridge::copyString(parameter ? parameter->settingsName : "Unknown");
                    info.midiDescriptor = bridge::copyString(binding.midiDescriptor);
                });
        },
        static_cast<VLRMidiAssignmentInfo*>(nullptr));
}

void vlr_free_midi_assignment_infos(VLRMidiAssignmentInfo* infos, int count) {
    // The count must be the one the list was returned with: a smaller one leaks strings, a larger
    // one reads past the array.
    bridge::freeList(infos, count, [](VLRMidiAssignmentInfo& info) {
        std::free(info.paramId);
        std::free(info.paramName);
        std::free(info.ownerName);
        std::free(info.midiDescriptor);
    });
}

bool vlr_get_midi_smoothing_enabled(void) { return MidiSmoothingService::getInstance()->isEnabled(); }

void vlr_set_midi_smoothing_enabled(bool enabled) {
    bridge::runOnEngineThread([enabled] { MidiSmoothingService::getInstance()->setEnabled(enabled); });
}

float vlr_get_midi_smoothing_duration_ms(void) { return MidiSmoothingService::getInstance()->getDurationMs(); }

void vlr_set_midi_smoothing_duration_ms(float ms) {
    bridge::runOnEngineThread([ms] { MidiSmoothingService::getInstance()->setDurationMs(ms); });
}
