#pragma once
// An oscillator's curve over the last six seconds, newest at the right edge, against its
// parameter's range: the inspector's oscillator panel and the sidebar's oscillator cards draw it.
// The picture is a plain function tests call without drawing; the view draws it. Main thread.
#include <string>
#include <utility>
#include <vector>

#include "app/client/Mirrors.h"

class ThemeManager;

struct WaveformPicture {
    bool hasRange = false;      // false: background and grid only
    bool boundsInside = false;  // both output bounds within the parameter's range
    double yLo = 0, yHi = 0;    // heights of the lower and upper bound lines (not clamped)
    std::string loLabel, hiLabel;  // minOutput's text (on the lower line), maxOutput's (upper)
    std::vector<std::pair<double, double>> curve;  // points, left to right; empty below 2 samples
};
// The preview over the six seconds up to `phase`, drawn w × h points.
WaveformPicture waveformPicture(WaveShape shape, float frequency, float minOutput, float maxOutput, float paramMin,
                                float paramMax, double phase, double randOffset, double w, double h);

// The preview at the cursor, the available width and Height points tall; "Oscillator Off" while
// the oscillator is off. It sends nothing.
class WaveformPreviewView {
public:
    static constexpr float Height = 80;
    WaveformPreviewView();
    // `now` is the UI clock when the frame began.
    void draw(const std::string& id, WaveShape shape, bool enabled, float frequency, float minOutput, float maxOutput,
              float paramMin, float paramMax, const ThemeManager& theme, double now);
    double randOffset() const { return randOffset_; }

private:
    double randOffset_;
};
