// The source panes in the harness over a real engine, read back through the engine client: a
// movie's transport on a real movie, a text source typed into key by key with the refresh reads
// running across the keystrokes, its font, size, pad and "Center", and an icon source's chips,
// tiles and thumbnails (from test-made pictures, a truncated one and a file that is no picture).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/inspector/IconSourceControls.h"
#include "app/inspector/SourcePanes.h"
#include "tests/app/inspector/InspectorTestSupport.h"
#include "tests/platform/media/MovieFixtures.h"

using namespace inspectortest;
namespace fs = std::filesystem;

namespace {

std::optional<FileSourceState> movieState(Inspector& inspector, const std::string& id) {
    return inspector.engine().await([id](VeloranEngine& e) { return e.getFileSourceState(id); });
}
std::optional<TextSourceState> textState(Inspector& inspector, const std::string& id) {
    return inspector.engine().await([id](VeloranEngine& e) { return e.getTextSourceState(id); });
}

fs::path testFolder() {
    const fs::path folder = fs::temp_directory_path() / ("veloran-icon-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    return folder;
}

}  // namespace

TEST(SourcePanesTest, TheMoviesTransportOnARealMovie) {
    Inspector inspector;
    ASSERT_NO_FATAL_FAILURE(inspector.start());
    const std::string path = movietest::indexMovie("inspector-index.mp4", 48, 24);
    ASSERT_TRUE(fs::exists(path));
    const std::string movie = inspector.added(
        [&](EditorCanvas::AddCompletion done) { inspector.vm().canvas.addFileSource(path, {0, 0}, true, done); });
    ASSERT_FALSE(movie.empty());
    inspector.select(movie);
    inspector.tick();
    ASSERT_TRUE(inspector.view->filePane());
    for (const char* id : {"file-play-pause", "file-seek", "file-elapsed", "file-duration", "file-mute", "file-volume",
                           "file-speed-text", "file-speed", "file-cache-toggle", "file-cache-status"})
        EXPECT_TRUE(control(id)) << id;
    EXPECT_EQ(control("file-duration")->text, "0:02");
    EXPECT_EQ(control("file-speed-text")->text, "1.0x");
    const FileSourceState start = *movieState(inspector, movie);
    EXPECT_EQ(control("file-cache-status")->text, inspector::cacheStatusText(start));
    EXPECT_EQ(control("file-cache-toggle")->enabled, start.cacheAvailable);
    EXPECT_EQ(control("file-cache-toggle")->selected, inspector::cacheSwitchOn(start));
    // The transport stands in the node block, above the actions.
    EXPECT_LT(control("file-play-pause")->rect.y, control("inspector-preview")->rect.maxY() + 400);

    // Play and pause: the symbol follows the engine's state at the next read.
    const bool playing = movieState(inspector, movie)->isPlaying;
    ASSERT_TRUE(inspector.click("file-play-pause"));
    inspector.idle();
    EXPECT_EQ(movieState(inspector, movie)->isPlaying, !playing);
    inspector.tick();
    EXPECT_EQ(control("file-play-pause")->text, playing ? "play.fill" : "pause.fill");
    // Paused, a click halfway along the seek bar moves the movie there.
    if (movieState(inspector, movie)->isPlaying) {
        ASSERT_TRUE(inspector.click("file-play-pause"));
        inspector.idle();
        inspector.tick();
    }
    ASSERT_FALSE(movieState(inspector, movie)->isPlaying);
    EXPECT_EQ(control("file-play-pause")->text, "play.fill");
    inspector.harness().click(pointIn("file-seek", 0.5f, 0.5f));
    inspector.idle();
    EXPECT_NEAR(movieState(inspector, movie)->position, 0.5f, 0.08f);
    inspector.tick();
    EXPECT_EQ(control("file-elapsed")->text, "0:01");

    // Volume and speed follow the pointer along their tracks; speed's left end sends 0.
    if (movieState(inspector, movie)->isMuted) {
        ASSERT_TRUE(inspector.click("file-mute"));
        inspector.idle();
        inspector.tick();
    }
    ASSERT_FALSE(movieState(inspector, movie)->isMuted);
    inspector.harness().click(pointIn("file-volume", 0.25f, 0.5f));
    inspector.harness().drag(pointIn("file-speed", 0.5f), pointIn("file-speed", 0.f));
    inspector.idle();
    auto state = movieState(inspector, movie);
    EXPECT_NEAR(state->volume, 0.25f, 0.05f);
    EXPECT_FLOAT_EQ(state->speed, 0.f);
    inspector.tick();
    EXPECT_EQ(control("file-speed-text")->text, "0.0x");
    EXPECT_EQ(control("file-mute")->text, "speaker.wave.1.fill");
    // Muted: the slash, and the volume slider takes no drag.
    ASSERT_TRUE(inspector.click("file-mute"));
    inspector.idle();
    EXPECT_TRUE(movieState(inspector, movie)->isMuted);
    inspector.tick();
    EXPECT_EQ(control("file-mute")->text, "speaker.slash.fill");
    EXPECT_FALSE(control("file-volume")->enabled);
    inspector.harness().click(pointIn("file-volume", 0.9f, 0.5f));
    inspector.idle();
    EXPECT_NEAR(movieState(inspector, movie)->volume, 0.25f, 0.05f);
}

TEST(SourcePanesTest, TypedTextReachesTheEngineKeyByKeyWithReadsAcrossTheKeys) {
    Inspector inspector;
    ASSERT_NO_FATAL_FAILURE(inspector.start());
    auto& harness = inspector.harness();
    const std::string text = inspector.addSourceOf([](VeloranEngine& e) { return e.addTextVideoSource("Text"); });
    inspector.select(text);
    inspector.tick();
    auto* pane = inspector.view->textPane();
    ASSERT_TRUE(pane);
    for (const char* id : {"text-source-text", "text-source-size", "text-source-position", "text-source-center",
                           "text-source-pad"})
        EXPECT_TRUE(control(id)) << id;
    EXPECT_EQ(control("text-source-text")->text, textState(inspector, text)->text);

    // Everything selected and typed over, a key a frame, each frame beginning with a refresh read
    // asked for before its keystroke goes: no read undoes a key, and the engine ends with it all.
    harness.click(centre(*control("text-source-text")));
    harness.setModifiers(true);
    harness.pressKey(ImGuiKey_A);
    harness.setModifiers(false);
    const std::string typed = "Hi\n\u00e9 \u2728";
    std::string shown;
    for (size_t i = 0; i < typed.size();) {
        size_t n = 1;
        while (i + n < typed.size() && (static_cast<unsigned char>(typed[i + n]) & 0xC0) == 0x80) ++n;
        shown += typed.substr(i, n);
        ui::UiClock::advance(0.1);
        if (typed[i] == '\n')
            harness.pressKey(ImGuiKey_Enter);
        else
            harness.type(typed.substr(i, n));
        i += n;
        // The read asked for before the key is applied after the key went.
        ASSERT_TRUE(inspector.engine().framesUntil([&] { return !inspector.view->readInFlight() && inspector.vm().isIdle(); }));
        harness.frames(2);
        EXPECT_EQ(pane->text, shown);
        EXPECT_EQ(control("text-source-text")->text, shown);
    }
    inspector.idle();
    EXPECT_EQ(textState(inspector, text)->text, typed);
    // The field lets go; the next reads bring the same text and send nothing back.
    harness.click(pointIn("inspector-preview", 0.5f));
    EXPECT_TRUE(inspector.tickSendsNothing());
    EXPECT_TRUE(inspector.tickSendsNothing());
    EXPECT_EQ(pane->text, typed);
    EXPECT_EQ(textState(inspector, text)->text, typed);

    // The empty text goes too.
    harness.click(centre(*control("text-source-text")));
    harness.setModifiers(true);
    harness.pressKey(ImGuiKey_A);
    harness.setModifiers(false);
    harness.pressKey(ImGuiKey_Backspace);
    inspector.idle();
    EXPECT_EQ(textState(inspector, text)->text, "");
}

TEST(SourcePanesTest, TheTextsFontSizePadAndCentre) {
    Inspector inspector;
    ASSERT_NO_FATAL_FAILURE(inspector.start());
    auto& harness = inspector.harness();
    const std::string text = inspector.addSourceOf([](VeloranEngine& e) { return e.addTextVideoSource("Text"); });
    inspector.engine().await([&](VeloranEngine& e) { e.setTextSourceText(text, "Text"); });
    inspector.select(text);
    inspector.tick();
    auto* pane = inspector.view->textPane();
    ASSERT_TRUE(pane);
    const TextSourceState before = *textState(inspector, text);

    // The third font.
    if (before.fontNames.size() >= 3) {
        ASSERT_TRUE(inspector.click("text-source-font"));
        harness.frames(2);
        const auto item = controlWithText(before.fontNames[2]);
        ASSERT_TRUE(item);
        harness.click(centre(*item));
        inspector.idle();
        EXPECT_EQ(textState(inspector, text)->fontIndex, 2);
        inspector.tick();
        EXPECT_EQ(control("text-source-font")->text, before.fontNames[2]);
    } else {
        EXPECT_TRUE(before.fontNames.empty() == !control("text-source-font").has_value());
    }
    // The size: whole points; a typed 1000 is held at 400, 12.7 sends 12.
    const auto typeSize = [&](const std::string& value) {
        // The value at the slider's top-right corner opens a field there; a click gives it the keys.
        const auto size = control("text-source-size");
        ASSERT_TRUE(size);
        const ImVec2 at(size->rect.maxX() - 6, size->rect.y + 6);
        harness.click(at);
        harness.frames(2);
        harness.click(at);
        harness.setModifiers(true);
        harness.pressKey(ImGuiKey_A);
        harness.setModifiers(false);
        harness.type(value);
        harness.pressKey(ImGuiKey_Enter);
        inspector.idle();
    };
    typeSize("1000");
    EXPECT_EQ(textState(inspector, text)->fontSize, 400);
    typeSize("12.7");
    EXPECT_EQ(textState(inspector, text)->fontSize, 12);
    EXPECT_EQ(pane->fontSize, 12);

    // A click on the pad sends the point at once, x and y as fractions.
    harness.click(pointIn("text-source-pad", 0.25f, 0.4f));
    inspector.idle();
    auto after = textState(inspector, text);
    EXPECT_NEAR(after->xPosition, 0.25f, 0.01f);
    EXPECT_NEAR(after->yPosition, 0.4f, 0.01f);
    inspector.tick();
    EXPECT_EQ(control("text-source-position")->text, "0.25, 0.40");

    // "Center": the engine moves the text; the pane shows where once a read brings it, and sends
    // nothing back.
    ASSERT_TRUE(inspector.click("text-source-center"));
    inspector.idle();
    after = textState(inspector, text);
    EXPECT_TRUE(inspector.tickSendsNothing());
    EXPECT_EQ(control("text-source-position")->text, inspector::textPositionText(after->xPosition, after->yPosition));
    EXPECT_FLOAT_EQ(pane->xPosition, after->xPosition);
    // A value changed in the engine is shown without being sent back.
    inspector.engine().await([&](VeloranEngine& e) { e.setTextSourcePosition(text, 0.7f, 0.2f); });
    EXPECT_TRUE(inspector.tickSendsNothing());
    EXPECT_EQ(control("text-source-position")->text, "0.70, 0.20");

    // Another text source selected: a pane of its own, seeded from its record, nothing sent.
    const std::string other = inspector.addSourceOf([](VeloranEngine& e) { return e.addTextVideoSource("Other"); });
    inspector.engine().await([&](VeloranEngine& e) { e.setTextSourceText(other, "Other"); });
    inspector.vm().graph.selectNode(other);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(inspector.tickSendsNothing());
    ASSERT_TRUE(inspector.view->textPane());
    EXPECT_EQ(inspector.view->textPane()->nodeId(), other);
    EXPECT_EQ(inspector.view->textPane()->text, "Other");
    EXPECT_EQ(textState(inspector, text)->text, "Text");
}

TEST(SourcePanesTest, IconsAreChosenByTileAndTheirThumbnailsMadeOnce) {
    Inspector inspector;
    ASSERT_NO_FATAL_FAILURE(inspector.start());
    auto& harness = inspector.harness();
    const std::string icon = inspector.addSourceOf([](VeloranEngine& e) { return e.addIconVideoSource("Icon"); });
    inspector.select(icon);
    inspector.tick();
    ASSERT_TRUE(inspector.view->iconPane());
    const IconSourceState state = *inspector.vm().graph.iconSourceState.get();
    ASSERT_GE(state.icons.size(), 4u);
    EXPECT_TRUE(control("icon-chip-all")->selected);
    EXPECT_TRUE(control("icon-search"));
    // The grid is at most 200 high and makes only the tiles in view, each asking for its picture.
    EXPECT_LE(control("icon-grid")->rect.h, 200.f);
    auto& cache = inspector::IconThumbnailCache::shared();
    const auto& first = state.icons.front();
    ASSERT_TRUE(fs::exists(first.path)) << first.path;
    ASSERT_TRUE(inspector.engine().framesUntil([&] { return cache.has(first.path) || !cache.isLoading(first.path); }));
    harness.frames(2);
    EXPECT_TRUE(cache.has(first.path));
    EXPECT_FALSE(inspector.textures.made.empty());
    EXPECT_EQ(inspector.textures.made.front()->width, 48);
    EXPECT_FALSE(control("icon-tile-" + std::to_string(state.icons.back().id))) << "far down the grid: not made";

    // A click on a tile: the node draws that icon; the outline follows the next read.
    ASSERT_TRUE(inspector.click("icon-tile-3"));
    inspector.idle();
    EXPECT_EQ(inspector.engine().await([&](VeloranEngine& e) { return e.getIconSourceState(icon); })->selectedIndex, 3);
    inspector.tick();
    EXPECT_TRUE(control("icon-tile-3")->selected);
    EXPECT_EQ(control("icon-tile-3")->text, state.icons[3].name);

    // A category's chip: only its icons; search narrows within it; "All" clears the category.
    // The first category's chip (the row scrolls sideways: later ones may lie out of view).
    const std::string category = *inspector::iconChips(state.icons, std::nullopt)[1].category;
    ASSERT_TRUE(inspector.click("icon-chip-" + category));
    harness.frames(2);
    EXPECT_TRUE(control("icon-chip-" + category)->selected);
    ASSERT_TRUE(inspector.click("icon-chip-" + category));
    harness.frames(2);
    EXPECT_TRUE(control("icon-chip-" + category)->selected) << "a chip chosen again stays chosen";
    size_t inCategory = 0;
    for (const auto& i : state.icons) inCategory += i.category == category;
    EXPECT_EQ(control("icon-grid")->text, std::to_string(inCategory));
    harness.click(centre(*control("icon-search")));
    harness.type("zzz-no-such-icon");
    harness.frames(2);
    EXPECT_EQ(control("icon-grid")->text, "0");
    EXPECT_TRUE(control("icon-chip-all")) << "the chips stay";
    ASSERT_TRUE(inspector.click("icon-chip-all"));
    harness.frames(2);
    EXPECT_TRUE(control("icon-chip-all")->selected);
}

TEST(SourcePanesTest, TheThumbnailCacheDecodesEachFileOnceAndSkipsWhatIsNoPicture) {
    Inspector inspector;
    ASSERT_NO_FATAL_FAILURE(inspector.start());
    const fs::path folder = testFolder();
    TextureProvider::Image wide{96, 48, {}};
    for (int i = 0; i < 96 * 48; ++i) wide.rgba.insert(wide.rgba.end(), {40, 200, 90, 255});
    ASSERT_TRUE(writePng((folder / "wide.png").string(), wide));
    TextureProvider::Image small{16, 16, std::vector<uint8_t>(16 * 16 * 4, 255)};
    ASSERT_TRUE(writePng((folder / "small.png").string(), small));
    {
        const auto size = fs::file_size(folder / "wide.png");
        fs::copy_file(folder / "wide.png", folder / "truncated.png", fs::copy_options::overwrite_existing);
        fs::resize_file(folder / "truncated.png", size / 3);
        std::ofstream(folder / "not-an-image.png") << "no picture here";
    }
    StandInTextures textures;
    inspector::IconThumbnailCache cache;
    cache.setTextureMaker(textures.maker());
    const std::vector<std::string> paths = {(folder / "wide.png").string(), (folder / "small.png").string(),
                                            (folder / "truncated.png").string(), (folder / "not-an-image.png").string()};
    // Asked twice before the first answer: made once.
    for (const auto& p : paths) cache.load(p);
    for (const auto& p : paths) cache.load(p);
    ASSERT_TRUE(inspector.engine().framesUntil([&] { return cache.decodes() == 4; }, 20));
    inspector.harness().frames(2);
    EXPECT_EQ(cache.decodes(), 4);
    for (const auto& p : paths) EXPECT_FALSE(cache.isLoading(p)) << p;
    const auto* thumb = static_cast<TextureProvider::Image*>(cache.texture(paths[0]));
    ASSERT_TRUE(thumb);
    // 48 × 24 in the middle of the square, clear above and below.
    EXPECT_EQ(thumb->rgba[(size_t(5) * 48 + 24) * 4 + 3], 0);
    EXPECT_EQ(thumb->rgba[(size_t(24) * 48 + 24) * 4 + 3], 255);
    EXPECT_EQ(thumb->rgba[(size_t(24) * 48 + 24) * 4 + 1], 200);
    const auto* enlarged = static_cast<TextureProvider::Image*>(cache.texture(paths[1]));
    ASSERT_TRUE(enlarged);
    EXPECT_EQ(enlarged->rgba[3], 255);
    EXPECT_EQ(textures.made.size(), 2u);
    // No picture: no thumbnail, and asked again it is read again.
    EXPECT_FALSE(cache.texture(paths[2]));
    EXPECT_FALSE(cache.texture(paths[3]));
    cache.load(paths[3]);
    EXPECT_TRUE(cache.isLoading(paths[3]));
    ASSERT_TRUE(inspector.engine().framesUntil([&] { return cache.decodes() == 5; }, 20));
    cache.load(paths[0]);
    EXPECT_FALSE(cache.isLoading(paths[0])) << "a thumbnail made is kept";

    // Cleared while a decode is on its way: that decode is forgotten (it changes nothing when it
    // comes) and the file is asked for anew.
    cache.clear();
    cache.load(paths[1]);
    cache.clear();
    EXPECT_FALSE(cache.isLoading(paths[1]));
    cache.load(paths[1]);
    EXPECT_TRUE(cache.isLoading(paths[1]));
    ASSERT_TRUE(inspector.engine().framesUntil([&] { return cache.has(paths[1]); }, 20));
    inspector.harness().frames(2);
    EXPECT_EQ(cache.decodes(), 1);
    fs::remove_all(folder);
}
