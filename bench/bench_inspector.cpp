// The parameter inspector over the node with the most parameters (found by adding every effect and
// generator the engine offers once): one frame of the inspector built headless with its panels
// closed and with one oscillator panel open, and the main thread's part of a refresh tick (the
// read applied to the editor model and "parameterRefresh" taken by every row). Run by hand under a
// display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_inspector
#include <benchmark/benchmark.h>

#include <imgui.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "app/client/NodeEditorViewModel.h"
#include "app/client/ParameterEditing.h"
#include "app/client/View.h"
#include "app/design/Environment.h"
#include "app/inspector/ParameterInspectorView.h"
#include "app/inspector/ParameterRow.h"
#include "bench/BenchGateway.h"
#include "platform/ui/Context.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/MainQueue.h"
#include "platform/ui/Notifications.h"

namespace {

template <class Done>
void pumpUntil(Done done) {
    while (!done())
        if (ui::MainQueue::shared().runDue() == 0) std::this_thread::yield();
}

// The inspector of the node with the most parameters, in a headless ImGui context of its own.
struct Bench {
    std::shared_ptr<NodeEditorViewModel> model;
    ThemeManager theme;
    std::unique_ptr<ParameterInspectorView> view;
    std::unique_ptr<ui::Context> context;
    std::string nodeName;
    std::vector<ParameterInfo> parameters;
    double last = 0;

    bool build() {
        VeloranEngine* engine = veloran::bench::gatewayEngine();
        if (!engine) return false;
        // Every effect and generator once: the one with the longest parameter list stays.
        std::optional<std::string> kept;
        bool done = false;
        engine->submit(
            [&](VeloranEngine& e) {
                e.clearGraph();
                size_t most = 0;
                auto consider = [&](std::optional<std::string> id) {
                    if (!id) return;
                    const size_t count = e.getParameters(*id).size();
                    if (count > most) {
                        if (kept) e.removeConnectable(*kept);
                        most = count;
                        kept = id;
                    } else {
                        e.removeConnectable(*id);
                    }
                };
                for (const auto& shader : e.getAvailableShaders(VeloranEngine::ShaderCategory::all))
                    consider(e.addShader(shader.shaderTypeRaw));
                for (const auto& source : e.getAvailableShaderSources())
                    consider(e.addShaderVideoSource(source.shaderTypeRaw));
            },
            [&] { done = true; });
        pumpUntil([&] { return done; });
        if (!kept) return false;
        model = NodeEditorViewModel::create();
        model->setup();
        pumpUntil([&] { return model->isIdle(); });
        model->selectNode(*kept);
        pumpUntil([&] { return model->isIdle() && !model->inspectorParameters->empty(); });
        parameters = *model->inspectorParameters;
        nodeName = model->findNode(*kept) ? model->findNode(*kept)->name : *kept;
        context = std::make_unique<ui::Context>();
        view = std::make_unique<ParameterInspectorView>();
        for (int i = 0; i < 3; ++i) frame();  // fonts baked
        return true;
    }

    void frame() {
        ui::Context::Scope scope(*context);
        if (!ui::FontAtlas::shared().atlas()->TexID) ui::FontAtlas::shared().atlas()->SetTexID(ImTextureID(1));
        ImGui::GetIO().DisplaySize = ImVec2(350, 3000);
        ui::prepareFrame(last);
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(350, 3000));
        ImGui::Begin("main", nullptr, ImGuiWindowFlags_NoDecoration);
        {
            DSThemeScope scope(theme);
            ViewContext viewContext = ViewContext::of(*model, theme);
            view->draw(ui::Rect{0, 0, 350, 3000}, viewContext);
        }
        ImGui::End();
        ImGui::Render();
    }
};

Bench* bench() {
    static std::unique_ptr<Bench> made = [] {
        auto b = std::make_unique<Bench>();
        if (!b->build()) return std::unique_ptr<Bench>();
        std::printf("The node with the most parameters: %s (%zu)\n", b->nodeName.c_str(), b->parameters.size());
        return b;
    }();
    return made.get();
}

// The first row with an oscillator.
inspector::ParameterControlView* oscillatorRow(Bench& b) {
    for (const auto& p : b.parameters)
        if (p.hasOscillator)
            if (auto* row = b.view->row(p.id)) return row;
    return nullptr;
}

void BM_InspectorFrame(benchmark::State& state) {
    Bench* b = bench();
    if (!b) return state.SkipWithError("the engine did not start (no display?)");
    inspector::ParameterControlView* row = oscillatorRow(*b);
    if (state.range(0) && !row) return state.SkipWithError("no parameter with an oscillator");
    if (row) row->modulation.showOscillator = state.range(0) != 0;
    for (int i = 0; i < 3; ++i) b->frame();
    for (auto _ : state) b->frame();
    if (row) row->modulation.showOscillator = false;
    state.SetLabel(state.range(0) ? "oscillator open" : "panels closed");
}

void BM_RefreshTickMainThread(benchmark::State& state) {
    Bench* b = bench();
    if (!b) return state.SkipWithError("the engine did not start (no display?)");
    b->frame();
    for (auto _ : state) {
        // What a tick's applied read does here: the list stored, every row re-reading its record.
        b->model->inspectorParameters.set(b->parameters);
        ui::NotificationCenter::shared().post(ParameterRefreshName);
    }
}

}  // namespace

BENCHMARK(BM_InspectorFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshTickMainThread)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    const int status = veloran::bench::runGatewayBenchmarks(argc, argv);
    if (Bench* b = bench()) {
        b->view.reset();
        b->model->cleanupOnQuit();
    }
    return status;
}
