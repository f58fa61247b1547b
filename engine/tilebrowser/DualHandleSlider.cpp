/*
 * Draws a slider whose two handles share one range and lets the mouse move them. DualHandleSlider
 * lays out the item and claims the active id on a click, then either passes the frame to a text
 * input or calls DualHandleSliderBehavior. That function turns the mouse position into a rounded
 * value, writes it through one of the two pointers and draws the handles from the result. Nothing
 * is stored here between frames: Dear ImGui's ActiveId and TempInputId carry the drag and the
 * typing, so the label must give the same id each frame. The macro must precede the Dear ImGui
 * headers to provide the ImVec2 arithmetic.
 */
#define IMGUI_DEFINE_MATH_OPERATORS
#include "engine/tilebrowser/DualHandleSlider.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr float GrabPadding = 2.0f;

// "%.Nf" for the given number of decimals.
void decimalsFormat(char* out, size_t size, int decimals) { std::snprintf(out, size, "%%.%df", decimals); }

// The value as the format would show it, read back.
float roundWithFormat(const char* format, float value) {
    // With two decimals 0.126 is printed as "0.13" and comes back as 0.13, so the stored value is
    // the one the user reads.
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<double>(value));
    return static_cast<float>(std::strtod(text, nullptr));
}

// Where the value lies between vMin and vMax, 0..1; 0 for an empty range.
float ratioFromValue(float value, float vMin, float vMax) {
    if (vMin == vMax) return 0.0f;
    // The bounds are swapped for a reversed range, since ImClamp needs the smaller one first. For
    // a range from 10 to 0, the value 2.5 gives (2.5 - 10) / (0 - 10) = 0.75.
    float clamped = vMin < vMax ? ImClamp(value, vMin, vMax) : ImClamp(value, vMax, vMin);
    return (clamped - vMin) / (vMax - vMin);
}

}  // namespace

// Reacts to the mouse only while id is the active id, which the caller must have set; otherwise it
// just draws. first and second must be valid pointers, and power must not be zero because its
// reciprocal is used. Returns true in a frame that wrote a value.
bool DualHandleSliderBehavior(const ImRect& frame, ImGuiID id, float* first, float* second, int decimals,
                              ImGuiSliderFlags flags, float vMin, float vMax, float power) {
    ImGuiContext& g = *GImGui;
    const ImGuiStyle& style = g.Style;
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const bool vertical = (flags & ImGuiSliderFlags_Vertical) != 0;
    const int axis = vertical ? 1 : 0;

    ImGui::RenderFrame(frame.Min, frame.Max, ImGui::GetColorU32(ImGuiCol_FrameBg), true, style.FrameRounding);

    const float sliderSize = (frame.Max[axis] - frame.Min[axis]) - GrabPadding * 2.0f;
    // Without decimals a handle is as wide as one integer step: 0 to 9 on 200 pixels gives 200 /
    // 10 = 20, unless GrabMinSize is larger. The outer ImMin keeps the handle no longer than the
    // track.
    float grab = decimals > 0 ? ImMin(style.GrabMinSize, sliderSize)
                              : ImMin(ImMax(sliderSize / (std::fabs(vMax - vMin) + 1.0f), style.GrabMinSize),
                                      sliderSize);
    // The handle's centre travels this far, half a handle short of each end. A frame from 0 to 104
    // with a grab of 10 has a track of 100, a travel of 90, and centres from 7 to 97.
    const float usable = sliderSize - grab;
    const float posMin = frame.Min[axis] + GrabPadding + grab * 0.5f;
    const float posMax = frame.Max[axis] - GrabPadding - grab * 0.5f;

    float zero;
    // Finds the fraction of the track where the value 0 lies when the range crosses it, so that
    // the power curve can run outwards from 0 on both sides. For -4 to 16 with power 2, a = 2 and
    // b = 4, which puts zero at 1/3. Otherwise it sits at one end: 1 if vMin is negative, else 0.
    if (vMin * vMax < 0.0f) {
        float a = std::pow(std::fabs(vMin), 1.0f / power);
        float b = std::pow(std::fabs(vMax), 1.0f / power);
        zero = a / (a + b);
    } else {
        zero = vMin < 0.0f ? 1.0f : 0.0f;
    }

    bool changed = false;
    if (g.ActiveId == id) {
        if (g.IO.MouseDown[0]) {
            // A track fully filled by the handle has no travel, and the test avoids dividing by
            // it. Clamping lets the mouse leave the frame during a drag.
            float t = usable > 0.0f ? ImClamp((g.IO.MousePos[axis] - posMin) / usable, 0.0f, 1.0f) : 0.0f;
            // Screen y grows downwards, while a vertical slider has its largest value at the top.
            if (vertical) t = 1.0f - t;
            const bool nonLinear = power < 0.99999f || power > 1.00001f;
            float n;
            // Continuing with -4 to 16 and power 2: t = 1/6 is halfway from zero to the left end,
            // so 0.5 squared = 0.25 of the way from 0 to -4 gives -1.
            if (nonLinear && t < zero) {
                n = ImLerp(ImMin(vMax, 0.0f), vMin, std::pow(1.0f - t / zero, power));
            } else if (nonLinear) {
                // When zero is at 1 there is no part to its right, and the division would be by 0;
                // t is used as it is. In the example t = 2/3 gives s = 0.5 and n = 0.25 * 16 = 4.
                float s = std::fabs(zero - 1.0f) > 0.000001f ? (t - zero) / (1.0f - zero) : t;
                n = ImLerp(ImMax(vMin, 0.0f), vMax, std::pow(s, power));
            } else {
                n = ImLerp(vMin, vMax, t);
            }
            char format[16];
            decimalsFormat(format, sizeof format, decimals);
            n = roundWithFormat(format, n);
            // The nearer handle is picked anew in each frame, and which one was grabbed is not
            // remembered. With 0.25 and 0.75, n = 0.4 moves the first. With both at 0.5, n = 0.3
            // is a tie and moves the second.
            if (!(*first == n && *second == n)) {
                if (std::fabs(*first - n) < std::fabs(*second - n))
                    *first = n;
                else
                    *second = n;
                ImGui::MarkItemEdited(id);
                changed = true;
            }
        } else {
            ImGui::ClearActiveID();
        }
    }

    ImRect handles[2];
    // Read after the edit above, so the handles show the new values in the same frame.
    const float values[2] = {*first, *second};
    for (int i = 0; i < 2; ++i) {
        float r = ratioFromValue(values[i], vMin, vMax);
        if (vertical) r = 1.0f - r;
        float centre = ImLerp(posMin, posMax, r);
        if (vertical)
            handles[i] = ImRect(ImVec2(frame.Min.x + GrabPadding, centre - grab * 0.5f),
                                ImVec2(frame.Max.x - GrabPadding, centre + grab * 0.5f));
        else
            handles[i] = ImRect(ImVec2(centre - grab * 0.5f, frame.Min.y + GrabPadding),
                                ImVec2(centre + grab * 0.5f, frame.Max.y - GrabPadding));
        window->DrawList->AddRectFilled(
            handles[i].Min, handles[i].Max,
            ImGui::GetColorU32(g.ActiveId == id ? ImGuiCol_SliderGrabActive : ImGuiCol_SliderGrab),
            style.GrabRounding);
    }
    // Taking the minimum and maximum of both handles makes the bar span them whichever value is
    // larger.
    ImRect connector(ImMin(handles[0].Min, handles[1].Min), ImMax(handles[0].Max, handles[1].Max));
    const int across = 1 - axis;
    connector.Min[across] += grab * 0.3f;
    connector.Max[across] -= grab * 0.3f;
    window->DrawList->AddRectFilled(connector.Min, connector.Max, ImGui::GetColorU32(ImGuiCol_SliderGrab),
                                    style.GrabRounding);
    return changed;
}

bool DualHandleSlider(const char* label, float* first, float* second, const char* format, float vMin,
                      float vMax, float power) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return false;
    ImGuiContext& g = *GImGui;
    const ImGuiStyle& style = g.Style;
    const ImGuiID id = window->GetID(label);
    const float w = ImGui::CalcItemWidth();
    const ImVec2 labelSize = ImGui::CalcTextSize(label, nullptr, true);
    const ImRect frame(window->DC.CursorPos,
                       window->DC.CursorPos + ImVec2(w, labelSize.y + style.FramePadding.y * 2.0f));
    const ImRect total(frame.Min,
                       frame.Max + ImVec2(labelSize.x > 0.0f ? style.ItemInnerSpacing.x + labelSize.x : 0.0f, 0.0f));
    // A clipped item still has to take up its space, or the layout below would shift as it scrolls
    // out of view.
    if (!ImGui::ItemAdd(total, id)) {
        ImGui::ItemSize(total, style.FramePadding.y);
        return false;
    }
    if (!format) format = "(%.3f, %.3f)";
    // The precision comes from the first conversion in format and applies to the rounding of both
    // values.
    const int decimals = ImParseFormatPrecision(format, 3);

    bool startTextInput = false;
    if (ImGui::ItemHoverable(frame, id)) {
        ImGui::SetHoveredID(id);
        if (g.IO.MouseClicked[0]) {
            ImGui::SetActiveID(id, window);
            ImGui::FocusWindow(window);
            if (g.IO.KeyCtrl) {
                // Clearing the id makes TempInputScalar treat this as a new input and take over
                // from the slider.
                g.TempInputId = 0;
                startTextInput = true;
            }
        }
    }
    // The first test covers the frame of the click, the second the frames after it while typing
    // lasts. The text field does its own layout, hence the return before ItemSize.
    if (startTextInput || (g.ActiveId == id && g.TempInputId == id)) {
        char inputFormat[16];
        decimalsFormat(inputFormat, sizeof inputFormat, decimals);
        return ImGui::TempInputScalar(frame, id, label, ImGuiDataType_Float, first, inputFormat);
    }

    ImGui::ItemSize(total, style.FramePadding.y);
    const bool changed =
        DualHandleSliderBehavior(frame, id, first, second, decimals, 0, vMin, vMax, power);

    char text[64];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // format is a runtime string the compiler cannot check: it must take no more than two
    // floating-point arguments. Text beyond 63 characters is cut off.
    std::snprintf(text, sizeof text, format, static_cast<double>(*first), static_cast<double>(*second));
#pragma GCC diagnostic pop
    ImGui::RenderTextClipped(frame.Min, frame.Max, text, nullptr, nullptr, ImVec2(0.5f, 0.5f));
    if (labelSize.x > 0.0f)
        ImGui::RenderText(ImVec2(frame.Max.x + style.ItemInnerSpacing.x, frame.Min.y + style.FramePadding.y),
                          label);
    return changed;
}
