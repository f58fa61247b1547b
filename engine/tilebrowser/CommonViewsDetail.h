#pragma once
// Helpers shared by the CommonViews source files; not for use outside them.
#include <imgui.h>

#include <string>

namespace CommonViews::detail {
// Face colour of a square button for a state: 2 held, 1 hovered, 0 idle.
ImU32 faceColor(int state);
// The state of the last item in this frame.
int liveState();
// The state a button had at the end of the previous frame, kept in the window's storage under the
// button's id, and storing it after the button was submitted.
int storedState(const std::string& label);
void storeState(const std::string& label);
void fillFace(const ImVec2& origin, const ImVec2& size, ImU32 colour);
}  // namespace CommonViews::detail
