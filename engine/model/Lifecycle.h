#pragma once
// Live-object counts by class tag, read by the engine's leak test. Every tracked class holds a
// Tracker as its last member: it reports the tag when the object is made and when it is destroyed.
#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace lifecycle {

struct Counts {
    int live = 0;
    int constructed = 0;
    int destroyed = 0;
};

class Registry {
public:
    // The process-wide registry. It is made on first use and never destroyed, so objects that
    // die during exit (held by other statics) can still report safely.
    static Registry& instance();

    void onCreated(const char* tag);
    void onDestroyed(const char* tag);

    // Counts of one tag (all zero for a tag never reported), read under the lock.
    Counts counts(const std::string& tag) const;
    // Counts of every tag seen so far, in tag order, copied under the lock.
    std::map<std::string, Counts> snapshot() const;

    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

private:
    Registry() = default;
    ~Registry() = default;

    mutable std::mutex mutex;
    std::map<std::string, std::atomic<int>, std::less<>> live;
    std::map<std::string, int, std::less<>> constructed;
    std::map<std::string, int, std::less<>> destroyed;
};

// Reports its tag (a string literal) on construction and destruction. A copy is a new object and
// reports its own creation; assignment changes nothing.
class Tracker {
public:
    explicit Tracker(const char* tag) : tag_(tag) { Registry::instance().onCreated(tag_); }
    Tracker(const Tracker& other) : tag_(other.tag_) { Registry::instance().onCreated(tag_); }
    Tracker& operator=(const Tracker&) { return *this; }
    ~Tracker() { Registry::instance().onDestroyed(tag_); }

    const char* tag() const { return tag_; }

private:
    const char* tag_;
};

}  // namespace lifecycle
