// The stage and its output windows.
//
//   BM_StageFrame/<strips>        one headless frame of the stage view (1280 x 760) with 50 or 200
//                                 strips of six parameters each (CPU time of the main thread)
//   BM_OutputWindowFrame          one frame of a preview window showing a 1280 x 720 node, drawn
//                                 in a real window under a display (main-thread time per frame)
//   BM_BareTexturedQuadFrame      the same window drawing only the node's picture as one textured
//                                 quad, for comparison
#include <benchmark/benchmark.h>

#include <imgui.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "app/client/NodeEditorViewModel.h"
#include "app/client/TextureProvider.h"
#include "app/client/VeloranEngine.h"
#include "app/design/Environment.h"
#include "app/stage/PreviewWindows.h"
#include "app/stage/StageModeView.h"
#include "bench/BenchMain.h"
#include "engine/runtime/EngineLoop.h"
#include "platform/kit/ofAppGLFWWindow.h"
#include "platform/ui/Context.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/MainQueue.h"
#include "platform/ui/Window.h"

namespace {

using Type = ParameterInfo::ParameterType;

// The index picks the type from a cycle of six, so a strip built from indexes 0 to 5 gets three
// standard parameters (0, 1 and 4), an integer, a boolean and a colour. The float and integer
// values are filled in whatever the type.
ParameterInfo parameter(const std::string& node, int index) {
    ParameterInfo p;
    p.id = node + "-p" + std::to_string(index);
    p.name = "Parameter " + std::to_string(index);
    static const Type kinds[] = {Type::standard, Type::standard, Type::int_, Type::bool_, Type::standard, Type::color};
    p.parameterType = kinds[index % 6];
    p.value = 0.5f;
    p.maxValue = 10;
    p.intValue = 3;
    // Indexes 0, 1 and 4 have an oscillator, but only index 0 has it switched on, so each strip
    // carries one running oscillator.
    p.hasOscillator = p.parameterType == Type::standard;
    p.oscillatorEnabled = index == 0;
    p.oscillatorFrequency = 1;
    p.oscillatorMaxOutput = 1;
    return p;
}

// A model holding `count` nodes as strips (no engine behind it: the frame is the view's work).
std::shared_ptr<NodeEditorViewModel> stageOf(int count) {
    // The strips form chains of three: a source at depth 0, then two shaders, the last one
    // terminal. Node 7, for example, is a shader in chain 2 at depth 1 (7 / 3 = 2, 7 % 3 = 1) and
    // not terminal. With 50 strips the last chain holds only nodes 48 and 49, so it has no
    // terminal strip.
    auto model = NodeEditorViewModel::create();
    std::vector<NodeModel> nodes;
    std::vector<ChainStrip> strips;
    for (int i = 0; i < count; ++i) {
        NodeModel node;
        node.id = "node-" + std::to_string(i);
        node.name = "Node " + std::to_string(i);
        node.nodeType = i % 3 == 0 ? NodeModel::NodeType::source(4) : NodeModel::NodeType::shader(7);
        nodes.push_back(node);
        ChainStrip strip;
        strip.node = node;
        strip.depth = i % 3;
        strip.chainIndex = i / 3;
        strip.isTerminal = i % 3 == 2;
        for (int p = 0; p < 6; ++p) strip.allParams.push_back(parameter(node.id, p));
        strips.push_back(strip);
    }
    // The graph's nodes and the strips are filled from the same copies, so their ids agree. Stage
    // mode is switched on last, once both lists are in place.
    model->graph.nodes.set(nodes);
    model->stage.orderedChainStrips.set(strips);
    model->stage.stageModeEnabled.set(true);
    return model;
}

void BM_StageFrame(benchmark::State& state) {
    ui::Context context;
    ui::Context::Scope scope(context);
    // No renderer uploads the font atlas here, so it gets a nonzero texture id of its own; an id
    // that is already set is kept.
    if (!ui::FontAtlas::shared().atlas()->TexID) ui::FontAtlas::shared().atlas()->SetTexID(ImTextureID(1));
    ImGui::GetIO().DisplaySize = ImVec2(1280, 760);
    // Dear ImGui's default 16-bit indices reach 65,536 vertices; this flag lets a larger draw list
    // continue through vertex offsets, which many strips in one window may need.
    ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;  // as the windows' renderer
    ThemeManager theme;
    DSThemeScope themeScope(theme);
    auto model = stageOf(int(state.range(0)));
    // The view lives across all frames, so whatever it keeps from the warm-up frames is there in
    // the timed ones; its context is built anew in each frame.
    StageModeView view;
    double last = 0;
    auto frame = [&] {
        ui::prepareFrame(last);
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1280, 760));
        ImGui::Begin("main", nullptr, ImGuiWindowFlags_NoDecoration);
        ViewContext viewContext = ViewContext::of(*model, theme);
        view.draw(ui::Rect{0, 0, 1280, 760}, viewContext);
        ImGui::End();
        ImGui::Render();
    };
    for (int i = 0; i < 3; ++i) frame();  // fonts baked, every strip measured once
    for (auto _ : state) frame();
    state.counters["strips"] = double(state.range(0));
}
BENCHMARK(BM_StageFrame)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

// Runs the main queue until the condition holds (30 s at most).
void pump(const std::function<bool()>& done) {
    // Reaching the deadline is not reported: callers must check afterwards what they waited for.
    // The condition is tested first, so one that already holds returns without running the queue.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < end) {
        ui::MainQueue::shared().runDue();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The engine with one 1280 x 720 generator shared with the front end; null without a display.
struct EngineWithNode {
    std::string node;
    bool ok = false;
    // Each early return leaves ok false, which makes the window benchmarks skip with an error.
    EngineWithNode() {
        VeloranEngine& engine = VeloranEngine::shared();
        if (!std::getenv("DISPLAY") || !engine.initialize()) return;
        // The share root is set before the engine starts and before a benchmark opens its window;
        // one that is already set is kept.
        if (!ofGetShareRootWindow()) ofSetShareRootWindow(EngineLoop::getInstance()->engineWindow());
        engine.start();
        bool done = false;
        engine.submit(
            [](VeloranEngine& e) {
                e.clearGraph();
                e.setResolution(3);  // 1280 x 720
                // A failed add comes back as an empty id, so the test after the wait covers both a
                // failure and a timeout.
                return e.addShaderVideoSource(39).value_or("");
            },
            std::function<void(std::string)>([&](std::string id) {
                node = id;
                done = true;
            }));
        pump([&] { return done; });
        if (node.empty()) return;
        engine.registerSharedTexture(node);
        pump([&] { return engine.getSharedTextureWidth(node) >= 1; });
        // The wait ends at the first nonzero width, but only 1280 is accepted, so no benchmark
        // measures a picture of another size.
        ok = engine.getSharedTextureWidth(node) == 1280;
    }
};

// Built on the first call and shared by both window benchmarks and main, so the engine starts at
// most once per process.
EngineWithNode& engineWithNode() {
    static EngineWithNode engine;
    return engine;
}

void BM_OutputWindowFrame(benchmark::State& state) {
    EngineWithNode& engine = engineWithNode();
    if (!engine.ok) {
        state.SkipWithError("no display or engine: run under xvfb-run");
        return;
    }
    auto model = NodeEditorViewModel::create();
    ThemeManager theme;
    DSThemeScope themeScope(theme);
    auto windows = std::make_shared<StagePreviewWindows>(model, theme, TextureProvider::shared());
    windows->openPreviewWindow(engine.node, "Output");
    auto window = windows->window(engine.node);
    if (!window) {
        state.SkipWithError("no window");
        return;
    }
    for (int i = 0; i < 5; ++i) window->frame();
    for (auto _ : state) window->frame();
    // What the close may have queued runs here, while the model and the theme still exist.
    windows->closePreviewWindow(engine.node);
    ui::MainQueue::shared().runDue();
}
// Wall time decides the iteration count, so time a frame spends waiting counts too.
BENCHMARK(BM_OutputWindowFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareTexturedQuadFrame(benchmark::State& state) {
    EngineWithNode& engine = engineWithNode();
    if (!engine.ok) {
        state.SkipWithError("no display or engine: run under xvfb-run");
        return;
    }
    auto window = ui::UiWindow::create({"quad", "Quad", 640, 360, true, true, true, 1.f});
    if (!window) {
        state.SkipWithError("no window");
        return;
    }
    const std::string node = engine.node;
    window->draw = [node] {
        // The texture is looked up in every frame, and a frame without one draws no quad.
        if (auto texture = TextureProvider::shared().texture(node))
            ImGui::GetWindowDrawList()->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture->name)),
                                                 ImVec2(0, 0), ImGui::GetWindowSize());
    };
    for (int i = 0; i < 5; ++i) window->frame();
    for (auto _ : state) window->frame();
}
BENCHMARK(BM_BareTexturedQuadFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    const int status = veloran::bench::runBenchmarks(argc, argv);
    // The textures are cleared before the engine stops, and both happen before static objects are
    // destroyed at exit.
    if (engineWithNode().ok) {
        TextureProvider::shared().clear();
        VeloranEngine::shared().stop();
    }
    return status;
}
