#pragma once
// The views of a list that are on screen: each frame the list asks for the view of every item it
// draws (made when the item comes on screen), and after drawing, endFrame() lets go of the views
// that were not drawn (they left the screen: scrolled away, filtered out, folded), which gives
// back whatever they held. A view made again starts afresh. Main thread.
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

template <class Key, class ViewType>
class OnScreen {
public:
    // The item's view for this frame; `make` builds it when the item comes on screen.
    template <class Make>
    ViewType& show(const Key& key, Make&& make) {
        auto it = views_.find(key);
        if (it == views_.end()) it = views_.emplace(key, Shown{std::unique_ptr<ViewType>(make()), frame_}).first;
        it->second.frame = frame_;
        return *it->second.view;
    }
    // Lets go of the views not drawn since the last call.
    void endFrame() {
        for (auto it = views_.begin(); it != views_.end();)
            it = it->second.frame == frame_ ? std::next(it) : views_.erase(it);
        ++frame_;
    }
    void clear() { views_.clear(); }
    size_t size() const { return views_.size(); }
    bool contains(const Key& key) const { return views_.count(key) != 0; }
    template <class Visit>
    void forEach(Visit&& visit) {
        for (auto& [key, shown] : views_) visit(key, *shown.view);
    }

private:
    struct Shown {
        std::unique_ptr<ViewType> view;
        uint64_t frame;
    };
    std::map<Key, Shown> views_;
    uint64_t frame_ = 0;
};
