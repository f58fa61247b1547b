#pragma once
// Two Dear ImGui widgets of the engine's own, built on Dear ImGui's item machinery: a slider with
// two handles over one range, and a 2-D pad. Both must be called inside a frame and a window.
struct ImRect;
typedef unsigned int ImGuiID;
typedef int ImGuiSliderFlags;

// Two values on one slider; a click or drag moves the nearer handle (the second on a tie).
// Ctrl+click types the first value. format receives both values (default "(%.3f, %.3f)").
bool DualHandleSlider(const char* label, float* first, float* second, const char* format, float vMin,
                      float vMax, float power);
bool DualHandleSliderBehavior(const ImRect& frame, ImGuiID id, float* first, float* second, int decimals,
                              ImGuiSliderFlags flags, float vMin, float vMax, float power);

// A pad as wide as the available width and aspect times as high; a press or drag sets (x, y),
// the top edge being yMin.
bool XYPad(const char* label, float* x, float* y, const float* xMin, const float* xMax, const float* yMin,
           const float* yMax, float aspect);
bool XYPadFloat(const char* label, float* x, float* y, float xMin, float xMax, float yMin, float yMax,
                float aspect);
