// Rows that edit one parameter each: sliders, the float and int rows with their reset, expand and
// driver buttons, the checkbox, the drop-downs and the compact slider.
#include <imgui.h>

#include <cmath>
#include <optional>

#include "engine/model/Identifiers.h"
#include "engine/model/Oscillator.h"
#include "engine/model/Parameter.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/tilebrowser/CommonViews.h"
#include "engine/tilebrowser/UiContext.h"

namespace CommonViews {

namespace {

// Two conditions must hold: the host supplied the callback, and the callback returns a list. Rows
// ask this before calling SameLine, so that no gap is opened for a button that would not be drawn.
bool hasAudioSource() {
    const UiInputs& inputs = UiContext::currentInputs();
    return inputs.audioDrivers && inputs.audioDrivers().has_value();
}

// Hands Dear ImGui a pointer into the caller's string, so the list must stay unchanged until Combo
// returns.
bool optionGetter(void* data, int index, const char** text) {
    const auto& options = *static_cast<const std::vector<std::string>*>(data);
    if (index < 0 || index >= static_cast<int>(options.size())) return false;
    *text = options[static_cast<size_t>(index)].c_str();
    return true;
}

bool combo(const char* label, int* index, const std::vector<std::string>& options) {
    // The const_cast is there only because Combo passes user data as void*; optionGetter casts it
    // back to const and just reads. The -1 asks for the default popup height.
    return ImGui::Combo(label, index, optionGetter, const_cast<std::vector<std::string>*>(&options),
                        static_cast<int>(options.size()), -1);
}

// The reset and expand buttons at the end of a row; y is where the row's next line starts.
void rowButtons(const std::shared_ptr<Parameter>& parameter) {
    // Taken before SameLine moves the cursor back up beside the slider. Restoring it at the end
    // keeps the 30-pixel buttons from pushing the next line down.
    const float y = ImGui::GetCursorPosY();
    ImGui::SameLine();
    ResetButton(parameter->paramId, parameter, ImVec2(30, 30), ImVec2(6, 6));
    ImGui::SameLine();
    if (ExpandButton(parameter)) parameter->expanded = !parameter->expanded;
    ImGui::NewLine();
    ImGui::SetCursorPosY(y);
}

}  // namespace

// The slider edits a copy and stores it only on a change, so an idle row never writes back over a
// value set elsewhere. Without a clamp flag, a number typed after Ctrl+click may reach setValue
// outside min and max.
bool Slider(const std::string& id, const std::shared_ptr<Parameter>& parameter, float width) {
    ImGui::SetNextItemWidth(width);
    float value = parameter->value;
    const bool changed = ImGui::SliderFloat(formatString("##%sslider", id.c_str()).c_str(), &value, parameter->min,
                                            parameter->max, "%.3f", 0);
    if (changed) parameter->setValue(value);
    return changed;
}

bool IntSlider(const std::string& id, const std::shared_ptr<Parameter>& parameter, float width) {
    ImGui::SetNextItemWidth(width);
    int value = parameter->intValue;
    // The casts cut the bounds towards zero, so a min of 0.5 becomes 0.
    const bool changed =
        ImGui::SliderInt(formatString("##%ssliderInt", id.c_str()).c_str(), &value, static_cast<int>(parameter->min),
                         static_cast<int>(parameter->max), "%d", 0);
    if (changed) parameter->setIntValue(value);
    return changed;
}

// Draws name, slider and end buttons on one line, and a line of driver buttons beneath when the
// parameter is expanded. The result covers the slider alone; a reset or a driver button does not
// make it true.
bool ParameterSlider(const std::shared_ptr<Parameter>& parameter,
                     const std::shared_ptr<WaveformOscillator>& givenOscillator) {
    const auto* layout = LayoutStateService::getInstance();
    // With oscillation switched off in the layout, the row behaves as if no oscillator had been
    // passed, which also frees its slot.
    const std::shared_ptr<WaveformOscillator> oscillator =
        layout->oscillationEnabled ? givenOscillator : std::shared_ptr<WaveformOscillator>();

    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 2);
    Title(parameter->name, false);
    ImGui::SameLine();
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() - 4);
    ImVec2 avail = ImGui::GetContentRegionAvail();
    // The 80 pixels are left for the reset and expand buttons.
    const bool changed = Slider(parameter->paramId, parameter, avail.x - 80);
    rowButtons(parameter);

    if (parameter->expanded) {
        const bool midi = layout->midiEnabled;
        // The favourite and audio buttons are always counted, so the width stays the same whether
        // or not there is an audio source. With 400 pixels, MIDI and an oscillator there are four
        // slots of (400 - 8 - 24) / 4 = 92.
        const int slots = 2 + (midi ? 1 : 0) + (oscillator ? 1 : 0);
        avail = ImGui::GetContentRegionAvail();
        const ImVec2 size((avail.x - 8 - 8 * (slots - 1)) / slots, 36);
        if (midi) {
            MidiSelector(parameter, size);
            ImGui::SameLine();
        }
        FavoriteButton(parameter, size, ImVec2(3, 2));
        if (oscillator) {
            ImGui::SameLine();
            OscillatorButton(parameter->paramId, oscillator, parameter, size, ImVec2(3, 2));
            // No audio driver while an oscillator moves the parameter.
            if (oscillator->enabled && oscillator->enabled->boolValue) return changed;
        }
        if (hasAudioSource()) {
            ImGui::SameLine();
            AudioDriverButton(parameter, size);
        }
    }
    return changed;
}

bool IntParameterSlider(const std::shared_ptr<Parameter>& parameter) {
    Title(parameter->name, false);
    ImGui::SameLine();
    ImVec2 avail = ImGui::GetContentRegionAvail();
    const bool changed = IntSlider(parameter->paramId, parameter, avail.x - 80);
    rowButtons(parameter);

    if (parameter->expanded) {
        avail = ImGui::GetContentRegionAvail();
        // Fixed at three slots with two gaps of 8 between them, even if the MIDI or audio button
        // is absent.
        const ImVec2 size((avail.x - 8 - 16) / 3, 36);
        if (LayoutStateService::getInstance()->midiEnabled) {
            // Each optional button is followed by its own SameLine, so the favourite button at the
            // end joins the line whichever of them were drawn.
            MidiSelector(parameter, size);
            ImGui::SameLine();
        }
        if (hasAudioSource()) {
            AudioDriverButton(parameter, size);
            ImGui::SameLine();
        }
        FavoriteButton(parameter, size, ImVec2(3, 2));
    }
    return changed;
}

bool Checkbox(const std::shared_ptr<Parameter>& parameter) {
    bool value = parameter->boolValue;
    // The result comes from comparing the value before and after, and setBoolValue runs only on a
    // real change.
    const bool before = value;
    // The label shows the name; the id is scoped by paramId so that parameters of one name on
    // several nodes stay apart.
    ImGui::PushID(parameter->paramId.c_str());
    ImGui::Checkbox(parameter->name.c_str(), &value);
    ImGui::PopID();
    if (value == before) return false;
    parameter->setBoolValue(value);
    return true;
}

bool ParameterDropdown(const std::shared_ptr<Parameter>& parameter, const std::vector<std::string>& options,
                       bool showName) {
    if (options.empty()) return false;
    // The first list given is stored with the parameter. A different list in a later call is
    // shown, but does not replace the stored one.
    if (parameter->getOptions().empty()) parameter->setOptions(options);
    if (showName) {
        ImGui::Text("%s", parameter->name.c_str());
        ImGui::SameLine(0, 20);
    }
    const float value = parameter->value;
    // Converting NaN or a float beyond the int range is undefined behaviour, so such values become
    // -1, which selects no entry. Others lose their fraction: 2.7 selects entry 2.
    int index = std::isfinite(value) && std::fabs(value) < 2.0e9f ? static_cast<int>(value) : -1;
    const int before = index;
    ImGui::PushID(parameter->paramId.c_str());
    combo("", &index, options);
    ImGui::PopID();
    // Picking the entry that is already selected counts as no change.
    if (index == before) return false;
    parameter->setIntValue(index);
    return true;
}

bool LabeledDropdown(const std::shared_ptr<Parameter>& parameter, const std::vector<std::string>& options,
                     float width) {
    ImGui::Text("%s", parameter->name.c_str());
    ImGui::SameLine();
    ImGui::PushItemWidth(width);  // stays in force for the rest of the window
    // Combo needs a plain int to write to; the parameter is updated from this copy only when an
    // entry was picked.
    int index = parameter->intValue;
    const bool changed = combo(formatString("##%s", parameter->paramId.c_str()).c_str(), &index, options);
    if (changed) parameter->intValue = index;
    return changed;
}

bool CompactSlider(const std::shared_ptr<Parameter>& parameter, bool sameLine, ImGuiSliderFlags flags) {
    ImGui::Text("%s", parameter->name.c_str());
    if (sameLine) ImGui::SameLine();
    ImGui::PushItemWidth(70);  // stays in force for the rest of the window
    // The smaller padding makes the row lower. It is popped right after the slider, so later
    // widgets keep the normal style.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4, 1));
    float value = parameter->value;
    const bool changed = ImGui::SliderFloat(formatString("##%s", parameter->paramId.c_str()).c_str(), &value,
                                            parameter->min, parameter->max, "%.2f", flags);
    ImGui::PopStyleVar();
    if (changed) parameter->value = value;
    return changed;
}

}  // namespace CommonViews
