// The welcome screen: its geometry, card looks and intro as values; then in the harness over a
// real engine: the strand columns, ways out (Escape, backdrop, Resume, a template tile), clicks
// inside the panel that leave it up, and the launch checkbox kept across a relaunch.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/client/NodeEditorViewModel.h"
#include "app/shell/WelcomeScreen.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Defaults.h"
#include "tests/support/EditorInHarness.h"
#include "tests/support/Screens.h"

namespace {

// The panel takes 60% of the width and 80% of the height of its area, centred. For {10, 20, 500,
// 400} that is 300 by 320, with the corner at 10 + 100 and 20 + 40, so the area's own origin
// counts.
TEST(WelcomeLayoutTest, PanelGridCardsAndIntro) {
    EXPECT_EQ(welcomePanelRect({0, 0, 1000, 700}), (ui::Rect{200, 70, 600, 560}));
    EXPECT_EQ(welcomePanelRect({10, 20, 500, 400}), (ui::Rect{110, 60, 300, 320}));
    struct Grid {
        float width;
        int columns;
    };
    // The second column appears exactly at 264, one more than 263. A width of 0 still gives one
    // column, so a layout that divides by the count keeps working while the screen has no room.
    for (const Grid g : {Grid{100, 1}, Grid{263, 1}, Grid{264, 2}, Grid{400, 3}, Grid{0, 1}})
        EXPECT_EQ(welcomeGridColumns(g.width), g.columns) << g.width;

    for (bool hasNodes : {false, true}) {
        SCOPED_TRACE(hasNodes);
        // Exactly one card is primary in either state: Resume when the graph has nodes, New
        // Workspace when it has none. The cards are read by index, so their order is part of what
        // is checked.
        const auto cards = welcomeCards(hasNodes);
        EXPECT_STREQ(cards[0].title, "Resume");
        EXPECT_EQ(cards[0].isPrimary, hasNodes);
        EXPECT_EQ(cards[0].isEnabled, hasNodes);
        EXPECT_STREQ(cards[1].title, "New Workspace");
        EXPECT_EQ(cards[1].isPrimary, !hasNodes);
        EXPECT_TRUE(cards[1].isEnabled);
        EXPECT_STREQ(cards[2].subtitle, "Pick a saved file");
        EXPECT_FALSE(cards[2].isPrimary);
    }

    const auto start = welcomeIntroAt(0);
    EXPECT_EQ(start.titleOpacity, 0.f);
    EXPECT_EQ(start.titleOffset, 8.f);
    EXPECT_EQ(start.subtitleOffset, 6.f);
    const auto mid = welcomeIntroAt(0.3);
    // The title takes 0.55 s, so a straight line would have reached 0.3 / 0.55, about 0.545, by
    // now.
    EXPECT_GT(mid.titleOpacity, 0.3f / 0.55f) << "ease-out is ahead of a straight line";
    EXPECT_LT(mid.subtitleOpacity, mid.titleOpacity) << "the subtitle starts 0.2 s later";
    EXPECT_GT(mid.subtitleOpacity, 0.f);
    // Before its delay of 0.2 s is over the subtitle must be at exactly zero, not at a value
    // worked out from a negative time.
    const auto beforeSubtitle = welcomeIntroAt(0.15);
    EXPECT_EQ(beforeSubtitle.subtitleOpacity, 0.f);
    // The subtitle's delay and its run together, 0.2 + 0.55, give the first moment at which
    // everything stands at its final values.
    const auto end = welcomeIntroAt(0.75);
    EXPECT_EQ(end.titleOpacity, 1.f);
    EXPECT_EQ(end.subtitleOpacity, 1.f);
    EXPECT_EQ(end.subtitleOffset, 0.f);
}

// Tiles without GL: any handle stands for a picture.
StrandTileView::TextureMaker fakeTileTextures() {
    // The pair makes a texture and releases one. Nothing is allocated behind the handle, so the
    // second function has nothing to free.
    return {[](const TextureProvider::Image&) { return reinterpret_cast<void*>(intptr_t(0x7e57)); }, [](void*) {}};
}

// Looks a control up by id, unlike by its text. As it returns a value it cannot use a fatal
// assertion: a missing id fails the test, which then goes on with the rectangle of an untouched
// record.
ui::Rect control(const std::string& id) {
    ui::ControlRecord record;
    EXPECT_TRUE(ui::ControlTable::shared().find(id, &record)) << id;
    return record.rect;
}
ImVec2 centre(const ui::Rect& r) { return ImVec2(r.center().x, r.center().y); }

// One long session on a single model, so the order of the parts matters: the graph has to stay
// empty until a template is loaded, because the disabled Resume card and the backdrop check rely
// on it, and only the last part expects nodes.
TEST(WelcomeScreenTest, WaysOutStrandsAndTheLaunchCheckbox) {
    // Removes the stored launch setting before the editor model is created, so that the screen
    // comes up as it does on a first launch.
    ui::UserDefaults::standard().remove("veloran_welcome_enabled");
    veloran::test::EditorInHarness editor(ImVec2(1000, 700));
    auto& harness = editor.harness;
    auto& engine = editor.engine;
    ASSERT_TRUE(engine.running());
    // No saved strands (another test may have left one).
    for (const auto& strand : HarnessEngine::engine().getStrands())
        engine.await([id = strand.id](VeloranEngine& e) { e.deleteStrand(id); });
    // The start-up may fail fatally inside its own function, which would not end this test by
    // itself. The wrapper stops it before the model is used.
    ASSERT_NO_FATAL_FAILURE(editor.start());
    auto& vm = editor.vm;
    engine.framesFor(0.1);
    ASSERT_TRUE(*vm->panels.showWelcomeScreen) << "on at the first launch";

    WelcomeView welcome;
    welcome.tileTextures = fakeTileTextures();
    ViewContext context = ViewContext::of(*vm, DSEnvironment::theme());
    harness.draw = [&] { welcome.draw({0, 0, 1000, 700}, context); };
    engine.framesFor(0.1);
    // One second is more than the 0.75 s of the intro, so the texts are looked for when they are
    // fully shown.
    ui::UiClock::advance(1.0);
    harness.frame();
    EXPECT_TRUE(harness.showsText("Welcome to Veloran."));
    EXPECT_TRUE(harness.showsText("Make something cool."));
    EXPECT_TRUE(harness.showsText("Templates"));
    EXPECT_TRUE(harness.showsText("No Recent Strands")) << harness.renderedText();
    EXPECT_TRUE(harness.showsText("Saved strands will appear here."));
    // Fatal because the smallest element is dereferenced next, which an empty list does not allow.
    ASSERT_FALSE(vm->browsers.templateStrandsList->empty()) << "the engine's templates were read on coming into view";
    // Templates are listed by name: the first by name is the first tile.
    const std::string first = std::min_element(vm->browsers.templateStrandsList->begin(), vm->browsers.templateStrandsList->end(),
                                               [](const StrandInfo& a, const StrandInfo& b) { return a.name < b.name; })
                                  ->name;
    EXPECT_TRUE(harness.showsText(first));

    // Empty graph: Resume is disabled and a click on it does nothing.
    ui::ControlRecord resume;
    // Looks the record up here instead of through control(), since the enabled state is needed as
    // well as the rectangle. The same variable is filled again at the end, when the graph has
    // nodes.
    ASSERT_TRUE(ui::ControlTable::shared().find("welcome.card.Resume", &resume));
    EXPECT_FALSE(resume.enabled);
    harness.click(centre(resume.rect));
    EXPECT_TRUE(*vm->panels.showWelcomeScreen);
    // Clicks inside the panel leave it up; the checkbox stores its value at once.
    harness.click(ImVec2(500, 120));
    EXPECT_TRUE(*vm->panels.showWelcomeScreen);
    harness.click(centre(control("welcome.launchCheckbox")));
    EXPECT_TRUE(*vm->panels.showWelcomeScreen);
    EXPECT_FALSE(*vm->panels.welcomeScreenEnabled());
    // The fallback is true, so false shows that the click was stored. The new model below then
    // reads that same value.
    EXPECT_FALSE(ui::UserDefaults::standard().boolForKey("veloran_welcome_enabled", true));
    EXPECT_FALSE(*NodeEditorViewModel::create()->panels.showWelcomeScreen) << "a relaunch starts without it";

    // Escape leaves it.
    harness.pressKey(ImGuiKey_Escape);
    EXPECT_FALSE(*vm->panels.showWelcomeScreen);
    // The backdrop leaves it and the graph as it was.
    vm->panels.showWelcomeScreen.set(true);
    // The screen was closed by the step before. It has to be drawn again before a click can land
    // on it.
    harness.frames(2);
    // x 60 is left of the panel's edge at 200, so the click falls on the backdrop.
    harness.click(ImVec2(60, 350));
    EXPECT_FALSE(*vm->panels.showWelcomeScreen);
    EXPECT_TRUE(vm->graph.nodes->empty());

    // Every template tile is in the control table by its name; one loads its strand and leaves.
    vm->panels.showWelcomeScreen.set(true);
    harness.frames(2);
    for (const StrandInfo& strand : *vm->browsers.templateStrandsList) {
        ui::ControlRecord tile;
        ASSERT_TRUE(ui::ControlTable::shared().find("welcome.template." + strand.name, &tile)) << strand.name;
        EXPECT_EQ(tile.text, strand.name);
    }
    const ImVec2 tileName = harness.linePosition(first);
    // A negative position means that the text was not drawn. The test stops there, because the
    // point checked below is derived from it.
    ASSERT_GE(tileName.x, 0);
    const ui::Rect tile = control("welcome.template." + first);
    // The point is moved 4 to the right and down to lie within the text itself and not on the
    // border of its line.
    EXPECT_TRUE(tile.contains({tileName.x + 4, tileName.y + 4})) << "the tile's rectangle holds its name";
    harness.click(centre(tile));
    EXPECT_FALSE(*vm->panels.showWelcomeScreen);
    // The screen is gone right after the click, but the nodes come later from the engine, so
    // frames are run until the graph is filled or the wait ends.
    ASSERT_TRUE(engine.framesUntil([&] { return !vm->graph.nodes->empty(); }, 30));

    // With nodes, Resume is on and leaves.
    vm->panels.showWelcomeScreen.set(true);
    harness.frames(2);
    ASSERT_TRUE(ui::ControlTable::shared().find("welcome.card.Resume", &resume));
    EXPECT_TRUE(resume.enabled);
    harness.click(centre(resume.rect));
    EXPECT_FALSE(*vm->panels.showWelcomeScreen);
    EXPECT_FALSE(vm->graph.nodes->empty());
}

// Tries a broken file first and a good one after it on the same view, which also shows that a
// failed attempt leaves the open panel usable.
TEST(WelcomeScreenTest, OpenWorkspaceTellsAFileItCannotOpenAndStaysAndLeavesOnceOneOpens) {
    veloran::test::EditorInHarness editor(ImVec2(1000, 700));
    auto& harness = editor.harness;
    auto& engine = editor.engine;
    ASSERT_NO_FATAL_FAILURE(editor.start());
    auto& vm = editor.vm;
    const std::filesystem::path home = std::getenv("HOME");
    { std::ofstream(home / "Broken.json") << "{\"shaders\": {"; }
    // Lets the program write the good file itself, so its contents always fit what the loader
    // expects. Both the file and an idle model are waited for, as the file may exist before the
    // save is finished.
    vm->panels.saveWorkspaceAs((home / "Good.json").string());
    ASSERT_TRUE(engine.framesUntil([&] { return std::filesystem::exists(home / "Good.json") && vm->isIdle(); }, 30));
    // Shown by hand, so the launch setting stored by another test plays no part.
    vm->panels.showWelcomeScreen.set(true);
    WelcomeView welcome;
    welcome.tileTextures = fakeTileTextures();
    ViewContext context = ViewContext::of(*vm, DSEnvironment::theme());
    harness.draw = [&] { welcome.draw({0, 0, 1000, 700}, context); };
    harness.frames(2);
    // Goes through the dialog as a user would: the card, the entry, the confirm button. A fatal
    // assertion in here leaves only the lambda, so each call is wrapped to end the test too.
    const auto open = [&](const char* file) {
        harness.click(centre(control("welcome.card.Open Workspace")));
        harness.frames(2);
        ASSERT_TRUE(welcome.openPanel().isOpen());
        harness.click(centre(control(std::string("fileDialog.entry.") + file)));
        harness.click(centre(control("fileDialog.confirm")));
        // Waits for the dialog to close as well as for the model to be idle. The model alone may
        // still be idle from before the loading began. The outcome is left to the checks after
        // each call.
        engine.framesUntil([&] { return vm->isIdle() && !welcome.openPanel().isOpen(); }, 20);
        engine.framesFor(0.2);
    };
    ASSERT_NO_FATAL_FAILURE(open("Broken.json"));
    EXPECT_EQ(vm->panels.toastMessage->value_or(""), "Could not open \"Broken.json\": it is not valid JSON");
    EXPECT_TRUE(*vm->panels.showWelcomeScreen) << "the screen stays for another try";
    ASSERT_NO_FATAL_FAILURE(open("Good.json"));
    EXPECT_FALSE(*vm->panels.showWelcomeScreen);
    // The workspace is named after the file without its extension.
    EXPECT_EQ(*vm->panels.currentWorkspaceName, std::optional<std::string>("Good"));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The welcome screen in a real window over the running engine: <build>/screens/welcome.png.

#include <algorithm>
#include <filesystem>

#include "app/design/Environment.h"
#include "platform/kit/ofAppGLFWWindow.h"
#include "app/shell/EditorLayout.h"
#include "platform/ui/Window.h"

namespace {

// Works in two parts with one engine, model and view: first a picture once everything has loaded,
// then the layout at two smaller sizes, read from the control table. As the view has settled by
// then, the second part does not have to wait for templates again.
TEST(WelcomeScreenTest, ScreenshotOverTheEngineAndLayoutAt800x600AndTheLeastWindow) {
    auto window = ui::UiWindow::create({"welcome", "Welcome", 1100, 760});
    if (!window) GTEST_SKIP() << "no display: run under xvfb-run";
    ui::UiClock::useSteady();
    // Work queued for the main thread is run by the runDue calls of this test, so the queue has to
    // belong to the thread that makes them.
    ui::MainQueue::shared().bindToCurrentThread();
    ofAppGLFWWindow::clearCurrent();
    VeloranEngine& engine = VeloranEngine::shared();
    ASSERT_TRUE(engine.initialize());
    engine.start();
    auto vm = NodeEditorViewModel::create();
    vm->setup();
    vm->panels.showWelcomeScreen.set(true);
    ThemeManager theme;
    WelcomeView welcome;
    ViewContext context = ViewContext::of(*vm, theme);
    veloran::test::paintBackground(*window, theme);
    window->draw = [&] {
        DSThemeScope scope(theme);
        welcome.draw({0, 0, 1100, 760}, context);
    };
    // Frames until the templates are listed, their previews shown and the intro is over.
    const auto start = std::chrono::steady_clock::now();
    // Each round runs the queued work before it draws, so a frame shows what has arrived since the
    // last one. The loop ends after 30 s at the latest, which is why settled() is checked once
    // more after it.
    do {
        ui::MainQueue::shared().runDue();
        window->frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (!welcome.settled() && std::chrono::steady_clock::now() - start < std::chrono::seconds(30));
    EXPECT_TRUE(welcome.settled());
    EXPECT_FALSE(vm->browsers.templateStrandsList->empty());
    EXPECT_TRUE(window->screenshot((veloran::test::screensFolder() / "welcome.png").string()));
    window->draw = nullptr;
    window->hide();  // it stays: the windows after it draw with its font texture

    // At 800 x 600 and at the main window's minimum size (the area below the menu bar): every
    // text inside its panel or card, cut with "…" where it is longer, and nothing overlapping.
    const ui::Vec2 least = editorlayout::minimumWindowSize();
    struct Size {
        int w, h;
        const char* picture;
    };
    for (const Size size : {Size{800, 600, "welcome-800x600.png"}, Size{int(least.x), int(least.y), "welcome-minimum.png"}}) {
        SCOPED_TRACE(size.picture);
        auto shown = ui::UiWindow::create({"welcome-size", "Welcome", size.w, size.h, true, false, true, 1.f});
        ASSERT_TRUE(shown);
        veloran::test::paintBackground(*shown, theme);
        // The screen gets what is left below the menu bar, so its panel is worked out from this
        // area and not from the whole window.
        const ui::Rect area{0, float(editorlayout::MenuBarAllowance), float(size.w),
                            float(size.h - editorlayout::MenuBarAllowance)};
        shown->draw = [&] {
            DSThemeScope scope(theme);
            welcome.draw(area, context);
        };
        // Fifty rounds of at least 15 ms give the view 0.75 s or more at the new size before its
        // rectangles are read.
        for (int i = 0; i < 50; ++i) {
            ui::MainQueue::shared().runDue();
            shown->frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        EXPECT_TRUE(shown->screenshot((veloran::test::screensFolder() / size.picture).string()));
        // Taken once after the last frame and only for this window, so all the checks below
        // compare rectangles of the same layout.
        const auto rows = ui::ControlTable::shared().controls("welcome-size");
        const auto rect = [&](const std::string& id) -> std::optional<ui::Rect> {
            for (const auto& row : rows)
                if (row.id == id) return row.rect;
            return std::nullopt;
        };
        // Allows half a pixel on every side, so rounding to the pixel grid is not taken for text
        // sticking out.
        const auto inside = [](const ui::Rect& inner, const ui::Rect& outer) {
            return inner.x >= outer.x - 0.5f && inner.y >= outer.y - 0.5f && inner.maxX() <= outer.maxX() + 0.5f &&
                   inner.maxY() <= outer.maxY() + 0.5f;
        };
        // Rectangles that touch, or that overlap by up to half a pixel, count as apart: if one
        // ends at 100 and the other begins at 99.6, then 99.6 is not below 99.5.
        const auto overlap = [](const ui::Rect& a, const ui::Rect& b) {
            return a.x < b.maxX() - 0.5f && b.x < a.maxX() - 0.5f && a.y < b.maxY() - 0.5f && b.y < a.maxY() - 0.5f;
        };
        const ui::Rect panel = welcomePanelRect(area);
        // The ids that must lie inside the panel and keep clear of each other. The three cards are
        // added further down, but not their titles and subtitles, which overlap their card by
        // design.
        std::vector<std::string> apart = {"welcome.title", "welcome.subtitle", "welcome.heading.Templates",
                                          "welcome.heading.Recent", "welcome.launchCheckbox"};
        // The empty Recent column's note, whole at 800 x 600; lower, only what fits of it.
        if (vm->browsers.strandsList->empty() && (size.w >= 800 || rect("welcome.placeholder.title")))
            apart.push_back("welcome.placeholder.title");
        int cut = 0;
        for (const char* card : {"Resume", "New Workspace", "Open Workspace"}) {
            const std::string id = std::string("welcome.card.") + card;
            apart.push_back(id);
            const auto box = rect(id);
            ASSERT_TRUE(box) << id;
            for (const char* part : {".title", ".subtitle"}) {
                const auto text = rect(id + part);
                ASSERT_TRUE(text) << id << part;
                EXPECT_TRUE(inside(*text, *box)) << id << part;
                // Adds one for each text that ends in an ellipsis. The count is used only for the
                // narrow window, after all the cards have been seen.
                for (const auto& row : rows)
                    if (row.id == id + part) cut += row.text.ends_with("\u2026");
            }
        }
        for (size_t i = 0; i < apart.size(); ++i) {
            const auto a = rect(apart[i]);
            ASSERT_TRUE(a) << apart[i];
            EXPECT_TRUE(inside(*a, panel)) << apart[i];
            // Starting after i compares each pair once. An id that is not found is skipped here,
            // but it fails the assertion when its own turn comes as the first of a pair.
            for (size_t j = i + 1; j < apart.size(); ++j)
                if (const auto b = rect(apart[j])) {
                    EXPECT_FALSE(overlap(*a, *b)) << apart[i] << " and " << apart[j];
                }
        }
        // The description may be left out when there is no room for it. The heading and the
        // checkbox can be dereferenced without a test, because the loop above has already asserted
        // that both exist.
        if (const auto description = rect("welcome.placeholder.description")) {
            EXPECT_FALSE(overlap(*description, *rect("welcome.heading.Recent")));
            EXPECT_FALSE(overlap(*description, *rect("welcome.launchCheckbox")));
        }
        // Templates by name.
        std::vector<std::string> names;
        for (const auto& row : rows)
            if (row.id.starts_with("welcome.template.")) names.push_back(row.text);
        // An empty list counts as sorted, so the order says something only when there are names.
        EXPECT_FALSE(names.empty());
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
        if (size.w < 800) {
            EXPECT_GT(cut, 0) << "the narrow cards cut their texts with an ellipsis";
        }
        // The closure refers to the area of this round, which ends with it.
        shown->draw = nullptr;
    }
    // The model is wound up while the engine still runs, and the engine is stopped after that. The
    // last call runs whatever both have left in the main queue while the model and the view still
    // exist.
    vm->cleanupOnQuit();
    engine.stop();
    ui::MainQueue::shared().runDue();
}

}  // namespace
