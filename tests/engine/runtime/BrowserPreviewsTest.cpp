// The browsers' previews, ticked on the test's thread: drawn at the tiles' size whatever the size
// of the graph's pictures, and taking turns within their budget so that the graph keeps its frame
// rate, new previews first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/nodes/SharedTextureRegistry.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/runtime/BrowserPreviews.h"
#include "tests/engine/runtime/RuntimeTestSupport.h"

namespace runtimetest {
namespace {

class BrowserPreviewsTest : public EngineTest {
protected:
    void TearDown() override {
        previews().setFixedBudget(std::nullopt);
        previews().destroyAll();
        EngineTest::TearDown();
    }
    static BrowserPreviews& previews() { return *BrowserPreviews::getInstance(); }
    // Effect previews of Feedback, Kaleidoscope and Isofractal, and source previews of two generators.
    static std::vector<std::string> makeSome() {
        std::vector<std::string> ids;
        for (int type : {7, 9, 91}) ids.push_back(previews().create(type, false));
        for (int type : {12, 39}) ids.push_back(previews().create(type, true));
        for (const auto& id : ids) EXPECT_FALSE(id.empty());
        return ids;
    }
};

// The graph's pictures are 1280 x 720; every preview is drawn at 320 x 180, the effects from one
// copy of the source's picture scaled to that size.
TEST_F(BrowserPreviewsTest, EveryPreviewIsDrawnAtTheTilesSize) {
    LayoutStateService::getInstance()->setCustomResolution(1280, 720);
    addCountingSource();
    loop().tick();
    const auto ids = makeSome();
    loop().tick();
    auto* registry = SharedTextureRegistry::getInstance();
    for (const auto& id : ids) {
        EXPECT_EQ(registry->widthFor(id), BrowserPreviews::Width) << id;
        EXPECT_EQ(registry->heightFor(id), BrowserPreviews::Height) << id;
    }
}

// Without time to spare, a tick draws the new previews and one other, the one drawn longest ago;
// with time enough, every preview every tick.
TEST_F(BrowserPreviewsTest, PreviewsTakeTurnsWithinTheirBudgetNewOnesFirst) {
    previews().setFixedBudget(0.0);
    const auto ids = makeSome();
    const uint64_t before = previews().drawnCount();
    loop().tick();
    EXPECT_EQ(previews().drawnCount(), before + ids.size()) << "each new preview is drawn in its first tick";
    for (size_t i = 0; i < ids.size(); ++i) {
        loop().tick();
        EXPECT_EQ(previews().drawnCount(), before + ids.size() + i + 1) << "one preview per tick";
    }
    for (const auto& id : ids) EXPECT_EQ(previews().drawnCount(id), 2u) << id << " had its turn once";
    const std::string late = previews().create(9, false);
    loop().tick();
    EXPECT_EQ(previews().drawnCount(late), 1u) << "a new preview does not wait for its turn";

    previews().setFixedBudget(1.0);
    loop().tick();
    for (const auto& id : ids) EXPECT_EQ(previews().drawnCount(id), 3u) << id;
}

}  // namespace
}  // namespace runtimetest
