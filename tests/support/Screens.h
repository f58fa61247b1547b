#pragma once
// The pictures the front end's tests write to be looked at: <build>/screens, and contact sheets
// of those pictures.
#include <filesystem>
#include <vector>

namespace veloran::test {

// <build>/screens, made when missing.
std::filesystem::path screensFolder();

// A grid of the pictures (two columns) at a quarter of their size, for looking at them together;
// pictures that cannot be read are left out, and no sheet is written when none can.
void writeContactSheet(const std::vector<std::filesystem::path>& pictures, const std::filesystem::path& out);

}  // namespace veloran::test
