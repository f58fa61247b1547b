/*
 * Maps the mouse position inside a rectangle onto two value ranges and draws a dot at the result.
 * The values are written before the drawing, so the dot follows the mouse in the same frame. The
 * define must precede the Dear ImGui headers, which then supply the ImVec2 operators used here.
 */
#define IMGUI_DEFINE_MATH_OPERATORS
#include "engine/tilebrowser/XYPad.h"

#include <imgui.h>
#include <imgui_internal.h>

bool XYPad(const char* label, float* x, float* y, const float* xMin, const float* xMax, const float* yMin,
           const float* yMax, float aspect) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return false;
    ImGuiContext& g = *GImGui;
    const ImGuiStyle& style = g.Style;
    const ImGuiID id = window->GetID(label);
    ImGui::PushID(static_cast<int>(id));

    // The floor of four font sizes keeps the width positive in a very narrow window; it is a
    // divisor below.
    const float width = ImMax(ImGui::GetContentRegionAvail().x, ImGui::GetFontSize() * 4.0f);
    const ImVec2 size(width, width * aspect);
    const ImRect rect(window->DC.CursorPos, window->DC.CursorPos + size);
    ImGui::ItemSize(rect);
    if (!ImGui::ItemAdd(rect, id)) {
        // The early way out must also undo PushID, or the window's id stack stays unbalanced.
        ImGui::PopID();
        return false;
    }

    const bool hovered = ImGui::IsItemHovered();
    bool held = false;
    const bool pressed = ImGui::ButtonBehavior(rect, id, nullptr, &held, ImGuiButtonFlags_PressedOnClick);
    bool changed = false;
    // The press sets the values at once, while dragging counts only past Dear ImGui's threshold.
    // The active id keeps the drag going outside the pad.
    if (pressed || (g.ActiveId == id && ImGui::IsMouseDragging(ImGuiMouseButton_Left))) {
        // With a pad 200 wide and x from -1 to 1, a mouse 50 in gives t.x 0.25 and x -0.5; beyond
        // an edge the limit holds.
        ImVec2 t = ImClamp((g.IO.MousePos - rect.Min) / size, ImVec2(0, 0), ImVec2(1, 1));
        *x = *xMin + t.x * (*xMax - *xMin);
        *y = *yMin + t.y * (*yMax - *yMin);
        ImGui::MarkItemEdited(id);
        changed = true;
    }

    window->DrawList->AddRectFilled(rect.Min, rect.Max,
                                    ImGui::GetColorU32(hovered ? ImGuiCol_FrameBgHovered : ImGuiCol_FrameBg),
                                    style.FrameRounding);
    // Equal limits would divide by zero, so the dot then sits at the left or top edge.
    const float rx = *xMax != *xMin ? (*x - *xMin) / (*xMax - *xMin) : 0.0f;
    const float ry = *yMax != *yMin ? (*y - *yMin) / (*yMax - *yMin) : 0.0f;
    window->DrawList->AddCircleFilled(rect.Min + size * ImVec2(rx, ry), style.GrabMinSize * 0.5f,
                                      ImGui::GetColorU32(ImGuiCol_SliderGrabActive));
    ImGui::PopID();
    return changed;
}

bool XYPadFloat(const char* label, float* x, float* y, float xMin, float xMax, float yMin, float yMax,
                float aspect) {
    return XYPad(label, x, y, &xMin, &xMax, &yMin, &yMax, aspect);
}
