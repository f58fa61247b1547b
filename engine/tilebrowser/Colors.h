#pragma once
// Colour constants of the in-engine widgets (RGBA, components 0..1). Included by .cpp files that
// draw with Dear ImGui.
#include <imgui.h>

namespace Colors {
inline constexpr float Byte = 1.0f / 255.0f;
inline const ImVec4 Secondary200(144 * Byte, 144 * Byte, 146 * Byte, 1.0f);    // pressed; flip button on
inline const ImVec4 Secondary300(114 * Byte, 114 * Byte, 116 * Byte, 1.0f);    // hovered
inline const ImVec4 SecondaryDark(44 * Byte, 44 * Byte, 48 * Byte, 1.0f);      // at rest
inline const ImVec4 White10(1.0f, 1.0f, 1.0f, 25 * Byte);                      // glyph button text
inline const ImVec4 AccentColor(181 * Byte, 81 * Byte, 38 * Byte, 1.0f);
inline const ImVec4 ButtonSelected(50 * Byte, 50 * Byte, 52 * Byte, 1.0f);
inline const ImVec4 NodeBorderColor(86 * Byte, 86 * Byte, 89 * Byte, 1.0f);
}  // namespace Colors
