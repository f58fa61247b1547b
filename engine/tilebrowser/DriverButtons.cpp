// The driver row of an expanded parameter row: MIDI learn, favourite, oscillator and audio driver.
#include <imgui.h>

#include <mutex>
#include <optional>

#include "engine/midi/MidiService.h"
#include "engine/model/Identifiers.h"
#include "engine/model/OscillationService.h"
#include "engine/model/Oscillator.h"
#include "engine/model/Parameter.h"
#include "engine/model/ParameterService.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/tilebrowser/CommonViews.h"
#include "engine/tilebrowser/UiContext.h"

namespace CommonViews {

namespace {

// The lock covers only the read. The returned copy shares ownership, so the caller can go on
// comparing it after another thread has changed learnTarget.
std::shared_ptr<Parameter> learnTarget(MidiService* midi) {
    std::lock_guard<std::mutex> guard(midi->lock);
    return midi->learnTarget;
}

// Drops the parameter's binding and makes it the learn target: the next control message binds it.
void learn(MidiService* midi, const std::shared_ptr<Parameter>& parameter) {
    std::lock_guard<std::mutex> guard(midi->lock);
    auto bound = midi->bindingsByParamId.find(parameter->paramId);
    if (bound != midi->bindingsByParamId.end()) {
        // A binding is listed under its paramId and under its descriptor, and the descriptor entry
        // may by now name another parameter. It is erased only when it still names this one, so
        // releasing A leaves B's entry in place. This has to come before bound is erased, because
        // the descriptor is read through that iterator.
        auto byDescriptor = midi->bindingsByDescriptor.find(bound->second.midiDescriptor);
        if (byDescriptor != midi->bindingsByDescriptor.end() && byDescriptor->second.paramId == parameter->paramId)
            midi->bindingsByDescriptor.erase(byDescriptor);
        midi->bindingsByParamId.erase(bound);
        parameter->midiDescriptor.clear();
    }
    // There is a single target, so a parameter that was still waiting for a message stops learning
    // here.
    midi->learnTarget = parameter;
}

// Ends the wait only. A binding that learn() dropped earlier is not brought back.
void stopLearning(MidiService* midi) {
    std::lock_guard<std::mutex> guard(midi->lock);
    midi->learnTarget.reset();
}

}  // namespace

// The label shows one of four states, tested in this order: bound (its descriptor), this parameter
// learning, another parameter learning ("..."), or unbound. A click while "Learning" cancels. A
// click in the other three states goes to learn(), so clicking a bound button drops the binding
// and waits for a new one, and clicking "..." takes the target over.
void MidiSelector(const std::shared_ptr<Parameter>& parameter, const ImVec2& size) {
    if (!LayoutStateService::getInstance()->midiEnabled) return;
    MidiService* midi = MidiService::getInstance();
    const std::shared_ptr<Parameter> target = learnTarget(midi);
    std::string label;
    bool stops = false;
    if (midi->hasBinding(parameter->paramId)) {
        label = midi->getBinding(parameter->paramId).midiDescriptor;
    } else if (target && target == parameter) {
        label = "Learning";
        stops = true;
    } else if (target) {
        label = "...";
    } else {
        label = "MIDI";
    }
    if (!TextButton(parameter, label, size)) return;
    if (stops)
        stopLearning(midi);
    else
        learn(midi, parameter);
}

void FavoriteButton(const std::shared_ptr<Parameter>& parameter, const ImVec2& size, const ImVec2& divisor) {
    if (!parameter) return;
    ParameterService* service = ParameterService::getInstance();
    // Read once before the button is drawn, so the icon on screen and the action of the click
    // follow the same state.
    const bool favourite = service->isFavoriteParameter(parameter);
    if (!IconButton(parameter->paramId, favourite ? "heart-fill.png" : "heart.png", size, divisor)) return;
    if (favourite)
        service->removeFavoriteParameter(parameter);
    else
        service->addFavoriteParameter(parameter);
}

void OscillatorButton(const std::string& id, const std::shared_ptr<WaveformOscillator>& oscillator,
                      const std::shared_ptr<Parameter>& parameter, const ImVec2& size, const ImVec2& divisor) {
    // Leaves before the font and style pushes, which keeps them paired with the pops at the end.
    if (!oscillator) return;
    ImGui::PushFont(UiFonts::current().icon);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 0));
    // An oscillator without an enabled parameter counts as stopped.
    const bool running = oscillator->enabled && oscillator->enabled->boolValue;
    if (IconButton(formatString("##%s_osc_button", id.c_str()), running ? "pause.png" : "sine.png", size, divisor)) {
        const std::string popup = formatString("%s Oscillator##osc_popup", parameter->name.c_str());
        if (ImGui::IsPopupOpen(popup.c_str()))
            ImGui::CloseCurrentPopup();
        else
            ImGui::OpenPopup(popup.c_str());
        OscillationService* service = OscillationService::getInstance();
        // running holds the state from before the click, so its negation is the new state. The
        // oscillator is selected in both cases, also when the click stops it.
        service->setOscillatorEnabled(oscillator, !running);
        service->selectOscillator(oscillator, parameter);
    }
    ImGui::PopStyleVar();
    ImGui::PopFont();
}

// Works in two modes. With a driver attached it shows the driver's name, where a click detaches
// it, followed by the shift and scale sliders. Without one it shows a button that opens a list to
// choose from.
void AudioDriverButton(const std::shared_ptr<Parameter>& parameter, const ImVec2& size) {
    const UiInputs& inputs = UiContext::currentInputs();
    if (!inputs.audioDrivers) return;
    // A copy for this frame, so a change of the source's list cannot disturb the popup.
    const std::optional<std::vector<std::shared_ptr<Parameter>>> drivers = inputs.audioDrivers();
    // No value means there is no source, and nothing is drawn. An empty list is different: the
    // button still appears, and its popup holds only the heading.
    if (!drivers) return;

    if (parameter->driver) {
        if (TextButton(parameter, parameter->driver->name, size)) {
            // The rest of the driver view is skipped for this frame; the next frame finds no
            // driver and draws the picker button instead.
            parameter->removeDriver();
            return;
        }
        const std::pair<const char*, std::shared_ptr<Parameter>> subs[] = {{"Shift##", parameter->shift},
                                                                          {"Scale##", parameter->scale}};
        for (const auto& [label, sub] : subs) {
            if (!sub) continue;
            float value = sub->value;
            // The text after ## is hidden but counts towards the id, so the slider reads "Shift"
            // and is still distinct for each parameter.
            if (ImGui::SliderFloat((label + parameter->paramId).c_str(), &value, sub->min, sub->max,
                                   "%.3f", ImGuiSliderFlags_Logarithmic))
                sub->setValue(value);
        }
        return;
    }

    const bool pressed = IconButton(parameter->paramId, "music.png", size, ImVec2(3, 2));
    // Keyed by paramId: parameters of one name on several nodes each have their own popup.
    const std::string popup = formatString("##%s_audio_popup", parameter->paramId.c_str());
    if (pressed) ImGui::OpenPopup(popup.c_str());
    // Runs each frame, not just on the click, because an open popup has to be submitted again
    // every frame. EndPopup belongs only to a BeginPopup that returned true.
    if (ImGui::BeginPopup(popup.c_str())) {
        ImGui::Text("Select Audio Parameter to Follow");
        for (size_t i = 0; i < drivers->size(); ++i) {
            const std::shared_ptr<Parameter>& entry = (*drivers)[i];
            if (!entry) continue;
            // The index keeps two entries of the same name apart as separate items.
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Selectable(entry->name.c_str())) parameter->setDriver(entry);
            ImGui::PopID();
        }
        ImGui::EndPopup();
    }
}

}  // namespace CommonViews
