#pragma once
// Shared pieces of the design system's control implementations (Dear ImGui side).
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "app/design/Environment.h"
#include "platform/ui/Tween.h"

namespace ds {

inline ImU32 u32(const Color& c) {
    auto byte = [](double v) { return ImU32(std::lround(std::fmin(1.0, std::fmax(0.0, v)) * 255.0)); };
    return IM_COL32(byte(c.red), byte(c.green), byte(c.blue), byte(c.opacity));
}
inline ui::TweenColor tween(const Color& c) { return {c.red, c.green, c.blue, c.opacity}; }
inline Color color(const ui::TweenColor& c) { return Color{c.r, c.g, c.b, c.a}; }
inline ImU32 u32(const ui::TweenColor& c) { return u32(color(c)); }
inline float f(double v) { return float(v); }

ImFont* font(const Font& font);
ImFont* symbols(double size);
// A font's size in points (fonts are baked at the screen's pixel density).
float pointSize(const ImFont* font);
// Size of the text in the font, in points.
ImVec2 textSize(ImFont* font, const std::string& text);
void drawText(ImDrawList* list, ImFont* font, ImVec2 at, ImU32 color, const std::string& text);
// Where fittedText cuts a text that does not fit: at its end, at its start (so the end of a path
// stays visible) or in its middle (so both ends of a link do).
enum class TextCut { end, start, middle };
// The text as it fits into `width` points in the font at `size` points (0: the font's own size):
// whole when it fits, else cut at character boundaries with "…" in place of what was cut. Empty
// when not even "…" fits. It measures only what can show, so a name of any length (a document's
// may be 100 KB) costs what a short one does. Every view that draws a text of unknown length in a
// bounded place fits it so.
std::string fittedText(ImFont* font, const std::string& text, float width, TextCut cut = TextCut::end, float size = 0);
// The widest a menu's title is drawn (the canvas's menu, File > Open Recent); a longer one is fitted.
inline constexpr float MenuTitleWidth = 320;

// Per-control view state, kept across frames by the control's ImGui id in the current context.
template <class State>
State& stateFor(ImGuiID id) {
    static std::map<std::pair<ImGuiContext*, ImGuiID>, State> states;
    return states[{ImGui::GetCurrentContext(), id}];
}

// True when this id was not drawn in the previous frame (the control just came on screen); call
// once per frame per control.
bool cameOnScreen(ImGuiID id);

// Records the control in the window's control table (with the identifier set for it, if any).
void recordControl(ImVec2 min, ImVec2 max, const std::string& text, bool enabled, bool selected = false);

// An invisible button over the rectangle that takes clicks only when enabled. Returns whether a
// click completed (released inside) this frame; hovered and held report the pointer.
bool hitArea(const char* id, ImVec2 min, ImVec2 max, bool enabled, bool* hovered, bool* held);

// Inside a DSInteractionScope that previews a state: the pointer as the preview has it (hovered,
// and held when pressed) and no click. Nothing changes for live controls.
void applyPreview(bool* hovered, bool* held, bool* clicked);

// The press look of DSPressStyle: opacity and scale eased over 0.1 s while pressed.
struct PressLook {
    ui::Animated<float> opacity{1.f};
    ui::Animated<float> scale{1.f};
    void update(bool pressed) {
        opacity.animateTo(pressed ? 0.75f : 1.f, ui::Animation::easeOut(0.1));
        scale.animateTo(pressed ? 0.98f : 1.f, ui::Animation::easeOut(0.1));
    }
};

// The look of a plain one-line text field while the scope lasts: its font, rounded corners, a
// hairline border and padding (5 and 6 by 3 unless told), on the tertiary background.
class TextFieldStyle {
public:
    TextFieldStyle(const ColorTokens& colors, ImFont* font, float rounding = 5, ImVec2 padding = ImVec2(6, 3));
    ~TextFieldStyle();
    TextFieldStyle(const TextFieldStyle&) = delete;
    TextFieldStyle& operator=(const TextFieldStyle&) = delete;
};

}  // namespace ds
