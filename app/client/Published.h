#pragma once
// An observable property of a front-end model: its value and a revision that counts the stores
// observers hear of. Storing a value equal to the current one keeps it silently (the revision
// stays); any other value raises the revision. Views compare the revision with the last one seen.
#include <cstdint>
#include <utility>

template <class T>
class Published {
public:
    Published() = default;
    explicit Published(T value) : value_(std::move(value)) {}

    const T& get() const { return value_; }
    const T& operator*() const { return value_; }
    const T* operator->() const { return &value_; }
    uint64_t revision() const { return revision_; }

    // Returns whether observers hear of the store.
    bool set(T value) {
        const bool changed = !(value == value_);
        value_ = std::move(value);
        if (changed) ++revision_;
        return changed;
    }

private:
    T value_{};
    uint64_t revision_ = 0;
};
