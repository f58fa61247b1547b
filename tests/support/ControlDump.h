#pragma once
// Reading the control table a running program writes to $VLR_UI_DUMP (see platform/ui/ControlTable.h):
// each call reads the file as it is now. A file that is missing or not whole reads as empty.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ControlTable.h"

namespace veloran::test {

std::vector<ui::ControlRecord> dumpedControls(const std::filesystem::path& dump);
std::vector<ui::WindowRecord> dumpedWindows(const std::filesystem::path& dump);
// The first control with this id; none when the table has none.
std::optional<ui::ControlRecord> dumpedControl(const std::filesystem::path& dump, const std::string& id);
// Whether the table holds a control with this id.
bool dumpShows(const std::filesystem::path& dump, const std::string& id);

}  // namespace veloran::test
