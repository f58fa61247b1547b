// The browsers: one frame of the sidebar's Sources tab with its 94 cards on screen, live
// previews on and off (the main thread's CPU time; the engine renders the previews on its own
// thread meanwhile), and the engine's frames a second with 0, 12 and 24 browser previews. Run by
// hand under a display, on two cores as a small machine has them:
//   LP_NUM_THREADS=2 taskset -c 0,1 xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_browsers
//
//   BM_EngineFramesWithPreviews/N   the engine thread rendering a graph at 1280 x 720 with N live
//                                   effect previews, in rounds alternating with none. Counters
//                                   (medians of the rounds): fps (the engine's frames a second with
//                                   the previews), fps_none (without), ratio (of each round's two),
//                                   preview_fps (pictures a second each preview gets).
//   BM_SidebarFrame/live            one headless frame of the sidebar: cards, stills or previews
#include <benchmark/benchmark.h>

#include <GL/glew.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "app/browsers/SidebarBrowser.h"
#include "app/client/NodeEditorViewModel.h"
#include "app/client/TextureProvider.h"
#include "app/design/Environment.h"
#include "bench/BenchGateway.h"
#include "engine/runtime/BrowserPreviews.h"
#include "engine/runtime/EngineLoop.h"
#include "platform/kit/ofAppGLFWWindow.h"
#include "platform/ui/Context.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/MainQueue.h"
#include "platform/ui/Window.h"

namespace {

bool engineReady() {
    static const bool ready = VeloranEngine::shared().initialize();
    return ready;
}

// The engine thread as the program runs it (paced at 60 frames a second), rendering a graph at
// 1280 x 720 (a Plasma generator through Kaleidoscope and Isofractal, each shared as the canvas's
// cards share them) with N live effect previews, against the same graph without previews. On a
// machine that others share the rate moves with their load, so the two alternate in rounds: in
// each, a second to settle and two measured, with the previews and then without.
void BM_EngineFramesWithPreviews(benchmark::State& state) {
    if (!engineReady() || !veloran::bench::gatewayEngine()) {
        state.SkipWithError("no OpenGL context: run under xvfb-run -a");
        return;
    }
    vlr_clear_graph();
    vlr_set_resolution(3);
    std::vector<char*> nodes = {vlr_add_shader_video_source(12), vlr_add_shader(9), vlr_add_shader(91)};
    vlr_free_string(vlr_make_connection(nodes[0], nodes[1], 1, 0, 0));
    vlr_free_string(vlr_make_connection(nodes[1], nodes[2], 0, 0, 0));
    for (char* id : nodes) vlr_register_shared_texture(id);
    const auto effects = VeloranEngine::shared().getAvailableShaders(VeloranEngine::ShaderCategory::all);
    const auto drawn = [] {
        uint64_t count = 0;
        EngineLoop::getInstance()->runSync([&] { count = BrowserPreviews::getInstance()->drawnCount(); });
        return count;
    };
    // The engine's frames a second over two seconds, after one to settle.
    const auto measure = [] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        double fps = 0;
        for (int i = 0; i < 2; ++i) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            fps += vlr_get_engine_fps() / 2;  // the engine's count over its last second
        }
        return fps;
    };
    constexpr int Rounds = 3;
    std::vector<double> with, without, ratios;
    double previewFps = 0;
    int made = 0;
    for (auto _ : state) {
        for (int round = 0; round < Rounds; ++round) {
            made = 0;
            for (size_t i = 0; i < effects.size() && made < state.range(0); ++i)
                if (char* id = vlr_create_preview(int(effects[i].shaderTypeRaw), false)) {
                    vlr_free_string(id);
                    ++made;
                }
            const uint64_t before = drawn();
            with.push_back(measure());
            previewFps += made ? double(drawn() - before) / 3.0 / made / Rounds : 0.0;
            vlr_destroy_all_previews();
            without.push_back(measure());
            ratios.push_back(with.back() / without.back());
        }
    }
    for (char* id : nodes) {
        vlr_unregister_shared_texture(id);
        vlr_free_string(id);
    }
    vlr_clear_graph();
    vlr_set_resolution(0);
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["previews"] = made;
    state.counters["fps"] = median(with);
    state.counters["fps_none"] = median(without);
    state.counters["ratio"] = median(ratios);
    state.counters["preview_fps"] = previewFps;
}
BENCHMARK(BM_EngineFramesWithPreviews)->Arg(0)->Arg(12)->Arg(24)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SidebarFrame(benchmark::State& state) {
    if (!engineReady()) {
        state.SkipWithError("no OpenGL context: run under xvfb-run -a");
        return;
    }
    VeloranEngine* engine = veloran::bench::gatewayEngine();
    if (!engine) {
        state.SkipWithError("the engine did not start");
        return;
    }
    // A hidden window of the engine's share group current, where the previews' pictures are read.
    if (!ofGetShareRootWindow()) ofSetShareRootWindow(EngineLoop::getInstance()->engineWindow());
    static auto window = ui::UiWindow::create({"bench-gl", "GL", 64, 64, false});
    if (!window) {
        state.SkipWithError("no window");
        return;
    }
    window->makeCurrent();
    auto model = NodeEditorViewModel::create();
    model->setup();
    ThemeManager theme;
    DSThemeScope themeScope(theme);
    ui::Context context;
    ui::Context::Scope scope(context);
    if (!ui::FontAtlas::shared().atlas()->TexID) ui::FontAtlas::shared().atlas()->SetTexID(ImTextureID(1));
    constexpr float Width = 240, Height = 5200;
    ImGui::GetIO().DisplaySize = ImVec2(Width, Height);
    ui::UserDefaults::standard().setBool("sidebarLivePreview", state.range(0) != 0);
    model->browsers.sidebarActiveTab.set(EditorBrowsers::SidebarTab::sources);
    auto sidebar = std::make_unique<SidebarBrowserView>(ui::UserDefaults::standard());
    double last = 0;
    auto frame = [&] {
        ui::MainQueue::shared().runDue();
        ui::prepareFrame(last);
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(Width, Height));
        ImGui::Begin("main", nullptr, ImGuiWindowFlags_NoDecoration);
        ViewContext view = ViewContext::of(*model, theme);
        sidebar->draw(ui::Rect{0, 0, Width, Height}, view);
        ImGui::End();
        ImGui::Render();
        TextureProvider::shared().endReads();
    };
    // Until the cards have their previews (live) or stills (not live).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (auto _ : state) frame();
    state.counters["cards"] = double(sidebar->cardsOnScreen());
    sidebar.reset();
    model->browsers.destroyAllPreviews();
    for (int i = 0; i < 50; ++i) {
        ui::MainQueue::shared().runDue();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    model->cleanupOnQuit();
}
BENCHMARK(BM_SidebarFrame)->ArgName("live")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return veloran::bench::runGatewayBenchmarks(argc, argv); }
