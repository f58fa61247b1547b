#pragma once
// For the audio panel's tests: engine reads a test sets by hand (and counts), the control table
// read by id or text, and the rectangle's centre.
#include <imgui.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/audiopanel/AudioPanelData.h"
#include "platform/ui/ControlTable.h"
#include "tests/support/Screens.h"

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

// The control of the last frame with the id (of the window, when one is named).
inline std::optional<ui::ControlRecord> control(const std::string& id, const std::string& window = "") {
    ui::ControlRecord record;
    if (window.empty()) {
        if (!ui::ControlTable::shared().find(id, &record)) return std::nullopt;
        return record;
    }
    for (const auto& c : ui::ControlTable::shared().controls(window))
        if (c.id == id) return c;
    return std::nullopt;
}

inline std::optional<ui::ControlRecord> withText(const std::string& text) {
    for (const auto& c : ui::ControlTable::shared().controls())
        if (c.text == text) return c;
    return std::nullopt;
}

inline std::string textOf(const std::string& id, const std::string& window = "") {
    const auto c = control(id, window);
    return c ? c->text : std::string("<missing " + id + ">");
}

inline ImVec2 centre(const ui::ControlRecord& r) { return ImVec2(r.rect.center().x, r.rect.center().y); }

// The panel's contact sheet: every audio-panel-*.png of the screens folder, by name.
inline void writePanelContactSheet() {
    const std::filesystem::path folder = veloran::test::screensFolder(), sheet = folder / "audio-panel-contact-sheet.png";
    std::vector<std::filesystem::path> pictures;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("audio-panel-") && entry.path() != sheet) pictures.push_back(entry.path());
    }
    std::sort(pictures.begin(), pictures.end());
    veloran::test::writeContactSheet(pictures, sheet);
}

}  // namespace audiopaneltest
