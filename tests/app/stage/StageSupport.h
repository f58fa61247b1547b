#pragma once
// What the stage's tests share: the graph kinds they build, control-table look-ups, and the editor
// in the harness with the stage's view drawn over the whole window.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/client/NodeEditorViewModel.h"
#include "app/client/View.h"
#include "app/design/Environment.h"
#include "app/stage/StageModeView.h"
#include "platform/ui/ControlTable.h"
#include "tests/support/EditorInHarness.h"

namespace stagetest {

constexpr int SourceTypeIsoFract = 39;
constexpr int ShaderTypeFeedback = 7;

inline std::optional<ui::ControlRecord> control(const std::string& id) {
    ui::ControlRecord record;
    if (!ui::ControlTable::shared().find(id, &record)) return std::nullopt;
    return record;
}
inline bool shows(const std::string& id) { return control(id).has_value(); }
inline std::string textOf(const std::string& id) {
    const auto c = control(id);
    return c ? c->text : "<absent>";
}
inline ImVec2 centre(const ui::ControlRecord& r) { return ImVec2(r.rect.center().x, r.rect.center().y); }

// The editor model over a real engine in the harness; `view` is drawn over the whole harness.
struct StageEditor {
    explicit StageEditor(ImVec2 size = ImVec2(1100, 800)) : editor(size), size(size) {}
    ~StageEditor() {
        editor.harness.draw = nullptr;
        view.reset();  // its timers go before the model
    }
    void start() {
        ASSERT_NO_FATAL_FAILURE(editor.start());
        view = std::make_unique<StageModeView>();
        editor.harness.draw = [this] {
            ViewContext context = ViewContext::of(*editor.vm, theme);
            if (view) view->draw(ui::Rect{0, 0, size.x, size.y}, context);
        };
    }
    // Adds a node and waits until the model shows it; its id.
    std::string add(bool source, int type, CanvasPoint at = {0, 0}) {
        std::optional<std::string> made;
        auto done = [&](std::optional<std::string> id) { made = id; };
        if (source)
            editor.vm->canvas.addShaderSource(type, at, false, done);
        else
            editor.vm->canvas.addShader(type, at, false, done);
        EXPECT_TRUE(editor.engine.framesUntil([&] { return made && editor.vm->isIdle(); }));
        return made.value_or("");
    }
    void connect(const std::string& from, const std::string& to) {
        editor.vm->graph.makeConnection(from, to, 0, 0);
        idle();
    }
    void idle() { editor.engine.framesUntil([&] { return editor.vm->isIdle(); }); }
    NodeEditorViewModel& vm() { return *editor.vm; }

    veloran::test::EditorInHarness editor;
    ImVec2 size;
    ThemeManager theme;
    DSThemeScope themeScope{theme};
    std::unique_ptr<StageModeView> view;
};

}  // namespace stagetest
