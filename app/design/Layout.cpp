/*
 * Lays out content by moving Dear ImGui's cursor and wrapping the pieces in groups, so that the
 * surroundings see one item of the final size. A stack sets the gap before an item, padding
 * submits a dummy over the enlarged rectangle, and the right-edge scope overwrites fields of the
 * current window and later puts them back.
 */
#include "app/design/Layout.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

DSStack::DSStack(DSAxis axis, double spacing) : axis_(axis), spacing_(float(spacing)) { ImGui::BeginGroup(); }

DSStack::~DSStack() { ImGui::EndGroup(); }

void DSStack::item(const std::function<void()>& content) {
    if (!first_) {
        if (axis_ == DSAxis::horizontal) {
            ImGui::SameLine(0, spacing_);
        } else {
            // The cursor already stands one ItemSpacing.y below the last item, so that is taken
            // out first: with 4 in the style and a spacing of 10, it moves down by 6.
            const ImVec2 at = ImGui::GetCursorScreenPos();
            ImGui::SetCursorScreenPos(ImVec2(at.x, at.y - ImGui::GetStyle().ItemSpacing.y + spacing_));
        }
    }
    first_ = false;
    ImGui::BeginGroup();
    if (content) content();
    ImGui::EndGroup();
}

void DSStack::spacer(float length) {
    item([&] { ImGui::Dummy(axis_ == DSAxis::horizontal ? ImVec2(std::max(0.f, length), 0) : ImVec2(0, std::max(0.f, length))); });
}

void DSPadding(float top, float leading, float bottom, float trailing, const std::function<void()>& content) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    ImGui::BeginGroup();
    ImGui::SetCursorScreenPos(ImVec2(start.x + leading, start.y + top));
    ImGui::BeginGroup();
    ImGui::PushItemWidth(ImGui::GetContentRegionAvail().x - trailing);
    if (content) content();
    ImGui::PopItemWidth();
    ImGui::EndGroup();
    // Read right after EndGroup, while the inner group is still the last item.
    const ImVec2 end = ImGui::GetItemRectMax();
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy(ImVec2(end.x - start.x + trailing, end.y - start.y + bottom));
    ImGui::EndGroup();
}

void DSFrame(float width, float height, const std::function<void()>& content) {
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const ImVec2 size(width > 0 ? width : avail.x, height > 0 ? height : avail.y);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The id comes from the position, so a frame that moves becomes a different child window.
    ImGui::PushID(int(at.x) * 8191 + int(at.y));
    ImGui::BeginChild("##frame", size, false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollWithMouse);
    if (content) content();
    ImGui::EndChild();
    ImGui::PopID();
}

ui::Vec2 DSAvailable() {
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    return {avail.x, avail.y};
}

DSRightEdgeScope::DSRightEdgeScope(float right) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    contentRight_ = window->ContentRegionRect.Max.x;
    workRight_ = window->WorkRect.Max.x;
    window->ContentRegionRect.Max.x = right;
    window->WorkRect.Max.x = right;
}

// The same window must be current as at construction.
DSRightEdgeScope::~DSRightEdgeScope() {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    window->ContentRegionRect.Max.x = contentRight_;
    window->WorkRect.Max.x = workRight_;
}
