// The audio panel: one fast poll with one frame of the panel at 1280 × 250 (histories full, a 13-band
// spectrum and a 256-sample waveform, in each frequency mode), built headless; and the polls'
// reads through the bridge (the engine's audio service with its sources, none of them running).
#include <benchmark/benchmark.h>

#include <imgui.h>

#include <cmath>

#include "app/audiopanel/AudioPanelView.h"
#include "app/client/NodeEditorViewModel.h"
#include "app/client/VeloranEngine.h"
#include "app/design/Environment.h"
#include "bench/BenchMain.h"
#include "platform/ui/Context.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/MainQueue.h"

namespace {

// A lively analysis at poll n, as a busy source gives.
ExtendedAudioAnalysisSnapshot lively(int n) {
    ExtendedAudioAnalysisSnapshot s = ExtendedAudioAnalysisSnapshot::empty();
    const double t = n / 15.0;
    s.rms = float(0.5 + 0.4 * std::sin(t * 2.1));
    s.lows = float(0.5 + 0.4 * std::sin(t * 3.0));
    s.mids = float(0.4 + 0.3 * std::sin(t * 1.7));
    s.highs = float(0.2 + 0.2 * std::sin(t * 5.3));
    s.bpm = 124;
    s.beatCount = uint32_t(n / 7);
    s.audioActive = true;
    for (int i = 0; i < 13; ++i) s.melSpectrum.push_back(float(0.8 * std::exp(-i * 0.2)));
    for (int i = 0; i < 256; ++i) s.waveform.push_back(float(0.7 * std::sin(i * 0.2 + t)));
    return s;
}

}  // namespace

static void BM_FastPollAndPanelFrame(benchmark::State& state) {
    ui::Context context;
    ui::Context::Scope scope(context);
    if (!ui::FontAtlas::shared().atlas()->TexID) ui::FontAtlas::shared().atlas()->SetTexID(ImTextureID(1));
    ImGui::GetIO().DisplaySize = ImVec2(1280, 250);
    ui::UiClock::useManual(0.0);
    ui::MainQueue::shared().bindToCurrentThread();
    auto vm = NodeEditorViewModel::create();
    ThemeManager theme;
    int n = 0;
    ExtendedAudioAnalysisSnapshot snapshot = lively(0);
    const AudioReads reads{[&] { return snapshot; }, [] { return FileAudioState{}; },
                           [] { return std::optional<std::string>("system-audio-source"); },
                           [] { return std::vector<AudioSourceInfo>{{"system-audio-source", "System Audio", 2}}; },
                           [] { return std::vector<AudioTrackInfo>(); }};
    AudioPanelView view(nullptr, reads);
    view.frequencyColumn().viewMode = FreqViewMode(state.range(0));
    double last = 0;
    auto frame = [&] {
        ui::prepareFrame(last);
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1280, 250));
        ImGui::Begin("main", nullptr, ImGuiWindowFlags_NoDecoration);
        DSThemeScope themed(theme);
        ViewContext viewContext = ViewContext::of(*vm, theme);
        view.draw(ui::Rect{0, 0, 1280, 250}, viewContext);
        ImGui::End();
        ImGui::Render();
    };
    // Histories full and fonts baked first.
    for (int i = 0; i < 130; ++i) {
        snapshot = lively(++n);
        ui::UiClock::advance(AudioPanelView::FastInterval);
        ui::MainQueue::shared().runDue();
        if (i < 3) frame();
    }
    for (auto _ : state) {
        snapshot = lively(++n);
        ui::UiClock::advance(AudioPanelView::FastInterval);
        ui::MainQueue::shared().runDue();
        frame();
    }
    state.SetLabel(freqViewModeName(FreqViewMode(state.range(0))));
    ui::MainQueue::shared().clear();
    ui::UiClock::useSteady();
}
BENCHMARK(BM_FastPollAndPanelFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The polls as the panel makes them, through the editor model's reads and the bridge, with the
// system audio current (listening when a sound server answers).
static void BM_FastPollThroughTheBridge(benchmark::State& state) {
    VeloranEngine::shared().selectAudioSource("system-audio-source");
    auto vm = NodeEditorViewModel::create();
    AudioGraphData graphs(AudioReads::of(vm->audio));
    for (auto _ : state) graphs.update();
}
BENCHMARK(BM_FastPollThroughTheBridge)->Unit(benchmark::kMicrosecond);

static void BM_SlowPollThroughTheBridge(benchmark::State& state) {
    VeloranEngine::shared().selectAudioSource("system-audio-source");
    auto vm = NodeEditorViewModel::create();
    AudioControlData controls(AudioReads::of(vm->audio));
    for (auto _ : state) controls.update();
}
BENCHMARK(BM_SlowPollThroughTheBridge)->Unit(benchmark::kMicrosecond);

VELORAN_BENCHMARK_MAIN()
