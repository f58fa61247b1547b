/*
 * Holds observers only weakly, so letting a token go needs no call here: the next post, of
 * whatever name, sweeps out the dead entries before it collects its targets.
 */
#include "platform/ui/Notifications.h"

#include <algorithm>

#include "platform/ui/MainQueue.h"

namespace ui {

NotificationCenter& NotificationCenter::shared() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::observe(const std::string& name, Observer observer) {
    auto held = std::make_shared<Observer>(std::move(observer));
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(Entry{name, held});
    return held;
}

void NotificationCenter::post(const std::string& name, std::any payload) {
    // Strong references: an observer whose token goes during this delivery still gets this
    // notification.
    std::vector<std::shared_ptr<Observer>> targets;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                      [](const Entry& e) { return e.observer.expired(); }),
                       entries_.end());
        for (const Entry& entry : entries_)
            if (entry.name == name)
                if (auto observer = entry.observer.lock()) targets.push_back(std::move(observer));
    }
    const Notification notification{name, std::move(payload)};
    // Called with the mutex released, since it is not recursive: a callback may itself observe or
    // post.
    for (const auto& observer : targets) (*observer)(notification);
}

void NotificationCenter::postFromAnyThread(const std::string& name, std::any payload) {
    // Without mutable the captured payload would be const, and the move would copy it.
    MainQueue::shared().post([this, name, payload = std::move(payload)]() mutable { post(name, std::move(payload)); });
}

}  // namespace ui
