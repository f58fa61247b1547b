// The audio panel in the real program on an X server of its own, with the run's sound server: the
// panel opened from the toolbar listens to the system audio while the click track plays into the
// null sink, shows the tempo, and the tempo lock, the smoothing and the nudge set there are in the
// configuration written when the program ends on SIGTERM. Its picture joins the panel's contact
// sheet.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "tests/app/audiopanel/PanelInEditor.h"
#include "tests/engine/audio/SoundServer.h"
#include "tests/support/ProgramDriver.h"
#include "tests/support/Screens.h"

namespace fs = std::filesystem;
using namespace veloran::test;

TEST(AudioPanelProgramTest, ListensToTheClickTrackAndKeepsItsSettingsAfterSigterm) {
    if (const std::string missing = ProgramDriver::missingTools(); !missing.empty()) GTEST_SKIP() << missing;
    REQUIRE_SOUND_SERVER();
    const fs::path clicks = audiopaneltest::sampleTracks() / "120Click.wav";
    ASSERT_TRUE(fs::exists(clicks));
    ProgramDriver program;
    ASSERT_TRUE(program.start()) << "Xvfb or the program did not start";
    ASSERT_TRUE(program.waitFor("welcome-scrim", 90)) << program.log();
    ASSERT_TRUE(program.key("Escape"));
    ASSERT_TRUE(program.waitForGone("welcome-scrim"));

    ASSERT_TRUE(program.click("audio-panel-toggle"));
    ASSERT_TRUE(program.waitFor("audio-source")) << program.log();
    ASSERT_TRUE(program.click("audio-source"));
    ASSERT_TRUE(program.clickText("System Audio")) << program.log();
    ASSERT_TRUE(program.waitForText("audio-source", "System Audio")) << program.log();
    ASSERT_TRUE(program.waitForText("audio-status", "Listening via System Audio", 20)) << program.log();

    const pid_t player = spawn({"paplay", clicks.string()}, {}, testRoot() / "paplay.log", testRoot());
    ASSERT_GT(player, 0);
    const auto tempo = [&] {
        const auto shown = program.control("audio-bpm-value");
        if (!shown) return -1;
        try {
            return std::stoi(shown->text);
        } catch (...) {
            return -1;
        }
    };
    EXPECT_TRUE(program.waitUntil([&] { return tempo() >= 118 && tempo() <= 122; }, 25))
        << "the tempo shown: " << tempo() << "\n" << program.log();

    ASSERT_TRUE(program.click("audio-bpm-lock"));
    EXPECT_TRUE(program.waitForText("audio-bpm-lock", "Unlock BPM")) << program.log();
    ASSERT_TRUE(program.click("audio-smoothing"));
    ASSERT_TRUE(program.clickText("Peak Hold"));
    EXPECT_TRUE(program.waitForText("audio-smoothing", "Peak Hold")) << program.log();
    ASSERT_TRUE(program.click("audio-bpm-nudge-plus"));
    ASSERT_TRUE(program.waitForText("audio-bpm-nudge-value", "0.10"));
    ASSERT_TRUE(program.click("audio-bpm-nudge-plus"));
    EXPECT_TRUE(program.waitForText("audio-bpm-nudge-value", "0.20")) << program.log();
    const fs::path picture = screensFolder() / "audio-panel-program.png";
    EXPECT_TRUE(program.capture(picture));
    kill(player, SIGTERM);
    waitExit(player, 5);

    EXPECT_EQ(program.terminate(), 0) << program.log();
    const fs::path config = program.dataHome() / "veloran/config.json";
    const auto stored = nlohmann::json::parse(readFile(config), nullptr, false);
    ASSERT_TRUE(stored.is_object() && stored.contains("audio")) << readFile(config);
    const auto& audio = stored["audio"];
    EXPECT_EQ(audio.value("selectedAudioSourceId", ""), "system-audio-source") << audio.dump(2);
    EXPECT_TRUE(audio.value("bpmLocked", false)) << audio.dump(2);
    EXPECT_EQ(audio.value("smoothingMode", -1), 3) << audio.dump(2);
    EXPECT_NEAR(audio.value("bpmNudge", 0.0), 0.2, 1e-5) << audio.dump(2);

    audiopaneltest::writePanelContactSheet();
}
