// Drops on the canvas against a real engine: each payload kind dragged from a source in the window
// onto a card, a cable and the open canvas (each new card in view, clear of the others), with what
// the canvas shows under the drag frame by frame; and files dropped on the window: a movie named in
// capitals, a picture, a text file and a pipe named like a movie (taken, adding nothing, without
// hanging); broken, empty and truncated movies and pictures and lines that name no file (told,
// adding nothing); a movie too large to keep whole (added, with the output size scaled down).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/client/TextureProvider.h"
#include "app/client/EditorAlgorithms.h"
#include "app/design/DragPayload.h"
#include "platform/ui/FileDialog.h"
#include "tests/app/canvas/CanvasTestSupport.h"
#include "tests/platform/media/MovieFixtures.h"

using namespace canvastest;
namespace fs = std::filesystem;

namespace {

// The canvas on the left 900 points; a drag source beside it offers `payload`.
struct DropHarness : CanvasHarness {
    DropHarness() : CanvasHarness(ImVec2(1000, 700)) { area = ui::Rect{0, 0, 900, 700}; }
    void start() {
        CanvasHarness::start();
        editor.harness.draw = [this] {
            ViewContext context = ViewContext::of(*editor.vm, theme, tour);
            view->draw(area, context);
            ImGui::SetCursorScreenPos(Source);
            ImGui::InvisibleButton("##source", ImVec2(40, 40));
            if (ImGui::BeginDragDropSource()) {
                ds::offerDragPayload(payload);
                ImGui::EndDragDropSource();
            }
        };
    }
    // Drags from the source to `to` (its path through `via`) and drops there.
    void dropAt(const std::string& text, ImVec2 to, const std::vector<ImVec2>& via = {}) {
        payload = text;
        ImGuiHarness& h = harness();
        h.moveMouse(ImVec2(Source.x + 20, Source.y + 20));
        h.mouseDown();
        h.moveMouse(ImVec2(Source.x + 5, Source.y + 20));
        for (const ImVec2& p : via) h.moveMouse(p);
        h.moveMouse(to);
        h.moveMouse(to);
        h.mouseUp();
        settle();
    }
    size_t nodeCount() { return engine().getShaders().size() + engine().getVideoSources().size(); }
    std::set<std::string> nodeIds() {
        std::set<std::string> ids;
        for (const auto& s : engine().getShaders()) ids.insert(s.id);
        for (const auto& s : engine().getVideoSources()) ids.insert(s.id);
        return ids;
    }
    // The one node added since `before`.
    std::string added(const std::set<std::string>& before) {
        std::string made;
        for (const auto& id : nodeIds())
            if (!before.count(id)) made = id;
        return made;
    }
    // Whether the node's card (pins included) is drawn inside the canvas, clear of every other card.
    ::testing::AssertionResult seenClear(const std::string& id) {
        const NodeModel* node = vm().graph.findNode(id);
        if (!node) return ::testing::AssertionFailure() << id << " is not in the model";
        const double s = *vm().canvas.canvasScale;
        const auto box = editor::cardBox(node->position);
        const ImVec2 min = screen({box.minX, box.minY}), max = screen({box.maxX, box.maxY});
        if (min.x < area.x || min.y < area.y || max.x > area.maxX() || max.y > area.maxY())
            return ::testing::AssertionFailure() << id << " is drawn at " << min.x << "," << min.y << " - " << max.x << ","
                                                 << max.y << " (scale " << s << "), outside the canvas";
        for (const NodeModel& other : *vm().graph.nodes)
            if (other.id != id && box.overlaps(editor::cardBox(other.position)))
                return ::testing::AssertionFailure() << id << " lies on " << other.id;
        return ::testing::AssertionSuccess();
    }
    static inline const ImVec2 Source{940, 300};
    std::string payload = "shader:9";
};

}  // namespace

TEST(CanvasDropTest, EachPayloadLandsOnACardACableOrTheOpenCanvasAndTheHoverFollowsTheDrag) {
    DropHarness canvas;
    ASSERT_NO_FATAL_FAILURE(canvas.start());
    NodeEditorViewModel& vm = canvas.vm();
    ImGuiHarness& h = canvas.harness();
    const std::string a = canvas.addSource(Plasma, {150, 150});
    const std::string b = canvas.addEffect(Kaleidoscope, {650, 150});
    canvas.connect(a, b);
    const ImVec2 onCable(400, 152), onCard = canvas.card(a), open(450, 550);
    ASSERT_TRUE(vm.graph.findNode(b));

    // The hover, frame by frame: the card, then the cable with the insertion mark, then out.
    canvas.payload = "shader:1";
    h.moveMouse(ImVec2(DropHarness::Source.x + 20, DropHarness::Source.y + 20));
    h.mouseDown();
    h.moveMouse(ImVec2(DropHarness::Source.x + 5, DropHarness::Source.y + 20));
    h.moveMouse(onCard);
    EXPECT_TRUE(*vm.canvas.isDropTargetActive);
    EXPECT_EQ(*vm.canvas.dropHoverNodeId, a);
    EXPECT_FALSE(vm.canvas.dropHoverCableId->has_value());
    EXPECT_TRUE(control("canvas-drop-target"));
    h.moveMouse(onCable);
    EXPECT_FALSE(vm.canvas.dropHoverNodeId->has_value());
    EXPECT_EQ(*vm.canvas.dropHoverCableId, vm.graph.connections->front().id);
    ASSERT_TRUE(vm.canvas.dropCableInsertionPoint->has_value());
    EXPECT_NEAR((*vm.canvas.dropCableInsertionPoint)->y, 150, 1);
    h.moveMouse(ImVec2(DropHarness::Source.x + 20, DropHarness::Source.y + 20));
    EXPECT_FALSE(*vm.canvas.isDropTargetActive) << "out of the canvas";
    EXPECT_FALSE(vm.canvas.dropHoverCableId->has_value());
    EXPECT_FALSE(vm.canvas.dropCableInsertionPoint->has_value());
    EXPECT_FALSE(control("canvas-drop-target"));
    // A generator over the cable: only effects splice into cables.
    canvas.payload = "source:12";
    h.moveMouse(onCable);
    h.moveMouse(onCable);
    EXPECT_TRUE(*vm.canvas.isDropTargetActive);
    EXPECT_FALSE(vm.canvas.dropHoverCableId->has_value());
    h.moveMouse(ImVec2(DropHarness::Source.x + 20, DropHarness::Source.y + 20));
    h.mouseUp();
    canvas.settle();

    // An effect on a card by the canvas's right edge: 300 units right of it would be out of sight;
    // it lands in view, clear of the cards, fed by the card.
    auto before = canvas.nodeIds();
    canvas.dropAt("shader:9", canvas.card(b));
    std::string made = canvas.added(before);
    ASSERT_FALSE(made.empty());
    EXPECT_TRUE(canvas.seenClear(made));
    EXPECT_EQ(*canvas.enginePosition(made), vm.graph.findNode(made)->position);
    EXPECT_TRUE(canvas.engineCables().count({b, made}));
    EXPECT_FALSE(*vm.canvas.isDropTargetActive);
    // An effect on the cable: spliced in below the drop point, clear of the cards it joins.
    before = canvas.nodeIds();
    canvas.dropAt("shader:1", onCable);
    made = canvas.added(before);
    ASSERT_FALSE(made.empty());
    EXPECT_TRUE(canvas.engineCables().count({a, made}));
    EXPECT_TRUE(canvas.engineCables().count({made, b}));
    EXPECT_FALSE(canvas.engineCables().count({a, b}));
    EXPECT_NEAR(canvas.enginePosition(made)->x, 400, 1e-3);
    EXPECT_TRUE(canvas.seenClear(made));
    // On the open canvas: effects, generators, the other sources; the first at the drop point,
    // each later one in view beside the ones dropped there before.
    struct Row {
        std::string payload;
        std::optional<std::string> name;  // none: nothing is added
    } rows[] = {
        {"shader:9", "Kaleidoscope"}, {"source:12", std::nullopt}, {"nonsrc:5", "Text"}, {"nonsrc:3", "Icon"},
        {"nonsrc:1", std::nullopt},   {"nonsrc:4", std::nullopt},  {"shader:", std::nullopt},
        {"shader:abc", std::nullopt}, {"nope:3", std::nullopt},    {"library:no-such-clip", std::nullopt},
    };
    for (const Row& row : rows) {
        before = canvas.nodeIds();
        canvas.dropAt(row.payload, open);
        made = canvas.added(before);
        const bool adds = row.name.has_value() || row.payload == "source:12";
        EXPECT_EQ(!made.empty(), adds) << row.payload;
        if (made.empty()) continue;
        if (row.payload == rows[0].payload) {
            EXPECT_EQ(*canvas.enginePosition(made), vm.canvas.viewToCanvas({450, 550})) << row.payload;
        }
        EXPECT_TRUE(canvas.seenClear(made)) << row.payload;
        if (row.name) {
            EXPECT_EQ(vm.graph.findNode(made)->name, *row.name) << row.payload;
        }
    }
    // A picture asks for its file first.
    canvas.dropAt("nonsrc:2", open);
    EXPECT_TRUE(canvas.view->imageChooser().isOpen());
    canvas.view->imageChooser().cancel();
    EXPECT_FALSE(vm.canvas.imageFileRequest->has_value());

    // A saved strand lands with its top-left card centre at the drop point.
    std::optional<std::string> saved;
    vm.canvas.saveStrandOfNode(a, "Dropped", [&](EditorCanvas::StrandSaved s) { saved = s.path; });
    canvas.settle();
    ASSERT_TRUE(saved);
    vm.browsers.refreshStrands();
    canvas.settle();
    std::string strandId;
    for (const auto& strand : *vm.browsers.strandsList)
        if (strand.name == "Dropped") strandId = strand.id;
    ASSERT_FALSE(strandId.empty());
    before = canvas.nodeIds();
    const EditorPoint strandAt = vm.canvas.viewToCanvas({100, 600});  // the drops above may have moved the canvas
    canvas.dropAt("strand:" + strandId, ImVec2(100, 600));
    EXPECT_GT(canvas.nodeIds().size(), before.size());
    double minX = 1e9, minY = 1e9;
    for (const auto& id : canvas.nodeIds()) {
        if (before.count(id)) continue;
        minX = std::min(minX, canvas.enginePosition(id)->x);
        minY = std::min(minY, canvas.enginePosition(id)->y);
    }
    EXPECT_NEAR(minX, strandAt.x, 1e-3);
    EXPECT_NEAR(minY, strandAt.y, 1e-3);
}

TEST(CanvasDropTest, FilesDroppedOnTheWindowBecomeSourcesWhereThePointerIsAndAPipeIsLeftAlone) {
    DropHarness canvas;
    ASSERT_NO_FATAL_FAILURE(canvas.start());
    NodeEditorViewModel& vm = canvas.vm();
    const fs::path folder = fs::path(std::getenv("VELORAN_TEST_ROOT")) / "drops";
    fs::create_directories(folder);
    // A movie made with a capital extension, a picture of four quadrants, a text file and a pipe
    // named like a movie.
    const fs::path movie = folder / "CLIP.MOV", picture = folder / "quadrants.png", text = folder / "notes.txt",
                   pipe = folder / "clip.mov";
    ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc=s=64x36:r=24 -frames:v 24 -pix_fmt yuv420p \"" +
                           movie.string() + "\"")
                              .c_str()),
              0);
    TextureProvider::Image quadrants{32, 32, std::vector<uint8_t>(32 * 32 * 4, 255)};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            uint8_t* px = &quadrants.rgba[size_t(y * 32 + x) * 4];
            px[0] = x < 16 ? 255 : 0;
            px[1] = y < 16 ? 255 : 0;
            px[2] = (x >= 16) == (y >= 16) ? 255 : 0;
        }
    ASSERT_TRUE(writePng(picture.string(), quadrants));
    std::ofstream(text) << "not a picture";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

    ImGuiHarness& h = canvas.harness();
    struct Row {
        fs::path file;
        ImVec2 at;
        bool adds;
        int64_t sourceType;
    } rows[] = {
        {movie, ImVec2(200, 200), true, VLR_VIDEO_SOURCE_FILE},
        {picture, ImVec2(600, 300), true, VLR_VIDEO_SOURCE_IMAGE},
        {text, ImVec2(400, 500), false, 0},
        {pipe, ImVec2(400, 500), false, 0},
    };
    for (const Row& row : rows) {
        const auto before = canvas.nodeIds();
        h.moveMouse(row.at);
        const auto started = std::chrono::steady_clock::now();
        h.dropFiles({row.file.string(), text.string()});
        canvas.settle();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << row.file;
        const std::string made = canvas.added(before);
        EXPECT_EQ(!made.empty(), row.adds) << row.file;
        if (made.empty()) continue;
        EXPECT_EQ(vm.graph.findNode(made)->nodeType, NodeModel::NodeType::source(row.sourceType));
        EXPECT_NE(vm.graph.findNode(made)->name.find(row.file.stem().string()), std::string::npos);
        EXPECT_NEAR(canvas.enginePosition(made)->x, row.at.x, 1e-3);
        EXPECT_NEAR(canvas.enginePosition(made)->y, row.at.y, 1e-3);
    }
    // Dropped with the pointer outside the canvas: nothing.
    const auto before = canvas.nodeIds();
    h.moveMouse(ImVec2(950, 650));
    h.dropFiles({movie.string()});
    canvas.settle();
    EXPECT_EQ(canvas.nodeIds(), before);
}

TEST(CanvasDropTest, WhatCannotBeReadAddsNothingAndIsToldAndABigMovieComesScaledDown) {
    DropHarness canvas;
    ASSERT_NO_FATAL_FAILURE(canvas.start());
    NodeEditorViewModel& vm = canvas.vm();
    const fs::path folder = fs::path(std::getenv("VELORAN_TEST_ROOT")) / "bad-drops";
    fs::create_directories(folder);
    const auto bytes = [](const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; };
    // A movie and a picture cut in half, files of no kind, and the working folder holding a movie
    // that a bare name or a web link would name.
    const fs::path movie = folder / "whole.mp4", picture = folder / "whole.png";
    ASSERT_TRUE(movietest::run("ffmpeg -v error -y -f lavfi -i testsrc=s=64x36:r=24 -frames:v 24 -pix_fmt yuv420p \"" +
                               movie.string() + "\""));
    ASSERT_TRUE(writePng(picture.string(), TextureProvider::Image{32, 32, std::vector<uint8_t>(32 * 32 * 4, 200)}));
    const auto half = [&](const fs::path& from, const fs::path& to) {
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        fs::resize_file(to, fs::file_size(from) / 2);
    };
    half(movie, folder / "truncated.mp4");
    half(picture, folder / "truncated.png");
    bytes(folder / "empty.mov", "");
    bytes(folder / "empty.png", "");
    bytes(folder / "broken.mov", std::string(4096, '\x5a'));
    bytes(folder / "broken.jpg", "\xff\xd8\xff\xe0 not a picture");
    const fs::path working = fs::current_path();
    fs::current_path(folder);
    for (const std::string& line : {std::string("truncated.mp4"), folder.string() + "/truncated.mp4",
                                    std::string("whole.mp4"), std::string("http://127.0.0.1:9/whole.mp4"),
                                    std::string("file.png"), (folder / "empty.mov").string(),
                                    (folder / "empty.png").string(), (folder / "broken.mov").string(),
                                    (folder / "broken.jpg").string(), (folder / "truncated.png").string()}) {
        SCOPED_TRACE(line);
        vm.panels.toastMessage.set(std::nullopt);
        const auto before = canvas.nodeIds();
        canvas.harness().moveMouse(ImVec2(300, 300));
        canvas.harness().dropFiles({line});
        canvas.settle();
        EXPECT_EQ(canvas.nodeIds(), before);
        EXPECT_EQ(vm.panels.toastMessage->value_or(""), "Could not read \"" + fs::path(line).filename().string() + "\"");
    }
    fs::current_path(working);

    // A movie of 8192 x 8192: its node comes, and the output is as large as the frame budget lets
    // it be (3840 x 2160 pixels in all), square.
    vm.panels.toastMessage.set(std::nullopt);
    const auto before = canvas.nodeIds();
    canvas.harness().moveMouse(ImVec2(300, 300));
    canvas.harness().dropFiles({movietest::bigMovie()});
    canvas.settle();
    const std::string made = canvas.added(before);
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(vm.graph.findNode(made)->nodeType, NodeModel::NodeType::source(VLR_VIDEO_SOURCE_FILE));
    EXPECT_FALSE(vm.panels.toastMessage->has_value());
    EXPECT_EQ(canvas.engine().getResolutionWidth(), 2880.0f);
    EXPECT_EQ(canvas.engine().getResolutionHeight(), 2880.0f);
}
