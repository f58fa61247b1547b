#pragma once
// Change notification between services: a subject calls its callbacks synchronously on the
// notifying thread, the most recently subscribed first. Subscribing returns an infinite
// subscription (the callback stays until unsubscribed); wrapping it in a unique subscription ends
// it when the handle is destroyed or replaced.
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace observable {

namespace detail {
struct Link {
    std::mutex mutex;
    std::function<void()> remove;  // empty once removed or once the subject is gone
    void unsubscribe() {
        std::function<void()> r;
        {
            std::lock_guard<std::mutex> lock(mutex);
            r.swap(remove);
        }
        if (r) r();
    }
    void detach() {
        std::lock_guard<std::mutex> lock(mutex);
        remove = nullptr;
    }
};
}  // namespace detail

class infinite_subscription {
public:
    infinite_subscription() = default;
    explicit infinite_subscription(std::shared_ptr<detail::Link> link) : link_(std::move(link)) {}
    // Removes the callback from its subject; does nothing the second time.
    void unsubscribe() {
        if (auto link = std::exchange(link_, nullptr)) link->unsubscribe();
    }
    // Forgets the subscription without ending it.
    void release() { link_.reset(); }
    bool valid() const { return link_ != nullptr; }

private:
    std::shared_ptr<detail::Link> link_;
};

class unique_subscription {
public:
    unique_subscription() = default;
    unique_subscription(infinite_subscription&& sub) : sub_(std::move(sub)) {}  // NOLINT: implicit by design
    unique_subscription(unique_subscription&& other) noexcept : sub_(std::exchange(other.sub_, {})) {}
    unique_subscription& operator=(unique_subscription&& other) noexcept {
        if (this != &other) {
            sub_.unsubscribe();
            sub_ = std::exchange(other.sub_, {});
        }
        return *this;
    }
    unique_subscription& operator=(infinite_subscription&& sub) {
        sub_.unsubscribe();
        sub_ = std::move(sub);
        return *this;
    }
    unique_subscription(const unique_subscription&) = delete;
    unique_subscription& operator=(const unique_subscription&) = delete;
    ~unique_subscription() { sub_.unsubscribe(); }

    void unsubscribe() { sub_.unsubscribe(); }
    void release() { sub_.release(); }
    bool valid() const { return sub_.valid(); }

private:
    infinite_subscription sub_;
};

template <class Signature>
class subject;

template <class... Args>
class subject<void(Args...)> {
public:
    using function_type = std::function<void(Args...)>;

    subject() : state_(std::make_shared<State>()) {}
    subject(const subject&) = delete;
    subject& operator=(const subject&) = delete;
    ~subject() {
        std::vector<Entry> entries;
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            entries.swap(state_->entries);
        }
        for (auto& e : entries) e.link->detach();
    }

    infinite_subscription subscribe(function_type fn) {
        auto link = std::make_shared<detail::Link>();
        auto entry = Entry{std::make_shared<function_type>(std::move(fn)), link};
        std::weak_ptr<State> weak = state_;
        detail::Link* key = link.get();
        link->remove = [weak, key] {
            if (auto state = weak.lock()) {
                std::lock_guard<std::mutex> lock(state->mutex);
                auto& v = state->entries;
                for (auto it = v.begin(); it != v.end(); ++it) {
                    if (it->link.get() == key) {
                        v.erase(it);
                        break;
                    }
                }
            }
        };
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            state_->entries.push_back(std::move(entry));
        }
        return infinite_subscription(link);
    }

    // Calls every subscriber, the most recently subscribed first. A callback removed during the
    // notification is not called afterwards; one added during it is called from the next one on.
    void notify(Args... args) const {
        std::vector<Entry> snapshot;
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            snapshot = state_->entries;
        }
        for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
            if (!isSubscribed(it->link.get())) continue;
            (*it->fn)(args...);
        }
    }

    size_t size() const {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->entries.size();
    }
    bool empty() const { return size() == 0; }

private:
    struct Entry {
        std::shared_ptr<function_type> fn;
        std::shared_ptr<detail::Link> link;
    };
    struct State {
        mutable std::mutex mutex;
        std::vector<Entry> entries;
    };

    bool isSubscribed(const detail::Link* link) const {
        std::lock_guard<std::mutex> lock(state_->mutex);
        for (auto& e : state_->entries)
            if (e.link.get() == link) return true;
        return false;
    }

    std::shared_ptr<State> state_;
};

}  // namespace observable
