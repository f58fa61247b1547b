#pragma once
// The test hooks' trigger: with the environment variable naming a file, `step` is posted to the
// main queue every 0.2 s from when that file exists until `done` is set.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/ui/MainQueue.h"

namespace testhooks {

inline void onTriggerFile(const char* variable, std::atomic<bool>& done, void (*step)()) {
    const char* value = std::getenv(variable);
    if (!value || !*value) return;
    std::thread([trigger = std::string(value), &done, step] {
        while (!done) {
            std::error_code error;
            if (std::filesystem::exists(trigger, error)) ui::MainQueue::shared().post(step);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }).detach();
}

}  // namespace testhooks
