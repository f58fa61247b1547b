// The saved strand tile: preview files decoded (PNG, JPEG through the fallback, missing or bad
// files), the placeholder and the picture in the harness, the drag payload, and a click that adds
// a strand saved through the bridge at its stored positions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/client/NodeEditorViewModel.h"
#include "app/client/View.h"
#include "app/design/Environment.h"
#include "app/shell/ScreenshotService.h"
#include "app/browsers/StrandTile.h"
#include "platform/ui/MainQueue.h"
#include "tests/support/EditorInHarness.h"

namespace {

namespace fs = std::filesystem;

// Raw type numbers handed straight to the engine's add calls, so both must match the engine's own
// numbering.
constexpr int SourceTypeIsoFract = 39;
constexpr int ShaderTypeFeedback = 7;

// Four flat colours, one per quarter: red, green on top, blue, white below. No two corners match,
// so a flipped or mirrored decode can be told from a right one.
TextureProvider::Image quadrants(int w, int h) {
    // Every byte starts at 255 and the loop writes only three of each four, which leaves alpha
    // opaque.
    TextureProvider::Image image{w, h, std::vector<uint8_t>(size_t(w) * h * 4, 255)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &image.rgba[(size_t(y) * w + x) * 4];
            // Numbers the quarters 0 to 3, row by row. In a 32 by 18 picture, pixel (20, 3) gives
            // 0 + 1 = 1 and pixel (2, 15) gives 2 + 0 = 2.
            const int q = (y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0);
            p[0] = q == 0 || q == 3 ? 255 : 0, p[1] = q == 1 || q == 3 ? 255 : 0, p[2] = q >= 2 ? 255 : 0;
        }
    return image;
}

// The format alone decides the bytes, whatever the file's extension says. Returning the path lets
// a call stand inside an initialiser.
fs::path writeImage(const fs::path& file, ScreenshotFormat format) {
    const auto bytes = encodeScreenshot(quadrants(32, 18), format);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its path is returned.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return file;
}

// Needs VELORAN_TEST_ROOT set, since a path cannot be built from a null pointer. Calling it again
// is fine: an existing folder is kept.
fs::path testFolder() {
    const fs::path root = fs::path(std::getenv("VELORAN_TEST_ROOT")) / "strand-tiles";
    fs::create_directories(root);
    return root;
}

TEST(StrandTileTest, PreviewFilesDecodeOrGiveNothing) {
    const fs::path root = testFolder();
    const fs::path png = writeImage(root / "p.png", ScreenshotFormat::png);
    // A JPEG, named as a PNG too: the PNG decoder gives nothing, the fallback reads it.
    const fs::path jpeg = writeImage(root / "j.png", ScreenshotFormat::jpeg);
    std::ofstream(root / "bad.png") << "no picture here";
    struct Case {
        std::string path;
        bool decodes;
    };
    const Case cases[] = {{png.string(), true}, {jpeg.string(), true}, {(root / "bad.png").string(), false},
                          {(root / "missing.png").string(), false}, {"", false}, {root.string(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto image = decodeStrandThumbnail(c.path);
        // Fatal on a mismatch, so the pixel checks below are reached only with a picture.
        ASSERT_EQ(image.has_value(), c.decodes);
        if (!image) continue;
        EXPECT_EQ(image->width, 32);
        EXPECT_EQ(image->height, 18);
        // Samples pixels (2, 2) and (2, 15), well away from the colour borders at x = 16 and y =
        // 9. The limits are loose because JPEG does not keep exact values.
        const uint8_t* topLeft = &image->rgba[(2 * 32 + 2) * 4];
        const uint8_t* bottomLeft = &image->rgba[(15 * 32 + 2) * 4];
        EXPECT_GT(topLeft[0], 200) << "red at the top left: the right way up";
        EXPECT_LT(topLeft[2], 60);
        EXPECT_GT(bottomLeft[2], 200) << "blue at the bottom left";
    }
}

TEST(StrandTileTest, TilesShowThePlaceholderOrThePictureAndClickLoadsTheStrand) {
    veloran::test::EditorInHarness editor(ImVec2(600, 400));
    ASSERT_NO_FATAL_FAILURE(editor.start());
    auto& harness = editor.harness;
    auto& engine = editor.engine;
    auto& vm = editor.vm;
    engine.framesFor(0.1);

    // A strand saved through the bridge: a source at (120, 80) feeding an effect at (420, 160).
    const auto folder = HarnessEngine::engine().getStrandsDirectory();
    ASSERT_TRUE(folder);
    const auto saved = engine.await([&](VeloranEngine& e) {
        const std::string g = e.addShaderVideoSource(SourceTypeIsoFract).value_or("");
        const std::string s = e.addShader(ShaderTypeFeedback).value_or("");
        e.makeConnection(g, s, 1, 0, 0);
        e.setConnectablePosition(g, 120, 80);
        e.setConnectablePosition(s, 420, 160);
        return e.saveStrandFromNode(s, (*folder / "tile.json").string(), "A strand whose name is far too long for a tile");
    });
    ASSERT_TRUE(saved);
    // Emptied so that the two nodes awaited at the end can come only from the click.
    engine.await([](VeloranEngine& e) { e.clearGraph(); });
    const auto strands = HarnessEngine::engine().getStrands();
    // Counts on a strands folder that held nothing before, which makes strands[0] the one just
    // saved.
    ASSERT_EQ(strands.size(), 1u);

    StrandInfo withPicture{"pictured", "Pictured", writeImage(testFolder() / "tile.jpg", ScreenshotFormat::jpeg).string()};
    int made = 0, released = 0;
    // A made-up handle, used only as a mark by which to find the picture among the drawn images.
    void* const thumbnail = reinterpret_cast<void*>(intptr_t(0x7e57));
    // The callbacks hold the counters by reference, so the counters are declared before the tiles
    // and outlive them.
    StrandTileView::TextureMaker maker{[&](const TextureProvider::Image& image) -> void* {
                                           ++made;
                                           EXPECT_EQ(image.width, 32);
                                           return thumbnail;
                                       },
                                       [&](void*) { ++released; }};
    auto plain = std::make_unique<StrandTileView>(strands[0], maker);
    auto pictured = std::make_unique<StrandTileView>(withPicture, maker);
    auto missing = std::make_unique<StrandTileView>(StrandInfo{"missing", "Missing", (testFolder() / "none.png").string()}, maker);
    // The draw callback refers to locals, and a failed ASSERT returns early. Declared after the
    // tiles, this guard is destroyed first and unhooks the callback while they still exist.
    struct StopDrawing {
        ImGuiHarness& h;
        ~StopDrawing() { h.draw = nullptr; }
    } stopDrawing{harness};
    harness.draw = [&] {
        ViewContext context = ViewContext::of(*vm, DSEnvironment::theme());
        plain->draw(context, 140);
        ImGui::SetCursorPos(ImVec2(160, 0));
        pictured->draw(context, 140);
        ImGui::SetCursorPos(ImVec2(320, 0));
        missing->draw(context, 140);
    };
    ASSERT_TRUE(engine.framesUntil([&] { return pictured->hasThumbnail(); }, 20));
    // A few more frames, so that a second upload or a picture for another tile would show in the
    // counts.
    engine.framesFor(0.1);
    EXPECT_EQ(made, 1) << "only the file that decodes makes a picture";
    EXPECT_FALSE(plain->hasThumbnail());
    EXPECT_FALSE(missing->hasThumbnail());
    // The rounded picture comes as several pieces: their bounds are the 16:9 frame of the second
    // tile, 128 points wide and 72 high.
    const auto rects = harness.imageRects(reinterpret_cast<ImTextureID>(thumbnail));
    ASSERT_FALSE(rects.empty());
    // Holds left, top, right and bottom. Starting from the first piece rather than zeros keeps the
    // minimum from sticking at 0.
    ImVec4 bounds = rects[0];
    for (const auto& r : rects)
        bounds = ImVec4(std::min(bounds.x, r.x), std::min(bounds.y, r.y), std::max(bounds.z, r.z), std::max(bounds.w, r.w));
    const ImVec2 origin = harness.contentOrigin();
    // The picture is centred in its 140 point tile: (140 - 128) / 2 = 6 on each side.
    EXPECT_NEAR(bounds.x - origin.x, 160 + 6, 1);
    EXPECT_NEAR(bounds.z - bounds.x, 128, 1);
    EXPECT_NEAR(bounds.w - bounds.y, 72, 1);
    EXPECT_TRUE(harness.showsText("Pictured"));
    EXPECT_TRUE(harness.showsText("Missing"));
    EXPECT_FALSE(harness.showsText("A strand whose name is far too long for a tile")) << "cut to one line";
    EXPECT_EQ(plain->dragPayload(), "strand:" + strands[0].id);

    // A click on the first tile adds both nodes where the strand had them.
    harness.click(ImVec2(origin.x + 70, origin.y + 40));
    ASSERT_TRUE(engine.framesUntil([&] { return vm->graph.nodes->size() == 2; }, 30));
    // Keyed by whether the node is a source, so the check does not depend on the order of the
    // nodes.
    std::map<bool, CanvasPoint> positions;
    for (const auto& n : *vm->graph.nodes) positions[n.isSource()] = n.position;
    EXPECT_EQ(positions[true], (CanvasPoint{120, 80}));
    EXPECT_EQ(positions[false], (CanvasPoint{420, 160}));

    // Unhooked before the reset, because the callback would otherwise draw through an empty
    // pointer on the next frame.
    harness.draw = nullptr;
    pictured.reset();
    EXPECT_EQ(released, 1);
}

}  // namespace
