#pragma once
// Application preferences kept in the "layout" section, and the output size every node renders at.
#include <atomic>
#include <functional>

#include "platform/observable/observable.h"

class LayoutStateService {
public:
    static LayoutStateService* getInstance();

    std::atomic<bool> oscillationEnabled{true};
    std::atomic<bool> outputWindowUpdatesAutomatically{true};

    int resolution() const { return resolution_; }
    float outputWidth() const { return width_; }
    float outputHeight() const { return height_; }

    void setResolution(int preset);
    void setCustomResolution(float width, float height);
    observable::infinite_subscription subscribe(std::function<void()> callback);

private:
    LayoutStateService() = default;
    int resolution_ = 3;
    float width_ = 1280.0f;
    float height_ = 720.0f;
    observable::subject<void()> subject_;
};
