#pragma once
// Output resolution, interface flags and preferences kept in the "layout" section of the
// configuration document, the library folder kept under access, and the picked-colour history.
// Subscribers hear of every change of the output size.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/model/ConfigurableService.h"
#include "engine/model/OscillationService.h"
#include "platform/observable/observable.h"

class LayoutStateService : public ConfigurableService {
public:
    using Color = std::array<float, 4>;  // red, green, blue, alpha

    static LayoutStateService* getInstance();

    // Flags, read and written from any thread.
    std::atomic<bool> showAudioSettings{false};
    std::atomic<bool> midiEnabled{false};
    // The oscillation service's own switch: oscillators move only while it is on.
    std::atomic<bool>& oscillationEnabled = OscillationService::oscillationSwitch();
    std::atomic<bool> stageModeEnabled{false};
    std::atomic<bool> allParametersInStageMode{true};
    std::atomic<bool> helpEnabled{true};
    std::atomic<bool> welcomeScreenEnabled{false};
    std::atomic<bool> portrait{false};
    std::atomic<bool> abletonBPMEnabled{false};
    std::atomic<bool> flowEnabled{true};
    std::atomic<bool> outputWindowUpdatesAutomatically{true};
    std::atomic<bool> actionBarExpanded{true};

    // The preset index 0..6 and the output size; the size is set as one value, so a reader on
    // another thread never sees the width of one size with the height of another.
    int resolution() const { return resolution_.load(); }
    float outputWidth() const { return outputSize().first; }
    float outputHeight() const { return outputSize().second; }
    std::pair<float, float> outputSize() const;

    // Presets 0..6 set the index and the size and notify; other values are ignored.
    void setResolution(int preset);
    // Sets the size alone (the index stays) and notifies.
    void setCustomResolution(float width, float height);

    std::string libraryPath() const;
    // Stops access to the old folder, stores the new one, starts access to it, saves the config.
    void setLibraryPath(const std::string& path);

    std::vector<Color> colorHistory() const;
    void addColorToHistory(const Color& color);

    // The callback runs on the thread that set the size; ending the handle unsubscribes it.
    [[nodiscard]] observable::unique_subscription subscribe(std::function<void()> callback);

    // The "layout" section, and its load (a missing or mistyped key ends the load there, with the
    // JSON library's error).
    nlohmann::json config() override;
    void loadConfig(const nlohmann::json& section) override;

    // The fixed preview box of the in-engine interface.
    static std::pair<float, float> previewSize(float divisor) { return {2000.0f / divisor, 1125.0f / divisor}; }

private:
    LayoutStateService();
    void setOutputSize(float width, float height);

    std::atomic<int> resolution_;
    std::atomic<uint64_t> size_;  // width bits in the high half, height bits in the low half
    observable::subject<void()> subject_;
    mutable std::mutex mutex_;  // guards the two fields below
    std::string libraryPath_;
    std::vector<Color> colorHistory_{Color{0, 0, 0, 0}};
};
