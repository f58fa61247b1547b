// The second half's panes in a real window over a real engine, written as pictures under
// <build>/screens for the inspector's contact sheet: a text source, an icon source with its
// thumbnails, a movie's transport, the mask presets, the crop and placement pads over live pictures,
// a Feedback node's auxiliary strand, and the code editor showing a compile error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/inspector/NodePanes.h"
#include "tests/app/inspector/InspectorScreens.h"
#include "tests/app/inspector/InspectorTestSupport.h"
#include "tests/platform/media/MovieFixtures.h"
#include "tests/support/Screens.h"

using namespace inspectortest;
namespace fs = std::filesystem;

namespace {
constexpr float Width = 380, Height = 900;
}  // namespace

TEST(PaneScreensTest, WritesEachPaneInARealWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
    Inspector inspector(ImVec2(Width, 2400));
    ASSERT_NO_FATAL_FAILURE(inspector.start());
    InspectorWindow screen(inspector, "inspector-panes", Width, Height);
    ASSERT_TRUE(screen.window);
    auto& window = screen.window;
    // The window makes real textures of the icons' thumbnails.
    inspector::IconThumbnailCache::shared().setTextureMaker(StillTexture::glMaker());
    const auto shoot = [&](const std::string& name, float from) { screen.shoot(name, from); };
    const auto above = InspectorWindow::above;

    // A text source with a line break and accents, moved off the centre.
    const std::string text = inspector.addSourceOf([](VeloranEngine& e) { return e.addTextVideoSource("Text"); });
    inspector.engine().await([&](VeloranEngine& e) {
        e.setTextSourceText(text, "Veloran\n\u00e9t\u00e9");
        e.setTextSourcePosition(text, 0.3f, 0.35f);
    });
    inspector.select(text);
    inspector.tick();
    shoot("text-source", 0);

    // An icon source: its chips, search and thumbnails, the fourth icon chosen.
    const std::string icon = inspector.addSourceOf([](VeloranEngine& e) { return e.addIconVideoSource("Icon"); });
    inspector.engine().await([&](VeloranEngine& e) { e.setIconSourceIcon(icon, 3); });
    inspector.select(icon);
    inspector.tick();
    auto& cache = inspector::IconThumbnailCache::shared();
    inspector.engine().framesUntil([&] {
        window->frame();
        const auto& state = inspector.vm().graph.iconSourceState.get();
        return state && !state->icons.empty() && cache.has(state->icons[0].path) && cache.decodes() >= 10;
    }, 20);
    shoot("icon-source", above("icon-chip-all", 250));

    // A movie playing, halfway.
    const std::string path = movietest::indexMovie("inspector-screens.mp4", 48, 24);
    const std::string movie = inspector.added(
        [&](EditorCanvas::AddCompletion done) { inspector.vm().canvas.addFileSource(path, {0, 0}, true, done); });
    inspector.select(movie);
    inspector.engine().await([&](VeloranEngine& e) { e.setFileSourcePosition(movie, 0.5f); });
    inspector.tick();
    shoot("movie", 0);

    // The mask presets, "Color Key" chosen.
    const std::string mask = inspector.show(ShaderTypeMask);
    ASSERT_TRUE(inspector.click("mask-preset-1"));
    inspector.idle();
    inspector.tick();
    shoot("mask-presets", 0);

    // Crop and placement over live pictures: a generator into a transform, cropped and placed.
    const std::string generator = inspector.addSource(SourceTypeIsoFract);
    const std::string transform = inspector.addShader(ShaderTypeTransform);
    inspector.connect(generator, transform);
    inspector.select(transform);
    inspector.engine().await([&](VeloranEngine& e) {
        for (const auto& p : e.getParameters(transform)) {
            if (p.name == "Min X") e.setParameterValue(p.id, 0.2f);
            if (p.name == "Max X") e.setParameterValue(p.id, 0.8f);
            if (p.name == "Min Y") e.setParameterValue(p.id, 0.1f);
            if (p.name == "Max Y") e.setParameterValue(p.id, 0.7f);
            if (p.name == "X") e.setParameterValue(p.id, 0.15f);
            if (p.name == "Y") e.setParameterValue(p.id, 0.1f);
            if (p.name == "Scale") e.setParameterValue(p.id, 1.2f);
        }
    });
    inspector.tick();
    inspector.engine().framesUntil([&] {
        window->frame();
        return inspector.engine().await([&](VeloranEngine& e) {
                   return e.getSharedTextureWidth("transformCrop:" + transform);
               }) > 0;
    }, 20);
    shoot("crop-and-place", above("transform-crop-pad", 60));

    // A Feedback node's strand of two effects.
    const std::string feedback = inspector.show(ShaderTypeFeedback);
    inspector::FeedbackAuxStrandView::add(inspector.vm().graph, feedback, ShaderTypeBounce);
    inspector.idle();
    inspector::FeedbackAuxStrandView::add(inspector.vm().graph, feedback, ShaderTypeStage);
    inspector.idle();
    inspector.select(feedback);
    inspector.tick();
    shoot("auxiliary-strand", above("aux-strand-title", 300));

    // The code editor over the editor, showing a compile error.
    auto sheetWindow = ui::UiWindow::create({"inspector-code", "Code", 900, 640});
    ASSERT_TRUE(sheetWindow);
    veloran::test::paintBackground(*sheetWindow, inspector.theme);
    inspector::ShaderCodeEditorView sheet;
    sheetWindow->draw = [&] {
        DSThemeScope scope(inspector.theme);
        ViewContext context = ViewContext::of(inspector.vm(), inspector.theme);
        sheet.draw(ui::Rect{0, 0, 900, 640}, context);
    };
    // The harness's own sheet stays closed: this one edits.
    inspector.codeEditor.reset();
    inspector.vm().graph.shaderCodeEditorTarget.set(ShaderCodeEditorTarget{feedback, "Feedback"});
    inspector.engine().framesUntil([&] {
        sheetWindow->frame();
        return sheet.state().loaded && inspector.vm().isIdle();
    }, 20);
    sheet.typed("#version 150\nout vec4 outputColor;\nvoid main() {\n    outputColor = vec4(1.0, 0.2, 0.2 1.0);\n}\n",
                inspector.vm().edits);
    sheet.apply(inspector.vm().edits);
    inspector.engine().framesUntil([&] {
        sheetWindow->frame();
        return sheet.state().compileResult.has_value();
    }, 20);
    for (int i = 0; i < 4; ++i) {
        ui::UiClock::advance(0.1);
        sheetWindow->frame();
    }
    const fs::path code = veloran::test::screensFolder() / "inspector-code-editor.png";
    EXPECT_TRUE(sheetWindow->screenshot(code.string()));
    sheetWindow->draw = nullptr;
    inspector.vm().graph.shaderCodeEditorTarget.set(std::nullopt);

    inspectortest::refreshContactSheet();
    EXPECT_TRUE(fs::exists(veloran::test::screensFolder() / "inspector-contact-sheet.png"));
}
