#pragma once
// The inspector's program tests: the real program started over a saved configuration (written as
// config.json in its data folder), in its editor past the welcome screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "tests/support/ProgramDriver.h"

namespace inspectortest {

// The configuration's file for the program.
inline std::filesystem::path configOf(const veloran::test::ProgramDriver& program) {
    return program.dataHome() / "veloran/config.json";
}

inline ::testing::AssertionResult startOver(veloran::test::ProgramDriver& program, const nlohmann::json& saved) {
    const std::filesystem::path config = configOf(program);
    std::filesystem::create_directories(config.parent_path());
    { std::ofstream(config) << saved.dump(2); }
    if (!program.start()) return ::testing::AssertionFailure() << "Xvfb or the program did not start";
    if (!program.waitFor("canvas", 90)) return ::testing::AssertionFailure() << program.log();
    if (program.waitFor("welcome-scrim", 5) && !(program.key("Escape") && program.waitForGone("welcome-scrim")))
        return ::testing::AssertionFailure() << "the welcome screen stayed";
    return ::testing::AssertionSuccess();
}

}  // namespace inspectortest
