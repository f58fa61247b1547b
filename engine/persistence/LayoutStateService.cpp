/*
 * Keeps the interface flags, the output size, the library folder and the picked colours in memory,
 * and turns them to and from one JSON section. Flags and sizes are atomics, read without a lock;
 * the folder and the colours share mutex_, held just for a copy or a change. A change of size
 * stores the new value first, then calls noteGraphReshaped() and tells the subscribers on the
 * caller's thread. loadConfig() goes through setLibraryPath() and setResolution(), so a load has
 * their side effects too.
 */
#include "engine/persistence/LayoutStateService.h"

#include <bit>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/model/ConfigurationChanged.h"
#include "engine/model/Constants.h"
#include "engine/model/EngineQueue.h"
#include "engine/model/Parameter.h"
#include "engine/persistence/BookmarkService.h"

using json = nlohmann::json;

namespace {

// The float bits travel unchanged in one 64-bit word, so a single atomic store replaces both
// numbers. For 1920 by 1080 the halves are 0x44F00000 and 0x44870000, and outputSize() gets
// exactly these floats back.
uint64_t packSize(float width, float height) {
    return (static_cast<uint64_t>(std::bit_cast<uint32_t>(width)) << 32) | std::bit_cast<uint32_t>(height);
}

// The flags of the section, in the order the load applies the strict ones after "portrait".
struct FlagKey {
    const std::string& key;
    std::atomic<bool> LayoutStateService::*flag;
};

}  // namespace

// The instance is never deleted, so it stays usable while other static objects are destroyed at
// exit.
LayoutStateService* LayoutStateService::getInstance() {
    static LayoutStateService* instance = new LayoutStateService();
    return instance;
}

LayoutStateService::LayoutStateService()
    : resolution_(DefaultResolutionPreset),
      size_(packSize(ResolutionPresets[DefaultResolutionPreset].width,
                     ResolutionPresets[DefaultResolutionPreset].height)) {}

std::pair<float, float> LayoutStateService::outputSize() const {
    uint64_t packed = size_.load();
    return {std::bit_cast<float>(static_cast<uint32_t>(packed >> 32)),
            std::bit_cast<float>(static_cast<uint32_t>(packed & 0xffffffffu))};
}

void LayoutStateService::setOutputSize(float width, float height) { size_.store(packSize(width, height)); }

void LayoutStateService::setResolution(int preset) {
    if (preset < 0 || preset >= static_cast<int>(ResolutionPresets.size())) return;
    resolution_.store(preset);
    setOutputSize(ResolutionPresets[preset].width, ResolutionPresets[preset].height);
    noteGraphReshaped();  // every frame is made again at the new size
    subject_.notify();
}

void LayoutStateService::setCustomResolution(float width, float height) {
    setOutputSize(width, height);
    noteGraphReshaped();  // every frame is made again at the new size
    subject_.notify();
}

std::string LayoutStateService::libraryPath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return libraryPath_;
}

void LayoutStateService::setLibraryPath(const std::string& path) {
    BookmarkService* bookmarks = BookmarkService::getInstance();
    // libraryPath() takes mutex_ itself and the mutex is not recursive, so the old folder is read
    // before the lock below; the braces release it before the save, since config() needs it too.
    bookmarks->stopAccessingPath(libraryPath());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        libraryPath_ = path;
    }
    bookmarks->startAccessingPath(path);
    saveConfigurationNow();
}

std::vector<LayoutStateService::Color> LayoutStateService::colorHistory() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return colorHistory_;
}

void LayoutStateService::addColorToHistory(const Color& color) {
    std::lock_guard<std::mutex> lock(mutex_);
    colorHistory_.push_back(color);
}

observable::unique_subscription LayoutStateService::subscribe(std::function<void()> callback) {
    return subject_.subscribe(std::move(callback));
}

json LayoutStateService::config() {
    // Made an array from the start: an empty history is then written as [], where a null would
    // fail the array check in loadConfig().
    json history = json::array();
    for (const Color& c : colorHistory()) history.push_back({c[0], c[1], c[2], c[3]});
    json section = json::object();
    section[ShowAudioSettingsJsonKey] = showAudioSettings.load();
    section[LibraryPathJsonKey] = libraryPath();
    section[ColorHistoryJsonKey] = std::move(history);
    section[MidiEnabledJsonKey] = midiEnabled.load();
    section[OscillationEnabledJsonKey] = oscillationEnabled.load();
    section[StageModeEnabledJsonKey] = stageModeEnabled.load();
    section[PortraitJsonKey] = portrait.load();
    section[AllParametersInStageModeJsonKey] = allParametersInStageMode.load();
    section[HelpEnabledJsonKey] = helpEnabled.load();
    section[WelcomeScreenEnabledJsonKey] = welcomeScreenEnabled.load();
    section[ResolutionJsonKey] = resolution();
    section[AbletonBPMEnabledJsonKey] = abletonBPMEnabled.load();
    section[OutputWindowUpdatesAutomaticallyJsonKey] = outputWindowUpdatesAutomatically.load();
    section[ActionBarExpandedJsonKey] = actionBarExpanded.load();
    section[FlowEnabledJsonKey] = flowEnabled.load();
    return section;
}

// Values are applied one by one as they are read, with no rollback: when at() or get() throws, the
// flags before that key keep their new values and the later ones stay as they were.
void LayoutStateService::loadConfig(const json& section) {
    auto strictFlag = [&](const std::string& key, std::atomic<bool>& flag) { flag = section.at(key).get<bool>(); };

    strictFlag(ShowAudioSettingsJsonKey, showAudioSettings);
    // operator[] on a const json must not be given a missing key, so contains() comes first.
    if (section.contains(LibraryPathJsonKey) && !section[LibraryPathJsonKey].is_null())
        setLibraryPath(section[LibraryPathJsonKey].get<std::string>());
    {
        std::string path = section.at(LibraryPathJsonKey).get<std::string>();
        std::lock_guard<std::mutex> lock(mutex_);
        libraryPath_ = std::move(path);
    }
    strictFlag(MidiEnabledJsonKey, midiEnabled);
    if (section.contains(OscillationEnabledJsonKey) && !section[OscillationEnabledJsonKey].is_null())
        oscillationEnabled = section[OscillationEnabledJsonKey].get<bool>();

    // These are in place before setResolution() notifies, so a subscriber called during the load
    // already reads the new portrait. oscillationEnabled is in neither table because C++ has no
    // pointer to a reference member.
    static const FlagKey beforeHistory[] = {
        {PortraitJsonKey, &LayoutStateService::portrait},
        {OutputWindowUpdatesAutomaticallyJsonKey, &LayoutStateService::outputWindowUpdatesAutomatically},
        {AllParametersInStageModeJsonKey, &LayoutStateService::allParametersInStageMode},
        {HelpEnabledJsonKey, &LayoutStateService::helpEnabled},
        {WelcomeScreenEnabledJsonKey, &LayoutStateService::welcomeScreenEnabled},
    };
    for (const FlagKey& f : beforeHistory) strictFlag(f.key, this->*f.flag);

    // Filled apart from colorHistory_, so an entry that is no array or has fewer than four
    // channels throws while the old history is still whole.
    std::vector<Color> history;
    for (const json& entry : section.at(ColorHistoryJsonKey).get_ref<const json::array_t&>()) {
        const auto r = finiteFloat(entry.at(0)), g = finiteFloat(entry.at(1)), b = finiteFloat(entry.at(2)),
                   a = finiteFloat(entry.at(3));
        if (r && g && b && a) history.push_back({*r, *g, *b, *a});  // a colour with a null channel is dropped
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        colorHistory_ = std::move(history);
    }

    // A fractional index is cut toward zero; one far outside the int range is simply out of range.
    const json& preset = section.at(ResolutionJsonKey);
    if (preset.is_number_float()) {
        double value = preset.get<double>();
        // 2.9 selects preset 2 and -0.5 becomes 0. The bound keeps the cast within int, where it
        // is defined, and a NaN fails the comparison, which leaves the size alone.
        if (std::abs(value) < 1e9) setResolution(static_cast<int>(value));
    } else {
        setResolution(preset.get<int>());  // integers and booleans; anything else raises the type error
    }

    static const FlagKey afterResolution[] = {
        {AbletonBPMEnabledJsonKey, &LayoutStateService::abletonBPMEnabled},
        {ActionBarExpandedJsonKey, &LayoutStateService::actionBarExpanded},
        {FlowEnabledJsonKey, &LayoutStateService::flowEnabled},
    };
    for (const FlagKey& f : afterResolution) strictFlag(f.key, this->*f.flag);
}
