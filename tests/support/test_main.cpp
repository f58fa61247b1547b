// Every test run gets its own home, data, configuration and temporary folders, so no test reads
// or writes the user's files and runs never see each other's. The folders go when the run ends.
// Each test begins with the preferences of a first start (one test's, such as the tour already
// started once, never reach the next test of its program), and ends as the program quits: the
// threads it started (pictures, fetches, web requests, downloads) are stopped and joined, so none
// outlives the test into the next one or into exit. A crash prints where it happened.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/kit/ThreadGroup.h"
#include "platform/ui/Defaults.h"
#include "tests/support/CrashReport.h"
#include "tests/support/IsolatedFolders.h"

namespace {
struct EachTestOnItsOwn : ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { ui::UserDefaults::standard().removeAll(); }
    void OnTestEnd(const ::testing::TestInfo&) override { ThreadGroup::stopAll(); }
};
}  // namespace

int main(int argc, char** argv) {
    veloran::support::reportCrashes();
    veloran::support::isolateFolders("veloran-test");
    // Engines under test open no MIDI port unless their test asks for an interface.
    setenv("VLR_MIDI_API", "none", 0);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new EachTestOnItsOwn);
    return RUN_ALL_TESTS();
}
