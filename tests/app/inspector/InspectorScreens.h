#pragma once
// The inspector's contact sheet: every inspector picture written so far under <build>/screens (the
// real window's and the program's own), refreshed by each test that writes one.
#include <filesystem>
#include <vector>

#include "tests/support/Screens.h"

namespace inspectortest {

inline void refreshContactSheet() {
    namespace fs = std::filesystem;
    const fs::path folder = veloran::test::screensFolder();
    std::vector<fs::path> pictures;
    for (const char* name : {"feedback", "oscillator", "audio-driver", "midi", "optional-effects", "typed-value", "light",
                             "texts-and-list-pad", "two-selected", "program"})
        if (const fs::path file = folder / (std::string("inspector-") + name + ".png"); fs::exists(file))
            pictures.push_back(file);
    veloran::test::writeContactSheet(pictures, folder / "inspector-contact-sheet.png");
}

}  // namespace inspectortest
