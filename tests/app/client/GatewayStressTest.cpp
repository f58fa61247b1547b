// The main thread makes direct calls and pumps the main queue while the gateway's worker runs
// graph edits, strand saves and MIDI queries against the ticking engine, community requests are
// answered from the bridge's threads and the trampolines post the engine's events, and a movie
// plays while its controls are set and read; then the engine stops with jobs still waiting. Built
// and run under ThreadSanitizer by the test script.
#include <gtest/gtest.h>

#include "app/client/GraphModel.h"
#include "platform/ui/MainQueue.h"
#include "tests/app/client/GatewayTestSupport.h"
#include "tests/platform/media/MovieFixtures.h"

namespace clienttest {
namespace {

constexpr int Jobs = 12;

// One gesture of several steps.
VeloranEngine::Text editGraph(VeloranEngine& e, int i) {
    const auto shader = e.addShader(i % 2 ? ShaderTypeFeedback : ShaderTypeIsoFract);
    const auto source = e.addShaderVideoSource(SourceTypeIsoFract);
    if (!shader || !source) return std::nullopt;
    e.makeConnection(*source, *shader, 1, 0, 0);
    e.setConnectablePosition(*shader, float(i), float(-i));
    if (i % 3 == 0) e.removeConnectable(*source);
    if (i % 4 == 1) {
        if (const auto folder = e.getStrandsDirectory())
            e.saveStrandFromNode(*shader, (*folder / ("stress-" + std::to_string(i) + ".json")).string(), "Stress");
        (void)e.getMidiInputs();
    }
    return shader;
}

// What the interface reads and writes on its own thread every frame.
void directCalls(VeloranEngine& e) {
    for (const auto& shader : e.getShaders()) {
        for (const auto& p : e.getParameters(shader.id)) e.setParameterValue(p.id, p.value);
        e.registerSharedTexture(shader.id);
        if (auto surface = e.getSharedTextureSurface(shader.id)) (void)surface->generation();
        (void)e.getConnectableFlag(shader.id);
    }
    for (const auto& source : e.getVideoSources()) {
        (void)e.getTextSourceState(source.id);
        const auto movie = e.getFileSourceState(source.id);
        if (!movie) continue;
        // Every control of the movie's pane while the engine plays it.
        e.setFileSourceCachedMode(source.id, !movie->useCachedMode);
        e.setFileSourceVolume(source.id, 1.0f - movie->volume);
        e.setFileSourceMuted(source.id, !movie->isMuted);
        e.setFileSourceSpeed(source.id, movie->speed > 1.0f ? 0.5f : 1.5f);
        e.setFileSourcePosition(source.id, 0.25f);
        e.setFileSourcePlaying(source.id, true);
    }
    (void)e.getAudioAnalysis();
    (void)e.getStrands();
    (void)e.getLibraryFiles();
    (void)e.getMidiSmoothingEnabled();
    (void)e.getConnections();
    (void)e.getActiveOscillators();
    (void)e.canUndo();
    (void)e.getEngineFps();
    (void)e.getSelectedConnectableId();
}

TEST_F(GatewayTest, DirectCallsJobsAndEventsAtOnce) {
    int events = 0, completed = 0, strandEvents = 0, feeds = 0;
    engine().registerGraphChangedCallback([&] { ++events; });
    engine().registerStrandsUpdatedCallback([&] { ++strandEvents; });
    GraphModel model;
    const std::string movie = movietest::indexMovie("stress-clip.mp4");
    ASSERT_TRUE(await([movie](VeloranEngine& e) { return e.addFileVideoSource("Clip", movie); }));
    for (int i = 0; i < Jobs; ++i)
        engine().submit([i](VeloranEngine& e) { return editGraph(e, i); }, [&](VeloranEngine::Text) { ++completed; });
    // No community service is configured: the bridge answers each request from a thread of its own.
    for (int i = 0; i < Jobs; ++i) engine().fetchStrandFeed(1, 20, "", [&](auto, int64_t) { ++feeds; });
    ASSERT_TRUE(pumpUntil(
        [&] {
            directCalls(engine());
            return completed == Jobs && feeds == Jobs;
        },
        240));
    pumpFor(0.05);
    EXPECT_GT(events, 0);
    EXPECT_GT(strandEvents, 0);
    EXPECT_FALSE(model.shaders()->empty());

    // Stopping with jobs waiting: each completes, empty or not, and nothing hangs.
    int late = 0;
    for (int i = 0; i < Jobs; ++i)
        engine().submit([i](VeloranEngine& e) { return editGraph(e, i); }, [&](VeloranEngine::Text) { ++late; });
    directCalls(engine());
    engine().stop();
    EXPECT_TRUE(pumpUntil([&] { return late == Jobs; }));
    for (const auto& shader : engine().getShaders()) engine().unregisterSharedTexture(shader.id);
    engine().registerStrandsUpdatedCallback(nullptr);
}

}  // namespace
}  // namespace clienttest
