// The node editor's canvas: one headless frame of the canvas view at 1280 x 800 over a graph of 50
// or 200 nodes in a grid, chained by cables, at scale 1 (most cards off screen) and 0.2 (all on
// screen), idle and in the middle of a cable drag. Reports the frame's CPU time, its vertices and
// its draw commands. No engine runs: the cards show their empty picture.
#include <benchmark/benchmark.h>

#include <imgui.h>

#include "app/canvas/CanvasGestures.h"
#include "app/canvas/CanvasView.h"
#include "app/client/NodeEditorViewModel.h"
#include "app/design/Environment.h"
#include "bench/BenchMain.h"
#include "platform/ui/Context.h"
#include "platform/ui/Fonts.h"

namespace {

// A grid of nodes, 12 to a row, sources at the start of each row, each node feeding the next.
void fillGraph(NodeEditorViewModel& model, int count) {
    std::vector<NodeModel> nodes;
    std::vector<ConnectionModel> cables;
    for (int i = 0; i < count; ++i) {
        NodeModel node;
        node.id = "node-" + std::to_string(i);
        node.name = "Node " + std::to_string(i);
        const bool source = i % 12 == 0;
        node.nodeType = source ? NodeModel::NodeType::source(VLR_VIDEO_SOURCE_SHADER) : NodeModel::NodeType::shader(9);
        node.inputCount = source ? 0 : 1 + i % 3;
        node.supportsAuxOutput = i % 7 == 0;
        node.position = {200.0 + 320 * (i % 12), 150.0 + 200 * (i / 12)};
        nodes.push_back(node);
        if (!source) cables.push_back(ConnectionModel{"cable-" + std::to_string(i), "node-" + std::to_string(i - 1),
                                                      node.id, 0, 0, ConnectionInfo::ConnectionType::shader});
    }
    model.graph.nodes.set(std::move(nodes));
    model.graph.connections.set(std::move(cables));
}

}  // namespace

static void BM_CanvasFrame(benchmark::State& state) {
    const int count = int(state.range(0));
    const double scale = double(state.range(1)) / 100;
    const bool dragging = state.range(2) != 0;
    ui::Context context;
    ui::Context::Scope scope(context);
    if (!ui::FontAtlas::shared().atlas()->TexID) ui::FontAtlas::shared().atlas()->SetTexID(ImTextureID(1));
    ImGui::GetIO().DisplaySize = ImVec2(1280, 800);
    ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    ThemeManager theme;
    DSThemeScope themed(theme);
    auto model = NodeEditorViewModel::create();
    fillGraph(*model, count);
    model->canvas.canvasScale.set(scale);
    model->graph.selectedNodeIds.set({"node-1", "node-2"});
    CanvasView view;
    double last = 0;
    const auto frame = [&] {
        ui::prepareFrame(last);
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1280, 800));
        ImGui::Begin("main", nullptr, ImGuiWindowFlags_NoDecoration);
        ViewContext viewContext = ViewContext::of(*model, theme);
        view.draw(ui::Rect{0, 0, 1280, 800}, viewContext);
        ImGui::End();
        ImGui::Render();
    };
    for (int i = 0; i < 3; ++i) frame();  // fonts baked, pins reported
    if (dragging) {
        // A cable out of the first node's output, its free end wandering over the canvas.
        ViewContext viewContext = ViewContext::of(*model, theme);
        view.gestures().mouseDown(viewContext, model->canvas.pinPositions->at(PinKey{"node-0", 0, true}), {}, 1);
    }
    int step = 0;
    for (auto _ : state) {
        if (dragging) {
            ViewContext viewContext = ViewContext::of(*model, theme);
            view.gestures().mouseDragged(viewContext, {300.0 + (step % 40) * 20, 300.0 + (step % 17) * 20});
            ++step;
        }
        frame();
    }
    const ImDrawData* data = ImGui::GetDrawData();
    int commands = 0;
    for (int i = 0; data && i < data->CmdListsCount; ++i) commands += data->CmdLists[i]->CmdBuffer.Size;
    state.counters["vertices"] = data ? data->TotalVtxCount : 0;
    state.counters["commands"] = commands;
}
BENCHMARK(BM_CanvasFrame)
    ->ArgNames({"nodes", "scale%", "drag"})
    ->ArgsProduct({{50, 200}, {100, 20}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

VELORAN_BENCHMARK_MAIN();
