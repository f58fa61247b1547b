// Text styles, the square state-coloured buttons, the interface image and the spacer.
#define IMGUI_DEFINE_MATH_OPERATORS
#include "engine/tilebrowser/CommonViews.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "engine/model/Identifiers.h"
#include "engine/model/Parameter.h"
#include "engine/tilebrowser/Colors.h"
#include "engine/tilebrowser/UiContext.h"

namespace CommonViews {

namespace {

// Face colour of a square button for a state: 2 held, 1 hovered, 0 idle.
ImU32 faceColor(int state) {
    const ImVec4& colour = state == 2 ? Colors::Secondary200 : state == 1 ? Colors::Secondary300 : Colors::SecondaryDark;
    return ImGui::ColorConvertFloat4ToU32(colour);
}

// Describes the item submitted last, so it must be called right after the button and before any
// icon or text. Held is tested first because a held button is usually hovered too.
int liveState() { return ImGui::IsItemActive() ? 2 : ImGui::IsItemHovered() ? 1 : 0; }

// The state a button had at the end of the previous frame, kept in the window's storage under the
// button's id, and storing it after the button was submitted.
int storedState(const std::string& label) { return ImGui::GetStateStorage()->GetInt(ImGui::GetID(label.c_str()), 0); }

void storeState(const std::string& label) {
    // The id depends on ImGui's current id stack, so reading and storing must happen under the
    // same stack, or the state is never found again.
    ImGui::GetStateStorage()->SetInt(ImGui::GetID(label.c_str()), liveState());
}

void fillFace(const ImVec2& origin, const ImVec2& size, ImU32 colour) {
    // Takes screen coordinates, as draw lists do, while SetCursorPos works in window coordinates;
    // the buttons therefore record both positions. Corners are rounded by 8 pixels.
    ImGui::GetWindowDrawList()->AddRectFilled(origin, origin + size, colour, 8.0f);
}

}  // namespace

void Title(const std::string& text, bool spacing) {
    ImGui::PushFont(UiFonts::current().title);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(5, 5));
    // The text goes through "%s" so that a percent sign in it is not read as a format.
    ImGui::TextWrapped("%s", text.c_str());
    if (spacing) ImGui::Spacing();
    ImGui::PopStyleVar();
    ImGui::PopFont();
}

void Subtitle(const std::string& text, bool spacing) {
    if (spacing) ImGui::Spacing();
    ImGui::PushFont(UiFonts::current().subtitle);
    ImGui::TextWrapped("%s", text.c_str());
    if (spacing) ImGui::Spacing();
    ImGui::PopFont();
}

void Caption(const std::string& text, bool spacing) {
    if (spacing) ImGui::Spacing();
    ImGui::PushFont(UiFonts::current().caption);
    ImGui::TextWrapped("%s", text.c_str());
    ImGui::PopFont();
    if (spacing) ImGui::Spacing();
}

void GlyphText(const std::string& text) {
    ImGui::PushFont(UiFonts::current().icon);
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopFont();
}

void Spacer(int count) {
    for (int i = 0; i < count; ++i) {
        // An empty item followed by SameLine moves the cursor right by one item spacing and stays
        // on the line, so a count of 3 gives three spacings of horizontal gap. Zero or less does
        // nothing.
        ImGui::Spacing();
        ImGui::SameLine();
    }
}

void IconImage(const std::string& imageName, float width, float height) {
    const UiInputs& inputs = UiContext::currentInputs();
    void* texture = inputs.imageNamed ? inputs.imageNamed(imageName) : nullptr;
    // With no image lookup set, or no image of that name, no item is submitted and the cursor
    // stays put. The buttons here set the cursor themselves afterwards, so their layout does not
    // depend on the icon.
    if (!texture) return;
    ImGui::Image(static_cast<ImTextureID>(texture), ImVec2(width, height), ImVec2(0, 0), ImVec2(1, 1),
                 ImVec4(1, 1, 1, 1), ImVec4(0, 0, 0, 0));
}

namespace {

// A button whose face shows the state its hit area had in the previous frame: face and icon first,
// then the invisible button over them.
bool storedStateButton(const std::string& label, const ImVec2& size, ImU32 face, const std::string& icon,
                       const ImVec2& iconOffset, const ImVec2& iconSize) {
    const ImVec2 cursor = ImGui::GetCursorPos();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    fillFace(origin, size, face);
    ImGui::SetCursorPos(cursor + iconOffset);
    IconImage(icon, iconSize.x, iconSize.y);
    // Back to the corner, so that the hit area covers the face exactly. Being submitted last, it
    // is also the item that a following SameLine measures from.
    ImGui::SetCursorPos(cursor);
    const bool pressed = ImGui::InvisibleButton(label.c_str(), size);
    // Must directly follow the button, whose state it reads; the next frame's face is coloured
    // from it.
    storeState(label);
    return pressed;
}

}  // namespace

bool ResetButton(const std::string& id, const std::shared_ptr<Parameter>& parameter, const ImVec2& size,
                 const ImVec2& padding) {
    const std::string label = formatString("%s-reset", id.c_str());
    // The padding is taken off both sides: a 30 by 30 button with padding 5 gets a 20 by 20 icon,
    // 5 in from the corner.
    const bool pressed = storedStateButton(label, size, faceColor(storedState(label)), "undo.png", padding,
                                           size - padding * 2.0f);
    if (pressed) parameter->setValue(parameter->defaultValue);
    return pressed;
}

// Shows the parameter's open state but does not change it; the caller flips it on a press. The
// 10-pixel icon sits 10 in from each edge of the 30-pixel face.
bool ExpandButton(const std::shared_ptr<Parameter>& parameter) {
    const std::string label = formatString("%s-dd", parameter->paramId.c_str());
    return storedStateButton(label, ImVec2(30, 30), faceColor(storedState(label)),
                             parameter->expanded ? "up.png" : "down.png", ImVec2(10, 10), ImVec2(10, 10));
}

bool FlipButton(const std::string& id, const std::shared_ptr<Parameter>& parameter, const ImVec2& size) {
    const std::string label = formatString("##%s", id.c_str());
    const int state = storedState(label);
    // Hovering or holding takes precedence over the value. When idle, an on parameter has the same
    // face as a held button, and an off one the resting face.
    const ImU32 face = state != 0 ? faceColor(state)
                                  : ImGui::ColorConvertFloat4ToU32(parameter->boolValue ? Colors::Secondary200
                                                                                        : Colors::SecondaryDark);
    const bool pressed =
        storedStateButton(label, size, face, "flip.png", ImVec2(7.5f, 7.5f), size - ImVec2(15, 15));
    // Toggles the parameter itself, unlike ExpandButton, so a caller that also toggled it would
    // undo the press.
    if (pressed) parameter->setBoolValue(!parameter->boolValue);
    return pressed;
}

bool PlayPauseButton(const std::string& id, bool playing, const ImVec2& size, const ImVec2& padding) {
    const ImVec2 cursor = ImGui::GetCursorPos();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // Submitted before the face is drawn, so the colour comes from this frame's state and nothing
    // needs storing. The face and icon then go over the hit area, which draws nothing itself.
    const bool pressed = ImGui::InvisibleButton(formatString("##%s", id.c_str()).c_str(), size);
    const ImU32 face = faceColor(liveState());
    ImGui::SameLine();
    // Remembers the place to the right of the button, because drawing the icon moves the cursor.
    // Restoring it at the end lets the next widget continue on the same line.
    const ImVec2 next = ImGui::GetCursorPos();
    fillFace(origin, size, face);
    ImGui::SetCursorPos(cursor + padding);
    IconImage(playing ? "pause.png" : "play.png", size.x - 2 * padding.x, size.y - 2 * padding.y);
    ImGui::SetCursorPos(next);
    return pressed;
}

bool TextButton(const std::shared_ptr<Parameter>& parameter, const std::string& label, const ImVec2& size) {
    const ImVec2 cursor = ImGui::GetCursorPos();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // The label is part of the id, so several buttons of one parameter stay distinct as long as
    // their labels differ.
    const bool pressed = ImGui::InvisibleButton(("##" + parameter->paramId + label).c_str(), size);
    const ImU32 face = faceColor(liveState());
    ImGui::SetCursorPos(cursor);
    fillFace(origin, size, face);
    const ImVec2 textSize = ImGui::CalcTextSize(label.c_str());
    // Centres the text: in a 100 by 30 button, text of 40 by 14 starts 30 across and 8 down.
    ImGui::SetCursorPos(cursor + size * 0.5f - textSize * 0.5f);
    ImGui::Text("%s", label.c_str());
    ImGui::SetCursorPos(cursor);
    // Claims the full button area again, so that layout continues from the button rather than from
    // the smaller text. Item queries made by the caller afterwards refer to this dummy, not to the
    // button.
    ImGui::Dummy(size);
    return pressed;
}

bool IconButton(const std::string& id, const std::string& iconName, const ImVec2& size, const ImVec2& divisor) {
    const ImVec2 cursor = ImGui::GetCursorPos();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const bool pressed = ImGui::InvisibleButton(formatString("##%s%s", id.c_str(), iconName.c_str()).c_str(), size);
    // Hovered and held share one face here, unlike the buttons that use faceColor.
    const ImU32 face = ImGui::ColorConvertFloat4ToU32(
        ImGui::IsItemActive() || ImGui::IsItemHovered() ? Colors::Secondary200 : Colors::SecondaryDark);
    ImGui::SetCursorPos(cursor);
    fillFace(origin, size, face);
    const float across = size.x / divisor.x;
    const float down = size.y / divisor.y;
    // The icon is a square of the smaller quotient: 40 by 30 with divisor 2 by 2 gives 20 and 15,
    // so a side of 15. Zero over zero gives NaN, which std::min would return when it comes first,
    // hence the test on the width; a NaN height already yields the width.
    const float side = std::isnan(across) ? down : std::min(across, down);
    ImGui::SetCursorPos(cursor + (size - ImVec2(side, side)) * 0.5f);
    IconImage(iconName, side, side);
    ImGui::SetCursorPos(cursor);
    ImGui::Dummy(size);
    return pressed;
}

bool GlyphButton(const std::string& glyph, const std::string& id) {
    // Only the glyph before "##" is shown, while the id keeps buttons with the same glyph apart.
    const std::string label = formatString("%s##%s", glyph.c_str(), id.c_str());
    ImGui::PushFont(UiFonts::current().icon);
    ImGui::PushStyleColor(ImGuiCol_Text, Colors::White10);
    // Clears the resting background only; the hovered and pressed colours stay those of the
    // current style.
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 0));
    const bool pressed = ImGui::Button(label.c_str(), ImVec2(16, 16));
    // The count must match the three colours pushed above, or the style stack is left unbalanced.
    ImGui::PopStyleColor(3);
    ImGui::PopStyleVar();
    ImGui::PopFont();
    return pressed;
}

// Takes the same 16 by 16 space as GlyphButton without drawing anything; a click on it is not
// reported.
void InvisibleIcon(const std::string& label) { ImGui::InvisibleButton(label.c_str(), ImVec2(16, 16)); }

}  // namespace CommonViews
