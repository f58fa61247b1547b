#pragma once
// For the audio panel's tests: engine reads a test sets by hand (and counts), the control table
// read by id or text, and the rectangle's centre.
#include <imgui.h>

#include <optional>
#include <string>
#include <vector>

#include "app/audiopanel/AudioPanelData.h"
#include "platform/ui/Controls.h"

namespace audiopaneltest {

// What the engine would answer, set by the test; every read is counted.
struct FakeEngine {
    ExtendedAudioAnalysisSnapshot snapshot = ExtendedAudioAnalysisSnapshot::empty();
    FileAudioState fileState;
    std::optional<std::string> currentSourceId;
    std::vector<AudioSourceInfo> sources;
    std::vector<AudioTrackInfo> tracks;
    int analysisReads = 0;

    AudioReads reads() {
        return AudioReads{[this] {
                              ++analysisReads;
                              return snapshot;
                          },
                          [this] { return fileState; }, [this] { return currentSourceId; }, [this] { return sources; },
                          [this] { return tracks; }};
    }
};

inline std::optional<ui::ControlRecord> control(const std::string& id) {
    ui::ControlRecord record;
    if (!ui::ControlTable::shared().find(id, &record)) return std::nullopt;
    return record;
}

inline std::optional<ui::ControlRecord> withText(const std::string& text) {
    for (const auto& c : ui::ControlTable::shared().controls())
        if (c.text == text) return c;
    return std::nullopt;
}

inline std::string textOf(const std::string& id) {
    const auto c = control(id);
    return c ? c->text : std::string("<missing " + id + ">");
}

inline ImVec2 centre(const ui::ControlRecord& r) { return ImVec2(r.rect.center().x, r.rect.center().y); }

}  // namespace audiopaneltest
