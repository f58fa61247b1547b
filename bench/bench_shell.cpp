// The application shell: one frame of the main window at 1280 x 800 showing the editor's frame
// (menu bar, toolbar, sidebar, canvas, inspector and audio panel places, a toast), built
// headless, and drawn in a real window (under Xvfb on the software renderer) when there is a
// display.
#include <benchmark/benchmark.h>

#include <imgui.h>

#include <cstdlib>

#include "app/client/NodeEditorViewModel.h"
#include "app/design/Environment.h"
#include "app/shell/AppEntry.h"
#include "app/shell/Menus.h"
#include "bench/BenchMain.h"
#include "platform/ui/Context.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Window.h"

namespace {

// The editor as a user sees it with a node selected, the audio panel open and a toast.
void showBusyEditor(VeloranApp& app) {
    app.engineStatus = {EngineStatus::Kind::ready, {}};
    NodeEditorViewModel& model = *app.viewModel;
    model.selectedNodeIds.set({"node"});
    model.showAudioPanel.set(true);
    model.toastMessage.set("Saved \"Set.json\"");
    model.currentWorkspaceName.set("Set");
}

void drawMain(VeloranApp& app, AppMenus& menus) {
    const float menu = menus.drawMenuBar();
    ImGui::SetCursorScreenPos(ImVec2(0, menu));
    ImGui::BeginChild("##root", ImVec2(1280, 800 - menu), false, ImGuiWindowFlags_NoScrollbar);
    app.drawRoot();
    ImGui::EndChild();
}

}  // namespace

static void BM_MainWindowFrameHeadless(benchmark::State& state) {
    ui::Context context;
    ui::Context::Scope scope(context);
    if (!ui::FontAtlas::shared().atlas()->TexID) ui::FontAtlas::shared().atlas()->SetTexID(ImTextureID(1));
    ImGui::GetIO().DisplaySize = ImVec2(1280, 800);
    VeloranApp app;
    AppMenus menus(app);
    DSThemeScope theme(app.themeManager);
    showBusyEditor(app);
    double last = 0;
    auto frame = [&] {
        ui::prepareFrame(last);
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1280, 800));
        ImGui::Begin("main", nullptr, ImGuiWindowFlags_NoDecoration);
        drawMain(app, menus);
        ImGui::End();
        ImGui::Render();
    };
    for (int i = 0; i < 3; ++i) frame();  // fonts baked
    for (auto _ : state) frame();
}
BENCHMARK(BM_MainWindowFrameHeadless)->Unit(benchmark::kMicrosecond);

static void BM_MainWindowFrameDrawn(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    auto window = ui::UiWindow::create({"main", "Veloran", 1280, 800, true, true, true, 1.f});
    if (!window) {
        state.SkipWithError("no window");
        return;
    }
    VeloranApp app;
    AppMenus menus(app);
    DSThemeScope theme(app.themeManager);
    showBusyEditor(app);
    window->draw = [&] { drawMain(app, menus); };
    for (int i = 0; i < 3; ++i) window->frame();
    for (auto _ : state) window->frame();
}
BENCHMARK(BM_MainWindowFrameDrawn)->Unit(benchmark::kMillisecond);

VELORAN_BENCHMARK_MAIN()
