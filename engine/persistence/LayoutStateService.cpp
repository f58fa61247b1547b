#include "engine/persistence/LayoutStateService.h"

#include "engine/model/Constants.h"

LayoutStateService* LayoutStateService::getInstance() {
    static LayoutStateService* instance = new LayoutStateService();
    return instance;
}

void LayoutStateService::setResolution(int preset) {
    if (preset < 0 || preset >= static_cast<int>(ResolutionPresets.size())) return;
    resolution_ = preset;
    width_ = ResolutionPresets[preset].width;
    height_ = ResolutionPresets[preset].height;
    subject_.notify();
}

void LayoutStateService::setCustomResolution(float width, float height) {
    width_ = width;
    height_ = height;
    subject_.notify();
}

observable::infinite_subscription LayoutStateService::subscribe(std::function<void()> callback) {
    return subject_.subscribe(std::move(callback));
}
