#pragma once
// The strip across the top of the audio panel: start and stop listening, the audio source, a
// badge saying whether the panel listens and to what, and, while the sample track is the source,
// its transport (track, play and pause, volume, position between the elapsed and total times).
// Everything it shows comes from the slow-polled AudioControlData; every action goes through the
// editor model's audio edits, and the bar shows the engine's new state at the next slow poll.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/audiopanel/AudioPanelData.h"
#include "app/design/SystemColors.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Tween.h"

class EditorAudio;

// Seconds as "m:ss" (minutes not wrapped into hours: 3725 gives "62:05"); what is not a number or
// infinite gives "0:00", a negative time counts as 0 and a huge one is held to what an int holds.
std::string formatPlaybackTime(float seconds);

// The "Listening" badge's red dot: from opacity 0.4 to 1 and back, 0.8 s each way (eased in and
// out), for as long as the badge shows, counted from when it came.
struct ListeningPulse {
    ui::Animated<float> dot{0.4f};
    void start() { dot.animateTo(1.f, ui::Animation::easeInOut(0.8).repeatingForever()); }
    float opacity() const { return dot.value(); }
};

class AudioPanelTopBar {
public:
    // What the bar shows for the data.
    struct Model {
        bool active = false;
        std::string startStopTitle;  // "Start" or "Stop"
        const char* startStopSymbol = "play.fill";
        SystemColor tint = SystemColor::green;  // green to start, red to stop
        std::vector<std::string> sourceIds, sourceNames;
        int selectedSource = -1;
        // The badge: "Inactive", or "Listening" with "via <name>" when the current source is listed.
        std::string badge;
        std::optional<std::string> listeningVia;
        bool transport = false;
        bool trackPicker = false;
        std::vector<std::string> trackNames;
        std::vector<int64_t> trackIndices;
        int selectedTrack = -1;
        const char* playPauseSymbol = "pause.fill";
        float volume = 1, position = 0;
        std::string elapsed = "0:00", total = "0:00";
    };
    static Model model(const AudioControlData& data);

    // Starts or stops listening; once the engine has, the editor's isAudioActive follows and then
    // onToggleAudio runs.
    static void toggle(EditorAudio& audio, const std::function<void()>& onToggleAudio);
    static void chooseSource(const Model& model, int option, EditorAudio& audio);
    static void chooseTrack(const Model& model, int option, EditorAudio& audio);

    // Draws the bar over the rectangle.
    void draw(const ThemeManager& theme, ui::Rect rect, const AudioControlData& data, EditorAudio& audio,
              const std::function<void()>& onToggleAudio);

    // The badge's pulse while it shows "Listening" (none while inactive).
    const std::optional<ListeningPulse>& pulse() const { return pulse_; }

private:
    std::optional<ListeningPulse> pulse_;
};
