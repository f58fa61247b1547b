#pragma once
// Placing the design system's controls into the panel's computed rectangles (include in .cpp
// files only): the controls draw at the cursor and take the width the window offers.
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/design/DSSupport.h"
#include "app/design/Layout.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Geometry.h"

namespace audiopanel {

// While it lives the cursor starts at the rectangle's top-left corner and controls that take the
// available width end at its right edge.
class ItemArea : public DSRightEdgeScope {
public:
    explicit ItemArea(ui::Rect rect) : DSRightEdgeScope(rect.maxX()) { ImGui::SetCursorScreenPos(ImVec2(rect.x, rect.y)); }
};

// Records the last item drawn (its whole rectangle) under the id, with the text it shows.
inline void recordLastItem(const std::string& id, const std::string& text, bool selected = false) {
    ui::setNextControlId(id);
    ds::recordControl(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), text, true, selected);
}

// A small picker over the labels with the selected index (-1: none) filling the rectangle's width;
// records it under the id with the selected label. Returns the index chosen this frame, or -1.
int drawPicker(const char* id, ui::Rect rect, const std::vector<std::string>& labels, int selected, bool segmented);

// A slider over the rectangle's width (with its label and value row when labelled) that sends
// each value it sets; records its track (the theme's thumb high) under the id with `valueText`.
// The identity keeps its drag apart from other sliders'.
void drawSlider(const ThemeManager& theme, const char* id, ui::Rect rect, float value, float lower, float upper,
                const std::optional<std::string>& label, const std::string& format, const std::string& valueText,
                const std::function<void(float)>& send, const void* identity);

inline ImVec2 minOf(ui::Rect r) { return ImVec2(r.x, r.y); }
inline ImVec2 maxOf(ui::Rect r) { return ImVec2(r.maxX(), r.maxY()); }

}  // namespace audiopanel
