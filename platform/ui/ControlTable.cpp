/*
 * Collects the controls each window draws and publishes them a whole frame at a time. Between
 * beginFrame and endFrame rows gather in a pending list; endFrame swaps them in for the window's
 * old rows, so readers never see half a frame. There is one pending list, so the frames of two
 * windows must not overlap. A single mutex guards the table, and readers get copies. JSON is made
 * from such a copy, outside the lock.
 */
#include "platform/ui/ControlTable.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>

namespace ui {

ControlTable& ControlTable::shared() {
    static ControlTable* table = new ControlTable();  // outlives every window, also at exit
    return *table;
}

void ControlTable::beginFrame(const std::string& window, int width, int height, bool visible,
                              unsigned long x11Window) {
    std::lock_guard<std::mutex> lock(mutex_);
    building_ = window;
    buildingMoves_ = false;
    // Drops the rows of a frame that was begun but never ended.
    pending_.clear();
    auto it = std::find_if(windows_.begin(), windows_.end(), [&](const WindowRecord& w) { return w.id == window; });
    // A window seen for the first time starts at zero frames and leaves this call with 1; so does
    // one that returns after removeWindow.
    if (it == windows_.end()) it = windows_.insert(windows_.end(), WindowRecord{window});
    it->width = width;
    it->height = height;
    it->visible = visible;
    it->x11Window = x11Window;
    ++it->frames;
}

void ControlTable::record(const std::string& id, Rect rect, const std::string& text, bool enabled, bool selected) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The row takes its window from the latest beginFrame, so callers do not pass it.
    pending_.push_back(ControlRecord{building_, id, rect, text, enabled, selected});
}

void ControlTable::noteMoving() {
    std::lock_guard<std::mutex> lock(mutex_);
    buildingMoves_ = true;
}

void ControlTable::endFrame() {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string window = building_;
    // Published only now; until endFrame readers see the previous frame's state.
    for (WindowRecord& w : windows_)
        if (w.id == window) w.moving = buildingMoves_;
    // If the window had five rows and now drew three, all five go and the three are appended. Rows
    // therefore stand in the order in which windows last finished a frame, which decides the match
    // find returns for a repeated identifier.
    rows_.erase(std::remove_if(rows_.begin(), rows_.end(), [&](const ControlRecord& r) { return r.window == window; }),
                rows_.end());
    rows_.insert(rows_.end(), pending_.begin(), pending_.end());
    pending_.clear();
}

void ControlTable::removeWindow(const std::string& window) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Call it between frames: the pending rows are left alone, and an endFrame still to come would
    // publish them.
    rows_.erase(std::remove_if(rows_.begin(), rows_.end(), [&](const ControlRecord& r) { return r.window == window; }),
                rows_.end());
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(), [&](const WindowRecord& w) { return w.id == window; }),
                   windows_.end());
}

std::vector<ControlRecord> ControlTable::controls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return rows_;
}

std::vector<ControlRecord> ControlTable::controls(const std::string& window) const {
    std::vector<ControlRecord> out;
    // Filters the copy from controls(), which does the locking. Locking here as well would
    // deadlock, as std::mutex is not recursive.
    for (const ControlRecord& r : controls())
        if (r.window == window) out.push_back(r);
    return out;
}

bool ControlTable::find(const std::string& id, ControlRecord* out) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const ControlRecord& r : rows_)
        if (r.id == id) {
            // A null out just asks whether the control exists.
            if (out) *out = r;
            return true;
        }
    return false;
}

std::vector<WindowRecord> ControlTable::windows() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return windows_;
}

// Formatting runs on a copy, so drawing threads wait only while the lists are copied.
std::string ControlTable::json() const { return copy().json(); }

bool ControlTable::writeJson(const std::string& path) const { return copy().writeJson(path); }

ControlTable::Copy ControlTable::copy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return Copy{windows_, rows_};
}

std::string ControlTable::Copy::json() const {
    nlohmann::json doc;
    // Set up front so that an empty table gives empty arrays rather than null or absent keys.
    doc["windows"] = nlohmann::json::array();
    doc["controls"] = nlohmann::json::array();
    for (const WindowRecord& w : windows)
        doc["windows"].push_back({{"id", w.id},
                                  {"width", w.width},
                                  {"height", w.height},
                                  {"visible", w.visible},
                                  {"x11Window", w.x11Window},
                                  {"moving", w.moving},
                                  {"frames", w.frames}});
    for (const ControlRecord& r : rows)
        doc["controls"].push_back({{"window", r.window},
                                   {"id", r.id},
                                   {"rect", {r.rect.x, r.rect.y, r.rect.w, r.rect.h}},
                                   {"text", r.text},
                                   {"enabled", r.enabled},
                                   {"selected", r.selected}});
    // Texts that are not valid UTF-8 are written with replacement characters, never refused.
    return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool ControlTable::Copy::writeJson(const std::string& path) const {
    const std::string text = json();
    // Kept beside the target, ui.json.writing for ui.json, because a rename is atomic only within
    // one file system. A reader finds the old file or the new one.
    const std::string temporary = path + ".writing";
    {
        // The inner scope closes the stream, and so flushes it, before the rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << text << "\n";
        if (!out.good()) return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

namespace {
// One slot per thread, so a name set on one thread cannot reach a control drawn on another.
thread_local std::string nextId;
}

void setNextControlId(const std::string& id) { nextId = id; }

std::string takeNextControlId() {
    std::string id;
    // The swap empties the slot; a second take without a new set returns an empty string.
    id.swap(nextId);
    return id;
}

}  // namespace ui
