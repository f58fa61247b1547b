// The parameter inspector over the node with the most parameters (found by adding every effect and
// generator the engine offers once): one frame of the inspector built headless with its panels
// closed and with one oscillator panel open, and the main thread's part of a refresh tick (the
// read applied to the editor model and "parameterRefresh" taken by every row). Then one frame of
// an icon source's pane over the whole icon catalogue (its thumbnails made), and one frame of the
// shader code editor holding Reflector's fragment program while a key is typed into it. Run by
// hand under a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_inspector
#include <benchmark/benchmark.h>

#include <imgui.h>

#include <cstdio>
#include <memory>
#include <string>
#include <chrono>
#include <thread>

#include "app/client/NodeEditorViewModel.h"
#include "app/client/ParameterEditing.h"
#include "app/client/View.h"
#include "app/design/Environment.h"
#include "app/inspector/IconSourceControls.h"
#include "app/inspector/ParameterInspectorView.h"
#include "app/inspector/ShaderCodeEditor.h"
#include "app/inspector/ParameterControlView.h"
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
        model->graph.selectNode(*kept);
        pumpUntil([&] { return model->isIdle() && !model->graph.inspectorParameters->empty(); });
        parameters = *model->graph.inspectorParameters;
        nodeName = model->graph.findNode(*kept) ? model->graph.findNode(*kept)->name : *kept;
        context = std::make_unique<ui::Context>();
        view = std::make_unique<ParameterInspectorView>();
        for (int i = 0; i < 3; ++i) frame();  // fonts baked
        return true;
    }

    void frame() {
        frameOf([&](ViewContext& viewContext) { view->draw(ui::Rect{0, 0, 350, 3000}, viewContext); });
    }
    // One headless frame drawing `content` in a window 350 × 3000 (wider for the code editor).
    void frameOf(const std::function<void(ViewContext&)>& content, ImVec2 size = ImVec2(350, 3000)) {
        ui::Context::Scope scope(*context);
        if (!ui::FontAtlas::shared().atlas()->TexID) ui::FontAtlas::shared().atlas()->SetTexID(ImTextureID(1));
        ImGui::GetIO().DisplaySize = size;
        ui::prepareFrame(last);
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(size);
        ImGui::Begin("main", nullptr, ImGuiWindowFlags_NoDecoration);
        {
            DSThemeScope scope(theme);
            ViewContext viewContext = ViewContext::of(*model, theme);
            content(viewContext);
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
        b->model->graph.inspectorParameters.set(b->parameters);
        ui::NotificationCenter::shared().post(ParameterRefreshName);
    }
}

// A node made through the engine client and read into the editor model, selected alone.
std::optional<std::string> addAndSelect(Bench& b, std::function<std::optional<std::string>(VeloranEngine&)> add) {
    std::optional<std::string> id;
    bool done = false;
    VeloranEngine::shared().submit([&](VeloranEngine& e) { return add(e); },
                                   [&](std::optional<std::string> made) {
                                       id = made;
                                       done = true;
                                   });
    pumpUntil([&] { return done; });
    if (!id) return id;
    b.model->graph.syncFromEngine();
    pumpUntil([&] { return b.model->isIdle(); });
    b.model->graph.selectNode(*id);
    pumpUntil([&] { return b.model->isIdle() && b.model->graph.inspectedNodeId() == id; });
    return id;
}

void BM_IconPaneFrame(benchmark::State& state) {
    Bench* b = bench();
    if (!b) return state.SkipWithError("the engine did not start (no display?)");
    auto& cache = inspector::IconThumbnailCache::shared();
    // Headless: the thumbnails become stand-in textures (the bench draws no pixels).
    cache.setTextureMaker({[](const TextureProvider::Image&) -> void* { return reinterpret_cast<void*>(intptr_t(2)); },
                           [](void*) {}});
    const auto icon = addAndSelect(*b, [](VeloranEngine& e) { return e.addIconVideoSource("Icon"); });
    const auto& iconState = *b->model->graph.iconSourceState;
    if (!icon || !iconState) return state.SkipWithError("no icon source");
    inspector::IconSourceControlsView pane(*icon);
    const auto draw = [&](ViewContext& context) {
        inspector::InspectorContext c{context.graph, context.edits, nullptr, context.theme, context.textures,
                                      context.now,   std::nullopt,  {},      &context};
        pane.draw(*iconState, c);
    };
    // The tiles in view have their thumbnails before the frames are timed.
    for (int i = 0; i < 200 && cache.decodes() < 24; ++i) {
        b->frameOf(draw);
        ui::MainQueue::shared().runDue();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (auto _ : state) b->frameOf(draw);
    state.SetLabel(std::to_string(iconState->icons.size()) + " icons");
}

void BM_CodeEditorTyping(benchmark::State& state) {
    Bench* b = bench();
    if (!b) return state.SkipWithError("the engine did not start (no display?)");
    const auto reflector = addAndSelect(*b, [](VeloranEngine& e) { return e.addShader(VLR_SHADER_TYPE_REFLECTOR); });
    if (!reflector) return state.SkipWithError("no Reflector node");
    inspector::ShaderCodeEditorView sheet;
    b->model->graph.shaderCodeEditorTarget.set(ShaderCodeEditorTarget{*reflector, "Reflector"});
    const ImVec2 size(1280, 800);
    const auto draw = [&](ViewContext& context) { sheet.draw(ui::Rect{0, 0, size.x, size.y}, context); };
    for (int i = 0; i < 200 && !sheet.state().loaded; ++i) {
        b->frameOf(draw, size);
        ui::MainQueue::shared().runDue();
    }
    for (int i = 0; i < 3; ++i) b->frameOf(draw, size);  // the field takes the keys
    // A key a frame; the wait for a compile never ends here (the main queue does not run).
    for (auto _ : state) {
        {
            ui::Context::Scope scope(*b->context);
            ImGui::GetIO().AddInputCharacter('a');
        }
        b->frameOf(draw, size);
    }
    state.SetLabel(std::to_string(sheet.state().source.size()) + " characters");
    b->model->graph.shaderCodeEditorTarget.set(std::nullopt);
    b->frameOf(draw, size);
}

}  // namespace

BENCHMARK(BM_InspectorFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshTickMainThread)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IconPaneFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodeEditorTyping)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    const int status = veloran::bench::runGatewayBenchmarks(argc, argv);
    if (Bench* b = bench()) {
        b->view.reset();
        b->model->cleanupOnQuit();
    }
    return status;
}
