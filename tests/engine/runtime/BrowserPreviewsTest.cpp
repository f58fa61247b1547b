// The browsers' previews, ticked on the test's thread: drawn at the tiles' size whatever the size
// of the graph's pictures (smaller still for tiles shown smaller, whole for a full-size look),
// taking turns within their budget so that the graph keeps its frame rate, new previews first,
// and drawn in rounds at most MaxRate a second, a round's pictures shared together.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/nodes/NodeDemand.h"
#include "engine/nodes/SharedTextureRegistry.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/runtime/BrowserPreviews.h"
#include "platform/kit/ofUtils.h"
#include "tests/engine/runtime/RuntimeTestSupport.h"

namespace runtimetest {
namespace {

class BrowserPreviewsTest : public EngineTest {
protected:
    // Every preview due every tick, but in the test of the rounds.
    void SetUp() override {
        EngineTest::SetUp();
        previews().setRateBound(false);
    }
    void TearDown() override {
        previews().setFixedBudget(std::nullopt);
        previews().setRateBound(true);
        previews().destroyAll();
        NodeDemand::getInstance()->clearLooks();
        ofReleaseElapsedTimeForTesting();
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

// A preview is drawn at the least size of its proportions that covers its largest look, and shared
// as a reduced picture, which pixel readers are not handed; a full-size look (a snapshot taking
// the kind's still) has it drawn whole in the next tick, whatever the budget, as does no look.
TEST_F(BrowserPreviewsTest, APreviewIsDrawnAtTheSizeItIsShownAtAndWholeForAFullSizeLook) {
    struct Case {
        int lookWidth, lookHeight, width, height;
    } const cases[] = {
        {96, 54, 96, 54},    // a sidebar card
        {100, 40, 100, 57},  // wider than the picture: its width rules, the height rounded up
        {50, 90, 160, 90},   // taller: its height rules
        {640, 360, 320, 180},  // larger than the picture: whole
        {0, 0, 320, 180},    // full size
    };
    for (const Case& c : cases) {
        const auto [width, height] = BrowserPreviews::sizeFor(c.lookWidth, c.lookHeight);
        EXPECT_EQ(width, c.width) << c.lookWidth << " x " << c.lookHeight;
        EXPECT_EQ(height, c.height) << c.lookWidth << " x " << c.lookHeight;
    }

    LayoutStateService::getInstance()->setCustomResolution(1280, 720);
    addCountingSource();
    loop().tick();
    const auto ids = makeSome();
    auto* registry = SharedTextureRegistry::getInstance();
    auto* demand = NodeDemand::getInstance();
    const auto lookAll = [&](int width, int height) {
        std::vector<NodeDemand::Look> looks;
        for (const auto& id : ids) looks.push_back({id, width, height, false, NodeDemand::Need::inTurn});
        demand->setLooks(looks);
    };
    lookAll(96, 54);
    loop().tick();
    for (const auto& id : ids) {
        EXPECT_EQ(registry->widthFor(id), 96) << id;
        EXPECT_EQ(registry->heightFor(id), 54) << id;
        EXPECT_TRUE(registry->surfaceFor(id)) << id;
        EXPECT_FALSE(registry->wholeSurfaceFor(id)) << id << ": a reduced picture handed out as the whole one";
    }

    // One preview asked for whole, with no time to spare: it alone is drawn whole at once.
    previews().setFixedBudget(0.0);
    std::vector<NodeDemand::Look> looks;
    for (const auto& id : ids) looks.push_back({id, 96, 54, false, NodeDemand::Need::inTurn});
    looks.push_back({ids[1], 0, 0});
    demand->setLooks(looks);
    loop().tick();
    EXPECT_EQ(registry->widthFor(ids[1]), BrowserPreviews::Width);
    EXPECT_EQ(registry->heightFor(ids[1]), BrowserPreviews::Height);
    EXPECT_TRUE(registry->wholeSurfaceFor(ids[1])) << "the whole picture is not handed to its readers";

    // Seen by nobody, or by a front end that no longer tells, every preview is drawn whole.
    previews().setFixedBudget(1.0);
    demand->setLooks({});
    loop().tick();
    for (const auto& id : ids) EXPECT_EQ(registry->widthFor(id), BrowserPreviews::Width) << id;
    lookAll(96, 54);
    loop().tick();
    demand->clearLooks();
    loop().tick();
    for (const auto& id : ids) EXPECT_TRUE(registry->wholeSurfaceFor(id)) << id;
}

// Rounds at most MaxRate a second: a tick within a round's period draws nothing already drawn in
// it; a round the budget spreads over several ticks shares its pictures together at its end.
TEST_F(BrowserPreviewsTest, PreviewsAreDrawnInRoundsTheirPicturesSharedTogether) {
    previews().setRateBound(true);
    const double period = 1 / BrowserPreviews::MaxRate;
    double now = 100;
    ofSetElapsedTimeForTesting(now);
    const auto ids = makeSome();
    loop().tick();  // new ones: drawn at once
    const uint64_t first = previews().drawnCount();
    EXPECT_EQ(first, ids.size());
    loop().tick();
    EXPECT_EQ(previews().drawnCount(), first) << "drawn again within the round's period";

    auto* registry = SharedTextureRegistry::getInstance();
    const auto serials = [&] {
        std::vector<int64_t> list;
        for (const auto& id : ids) list.push_back(registry->surfaceFor(id) ? registry->surfaceFor(id)->frontSerial() : -2);
        return list;
    };
    const auto before = serials();
    // With no time to spare, one preview a tick: the round takes a tick for each.
    previews().setFixedBudget(0.0);
    ofSetElapsedTimeForTesting(now += period);
    for (size_t i = 0; i + 1 < ids.size(); ++i) {
        loop().tick();
        EXPECT_EQ(previews().drawnCount(), first + i + 1);
        EXPECT_EQ(serials(), before) << "a picture of an unfinished round was shared";
    }
    loop().tick();
    EXPECT_EQ(previews().drawnCount(), first + ids.size());
    const auto after = serials();
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_GT(after[i], before[i]) << ids[i] << " not shared with its round";
    loop().tick();
    EXPECT_EQ(previews().drawnCount(), first + ids.size()) << "a finished round drawn again before its period";
}

}  // namespace
}  // namespace runtimetest
