// Every test run gets its own home, data, configuration and temporary folders, so no test reads
// or writes the user's files and runs never see each other's. The folders go when the run ends.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/IsolatedFolders.h"

int main(int argc, char** argv) {
    veloran::support::isolateFolders("veloran-test");
    // Engines under test open no MIDI port unless their test asks for an interface.
    setenv("VLR_MIDI_API", "none", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
