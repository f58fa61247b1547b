#pragma once
// The tempo column's drawn pieces: the loudness graph's series, the beat indicator (a tile that
// flashes orange on every beat and shows the tempo over "BPM") and the lock and pause buttons laid
// over its top corners. What they show is computed by plain functions; the draws only draw.
#include <string>

#include "app/audiopanel/AudioPanelData.h"
#include "app/design/SystemColors.h"
#include "platform/ui/Geometry.h"

class EditorAudio;

// The tempo as a whole number with the fraction dropped (120.9 shows "120"); a tempo that is not
// a number, or infinite, shows "--", and a huge one is held to the range a 64-bit integer takes.
std::string tempoText(float bpm);

// What the beat indicator draws for a flash f (0..1) on a w × h tile; d = min(w, h), points in
// the tile's space.
struct BeatIndicatorLook {
    double d = 0;
    ui::Vec2 centre;
    // Only when f > 0.01: an orange wash of the tile and a radial glow.
    bool glow = false;
    double washOpacity = 0;
    double glowRadius = 0;
    double glowOpacities[3] = {0, 0, 0};  // at the centre, half way, the rim
    double ringRadius = 0, ringOpacity = 0, ringWidth = 0;
    double numberSize = 0, numberOpacity = 0;
    ui::Vec2 numberCentre;
    double captionSize = 10, captionOpacity = 0;
    ui::Vec2 captionCentre;

    static BeatIndicatorLook of(double flash, float width, float height);
};

struct BeatIndicatorView {
    static constexpr float CornerRadius = 6;
    // The tile's background: opaque grey of white level 0.08.
    static Color tileColor();
    // Draws the tile with the flash and the tempo; records "audio-beat-indicator" and the tempo
    // as "audio-bpm-value".
    static void draw(ui::Rect rect, double flash, float bpm, ColorScheme scheme, const Color& backdrop);
};

// The lock and pause buttons over the beat indicator's top corners: they toggle from the last
// slow-polled snapshot and show the engine's state at the next slow poll.
struct BpmOverlayView {
    struct Button {
        const char* id;
        const char* symbol;
        double opacity;  // of the white symbol
        const char* help;
        bool selected;
    };
    static Button lockButton(const ExtendedAudioAnalysisSnapshot& snapshot);
    static Button pauseButton(const ExtendedAudioAnalysisSnapshot& snapshot);
    static void pressLock(const AudioControlData& data, EditorAudio& audio);
    static void pressPause(const AudioControlData& data, EditorAudio& audio);

    static void draw(const ThemeManager& theme, ui::Rect rect, const AudioControlData& data, EditorAudio& audio);
};
