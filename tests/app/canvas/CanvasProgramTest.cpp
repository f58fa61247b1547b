// The canvas in the real program on an X server of its own, driven with xdotool through the
// control table: a saved graph of a generator and an effect comes up as two cards, both in sight;
// the effect's card is dragged to a new place and a cable is dragged from the generator's output
// to the effect's input; a picture of the window (on the canvas's contact sheet) shows the
// effect's live picture; zoom to fit beside the inspector keeps every card in sight, and so do
// four effects dropped from the sidebar on the effect's card; after SIGTERM the saved
// configuration holds the cables and the effect's new place. A workspace opened from File > Open
// shows its cards' pictures without the pointer moving. A grid of image cards panned, released,
// panned again and held shows while held what it shows at rest at the same place.
#include <gtest/gtest.h>

#include <stb/stb_image.h>
#include <stb_image_write.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "tests/support/Processes.h"
#include "tests/support/ProgramDriver.h"
#include "tests/support/Screens.h"

using namespace veloran::test;
namespace fs = std::filesystem;

namespace {

// How much the picture's pixels inside the rectangle vary (the standard deviation of their
// brightness); a flat placeholder gives nearly 0, a live generator's picture far more.
double spread(const fs::path& png, const ui::Rect& r) {
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &w, &h, &channels, 3);
    if (!pixels) return -1;
    double sum = 0, squares = 0;
    int count = 0;
    for (int y = int(r.y) + 10; y < int(r.maxY()) - 30 && y < h; ++y)
        for (int x = int(r.x) + 10; x < int(r.maxX()) - 10 && x < w; ++x) {
            const unsigned char* p = pixels + (size_t(y) * w + x) * 3;
            const double v = (p[0] + p[1] + p[2]) / 3.0;
            sum += v;
            squares += v * v;
            ++count;
        }
    stbi_image_free(pixels);
    if (count == 0) return -1;
    const double mean = sum / count;
    return std::sqrt(std::max(0.0, squares / count - mean * mean));
}

// The window's pixels (RGB) in a PNG, with its size; empty when it cannot be read.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};
Picture readPicture(const fs::path& png) {
    Picture picture;
    int channels = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &picture.width, &picture.height, &channels, 3);
    if (!pixels) return {};
    picture.rgb.assign(pixels, pixels + size_t(picture.width) * size_t(picture.height) * 3);
    stbi_image_free(pixels);
    return picture;
}

// Presses at `from`, moves to `to` in steps and releases there, each step held long enough for a
// frame of a program that renders slowly on the processor to see it. Right after the press the
// pointer moves `nudge` points towards `to`, still on what was pressed, so that a frame that sees
// the press and the first move together sees the press where it was meant.
bool slowDrag(ProgramDriver& program, ui::Vec2 from, ui::Vec2 to, float nudge = 3) {
    unsigned long window = 0;
    for (const auto& w : program.windows())
        if (w.id == "main") window = w.x11Window;
    if (!window) return false;
    const std::string id = std::to_string(window);
    const auto at = [](float v) { return std::to_string(std::lround(v)); };
    std::vector<std::string> command = {"xdotool", "mousemove", "--window", id, "--sync", at(from.x), at(from.y),
                                        "sleep", "0.4", "mousedown", "1", "sleep", "0.4"};
    const float distance = std::hypot(to.x - from.x, to.y - from.y);
    const float f = distance > 0 ? std::min(nudge, distance) / distance : 0.f;
    from = ui::Vec2{from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f};
    command.insert(command.end(), {"mousemove", "--window", id, "--sync", at(from.x), at(from.y), "sleep", "0.5"});
    constexpr int Steps = 6;
    for (int i = 1; i <= Steps; ++i) {
        const float t = float(i) / Steps;
        command.insert(command.end(), {"mousemove", "--window", id, "--sync", at(from.x + (to.x - from.x) * t),
                                       at(from.y + (to.y - from.y) * t), "sleep", "0.25"});
    }
    command.insert(command.end(), {"sleep", "0.3", "mouseup", "1", "sleep", "0.3"});
    return run(command, program.environment(), program.folder() / "xdotool.log", 30) == 0;
}

// The cards in the table: each records its rectangle under "node-" and its name.
std::vector<ui::ControlRecord> cards(const ProgramDriver& program) {
    std::vector<ui::ControlRecord> found;
    for (const auto& c : program.controls())
        if (c.window == "main" && c.id == "node-" + c.text) found.push_back(c);
    return found;
}

// The cards (those named, or all) are drawn whole inside the canvas (not under the sidebar, the
// toolbar or the inspector), and no card lies on another.
::testing::AssertionResult cardsInSight(const ProgramDriver& program, const std::set<std::string>& named = {}) {
    const auto canvas = program.control("canvas");
    if (!canvas) return ::testing::AssertionFailure() << "no canvas";
    const ui::Rect c = canvas->rect;
    const auto shown = cards(program);
    for (const auto& card : shown) {
        const ui::Rect r = card.rect;
        if ((named.empty() || named.count(card.id)) &&
            (r.x < c.x - 0.5f || r.y < c.y - 0.5f || r.maxX() > c.maxX() + 0.5f || r.maxY() > c.maxY() + 0.5f))
            return ::testing::AssertionFailure() << card.id << " at " << r.x << "," << r.y << " " << r.w << "x" << r.h
                                                 << " is not inside the canvas at " << c.x << "," << c.y << " " << c.w
                                                 << "x" << c.h;
        for (const auto& other : shown)
            if (&other != &card && r.x < other.rect.maxX() && other.rect.x < r.maxX() && r.y < other.rect.maxY() &&
                other.rect.y < r.maxY())
                return ::testing::AssertionFailure() << card.id << " lies on " << other.id;
    }
    return ::testing::AssertionSuccess();
}

// Waits for the cards to be in sight (a click's effect shows in the frames after it).
::testing::AssertionResult cardsCome(ProgramDriver& program, const std::set<std::string>& named = {}) {
    program.waitUntil([&] { return bool(cardsInSight(program, named)); }, 10);
    return cardsInSight(program, named);
}

// The program's stored graph, and the editor itself: no welcome screen, no tour; the sidebar's
// cards show stills, which leave the engine to the graph. The configuration's path.
fs::path storeGraph(ProgramDriver& program, const nlohmann::json& graph) {
    const fs::path config = program.dataHome() / "veloran/config.json";
    fs::create_directories(config.parent_path());
    std::ofstream(config) << graph.dump(2);
    fs::create_directories(program.configHome() / "veloran");
    std::ofstream(program.configHome() / "veloran/defaults.json")
        << R"({"veloran_welcome_enabled": false, "veloran_help_autostarted": true, "sidebarLivePreview": false})";
    return config;
}

}  // namespace

TEST(CanvasProgramTest, CardsAreMovedAndCabledByTheMouseAndTheGraphIsKeptOnQuit) {
    if (const std::string missing = ProgramDriver::missingTools(); !missing.empty()) GTEST_SKIP() << missing;
    ProgramDriver program;
    const fs::path config = storeGraph(
        program,
        {{"sources", {{"gen-1", {{"videoSourceType", 4}, {"shaderSourceType", 12}, {"id", "gen-1"}, {"x", -250}, {"y", 0}}}}},
         {"shaders", {{"eff-1", {{"shaderType", 9}, {"shaderId", "eff-1"}, {"x", 250}, {"y", 0}}}}}});

    ASSERT_TRUE(program.start()) << "Xvfb or the program did not start";
    ASSERT_TRUE(program.waitFor("node-Kaleidoscope", 90)) << program.log();
    ASSERT_TRUE(program.waitFor("pin-gen-1-out-0"));
    // Once the first zoom to fit has placed the cards: both in sight.
    ASSERT_TRUE(program.settle());
    EXPECT_EQ(cards(program).size(), 2u);
    EXPECT_TRUE(cardsCome(program)) << "at launch";
    const auto before = program.waitForStill("node-Kaleidoscope");
    ASSERT_TRUE(before);
    const double scale = before->rect.w / 260.0;

    // The effect's card, moved by its body towards the middle (the inspector opens on the right).
    const ui::Vec2 delta{-250, 120};
    ASSERT_TRUE(slowDrag(program, before->rect.center(),
                         ui::Vec2{before->rect.center().x + delta.x, before->rect.center().y + delta.y}));
    ASSERT_TRUE(program.waitUntil([&] {
        const auto card = program.control("node-Kaleidoscope");
        return card && std::fabs(card->rect.x - (before->rect.x + delta.x)) < 1.5;
    })) << program.log();
    // A cable from the generator's output to the effect's input.
    // On a loaded machine the release can come before a frame saw the pointer over the input: the
    // cable is drawn again then, as a user would.
    const auto cabled = [&](double seconds) {
        return program.waitUntil(
            [&] {
                const auto pin = program.control("pin-eff-1-in-0");
                return pin && pin->selected;
            },
            seconds);
    };
    for (int attempt = 0; attempt < 2 && !cabled(attempt == 0 ? 0 : 15); ++attempt) {
        const auto output = program.control("pin-gen-1-out-0"), input = program.control("pin-eff-1-in-0");
        ASSERT_TRUE(output && input);
        ASSERT_TRUE(slowDrag(program, output->rect.center(), input->rect.center()));
    }
    ASSERT_TRUE(cabled(15)) << program.log();
    ASSERT_TRUE(program.waitFor("pin-gen-1-out-0"));

    // The window as users see it: the effect's card shows its live picture.
    const fs::path shot = screensFolder() / "canvas-program.png";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(program.capture(shot));
    const auto card = program.control("node-Kaleidoscope");
    ASSERT_TRUE(card);
    EXPECT_GT(spread(shot, card->rect), 12.0) << "the effect's card shows no picture";

    // With the inspector open (the effect is selected), the action bar's zoom to fit keeps the
    // cards out from under it.
    ASSERT_TRUE(program.waitFor("inspector"));
    ASSERT_TRUE(program.click("action-bar-zoom-fit"));
    ASSERT_TRUE(program.settle());
    EXPECT_TRUE(cardsCome(program)) << "after zoom to fit beside the inspector";

    // Four effects dropped from the sidebar on the effect's card, the rightmost one, by the
    // inspector: each new card shows in the canvas (the canvas moves to show it once there is no
    // room left in view), on no other card.
    ASSERT_TRUE(program.click("sidebar-tab-Effects"));
    ASSERT_TRUE(program.waitForStill("sidebar-section-Basic")) << "the effects' first section";
    const auto sidebar = program.control("sidebar");
    ASSERT_TRUE(sidebar);
    std::vector<ui::ControlRecord> tiles;
    for (const auto& c : program.controls())
        if (c.id == "sidebar-tile-" + c.text && c.text != "Kaleidoscope" && c.rect.y > sidebar->rect.y + 60 &&
            c.rect.maxY() < sidebar->rect.maxY() - 10 && tiles.size() < 4)
            tiles.push_back(c);
    ASSERT_EQ(tiles.size(), 4u);
    for (const auto& tile : tiles) {
        const auto target = program.control("node-Kaleidoscope");
        ASSERT_TRUE(target) << "the effect's card went out of sight";
        std::set<std::string> before;
        for (const auto& c : cards(program)) before.insert(c.id);
        ASSERT_TRUE(slowDrag(program, tile.rect.center(), target->rect.center(), 12));
        // The sidebar's stills are being drawn meanwhile: on a loaded machine the add waits behind them.
        std::set<std::string> added;
        EXPECT_TRUE(program.waitUntil(
            [&] {
                added.clear();
                for (const auto& c : cards(program))
                    if (!before.count(c.id)) added.insert(c.id);
                return !added.empty();
            },
            90))
            << tile.text << "\n" << program.log();
        EXPECT_TRUE(cardsCome(program, added)) << "after dropping " << tile.text;
    }
    const auto dropShot = screensFolder() / "canvas-program-drops.png";
    ASSERT_TRUE(program.capture(dropShot));

    EXPECT_EQ(program.terminate(), 0) << program.log();
    const auto onDisk = nlohmann::json::parse(std::ifstream(config), nullptr, false);
    ASSERT_TRUE(onDisk.is_object());
    // The cable drawn, and one from the effect to each effect dropped on it.
    const auto& connections = onDisk.value("connections", nlohmann::json::object());
    ASSERT_EQ(connections.size(), 5u) << onDisk.dump(2);
    int drawn = 0, fromEffect = 0;
    for (const auto& [key, cable] : connections.items()) {
        drawn += cable.value("start", "") == "gen-1" && cable.value("end", "") == "eff-1" &&
                 cable.value("outputSlot", -1) == 0 && cable.value("inputSlot", -1) == 0;
        fromEffect += cable.value("start", "") == "eff-1";
    }
    EXPECT_EQ(drawn, 1) << onDisk.dump(2);
    EXPECT_EQ(fromEffect, 4) << onDisk.dump(2);
    const auto& effect = onDisk["shaders"]["eff-1"];
    EXPECT_NEAR(effect.value("x", 0.0), 250 + delta.x / scale, 1.5 / scale) << effect.dump();
    EXPECT_NEAR(effect.value("y", 0.0), 0 + delta.y / scale, 1.5 / scale) << effect.dump();

    // The picture goes on the canvas's sheet beside the others.
    std::vector<fs::path> pictures;
    for (const auto& entry : fs::directory_iterator(screensFolder()))
        if (entry.path().filename().string().rfind("canvas-", 0) == 0 && entry.path().filename() != "canvas-contact-sheet.png")
            pictures.push_back(entry.path());
    std::sort(pictures.begin(), pictures.end());
    writeContactSheet(pictures, screensFolder() / "canvas-contact-sheet.png");
}

// The cards of a workspace opened from the file dialog show their pictures while the pointer
// rests where the dialog's last click left it, although the engine (slowed here as a busy one is)
// shares them only after the window has drawn the new cards and gone idle.
TEST(CanvasProgramTest, AnOpenedWorkspaceShowsItsPicturesWithoutThePointerMoving) {
    if (const std::string missing = ProgramDriver::missingTools(); !missing.empty()) GTEST_SKIP() << missing;
    const fs::path build = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
    const fs::path folder = fs::path(std::getenv("VELORAN_TEST_ROOT")) / "opened", slow = folder / "slow-now";
    ProgramDriver program({.program = build / "tests/veloran_engine_hang",
                           .folder = folder,
                           .environment = {{"VLR_TEST_SLOW_ENGINE", slow.string()}}});
    fs::create_directories(program.configHome() / "veloran");
    std::ofstream(program.configHome() / "veloran/defaults.json")
        << R"({"veloran_welcome_enabled": false, "veloran_help_autostarted": true})";
    // In the folder File > Open starts in: a generator feeding an effect.
    fs::create_directories(program.home());
    const nlohmann::json workspace = {
        {"sources", {{"gen-2", {{"videoSourceType", 4}, {"shaderSourceType", 12}, {"id", "gen-2"}, {"x", 0}, {"y", 0}}}}},
        {"shaders", {{"eff-2", {{"shaderType", 9}, {"shaderId", "eff-2"}, {"x", 0}, {"y", 250}}}}},
        {"connections",
         {{"c-2", {{"id", "c-2"}, {"type", 1}, {"start", "gen-2"}, {"end", "eff-2"}, {"outputSlot", 0}, {"inputSlot", 0}}}}}};
    std::ofstream(program.home() / "show.json") << workspace.dump(2);

    ASSERT_TRUE(program.start()) << "Xvfb or the program did not start";
    ASSERT_TRUE(program.waitFor("canvas", 90)) << program.log();
    // No live picture keeps the window drawing: the sidebar and its previews are put away, and the
    // engine turns slow once their work is done.
    ASSERT_TRUE(program.click("sidebar-toggle")) << program.log();
    ASSERT_TRUE(program.waitForGone("sidebar-tab-Sources")) << program.log();
    std::ofstream(slow) << "";
    ASSERT_TRUE(until([&] { return program.log().find("every engine tick is slow") != std::string::npos; }, 60))
        << program.log();
    ASSERT_TRUE(program.key("ctrl+o"));
    ASSERT_TRUE(program.click("fileDialog.entry.show.json")) << program.log();
    ASSERT_TRUE(program.click("fileDialog.confirm")) << program.log();
    ASSERT_TRUE(program.waitFor("node-picture-eff-2", 60)) << program.log();
    const auto bothShown = [&] {
        const auto generator = program.control("node-picture-gen-2"), effect = program.control("node-picture-eff-2");
        return generator && generator->selected && effect && effect->selected;
    };
    EXPECT_TRUE(program.waitUntil(bothShown, 20)) << "the cards stay grey until the pointer moves";
    // The view is fitted to the opened graph, not to the one it replaced.
    EXPECT_TRUE(cardsCome(program));
    ASSERT_TRUE(program.capture(screensFolder() / "canvas-opened-workspace.png"));
    EXPECT_EQ(program.terminate(), 0) << program.log();
}

// The canvas moves as a picture of itself while it is panned, only what comes into view and the
// cards across its edges drawn afresh: held still after two pans, one released, its picture is
// the canvas as it is at rest at that place, pixel for pixel (cards across an edge in the last
// frame, cards over a card drawn again, rows of cards all in their places).
TEST(CanvasProgramTest, AHeldPanShowsTheCanvasAsItIsAtRest) {
    if (const std::string missing = ProgramDriver::missingTools(); !missing.empty()) GTEST_SKIP() << missing;
    ProgramDriver program;
    // 30 image cards in a grid of six by five, a picture of its own each, close enough that
    // shadows and pins reach the neighbours.
    constexpr int Columns = 6, Rows = 5;
    nlohmann::json sources = nlohmann::json::object();
    fs::create_directories(program.home());
    for (int i = 0; i < Columns * Rows; ++i) {
        constexpr int W = 96, H = 54;
        std::vector<unsigned char> rgb(size_t(W) * H * 3);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                unsigned char* p = &rgb[(size_t(y) * W + size_t(x)) * 3];
                p[0] = (unsigned char)(40 * (i % 6) + x), p[1] = (unsigned char)(50 * (i / 6) + y);
                p[2] = (unsigned char)((x / 8 + y / 8) % 2 ? 220 : 30);
            }
        const fs::path png = program.home() / ("card-" + std::to_string(i) + ".png");
        ASSERT_TRUE(stbi_write_png(png.c_str(), W, H, 3, rgb.data(), W * 3));
        const std::string id = "img-" + std::to_string(i);
        sources[id] = {{"videoSourceType", 2},   {"path", png.string()}, {"id", id}, {"mode", 1},  // fills the frame
                       {"sourceName", "Card " + std::to_string(i)},
                       {"x", 290 * (i % Columns)}, {"y", 230 * (i / Columns)}};
    }
    storeGraph(program, {{"sources", sources}});
    ASSERT_TRUE(program.start()) << "Xvfb or the program did not start";
    ASSERT_TRUE(program.waitFor("canvas", 90)) << program.log();
    ASSERT_TRUE(program.click("sidebar-toggle"));
    const auto allShown = [&] {
        int shown = 0;
        for (const auto& c : program.controls())
            if (c.id.rfind("node-picture-img-", 0) == 0 && c.selected) ++shown;
        return shown;
    };
    // The grid fitted into the canvas, every picture shown; then zoomed in so that it reaches past
    // the canvas's edges.
    ASSERT_TRUE(program.waitUntil([&] { return allShown() == Columns * Rows; }, 60)) << program.log();
    const auto canvas = program.waitForStill("canvas");
    ASSERT_TRUE(canvas);
    const ui::Vec2 middle = canvas->rect.center();
    // The wheel zooms in (each turn a little aside: xdotool waits long for a move that moves nothing).
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(program.clickAt("main", ui::Vec2{middle.x + 3.f * float(i), middle.y}, 4));
    ASSERT_TRUE(program.settle());
    // At rest every card in view shows its picture.
    const auto restPicture = [&](const fs::path& png) {
        program.waitUntil(
            [&] {
                const auto controls = program.controls();
                return allShown() == int(std::count_if(controls.begin(), controls.end(), [](const auto& c) {
                           return c.id.rfind("node-picture-img-", 0) == 0;
                       }));
            },
            20);
        return program.capture(png);
    };

    // Pan up and left, release; pan again back down and right, cards coming into view across the
    // left and top edges, and hold.
    const ui::Vec2 a{middle.x + 120, middle.y + 70}, b{middle.x - 97, middle.y - 61}, c{middle.x + 81, middle.y + 45};
    ASSERT_TRUE(program.pan("main", a, b, 1, 0.02));
    ASSERT_TRUE(program.settle());
    ASSERT_TRUE(program.pan("main", ui::Vec2{b.x + 3, b.y + 3}, c, 1, 0.02, true));
    const fs::path held = screensFolder() / "canvas-pan-held.png", rest = screensFolder() / "canvas-pan-rest.png";
    veloran::test::until([] { return false; }, 1.0);  // frames go on while it is held
    ASSERT_TRUE(program.capture(held));
    ASSERT_TRUE(program.release("main"));
    ASSERT_TRUE(program.settle());
    ASSERT_TRUE(restPicture(rest));
    const Picture h = readPicture(held), r = readPicture(rest);
    ASSERT_FALSE(h.rgb.empty());
    ASSERT_EQ(h.width, r.width);
    ASSERT_EQ(h.height, r.height);
    int differing = 0;
    ui::Rect where{1e9f, 1e9f, 0, 0};
    std::vector<unsigned char> marked = r.rgb;  // the picture at rest, what differs in red
    const ui::Rect area = canvas->rect;
    for (int y = int(area.y); y < int(area.maxY()) && y < h.height; ++y)
        for (int x = int(area.x); x < int(area.maxX()) && x < h.width; ++x) {
            const size_t at = (size_t(y) * size_t(h.width) + size_t(x)) * 3;
            if (std::abs(h.rgb[at] - r.rgb[at]) > 2 || std::abs(h.rgb[at + 1] - r.rgb[at + 1]) > 2 ||
                std::abs(h.rgb[at + 2] - r.rgb[at + 2]) > 2) {
                ++differing;
                marked[at] = 255, marked[at + 1] = marked[at + 2] = 0;
                where = {std::min(where.x, float(x)), std::min(where.y, float(y)), std::max(where.w, float(x)),
                         std::max(where.h, float(y))};
            }
        }
    EXPECT_EQ(differing, 0) << "canvas pixels of the held pan differ from the canvas at rest, within " << where.x << ","
                            << where.y << " - " << where.w << "," << where.h << ": " << held << ", " << rest;
    if (differing)
        stbi_write_png((screensFolder() / "canvas-pan-difference.png").c_str(), r.width, r.height, 3, marked.data(),
                       r.width * 3);
    program.terminate();
}

// A template opened from the welcome screen comes up whole in the canvas: on a first launch (the
// view at its origin, a card of Granite Swirl standing across the canvas's leading edge), and
// after the view was panned away from where the templates' cards stand.
TEST(CanvasProgramTest, ATemplateOpenedFromTheWelcomeScreenComesUpInSight) {
    if (const std::string missing = ProgramDriver::missingTools(); !missing.empty()) GTEST_SKIP() << missing;
    ProgramDriver program;
    fs::create_directories(program.configHome() / "veloran");
    std::ofstream(program.configHome() / "veloran/defaults.json")
        << R"({"veloran_welcome_enabled": true, "veloran_help_autostarted": true, "sidebarLivePreview": false})";
    ASSERT_TRUE(program.start()) << "Xvfb or the program did not start";
    ASSERT_TRUE(program.waitFor("welcome.template.Granite Swirl", 90)) << program.log();
    ASSERT_TRUE(program.click("welcome.template.Granite Swirl")) << program.log();
    ASSERT_TRUE(program.waitForGone("welcome-scrim", 20)) << program.log();
    ASSERT_TRUE(program.waitUntil([&] { return cards(program).size() == 2; }, 30)) << program.log();
    EXPECT_TRUE(cardsCome(program)) << "Granite Swirl on a first launch";
    ASSERT_TRUE(program.capture(screensFolder() / "canvas-template-first-launch.png"));

    // A graph cleared and the view panned far from where the templates' cards stand, then the
    // welcome screen again and another template.
    ASSERT_TRUE(program.click("action-bar-clear"));
    ASSERT_TRUE(program.waitUntil([&] { return cards(program).empty(); }, 20)) << program.log();
    const auto canvas = program.waitForStill("canvas");
    ASSERT_TRUE(canvas);
    ASSERT_TRUE(program.pan("main", ui::Vec2{canvas->rect.x + 40, canvas->rect.maxY() - 80},
                            ui::Vec2{canvas->rect.maxX() - 40, canvas->rect.y + 40}, 1));
    ASSERT_TRUE(program.click("menu-Help"));
    ASSERT_TRUE(program.clickText("Show Welcome Screen"));
    ASSERT_TRUE(program.click("welcome.template.Aurora Rings")) << program.log();
    ASSERT_TRUE(program.waitForGone("welcome-scrim", 20)) << program.log();
    EXPECT_TRUE(program.waitUntil([&] { return cards(program).size() == 2; }, 30)) << "Aurora Rings is not in view";
    EXPECT_TRUE(cardsCome(program)) << "Aurora Rings after a pan";
    ASSERT_TRUE(program.capture(screensFolder() / "canvas-template-after-pan.png"));
    EXPECT_EQ(program.terminate(), 0) << program.log();
}

// Two outputs joined ("Blend?") make a Blend beside them, which comes up in sight beside the
// inspector, as a dropped node does, on no other card.
TEST(CanvasProgramTest, ABlendMadeByJoiningTwoOutputsComesUpInSight) {
    if (const std::string missing = ProgramDriver::missingTools(); !missing.empty()) GTEST_SKIP() << missing;
    ProgramDriver program;
    const fs::path config = storeGraph(
        program, {{"sources",
                   {{"gen-1", {{"videoSourceType", 4}, {"shaderSourceType", 12}, {"id", "gen-1"}, {"x", -250}, {"y", 0}}},
                    {"gen-2", {{"videoSourceType", 4}, {"shaderSourceType", 39}, {"id", "gen-2"}, {"x", 250}, {"y", 0}}}}}});
    ASSERT_TRUE(program.start()) << "Xvfb or the program did not start";
    ASSERT_TRUE(program.waitFor("pin-gen-2-out-0", 90)) << program.log();
    ASSERT_TRUE(program.settle());
    ASSERT_TRUE(cardsCome(program)) << "at launch";
    std::set<std::string> before;
    for (const auto& c : cards(program)) before.insert(c.id);
    std::set<std::string> added;
    const auto blended = [&] {
        added.clear();
        for (const auto& c : cards(program))
            if (!before.count(c.id)) added.insert(c.id);
        return !added.empty();
    };
    // On a loaded machine the release can come before a frame saw the pointer over the pin.
    for (int attempt = 0; attempt < 2 && !program.waitUntil(blended, attempt == 0 ? 0 : 20); ++attempt) {
        const auto from = program.waitForStill("pin-gen-1-out-0"), to = program.waitForStill("pin-gen-2-out-0");
        ASSERT_TRUE(from && to);
        ASSERT_TRUE(slowDrag(program, from->rect.center(), to->rect.center()));
    }
    // The new card may stand out of sight, so it is found in the saved graph too.
    EXPECT_TRUE(program.waitUntil(blended, 20)) << "no Blend card in sight\n" << program.log();
    EXPECT_TRUE(cardsCome(program, added)) << "the Blend's card";
    ASSERT_TRUE(program.capture(screensFolder() / "canvas-blend-of-two-outputs.png"));
    EXPECT_EQ(program.terminate(), 0) << program.log();
    const auto onDisk = nlohmann::json::parse(std::ifstream(config), nullptr, false);
    EXPECT_EQ(onDisk.value("shaders", nlohmann::json::object()).size(), 1u) << onDisk.dump(2);
}
