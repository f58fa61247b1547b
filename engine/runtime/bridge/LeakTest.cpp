// The leak test: a soak test of the node life cycle through the same queued graph edits the front
// end makes, reporting resident memory and live-object counts after every cycle.
#include "engine/runtime/bridge/LeakTest.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <mutex>
#include <thread>

#include "engine/graph/CataloguePreview.h"
#include "engine/graph/CommandService.h"
#include "engine/model/Identifiers.h"
#include "engine/model/Lifecycle.h"
#include "engine/model/OscillationService.h"
#include "engine/model/ParameterService.h"
#include "engine/runtime/bridge/BridgeSupport.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "platform/kit/ofLog.h"

namespace {

// Generator source types are numbered apart from the shader types: in VLR_SHADER_TYPES, 12 is
// RGB_SHIFT and PLASMA is 24. HsbShaderType below does use that table.
constexpr int PlasmaSourceType = 12;
constexpr int HsbShaderType = 1;
// Equals VLR_CONNECTION_SOURCE, because the test's cable starts at a source.
constexpr int SourceToShader = 1;

std::mutex stepsMutex;
// Built on first use, so the defaults exist whenever the first caller arrives. It hands out a
// reference, so callers must hold stepsMutex while they use it.
LeakTestSteps& installedSteps() {
    static LeakTestSteps steps = defaultLeakTestSteps();
    return steps;
}

// Returns a copy, so a run keeps the same steps to its end even if others are installed meanwhile,
// and no lock is held while the steps run.
LeakTestSteps currentSteps() {
    std::lock_guard<std::mutex> lock(stepsMutex);
    return installedSteps();
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

LeakTestSteps defaultLeakTestSteps() {
    return LeakTestSteps{vlr_add_shader_video_source, vlr_add_shader, vlr_make_connection, vlr_remove_video_source,
                         vlr_remove_shader};
}

void setLeakTestSteps(LeakTestSteps steps) {
    // Calling an empty std::function throws std::bad_function_call, so each gap is filled on its
    // own before the set is installed.
    const LeakTestSteps defaults = defaultLeakTestSteps();
    if (!steps.addShaderVideoSource) steps.addShaderVideoSource = defaults.addShaderVideoSource;
    if (!steps.addShader) steps.addShader = defaults.addShader;
    if (!steps.makeConnection) steps.makeConnection = defaults.makeConnection;
    if (!steps.removeVideoSource) steps.removeVideoSource = defaults.removeVideoSource;
    if (!steps.removeShader) steps.removeShader = defaults.removeShader;
    std::lock_guard<std::mutex> lock(stepsMutex);
    installedSteps() = std::move(steps);
}

std::string leakReportJson() {
    // One snapshot serves all three sections, so their numbers belong to the same moment.
    const auto counts = lifecycle::Registry::instance().snapshot();
    // A tag is in the constructed map once made and in the destroyed map once destroyed; every
    // reported tag is in the live map.
    auto section = [&](const char* key, auto count, auto listed) {
        std::string text = std::string("\"") + key + "\":{";
        bool first = true;
        for (const auto& [tag, c] : counts) {
            if (!listed(c)) continue;
            if (!first) text += ',';
            first = false;
            text += '"' + tag + "\":" + std::to_string(count(c));
        }
        return text + '}';
    };
    // A tag with 3 objects made and none destroyed gives
    // {"live":{"A":3},"constructed":{"A":3},"destroyed":{}}.
    return "{" + section("live", [](const lifecycle::Counts& c) { return c.live; }, [](const auto&) { return true; }) +
           "," +
           section("constructed", [](const lifecycle::Counts& c) { return c.constructed; },
                   [](const lifecycle::Counts& c) { return c.constructed > 0; }) +
           "," +
           section("destroyed", [](const lifecycle::Counts& c) { return c.destroyed; },
                   [](const lifecycle::Counts& c) { return c.destroyed > 0; }) +
           "}";
}

std::string leakLiveSummary(bool includeZero) {
    std::string text;
    for (const auto& [tag, c] : lifecycle::Registry::instance().snapshot()) {
        if (c.live == 0 && !includeZero) continue;
        if (!text.empty()) text += ' ';
        text += tag + ':' + std::to_string(c.live);
    }
    return text;
}

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long long totalPages = 0, residentPages = 0;
    // A file that did not open fails here too, so this one check covers both cases. The first two
    // fields are counted in pages: 25600 resident pages of 4096 bytes give 100.0 MB.
    if (!(statm >> totalPages >> residentPages)) return -1.0;
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0) return -1.0;
    return static_cast<double>(residentPages) * static_cast<double>(pageSize) / 1048576.0;
}

namespace {

// A failed add ends only the loop: the final reports, the clearing of the history and the returned
// document still follow. With 0 or fewer cycles the loop is skipped in the same way.
char* runLeakTest(int cycles) {
    const LeakTestSteps steps = currentSteps();
    // The catalogues' previews still waiting for their ticks would count as growth: render them first.
    bridge::runOnEngineThread([] { renderAllQueuedCataloguePreviews(); });

    const double baseline = residentMegabytes();
    logFormatted("LEAK_TEST_BASELINE: rss=%.1f MB %s", baseline, leakReportJson().c_str());

    for (int c = 0; c < cycles; ++c) {
        char* sourceText = steps.addShaderVideoSource(PlasmaSourceType);
        if (!sourceText) {
            logFormatted("LEAK_TEST: failed to add source on cycle %d", c);
            break;
        }
        // The id is copied so that the heap string can be freed at once; the cable and the removal
        // still need the id.
        const std::string sourceId = sourceText;
        std::free(sourceText);

        char* shaderText = steps.addShader(HsbShaderType);
        if (!shaderText) {
            logFormatted("LEAK_TEST: failed to add shader on cycle %d", c);
            // The source of this cycle is already in the graph and would otherwise count as live
            // in the final reports.
            steps.removeVideoSource(sourceId.c_str());
            break;
        }
        const std::string shaderId = shaderText;
        std::free(shaderText);

        // The cable's id is not needed, since removing the nodes takes their cables along. Freeing
        // a null result is harmless.
        std::free(steps.makeConnection(sourceId.c_str(), shaderId.c_str(), SourceToShader, 0, 0));
        sleepMs(100);
        steps.removeVideoSource(sourceId.c_str());
        steps.removeShader(shaderId.c_str());
        sleepMs(50);

        const double rss = residentMegabytes();
        // The two escaped bytes are the UTF-8 form of the Greek capital delta. Cycles are numbered
        // from 1 here, but from 0 in the failure messages above.
        logFormatted("LEAK_TEST_CYCLE %d: rss=%.1f MB (\xCE\x94%.1f) %s", c + 1, rss, rss - baseline,
                     leakLiveSummary(false).c_str());
    }

    // Measured while the undo history still holds its steps. With the default steps a cycle
    // records five, so a history of 10 covers the last two cycles.
    double rss = residentMegabytes();
    logFormatted("LEAK_TEST_FINAL_BEFORE_UNDO_CLEAR: rss=%.1f MB (\xCE\x94%.1f) %s", rss, rss - baseline,
                 leakReportJson().c_str());

    // Commands can keep removed nodes alive for their undo, so live counts are only telling once
    // the history is empty.
    bridge::runOnEngineThread([] { CommandService::getInstance().clear(); });
    sleepMs(500);

    // Built once, so the logged document and the returned one are identical.
    const std::string document = leakReportJson();
    rss = residentMegabytes();
    logFormatted("LEAK_TEST_FINAL_AFTER_UNDO_CLEAR: rss=%.1f MB (\xCE\x94%.1f) %s", rss, rss - baseline,
                 document.c_str());

    size_t oscillators = 0, parameters = 0;
    {
        // The engine thread changes these containers under the same lock. The block ends the hold
        // before logging.
        bridge::EngineStateLock lock;
        oscillators = OscillationService::getInstance()->oscillators.size();
        parameters = ParameterService::getInstance()->parameters.size();
    }
    logFormatted("LEAK_TEST_MAPS: oscillators=%zu parameterMap=%zu", oscillators, parameters);
    return bridge::copyString(document);
}

}  // namespace

extern "C" char* vlr_run_leak_test(int cycles) {
    try {
        // No exception may cross the C interface, so a std::exception becomes a log line and a
        // null result.
        return runLeakTest(cycles);
    } catch (const std::exception& e) {
        ofLogError("Bridge", "The leak test failed: %s", e.what());
    }
    return nullptr;
}
