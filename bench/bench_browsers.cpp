// The browsers: one frame of the sidebar's Sources tab with its 94 cards on screen, live
// previews on and off (the main thread's CPU time; the engine renders the previews on its own
// thread meanwhile), and the engine's tick with 0, 12 and 24 browser previews. Run by hand under
// a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_browsers
//
//   BM_EngineTickWithPreviews/N   one engine tick (graph empty) rendering N effect previews
//   BM_SidebarFrame/live          one headless frame of the sidebar: cards, stills or previews
#include <benchmark/benchmark.h>

#include <GL/glew.h>
#include <imgui.h>

#include <chrono>
#include <thread>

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

void BM_EngineTickWithPreviews(benchmark::State& state) {
    if (!engineReady() || VeloranEngine::shared().isRunning()) {
        state.SkipWithError("no OpenGL context: run under xvfb-run -a");
        return;
    }
    // The engine's thread is not running: the previews are made and ticked on this one.
    auto effects = VeloranEngine::shared().getAvailableShaders(VeloranEngine::ShaderCategory::all);
    int made = 0;
    for (size_t i = 0; i < effects.size() && made < state.range(0); ++i)
        if (char* id = vlr_create_preview(int(effects[i].shaderTypeRaw), false)) {
            vlr_free_string(id);
            ++made;
        }
    auto* loop = EngineLoop::getInstance();
    for (int i = 0; i < 3; ++i) loop->tick();  // programs loaded
    glFinish();
    for (auto _ : state) {
        loop->tick();
        glFinish();
    }
    vlr_destroy_all_previews();
    loop->tick();
    state.counters["previews"] = made;
}
BENCHMARK(BM_EngineTickWithPreviews)->Arg(0)->Arg(12)->Arg(24)->Unit(benchmark::kMillisecond);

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
    model->sidebarActiveTab.set(EditorBrowsers::SidebarTab::sources);
    auto sidebar = std::make_unique<SidebarBrowserView>();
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
    model->destroyAllPreviews();
    for (int i = 0; i < 50; ++i) {
        ui::MainQueue::shared().runDue();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    model->cleanupOnQuit();
}
BENCHMARK(BM_SidebarFrame)->ArgName("live")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return veloran::bench::runGatewayBenchmarks(argc, argv); }
