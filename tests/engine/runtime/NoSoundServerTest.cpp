// Without a sound server the engine runs as it does with one: the audio sources stay off with the
// cause of the failure, the engine thread ticks (the tick's audio step included) and the
// configuration, its audio section too, is written. The engine and the audio service start once
// per process, so the check runs in a child process that never sees a server.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSourceService.h"
#include "engine/runtime/EngineLoop.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "engine/workspace/ConfigService.h"

namespace {

// Ends the child with the reason when a check fails.
void require(bool holds, const std::string& what) {
    if (holds) return;
    std::fprintf(stderr, "failed: %s\n", what.c_str());
    std::fflush(stderr);
    _exit(1);
}

void runWithoutAServer() {
    require(vlr_initialize(), "the engine did not start");
    auto* audio = AudioSourceService::getInstance();
    require(!audio->deviceError.empty(), "no cause given for the missing input devices");

    // Each source that needs the server stays off and says why.
    for (const char* id : {"system-audio-source"}) {
        vlr_select_audio_source(id);
        require(!vlr_get_audio_enabled(), std::string(id) + " runs without a server");
        const auto source = audio->currentSource();
        require(source && !source->lastError().empty(), std::string(id) + " gives no cause");
    }

    // The engine thread ticks: every queued call is run by a tick.
    vlr_start_engine_thread();
    for (int i = 0; i < 30; ++i) require(EngineLoop::getInstance()->runSync([] {}), "a tick did not run");
    EngineLoop::getInstance()->stop();

    const std::filesystem::path path = std::filesystem::path(std::getenv("VELORAN_TEST_ROOT")) / "saved.json";
    require(ConfigService::getInstance()->saveConfigToPath(path.string()), "the configuration was not written");
    std::ifstream in(path);
    const auto document = nlohmann::json::parse(in, nullptr, false);
    require(document.is_object() && document.contains("audio"), "the written configuration has no audio section");
    require(document["audio"].value("selectedAudioSourceId", "") == "system-audio-source",
            "the audio section lost the current source");
    require(document["audio"].value("active", true) == false, "the audio section says the source runs");
    std::fprintf(stderr, "ticked and saved\n");
    std::fflush(stderr);
    _exit(0);
}

TEST(NoSoundServerDeathTest, TheEngineTicksAndSavesWithTheSourcesOff) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* previous = std::getenv("PULSE_SERVER");
    const std::string saved = previous ? previous : "";
    setenv("PULSE_SERVER", "unix:/nonexistent/veloran-no-server", 1);
    EXPECT_EXIT(runWithoutAServer(), ::testing::ExitedWithCode(0), "ticked and saved");
    if (previous) setenv("PULSE_SERVER", saved.c_str(), 1);
    else unsetenv("PULSE_SERVER");
}

}  // namespace
