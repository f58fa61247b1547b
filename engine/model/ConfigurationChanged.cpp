#include "engine/model/ConfigurationChanged.h"

#include <atomic>

namespace {

std::atomic<void (*)()> configurationSave{nullptr};

}  // namespace

observable::subject<void()>& configurationChanged() {
    static auto* subject = new observable::subject<void()>();  // lives until the process ends
    return *subject;
}

void saveConfigurationNow() {
    if (auto save = configurationSave.load()) save();
}

void provideConfigurationSave(void (*save)()) { configurationSave.store(save); }
