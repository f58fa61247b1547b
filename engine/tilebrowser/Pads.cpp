// The position pad with its two parameter rows, and the area selector.
#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "engine/model/Identifiers.h"
#include "engine/model/Oscillator.h"
#include "engine/model/Parameter.h"
#include "engine/tilebrowser/CommonViews.h"
#include "engine/tilebrowser/XYPad.h"

namespace CommonViews {

void Position2D(const std::string& title, const std::string& id, const std::shared_ptr<Parameter>& x,
                const std::shared_ptr<Parameter>& y, const std::shared_ptr<WaveformOscillator>& xOscillator,
                const std::shared_ptr<WaveformOscillator>& yOscillator, float aspect) {
    Subtitle(title, true);
    const float half = ImGui::GetContentRegionAvail().x * 0.5f;
    // aspect is height over width: with 400 pixels available and an aspect of 0.5, the pad and the
    // parameter column each get 200 by 100.
    const ImVec2 size(half, half * aspect);
    // Scoped by the id so that several position pads can share a window.
    ImGui::PushID(id.c_str());
    ImGui::BeginChild("position2D", size, false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::SetNextItemWidth(150);
    // The pad needs plain floats to point at, so it edits copies, which are stored only when it
    // reports a change.
    float xValue = x->value;
    float yValue = y->value;
    if (XYPadFloat(id.c_str(), &xValue, &yValue, x->min, x->max, y->min, y->max, aspect)) {
        x->value = xValue;
        y->value = yValue;
    }
    ImGui::EndChild();
    ImGui::SameLine();
    ImGui::BeginChild("position2DParams", size, false, ImGuiWindowFlags_NoScrollbar);
    ParameterSlider(x, xOscillator);
    ParameterSlider(y, yOscillator);
    ImGui::EndChild();
    ImGui::PopID();
}

// The four values are fractions of the pad, with y growing downwards. A press records the start,
// dragging moves the end, and the parameters are written on release. Returns true only in the
// release frame, and only if a value differed.
bool AreaSelector(const std::string& id, const std::shared_ptr<Parameter>& xMin,
                  const std::shared_ptr<Parameter>& xMax, const std::shared_ptr<Parameter>& yMin,
                  const std::shared_ptr<Parameter>& yMax) {
    static const ImVec2 padSize(256, 144);
    // Shared by all area selectors: a single drag is in progress at a time, and activeId tells
    // which pad owns it. The other pads compare it with their own id and leave early.
    static ImGuiID activeId = 0;
    static ImVec2 start(0, 0);
    static ImVec2 end(0, 0);

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    drawList->AddRectFilled(origin, origin + padSize, IM_COL32(0, 130, 216, 50));
    // Sorting the bounds draws a proper rectangle even if a minimum exceeds its maximum. An area
    // of x 0.25 to 0.75 and y 0.5 to 1 covers (64, 72) to (192, 144) on the pad.
    const ImVec2 areaMin(std::min(xMin->value.load(), xMax->value.load()), std::min(yMin->value.load(), yMax->value.load()));
    const ImVec2 areaMax(std::max(xMin->value.load(), xMax->value.load()), std::max(yMin->value.load(), yMax->value.load()));
    drawList->AddRectFilled(origin + areaMin * padSize, origin + areaMax * padSize, IM_COL32(215, 30, 0, 100));
    ImGui::Dummy(padSize);

    const ImGuiID pid = ImGui::GetID(id.c_str());
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    auto padPoint = [&] { return ImClamp((mouse - origin) / padSize, ImVec2(0, 0), ImVec2(1, 1)); };
    if (ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        // Dummy has no id of its own, so the pad claims one by hand; this keeps other widgets from
        // reacting to the drag.
        ImGui::SetActiveID(pid, ImGui::GetCurrentWindow());
        activeId = pid;
        start = end = padPoint();
    }
    if (activeId != pid) return false;
    // Dear ImGui drops an active id that is not reported alive in a frame, and no ordinary widget
    // does that for this one.
    ImGui::KeepAliveID(pid);

    // False in the release frame, as the button is already up, so end keeps the point of the last
    // dragging frame. The foreground list draws the rectangle and its labels over all windows,
    // unclipped by this one.
    if (ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
        end = padPoint();
        ImDrawList* foreground = ImGui::GetForegroundDrawList();
        const ImVec2 a = origin + start * padSize;
        const ImVec2 b = origin + end * padSize;
        const ImVec2 lo = ImMin(a, b);
        const ImVec2 hi = ImMax(a, b);
        foreground->AddRect(lo, hi, IM_COL32(0, 130, 216, 255), 0.0f, 0, 1.0f);
        foreground->AddRectFilled(lo, hi, IM_COL32(0, 130, 216, 50));
        const ImVec2 centre = (lo + hi) * 0.5f;
        const std::string startText = formatString("(%.2f, %.2f)", start.x, start.y);
        const std::string endText = formatString("(%.2f, %.2f)", end.x, end.y);
        const ImVec2 startSize = ImGui::CalcTextSize(startText.c_str());
        const ImVec2 endSize = ImGui::CalcTextSize(endText.c_str());
        foreground->AddText(ImVec2(centre.x - startSize.x * 0.5f, centre.y - startSize.y), IM_COL32_WHITE,
                            startText.c_str());
        foreground->AddText(ImVec2(centre.x - endSize.x * 0.5f, centre.y), IM_COL32_WHITE, endText.c_str());
    }

    if (!ImGui::IsMouseReleased(ImGuiMouseButton_Left)) return false;
    // The drag may run in any direction: from (0.75, 0.2) to (0.25, 0.6) gives 0.25, 0.75, 0.2,
    // 0.6. After a press without dragging, start equals end and the area is a single point.
    const float area[4] = {std::min(start.x, end.x), std::max(start.x, end.x), std::min(start.y, end.y),
                           std::max(start.y, end.y)};
    const std::shared_ptr<Parameter> targets[4] = {xMin, xMax, yMin, yMax};
    bool same = true;
    for (int i = 0; i < 4; ++i) same = same && targets[i]->value == area[i];
    // A difference in one value sets all four, in the order of targets.
    if (!same)
        for (int i = 0; i < 4; ++i) targets[i]->setValue(area[i]);
    ImGui::ClearActiveID();
    activeId = 0;
    return !same;
}

}  // namespace CommonViews
