#pragma once
// The notification bus of the front end: named notifications with an optional payload, delivered
// to the observers of that name on the main thread, in the order they registered. post() delivers
// at once on the calling (main) thread; postFromAnyThread() hands the delivery to the main queue.
// An observer stays registered while its token lives.
#include <any>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ui {

struct Notification {
    std::string name;
    std::any payload;
};

class NotificationCenter {
public:
    using Observer = std::function<void(const Notification&)>;
    using Token = std::shared_ptr<void>;

    static NotificationCenter& shared();

    // Keep the token: the observer is removed when the last copy of it goes.
    [[nodiscard]] Token observe(const std::string& name, Observer observer);
    void post(const std::string& name, std::any payload = {});
    void postFromAnyThread(const std::string& name, std::any payload = {});

private:
    struct Entry {
        std::string name;
        std::weak_ptr<Observer> observer;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace ui
