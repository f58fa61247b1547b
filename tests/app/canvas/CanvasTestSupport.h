#pragma once
// What the canvas's tests share: the canvas view drawn over the whole harness window (the canvas
// area's origin is the window's), the editor model over a real engine behind it, nodes added at
// canvas points, and where their cards, pins and controls are on screen.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/canvas/CanvasView.h"
#include "app/client/EditorServices.h"
#include "app/client/NodeEditorViewModel.h"
#include "app/client/HelpGuideViewModel.h"
#include "app/client/VeloranEngine.h"
#include "app/design/Environment.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Defaults.h"
#include "tests/support/EditorInHarness.h"

namespace canvastest {

// Kinds the tests use: a generator source (Plasma), effects of one input and the mixers.
constexpr int64_t Plasma = 12;
constexpr int64_t Kaleidoscope = 9;
constexpr int64_t Hsb = 1;
constexpr int64_t Feedback = VLR_SHADER_TYPE_FEEDBACK;
constexpr int64_t Blend = VLR_SHADER_TYPE_BLEND;

// Preview windows recorded, never shown.
struct RecordedWindows : PreviewWindowManager {
    std::vector<std::string> opened;
    void openPreviewWindow(const std::string& id, const std::string& name) override { opened.push_back(id + " " + name); }
};

// A node or a cable of the model, made by hand for the pure tables.
inline NodeModel makeNode(const std::string& id, NodeModel::NodeType type, int64_t inputs, EditorPoint at = {},
                          bool aux = false) {
    NodeModel n;
    n.id = id;
    n.name = "Node " + id;
    n.nodeType = type;
    n.inputCount = inputs;
    n.position = at;
    n.supportsAuxOutput = aux;
    return n;
}
inline ConnectionModel makeCable(const std::string& id, const std::string& from, const std::string& to, int64_t out = 0,
                                 int64_t in = 0) {
    ConnectionModel c;
    c.id = id;
    c.startNodeId = from;
    c.endNodeId = to;
    c.outputSlot = out;
    c.inputSlot = in;
    return c;
}

inline std::optional<ui::ControlRecord> control(const std::string& id) {
    ui::ControlRecord record;
    if (!ui::ControlTable::shared().find(id, &record)) return std::nullopt;
    return record;
}
inline ImVec2 centreOf(const ui::ControlRecord& r) { return ImVec2(r.rect.center().x, r.rect.center().y); }

class CanvasHarness {
public:
    explicit CanvasHarness(ImVec2 size = ImVec2(1000, 700)) : editor(size), area{0, 0, size.x, size.y} {
        ui::UserDefaults::standard().setBool("showNodeHints", true);
    }
    ~CanvasHarness() {
        editor.harness.draw = nullptr;
        PreviewWindowManager::install(nullptr);
    }

    // Call first (ASSERT_NO_FATAL_FAILURE).
    void start() {
        editor.start();
        PreviewWindowManager::install(windows);
        editor.harness.draw = [this] {
            ViewContext context = ViewContext::of(*editor.vm, theme, tour);
            if (drawView) view->draw(area, context);
        };
        editor.harness.onDrop = [this](const std::vector<std::string>& paths) { editor.vm->canvas.dropFiles(paths); };
        frame();
    }
    NodeEditorViewModel& vm() { return *editor.vm; }
    VeloranEngine& engine() { return VeloranEngine::shared(); }
    ImGuiHarness& harness() { return editor.harness; }

    // Frames until the model's work is done, then half a second on the UI clock (eased looks
    // settle) and a frame so the view shows it.
    void settle() {
        frame();  // work posted to the main queue starts
        EXPECT_TRUE(editor.engine.framesUntil([&] { return vm().isIdle(); }));
        ui::UiClock::advance(0.5);
        frame();
    }
    void frame() { editor.harness.frame(); }

    // A new node at the canvas point; its id.
    std::string addSource(int64_t type, EditorPoint at) {
        return added([&](auto done) { vm().canvas.addShaderSource(type, at, false, done); });
    }
    std::string addEffect(int64_t type, EditorPoint at) {
        return added([&](auto done) { vm().canvas.addShader(type, at, false, done); });
    }
    std::string added(const std::function<void(EditorCanvas::AddCompletion)>& add) {
        std::optional<std::string> made;
        add([&](std::optional<std::string> id) { made = id; });
        settle();
        EXPECT_TRUE(made) << "the engine made no node";
        return made.value_or("");
    }
    void connect(const std::string& from, const std::string& to, int64_t out = 0, int64_t in = 0) {
        vm().graph.makeConnection(from, to, out, in);
        settle();
    }
    // Empties the graph, the selection and the view.
    void clear() {
        editor.engine.await([](VeloranEngine& e) { e.clearGraph(); });
        vm().graph.clearSelection();
        vm().graph.syncFromEngine();
        vm().canvas.canvasOffset.set({0, 0});
        vm().canvas.canvasScale.set(1.0);
        settle();
    }

    // Screen points (the window's) of a canvas point, a node's card centre and one of its pins.
    ImVec2 screen(EditorPoint p) {
        const double s = *vm().canvas.canvasScale;
        return ImVec2(float(area.x + vm().canvas.canvasOffset->x + s * p.x), float(area.y + vm().canvas.canvasOffset->y + s * p.y));
    }
    ImVec2 card(const std::string& id) { return screen(vm().graph.findNode(id)->position); }
    ImVec2 pin(const std::string& id, int64_t slot, bool output) {
        const auto& pins = *vm().canvas.pinPositions;
        const auto found = pins.find(PinKey{id, slot, output});
        EXPECT_NE(found, pins.end()) << id << " slot " << slot;
        if (found == pins.end()) return ImVec2(-1, -1);
        return ImVec2(float(area.x + found->second.x), float(area.y + found->second.y));
    }

    // What the engine holds, read through the bridge.
    std::optional<EditorPoint> enginePosition(const std::string& id) {
        for (const auto& s : engine().getShaders())
            if (s.id == id) return EditorPoint{s.posX, s.posY};
        for (const auto& s : engine().getVideoSources())
            if (s.id == id) return EditorPoint{s.posX, s.posY};
        return std::nullopt;
    }
    std::set<std::pair<std::string, std::string>> engineCables() {
        std::set<std::pair<std::string, std::string>> cables;
        for (const auto& c : engine().getConnections()) cables.insert({c.startId, c.endId});
        return cables;
    }
    size_t engineShaderCount(int64_t type) {
        size_t count = 0;
        for (const auto& s : engine().getShaders()) count += s.shaderTypeRaw == type;
        return count;
    }

    veloran::test::EditorInHarness editor;
    ThemeManager theme;
    DSThemeScope themeScope{theme};
    HelpGuideViewModel* tour = nullptr;
    std::unique_ptr<CanvasView> view = std::make_unique<CanvasView>();
    bool drawView = true;
    ui::Rect area;
    std::shared_ptr<RecordedWindows> windows = std::make_shared<RecordedWindows>();
};

}  // namespace canvastest
