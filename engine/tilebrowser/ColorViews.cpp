// The colour picker with its shared history, and the blend-mode combo of the mixers.
#include <imgui.h>

#include <sstream>

#include "engine/model/Constants.h"
#include "engine/model/Identifiers.h"
#include "engine/model/Parameter.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/tilebrowser/CommonViews.h"

namespace CommonViews {

namespace {

constexpr const char* SaveGlyph = "\xEE\x85\xA1";  // U+E161

// Shortest stream form of each component, so 0.5 reads "R: 0.5" where the combo's preview shows
// "0.50". The text also serves as the entry's ImGui id, so equal colours give equal labels.
std::string historyLabel(const LayoutStateService::Color& colour) {
    std::ostringstream label;
    label << "R: " << colour[0] << " G: " << colour[1] << " B: " << colour[2] << " A: " << colour[3];
    return label.str();
}

// Modes whose mix takes a second, on-off input: Mix, Overlay, Hard Light, Soft Light, Color Dodge, Burn.
bool takesFlip(int mode) {
    // Mode 10 matches and gives true; mode 11 is not in the list and gives false.
    for (int m : {0, 7, 8, 9, 10, 12})
        if (m == mode) return true;
    return false;
}

bool blendNameGetter(void*, int index, const char** text) {
    // ImGui passes the mode's stored value as the index, so one outside the table is refused
    // rather than read.
    if (index < 0 || index >= static_cast<int>(BlendModeNames.size())) return false;
    *text = BlendModeNames[static_cast<size_t>(index)].c_str();
    return true;
}

}  // namespace

void ColorPicker(const std::shared_ptr<Parameter>& parameter) {
    Title(parameter->name, true);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(200);
    std::array<float, 4> colour = parameter->getColor();
    // The widget edits a local copy, which goes back to the parameter only in a frame where it
    // changed.
    if (ImGui::ColorEdit4(formatString("##%s", parameter->paramId.c_str()).c_str(), colour.data(), 0))
        parameter->setColor(colour);
    LayoutStateService* layout = LayoutStateService::getInstance();
    // Saves the local copy, so an edit made in this same frame is included.
    if (GlyphButton(SaveGlyph, "##" + parameter->paramId + "saveColor")) layout->addColorToHistory(colour);
    ImGui::SameLine(0, 20);

    const std::vector<LayoutStateService::Color> history = layout->colorHistory();
    // The closed combo shows the current colour, not a history entry. A pick below changes the
    // parameter but not this copy, so the preview follows in the next frame.
    const std::string preview =
        formatString("R: %.2f G: %.2f B: %.2f, A: %.2f", colour[0], colour[1], colour[2], colour[3]);
    if (ImGui::BeginCombo(formatString("Color History##%sColorHistory", parameter->paramId.c_str()).c_str(),
                          preview.c_str(), 0)) {
        for (size_t i = 0; i < history.size(); ++i) {
            const auto& entry = history[i];
            // Each entry is written in its own colour, alpha included; the push is undone per
            // entry so that it does not leak into the next.
            ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(entry[0], entry[1], entry[2], entry[3]));
            ImGui::PushID(static_cast<int>(i));  // the same colour may be listed twice
            if (ImGui::Selectable(historyLabel(entry).c_str())) parameter->setColor(entry);
            ImGui::PopID();
            ImGui::PopStyleColor();
        }
        ImGui::EndCombo();
    }
}

void BlendModeCombo(const std::shared_ptr<Parameter>& mode, const std::shared_ptr<Parameter>& flip,
                    const std::shared_ptr<Parameter>& toggle, const std::shared_ptr<Parameter>& mix,
                    const std::shared_ptr<WaveformOscillator>& mixOscillator) {
    // Leaves 100 pixels to the right of the combo for the two 30-pixel buttons that may follow:
    // with 300 available, the combo takes 200.
    ImGui::PushItemWidth(ImGui::GetContentRegionAvail().x - 100);  // stays in force for the rest of the window
    // The rest of the function tests this copy, which the combo updates, so a newly picked mode
    // changes the controls in the same frame.
    int index = mode->intValue;
    // Scoped by the mode's paramId so that several mixers can share a window.
    ImGui::PushID(mode->paramId.c_str());
    if (ImGui::Combo("##BlendMode", &index, blendNameGetter, nullptr, static_cast<int>(BlendModeNames.size()), -1))
        mode->intValue = index;
    ImGui::PopID();

    if (takesFlip(index) && flip) {
        ImGui::SameLine();
        FlipButton(flip->paramId, flip, ImVec2(30, 30));
    }
    if (toggle) {
        ImGui::SameLine();
        // The button only reports the press; the open state is kept on the mode parameter and
        // flipped here.
        if (ExpandButton(mode)) mode->expanded = !mode->expanded;
    }
    // Both parameters must be present, although just one is drawn: mode 0 gets the mix slider,
    // every other mode the checkbox.
    if (mode->expanded && toggle && mix) {
        ImGui::NewLine();
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 15);
        if (index != 0)
            Checkbox(toggle);
        else
            ParameterSlider(mix, mixOscillator);
        ImGui::NewLine();
    }
}

}  // namespace CommonViews
