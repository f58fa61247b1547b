#pragma once
// A Dear ImGui widget of the engine's own, built on Dear ImGui's item machinery: a 2-D pad. It must
// be called inside a frame and a window.

// A pad as wide as the available width and aspect times as high; a press or drag sets (x, y),
// the top edge being yMin.
bool XYPad(const char* label, float* x, float* y, const float* xMin, const float* xMax, const float* yMin,
           const float* yMax, float aspect);
bool XYPadFloat(const char* label, float* x, float* y, float xMin, float xMax, float yMin, float yMax,
                float aspect);
