#pragma once
// A Dear ImGui widget of the engine's own, built on Dear ImGui's item machinery: a slider with two
// handles over one range. It must be called inside a frame and a window.
struct ImRect;
typedef unsigned int ImGuiID;
typedef int ImGuiSliderFlags;

// Two values on one slider; a click or drag moves the nearer handle (the second on a tie).
// Ctrl+click types the first value. format receives both values (default "(%.3f, %.3f)").
bool DualHandleSlider(const char* label, float* first, float* second, const char* format, float vMin,
                      float vMax, float power);
bool DualHandleSliderBehavior(const ImRect& frame, ImGuiID id, float* first, float* second, int decimals,
                              ImGuiSliderFlags flags, float vMin, float vMax, float power);
