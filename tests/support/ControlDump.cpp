/*
 * Turns the dumped JSON table into control and window records, filling in a default for each key
 * an entry lacks. Both list readers go through one tolerant parse, and the lookups by id are built
 * on the control list. Nothing is kept between calls, so two lookups in a row may see two
 * different dumps.
 */
#include "tests/support/ControlDump.h"

#include <fstream>

#include <nlohmann/json.hpp>

namespace veloran::test {

namespace {

nlohmann::json readDump(const std::filesystem::path& dump) {
    std::ifstream in(dump);
    // With exceptions off, a missing, empty or half-written file gives a discarded value. That is
    // no object, so the caller gets an empty one and finds no entries.
    auto doc = nlohmann::json::parse(in, nullptr, false);
    return doc.is_object() ? doc : nlohmann::json::object();
}

}  // namespace

std::vector<ui::ControlRecord> dumpedControls(const std::filesystem::path& dump) {
    std::vector<ui::ControlRecord> out;
    const auto doc = readDump(dump);
    for (const auto& c : doc.value("controls", nlohmann::json::array())) {
        ui::ControlRecord r;
        r.window = c.value("window", "");
        r.id = c.value("id", "");
        r.text = c.value("text", "");
        r.enabled = c.value("enabled", true);
        r.selected = c.value("selected", false);
        // A rectangle without exactly four numbers is passed over and the record keeps its default
        // one.
        if (const auto rect = c.value("rect", nlohmann::json::array()); rect.size() == 4)
            r.rect = ui::Rect{rect[0].get<float>(), rect[1].get<float>(), rect[2].get<float>(), rect[3].get<float>()};
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<ui::WindowRecord> dumpedWindows(const std::filesystem::path& dump) {
    std::vector<ui::WindowRecord> out;
    const auto doc = readDump(dump);
    for (const auto& w : doc.value("windows", nlohmann::json::array()))
        out.push_back(ui::WindowRecord{w.value("id", ""), w.value("width", 0), w.value("height", 0), w.value("visible", true),
                                       w.value("x11Window", 0ul), w.value("moving", false),
                                       w.value("frames", uint64_t{0})});
    return out;
}

std::optional<ui::ControlRecord> dumpedControl(const std::filesystem::path& dump, const std::string& id) {
    // Ids may repeat across windows; table order decides which control is returned.
    for (auto& c : dumpedControls(dump))
        if (c.id == id) return c;
    return std::nullopt;
}

bool dumpShows(const std::filesystem::path& dump, const std::string& id) { return dumpedControl(dump, id).has_value(); }

}  // namespace veloran::test
