/*
 * Counts creations and destructions per tag in three maps behind one mutex, so a reader finds a
 * report either fully counted or not at all. A report adds its tag to the maps when it is new;
 * counts and snapshot copy the numbers out and add nothing to them.
 */
#include "engine/model/Lifecycle.h"

#include <string_view>

namespace lifecycle {

namespace {
template <class Map>
typename Map::mapped_type& entry(Map& map, std::string_view tag) {
    auto it = map.find(tag);
    // An atomic can be neither copied nor moved, so the counter is built inside the map node. The
    // empty argument tuple makes it start at 0, for the plain int maps too.
    if (it == map.end()) it = map.emplace(std::piecewise_construct, std::forward_as_tuple(tag), std::forward_as_tuple()).first;
    return it->second;
}
}  // namespace

Registry& Registry::instance() {
    static Registry* registry = new Registry();  // deliberately never destroyed
    return *registry;
}

void Registry::onCreated(const char* tag) {
    std::lock_guard<std::mutex> guard(mutex);
    entry(live, tag).fetch_add(1);
    ++entry(constructed, tag);
}

void Registry::onDestroyed(const char* tag) {
    std::lock_guard<std::mutex> guard(mutex);
    entry(live, tag).fetch_sub(1);
    ++entry(destroyed, tag);
}

Counts Registry::counts(const std::string& tag) const {
    std::lock_guard<std::mutex> guard(mutex);
    Counts c;
    if (auto it = live.find(tag); it != live.end()) c.live = it->second.load();
    if (auto it = constructed.find(tag); it != constructed.end()) c.constructed = it->second;
    if (auto it = destroyed.find(tag); it != destroyed.end()) c.destroyed = it->second;
    return c;
}

std::map<std::string, Counts> Registry::snapshot() const {
    std::lock_guard<std::mutex> guard(mutex);
    std::map<std::string, Counts> result;
    for (const auto& [tag, count] : live) result[tag].live = count.load();
    for (const auto& [tag, count] : constructed) result[tag].constructed = count;
    for (const auto& [tag, count] : destroyed) result[tag].destroyed = count;
    return result;
}

}  // namespace lifecycle
