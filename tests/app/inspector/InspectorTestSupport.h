#pragma once
// What the inspector's tests share: the inspector drawn in the headless harness over a real engine
// (the editor model set up, the UI clock manual), nodes added and selected through the model, the
// refresh tick run by moving the clock, clicks and drags on controls by their id, and the engine's
// values read back through the engine client.
#include <gtest/gtest.h>

#include <imgui.h>

#include <memory>
#include <optional>
#include <string>

#include "app/client/NodeEditorViewModel.h"
#include "app/client/TextureProvider.h"
#include "app/client/HelpGuideViewModel.h"
#include "app/client/VeloranEngine.h"
#include "app/client/View.h"
#include "app/design/Environment.h"
#include "app/inspector/IconSourceControls.h"
#include "app/inspector/ParameterInspectorView.h"
#include "app/inspector/ShaderCodeEditor.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/MainQueue.h"
#include "tests/support/EditorInHarness.h"

namespace inspectortest {

constexpr int ShaderTypeFeedback = 7;
constexpr int ShaderTypeBounce = 58;
constexpr int ShaderTypeBlend = 80;
constexpr int ShaderTypeStage = 156;  // "X" and "Y" within 0…1
constexpr int SourceTypeIsoFract = 39;
constexpr int ShaderTypeTransform = 6;
constexpr int ShaderTypeMask = 182;

// The harness's own record (a real window drawing the same view records its own).
inline std::optional<ui::ControlRecord> control(const std::string& id) {
    for (const auto& c : ui::ControlTable::shared().controls("harness"))
        if (c.id == id) return c;
    return std::nullopt;
}
// The last control showing exactly this text (a menu's item is recorded after the menu's face).
inline std::optional<ui::ControlRecord> controlWithText(const std::string& text) {
    std::optional<ui::ControlRecord> found;
    for (const auto& c : ui::ControlTable::shared().controls("harness"))
        if (c.text == text) found = c;
    return found;
}
inline ImVec2 centre(const ui::ControlRecord& r) { return ImVec2(r.rect.center().x, r.rect.center().y); }
// A point of a control at fractions of its width and height.
inline ImVec2 pointIn(const std::string& id, float fx, float fy = 0.5f) {
    const auto r = control(id);
    EXPECT_TRUE(r) << id;
    if (!r) return ImVec2(-1, -1);
    return ImVec2(r->rect.x + fx * r->rect.w, r->rect.y + fy * r->rect.h);
}

// Thumbnails made into stand-in textures (the harness has no GL context): each keeps its picture.
struct StandInTextures {
    std::vector<std::unique_ptr<TextureProvider::Image>> made;
    StillTexture::Maker maker() {
        return {[this](const TextureProvider::Image& image) -> void* {
                    made.push_back(std::make_unique<TextureProvider::Image>(image));
                    return made.back().get();
                },
                [](void*) {}};
    }
};

// The inspector in its place at the harness's left, `width` wide.
struct Inspector {
    explicit Inspector(ImVec2 size = ImVec2(380, 1400)) : editor(size), size(size) {}
    ~Inspector() {
        editor.harness.draw = nullptr;
        view.reset();
        codeEditor.reset();
        inspector::IconThumbnailCache::shared().setTextureMaker(StillTexture::glMaker());
    }

    void start() {
        ASSERT_NO_FATAL_FAILURE(editor.start());
        vm().panels.helpEnabled.set(false);
        inspector::IconThumbnailCache::shared().setTextureMaker(textures.maker());
        view = std::make_unique<ParameterInspectorView>();
        codeEditor = std::make_unique<inspector::ShaderCodeEditorView>();
        editor.harness.draw = [this] {
            // The pictures' reads of the last frame end once it is done (the harness renders none).
            TextureProvider::shared().endReads();
            if (!view) return;
            ViewContext context = ViewContext::of(vm(), theme, tour);
            view->draw(ui::Rect{0, 0, size.x, size.y}, context);
            // The code editor over it while the model names a shader, as the main editor draws it.
            if (codeEditor) codeEditor->draw(ui::Rect{0, 0, size.x, std::min(size.y, 800.f)}, context);
        };
    }

    NodeEditorViewModel& vm() { return *editor.vm; }
    ImGuiHarness& harness() { return editor.harness; }
    HarnessEngine& engine() { return editor.engine; }
    VeloranEngine& gateway() { return HarnessEngine::engine(); }

    bool idle(double seconds = 30) {
        return engine().framesUntil([&] { return vm().isIdle(); }, seconds);
    }
    std::string addShader(int64_t type) {
        return added([&](EditorCanvas::AddCompletion done) { vm().canvas.addShader(type, {0, 0}, true, done); });
    }
    std::string addSource(int64_t sourceType) {
        return added([&](EditorCanvas::AddCompletion done) { vm().canvas.addShaderSource(sourceType, {0, 0}, true, done); });
    }
    // The id of the node the add made, once the model has it.
    std::string added(const std::function<void(EditorCanvas::AddCompletion)>& add) {
        std::optional<std::string> id;
        bool done = false;
        add([&](std::optional<std::string> made) {
            id = made;
            done = true;
        });
        EXPECT_TRUE(engine().framesUntil([&] { return done && vm().isIdle(); }));
        return id.value_or("");
    }
    // A source of a kind without a program, added through the engine and read into the model.
    std::string addSourceOf(const std::function<VeloranEngine::Text(VeloranEngine&)>& add) {
        const auto id = engine().await([&](VeloranEngine& e) { return add(e); });
        EXPECT_TRUE(id);
        vm().graph.syncFromEngine();
        idle();
        return id.value_or("");
    }
    void connect(const std::string& from, const std::string& to, int64_t outputSlot = 0, int64_t inputSlot = 0) {
        vm().graph.makeConnection(from, to, outputSlot, inputSlot);
        idle();
    }
    // Selects the node alone and waits for its parameters.
    void select(const std::string& id) {
        vm().graph.selectNode(id);
        EXPECT_TRUE(engine().framesUntil([&] { return vm().isIdle() && !vm().graph.inspectorParameters->empty(); }));
        harness().frames(2);
    }
    // Moves the UI clock past the next refresh tick and waits for its read to be applied.
    void tick() {
        ui::UiClock::advance(0.1);
        harness().frame();
        EXPECT_TRUE(engine().framesUntil([&] { return !view->readInFlight() && vm().isIdle(); }));
        harness().frames(2);
    }
    // The refresh tick, watched: true when its read was applied and nothing was sent in answer
    // (reads the views ask for meanwhile, as a newly selected node's, are no sends).
    bool tickSendsNothing() {
        const uint64_t sent = vm().editsSent();
        ui::UiClock::advance(0.1);
        harness().frame();
        if (!engine().framesUntil([&] { return !view->readInFlight() && vm().isIdle(); })) return false;
        harness().frames(2);
        return vm().editsSent() == sent;
    }
    // A new node of the kind (an effect, or a generator source), selected and read.
    std::string show(int64_t type, bool source = false) {
        const std::string id = source ? addSource(type) : addShader(type);
        select(id);
        tick();
        return id;
    }
    // Lets the panels' moves (0.2 s) end.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            ui::UiClock::advance(0.1);
            harness().frame();
        }
        idle();
        harness().frames(2);
    }
    bool click(const std::string& id) {
        auto record = control(id);
        if (!record) return false;
        harness().click(centre(*record));
        return true;
    }

    // The engine's record of a node's parameter, read through the engine client.
    std::optional<ParameterInfo> engineParameter(const std::string& nodeId, const std::string& paramId) {
        for (const auto& p : engine().await([nodeId](VeloranEngine& e) { return e.getParameters(nodeId); }))
            if (p.id == paramId) return p;
        return std::nullopt;
    }
    // A copy of the inspector's record of the parameter (the list is replaced by each read).
    std::optional<ParameterInfo> parameterNamed(const std::string& name) {
        for (const auto& p : *vm().graph.inspectorParameters)
            if (p.name == name) return p;
        return std::nullopt;
    }

    veloran::test::EditorInHarness editor;
    ImVec2 size;
    ThemeManager theme;
    DSThemeScope themeScope{theme};
    HelpGuideViewModel* tour = nullptr;
    StandInTextures textures;
    std::unique_ptr<ParameterInspectorView> view;
    std::unique_ptr<inspector::ShaderCodeEditorView> codeEditor;
};

}  // namespace inspectortest
