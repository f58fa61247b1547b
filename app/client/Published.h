#pragma once
// An observable property of a front-end model: its value and a revision that counts the stores
// observers hear of. Storing a value equal to the current one keeps it silently (the revision
// stays); any other value raises the revision. A property whose type has no equality (Always)
// raises it on every store, and a change made in place (modify) always raises it, whether or not
// the value changed. Nothing is heard of the value a property is made with. Views compare the
// revision with the last one seen.
#include <cstdint>
#include <utility>

enum class Notify { onChange, always };

template <class T, Notify Rule = Notify::onChange>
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
        bool changed = true;
        if constexpr (Rule == Notify::onChange) changed = !(value == value_);
        value_ = std::move(value);
        if (changed) ++revision_;
        return changed;
    }

    // Changes the value in place; observers always hear of it.
    template <class Change>
    void modify(Change&& change) {
        std::forward<Change>(change)(value_);
        ++revision_;
    }

private:
    T value_{};
    uint64_t revision_ = 0;
};
