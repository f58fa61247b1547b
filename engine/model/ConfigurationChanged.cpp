#include "engine/model/ConfigurationChanged.h"

#include <atomic>
#include <exception>

#include "platform/kit/ofLog.h"

namespace {

std::atomic<void (*)()> configurationSave{nullptr};
std::atomic<int> saveHolds{0};
std::atomic<bool> saveDue{false};

}  // namespace

observable::subject<void()>& configurationChanged() {
    static auto* subject = new observable::subject<void()>();  // lives until the process ends
    return *subject;
}

void saveConfigurationNow() {
    if (deferConfigurationSave()) return;
    if (auto save = configurationSave.load()) save();
}

bool deferConfigurationSave() {
    if (saveHolds.load() == 0) return false;
    saveDue = true;
    return true;
}

ConfigurationSaveHold::ConfigurationSaveHold() { ++saveHolds; }

ConfigurationSaveHold::~ConfigurationSaveHold() {
    if (--saveHolds != 0 || !saveDue.exchange(false)) return;
    // A destructor lets nothing escape: a save that fails says so and the work goes on.
    try {
        saveConfigurationNow();
    } catch (const std::exception& error) {
        ofLogError("Configuration") << "The configuration was not saved: " << error.what();
    }
}

void provideConfigurationSave(void (*save)()) { configurationSave.store(save); }
