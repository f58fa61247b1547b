// The engine draws only the pictures someone needs: a graph ticked with its passes skipped where
// nobody looks shows, in every needed node, the very pixels it shows with every pass drawn; the
// skipped nodes' passes do not run (their frame serials stand still); and a node shown again is
// drawn afresh in the next tick (a look that may wait, a card on a canvas being panned, keeps
// its picture shared without drawing it). A node shown only on small cards, read only by nodes drawn
// reduced, draws its picture into a reduced frame: the full picture scaled (a chain seen small
// shrinks as a whole); read whole below or shown large it is drawn full, and so is all it reads;
// drawn full but seen only small and read only by the nodes below it, it draws into a lent frame
// and keeps only a reduced copy; paused (or stopped by a pause above it), it is drawn once more
// at full size, then no more. What feeds the audience (an output window) is drawn every tick while
// cards in turn wait theirs, and a card's picture, when drawn, is the one it has with every card
// drawn every tick.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/graph/ShaderChainerService.h"
#include "engine/model/GlobalTimeParameters.h"
#include "engine/model/Parameter.h"
#include "engine/nodes/NodeDemand.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/runtime/BrowserPreviews.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderCatalogue.h"
#include "engine/shaders/ShaderKind.h"
#include "engine/sources/ShaderSourceTypes.h"
#include "engine/sources/VideoSourceService.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGLRenderer.h"
#include "platform/kit/ofTexture.h"
#include "tests/engine/runtime/RuntimeTestSupport.h"

namespace runtimetest {
namespace {

std::shared_ptr<Connectable> nodeFor(const std::string& id) {
    if (auto source = VideoSourceService::getInstance()->videoSourceForId(id)) return source;
    return ShaderChainerService::getInstance()->shaderForId(id);
}

std::vector<uint8_t> picture(const std::string& id) {
    auto node = nodeFor(id);
    if (!node || !node->frame() || !node->frame()->isAllocated()) return {};
    ofPixels pixels;
    node->frame()->readToPixels(pixels);
    return std::vector<uint8_t>(pixels.getData(), pixels.getData() + pixels.size());
}

std::string plasmaSource() {
    char* made = vlr_add_shader_video_source(12);  // Plasma: one picture while time stands still
    std::string id = made ? made : "";
    vlr_free_string(made);
    return id;
}

std::string blendBetween(const std::string& first, const std::string& second) {
    char* made = vlr_create_blend_between(first.c_str(), second.c_str());
    std::string id = made ? made : "";
    vlr_free_string(made);
    return id;
}

// A graph built afresh for each run: its nodes by name, what the front end shows, and which
// nodes are needed (drawn every tick), which are drawn in turn (one turn a tick) and which are not.
struct Built {
    std::map<std::string, std::string> ids;
    std::vector<NodeDemand::Look> looks;
    std::string preview;  // a browser preview made for the run
};
struct GraphCase {
    const char* name;
    std::function<Built()> build;
    std::vector<std::string> needed;
    std::vector<std::string> skipped;
    std::vector<std::string> inTurn{};
};

// A card refreshed in turn: small against the tests' output (a quarter of it covers the card).
NodeDemand::Look card(const std::string& id) { return {id, 10, 5, false, NodeDemand::Need::inTurn}; }

// Makes the named effects of the kinds and cables every named node below the one before it.
void cableInOrder(Built& b, const std::vector<std::pair<std::string, int>>& chain) {
    for (size_t i = 0; i < chain.size(); ++i) {
        const auto& [name, kind] = chain[i];
        if (kind) b.ids[name] = EngineTest::addShaderOfType(kind);
        if (i > 0) EngineTest::connect(b.ids[chain[i - 1].first], b.ids[name]);
    }
}

// A chain of a source and three effects; `shown` is looked at (at the size), nothing else.
Built chain(const std::string& shown, int width = 0, int height = 0) {
    Built b;
    b.ids["source"] = EngineTest::addCountingSource();
    cableInOrder(b, {{"source", 0}, {"hsb", ShaderTypeHSB}, {"mirror", ShaderTypeMirror}, {"blur", ShaderTypeDoubleBlur}});
    b.looks = {{b.ids[shown], width, height}};
    return b;
}

const std::vector<GraphCase>& graphCases() {
    static const std::vector<GraphCase> cases = {
        {"chain shown halfway", [] { return chain("hsb"); }, {"source", "hsb"}, {"mirror", "blur"}},
        {"node in an output window", [] { return chain("blur"); }, {"source", "hsb", "mirror", "blur"}, {}},
        {"node shown only as a small card", [] { return chain("mirror", 40, 23); }, {"source", "hsb", "mirror"},
         {"blur"}},
        {"chain on small cards, its last node in an output window",
         [] {
             Built b = chain("blur");
             b.looks = {{b.ids["hsb"], 40, 23}, {b.ids["mirror"], 40, 23}, {b.ids["blur"], 40, 23},
                        {"preview:" + b.ids["blur"], 0, 0}};
             return b;
         },
         {"source", "hsb", "mirror", "blur"},
         {}},
        {"blend in an output window of two chains on small cards",
         [] {
             Built b;
             b.ids["first"] = EngineTest::addCountingSource();
             b.ids["firstHsb"] = EngineTest::addShaderOfType(ShaderTypeHSB);
             b.ids["second"] = EngineTest::addCountingSource();
             b.ids["secondMirror"] = EngineTest::addShaderOfType(ShaderTypeMirror);
             EngineTest::connect(b.ids["first"], b.ids["firstHsb"]);
             EngineTest::connect(b.ids["second"], b.ids["secondMirror"]);
             b.ids["blend"] = blendBetween(b.ids["firstHsb"], b.ids["secondMirror"]);
             b.looks = {{b.ids["firstHsb"], 40, 23}, {b.ids["secondMirror"], 40, 23}, {b.ids["blend"], 40, 23},
                        {"preview:" + b.ids["blend"], 0, 0}};
             return b;
         },
         {"first", "firstHsb", "second", "secondMirror", "blend"},
         {}},
        {"blend of two sources beside an unseen chain",
         [] {
             Built b;
             b.ids["first"] = EngineTest::addCountingSource();
             b.ids["second"] = EngineTest::addCountingSource();
             b.ids["blend"] = blendBetween(b.ids["first"], b.ids["second"]);
             b.ids["other"] = EngineTest::addCountingSource();
             b.ids["otherHsb"] = EngineTest::addShaderOfType(ShaderTypeHSB);
             EngineTest::connect(b.ids["other"], b.ids["otherHsb"]);
             b.looks = {{b.ids["blend"], 0, 0}};
             return b;
         },
         {"first", "second", "blend"},
         {"other", "otherHsb"}},
        {"source read by an effect's browser preview",
         [] {
             Built b = chain("hsb");
             b.looks = {};
             b.preview = BrowserPreviews::getInstance()->create(ShaderTypeHSB, false);
             BrowserPreviews::getInstance()->setPreviewSourceId(b.ids["source"]);
             return b;
         },
         {"source"},
         {"hsb", "mirror", "blur"}},
        {"feedback loop nobody looks at",
         [] {
             Built b;
             b.ids["source"] = EngineTest::addCountingSource();
             b.ids["feedback"] = EngineTest::addShaderOfType(ShaderTypeFeedback);
             b.ids["after"] = EngineTest::addShaderOfType(ShaderTypeHSB);
             EngineTest::connect(b.ids["source"], b.ids["feedback"]);
             EngineTest::connect(b.ids["feedback"], b.ids["after"]);
             b.ids["shown"] = EngineTest::addCountingSource();
             b.looks = {{b.ids["shown"], 0, 0}};
             return b;
         },
         {"source", "feedback", "shown"},
         {"after"}},
        {"cards in turn below a node in an output window",
         [] {
             Built b;
             b.ids["plasma"] = plasmaSource();
             cableInOrder(b, {{"plasma", 0}, {"hsb", ShaderTypeHSB}, {"blur", ShaderTypeDoubleBlur},
                              {"mirror", ShaderTypeMirror}, {"after", ShaderTypeHSB}});
             b.looks = {{"preview:" + b.ids["hsb"], 0, 0}, card(b.ids["mirror"]), card(b.ids["blur"])};
             return b;
         },
         {"plasma", "hsb"},
         {"after"},
         {"mirror", "blur"}},
        {"a chain of cards in turn beside a node in an output window",
         [] {
             Built b = chain("blur");
             b.ids["plasma"] = plasmaSource();
             cableInOrder(b, {{"plasma", 0}, {"plasmaHsb", ShaderTypeHSB}, {"plasmaMirror", ShaderTypeMirror}});
             b.looks = {{"preview:" + b.ids["blur"], 0, 0}, card(b.ids["plasma"]), card(b.ids["plasmaHsb"]),
                        card(b.ids["plasmaMirror"])};
             return b;
         },
         {"source", "hsb", "mirror", "blur"},
         {},
         {"plasma", "plasmaHsb", "plasmaMirror"}},
        {"a card shown large and the selected node's card are drawn every tick while others wait",
         [] {
             Built b = chain("blur");
             cableInOrder(b, {{"hsb", 0}, {"side", ShaderTypeHSB}});
             b.ids["plasma"] = plasmaSource();
             cableInOrder(b, {{"plasma", 0}, {"plasmaHsb", ShaderTypeHSB}});
             b.looks = {{b.ids["side"], 0, 0, false, NodeDemand::Need::inTurn},
                        {b.ids["blur"], 0, 0, false, NodeDemand::Need::editing}, card(b.ids["plasma"]),
                        card(b.ids["plasmaHsb"])};
             return b;
         },
         {"source", "hsb", "mirror", "blur", "side"},
         {},
         {"plasma", "plasmaHsb"}},
    };
    return cases;
}

class NodeDemandTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Frozen time: two runs of a graph draw the same pictures tick by tick.
        auto* time = GlobalTimeParameters::getInstance();
        savedSpeed_ = time->timeSpeed->value.load();
        time->timeSpeed->value = 0.0f;
        resetDemand();
    }
    void TearDown() override {
        GlobalTimeParameters::getInstance()->timeSpeed->value = savedSpeed_;
        resetDemand();
        EngineTest::TearDown();
    }
    static void resetDemand() {
        NodeDemand::getInstance()->clearLooks();
        NodeDemand::getInstance()->setSkipping(true);
        NodeDemand::getInstance()->setFixedTurns(std::nullopt);
    }

    static constexpr int Ticks = 4;

    // Builds the case's graph afresh, ticks it with skipping on or off (with every look drawn
    // every tick when `noTurns`, else one turn a tick), and answers the needed nodes' pictures,
    // the pictures the in-turn nodes share with their cards and every node's passes.
    struct Run {
        std::map<std::string, std::vector<uint8_t>> pictures;
        std::map<std::string, uint64_t> passes;
    };
    Run run(const GraphCase& graph, bool skipping, bool noTurns = false) {
        resetGraph();
        const Built built = graph.build();
        for (const auto& [name, id] : built.ids) EXPECT_FALSE(id.empty()) << name;
        NodeDemand::getInstance()->setSkipping(skipping);
        NodeDemand::getInstance()->setFixedTurns(1);
        auto looks = built.looks;
        if (noTurns)
            for (auto& look : looks) look.need = NodeDemand::Need::audience;
        NodeDemand::getInstance()->setLooks(looks);
        for (const auto& name : graph.inTurn) vlr_register_shared_texture(built.ids.at(name).c_str());
        std::map<std::string, uint64_t> before;
        for (const auto& [name, id] : built.ids) before[name] = nodeFor(id)->frameCounter;
        for (int i = 0; i < Ticks; ++i) loop().tick();
        Run result;
        for (const auto& [name, id] : built.ids) result.passes[name] = nodeFor(id)->frameCounter - before[name];
        for (const auto& name : graph.needed) result.pictures[name] = picture(built.ids.at(name));
        for (const auto& name : graph.inTurn) {
            result.pictures[name] = readShared(built.ids.at(name));
            vlr_unregister_shared_texture(built.ids.at(name).c_str());
        }
        if (!built.preview.empty()) {
            BrowserPreviews::getInstance()->destroy(built.preview);
            BrowserPreviews::getInstance()->setPreviewSourceId("");
        }
        return result;
    }

private:
    float savedSpeed_ = 1.0f;
};

TEST_F(NodeDemandTest, NeededPicturesAreTheSameWithAndWithoutSkippingAndOnlyUnneededPassesAreSkipped) {
    for (const GraphCase& graph : graphCases()) {
        SCOPED_TRACE(graph.name);
        const Run all = run(graph, false);
        const Run skipping = run(graph, true);
        for (const auto& name : graph.needed) {
            EXPECT_FALSE(all.pictures.at(name).empty()) << name;
            EXPECT_TRUE(all.pictures.at(name) == skipping.pictures.at(name)) << name << "'s picture differs";
            EXPECT_EQ(skipping.passes.at(name), all.passes.at(name)) << name;
            EXPECT_GE(skipping.passes.at(name), uint64_t(Ticks)) << name;
        }
        for (const auto& name : graph.skipped) {
            EXPECT_GE(all.passes.at(name), uint64_t(Ticks)) << name;
            EXPECT_EQ(skipping.passes.at(name), 0u) << name << " was drawn though nobody needs it";
        }
        if (graph.inTurn.empty()) continue;
        // Cards in turn wait theirs, and show, when drawn, the very picture they show with every
        // card drawn every tick (at the same sizes planned).
        const Run everyTick = run(graph, true, true);
        for (const auto& name : graph.inTurn) {
            EXPECT_GE(everyTick.passes.at(name), uint64_t(Ticks)) << name;
            EXPECT_GE(skipping.passes.at(name), 1u) << name << " never had its turn";
            EXPECT_LT(skipping.passes.at(name), everyTick.passes.at(name)) << name << " was drawn every tick";
            EXPECT_FALSE(everyTick.pictures.at(name).empty()) << name;
            EXPECT_TRUE(everyTick.pictures.at(name) == skipping.pictures.at(name)) << name << "'s picture differs";
        }
    }
}

TEST_F(NodeDemandTest, ANodeShownAgainIsDrawnAfreshInTheNextTick) {
    const std::string sourceId = addCountingSource();
    const std::string effectId = addShaderOfType(ShaderTypeHSB);
    ASSERT_TRUE(connect(sourceId, effectId));
    auto source = std::dynamic_pointer_cast<CountingSource>(nodeFor(sourceId));
    auto effect = nodeFor(effectId);
    ASSERT_TRUE(source && effect);
    effect->bypassed = true;  // the effect's picture is its input's: the source's count
    const auto countOf = [&](const std::string& id) {
        const auto pixels = picture(id);
        return pixels.empty() ? -1 : decodeCount(pixelOf(pixels, Width, Width / 2, Height / 2));
    };

    NodeDemand::getInstance()->setLooks({{effectId, 0, 0}});
    loop().tick();
    ASSERT_EQ(countOf(effectId), source->updates.load());
    const int shownCount = countOf(effectId);

    // Nobody looks: neither pass runs, and the effect keeps its last picture.
    NodeDemand::getInstance()->setLooks({});
    const uint64_t passes = effect->frameCounter;
    for (int i = 0; i < 3; ++i) loop().tick();
    EXPECT_EQ(effect->frameCounter, passes);
    EXPECT_EQ(source->updates.load(), shownCount);
    EXPECT_EQ(countOf(effectId), shownCount);

    // Shown only on a canvas being panned: its picture stays shared, and no pass runs for it.
    NodeDemand::getInstance()->setLooks({{effectId, 120, 68, true}});
    for (int i = 0; i < 2; ++i) loop().tick();
    EXPECT_EQ(effect->frameCounter, passes);
    EXPECT_EQ(countOf(effectId), shownCount);
    const auto shown = NodeDemand::getInstance()->shownSizes();
    ASSERT_TRUE(shown.has_value());
    EXPECT_TRUE(shown->count(effectId));

    // Shown again (as the pad picture of its owner's id, even, beside the waiting card): a fresh
    // picture in the next tick.
    NodeDemand::getInstance()->setLooks({{effectId, 120, 68, true}, {"transformCrop:" + effectId, 120, 68}});
    loop().tick();
    EXPECT_GT(effect->frameCounter, passes);
    EXPECT_EQ(source->updates.load(), shownCount + 1);
    EXPECT_EQ(countOf(effectId), shownCount + 1);

    // Until the front end says what it shows, every node is drawn.
    NodeDemand::getInstance()->clearLooks();
    loop().tick();
    EXPECT_EQ(countOf(effectId), shownCount + 2);
}

// The picture (RGBA rows) averaged over squares of `factor` pixels a side.
std::vector<uint8_t> scaledDown(const std::vector<uint8_t>& rgba, int width, int height, int factor) {
    const int w = width / factor, h = height / factor;
    std::vector<uint8_t> out(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int dy = 0; dy < factor; ++dy)
                    for (int dx = 0; dx < factor; ++dx)
                        sum += rgba[static_cast<size_t>(((y * factor + dy) * width + x * factor + dx) * 4 + c)];
                out[static_cast<size_t>((y * w + x) * 4 + c)] = static_cast<uint8_t>(sum / (factor * factor));
            }
    return out;
}

// The mean difference per channel between a reduced picture and the full one (`width` x `height`)
// averaged down by `factor`; infinite when their sizes differ.
double reducedError(const std::vector<uint8_t>& reduced, const std::vector<uint8_t>& full, int width, int height,
                    int factor) {
    const auto expected = scaledDown(full, width, height, factor);
    if (reduced.size() != expected.size() || reduced.empty()) return std::numeric_limits<double>::infinity();
    double error = 0;
    for (size_t i = 0; i < reduced.size(); ++i) error += std::abs(int(reduced[i]) - int(expected[i]));
    return error / static_cast<double>(reduced.size());
}

// Looks that start waiting in the middle of a tick (a large graph's tick lasts seconds; the canvas
// is panned meanwhile) leave out the passes still to come in that tick.
TEST_F(NodeDemandTest, LooksThatWaitFromTheMiddleOfATickLeaveOutItsPassesStillToCome) {
    const std::string sourceId = addCountingSource();
    const std::string firstId = addShaderOfType(ShaderTypeHSB), secondId = addShaderOfType(ShaderTypeHSB);
    ASSERT_TRUE(connect(sourceId, firstId));
    ASSERT_TRUE(connect(firstId, secondId));
    auto source = std::dynamic_pointer_cast<CountingSource>(nodeFor(sourceId));
    auto first = nodeFor(firstId), second = nodeFor(secondId);
    ASSERT_TRUE(source && first && second);

    NodeDemand::getInstance()->setLooks({{secondId, 120, 68}});
    loop().tick();
    const uint64_t firstPasses = first->frameCounter, secondPasses = second->frameCounter;
    ASSERT_GT(secondPasses, 0u);

    // The source is drawn first; the canvas starts moving right after it.
    source->onUpdate = [&] { NodeDemand::getInstance()->setLooks({{secondId, 120, 68, true}}); };
    const int updates = source->updates.load();
    loop().tick();
    source->onUpdate = nullptr;
    EXPECT_EQ(source->updates.load(), updates + 1);
    EXPECT_EQ(first->frameCounter, firstPasses) << "a pass the moving canvas no longer needs was drawn";
    EXPECT_EQ(second->frameCounter, secondPasses) << "a pass the moving canvas no longer needs was drawn";

    // At rest again: drawn from the next tick.
    NodeDemand::getInstance()->setLooks({{secondId, 120, 68}});
    loop().tick();
    EXPECT_GT(second->frameCounter, secondPasses);
}

// A graph of a source, a patterned Isofractal node and an HSB node below it, at an output large
// enough for a card to be smaller than a quarter of it.
class ReducedFrameTest : public NodeDemandTest {
protected:
    static constexpr int OutputWidth = 320, OutputHeight = 180;
    static constexpr int Card = 40;  // a card 40 pixels wide: a quarter of the output covers it
    void SetUp() override {
        NodeDemandTest::SetUp();
        LayoutStateService::getInstance()->setCustomResolution(OutputWidth, OutputHeight);
    }
    void build() {
        resetGraph();
        source = addCountingSource();
        pattern = addShaderOfType(ShaderTypeIsoFract);
        hsb = addShaderOfType(ShaderTypeHSB);
        ASSERT_TRUE(connect(source, pattern));
        ASSERT_TRUE(connect(pattern, hsb));
    }
    static std::pair<int, int> sizeOf(const std::string& id) {
        auto frame = nodeFor(id)->frame();
        return {static_cast<int>(frame->getWidth()), static_cast<int>(frame->getHeight())};
    }
    // Ticks with the looks; the pictures of the pattern and HSB nodes and the texture bytes after.
    struct Ticked {
        std::vector<uint8_t> pattern, hsb;
        long long bytes = 0;
    };
    Ticked tick(const std::vector<NodeDemand::Look>& looks, int ticks = Ticks) {
        NodeDemand::getInstance()->setLooks(looks);
        for (int i = 0; i < ticks; ++i) loop().tick();
        return {picture(pattern), picture(hsb), ofkit::liveTextures().bytes};
    }

public:
    std::string source, pattern, hsb;
};

TEST_F(ReducedFrameTest, ANodeShownOnlySmallDrawsTheFullPictureScaledIntoASmallerFrame) {
    // Every pass at full size, as before the engine knew what is shown.
    build();
    NodeDemand::getInstance()->setSkipping(false);
    const Ticked full = tick({});
    ASSERT_EQ(sizeOf(hsb), std::make_pair(OutputWidth, OutputHeight));
    NodeDemand::getInstance()->setSkipping(true);

    // Cases: the node shown, who else looks, and what frame it holds after the ticks: drawn
    // reduced, drawn whole for a reader but kept as a reduced copy, or whole.
    enum class Held { drawnReduced, keptCopy, whole };
    struct Case {
        const char* name;
        std::string* shown;
        std::vector<NodeDemand::Look> (*others)(const ReducedFrameTest&);
        Held held;
    };
    const std::vector<Case> cases = {
        {"HSB on a small card", &hsb, [](const ReducedFrameTest&) { return std::vector<NodeDemand::Look>{}; },
         Held::drawnReduced},
        {"pattern on a small card", &pattern, [](const ReducedFrameTest&) { return std::vector<NodeDemand::Look>{}; },
         Held::drawnReduced},
        {"pattern on a small card, read by HSB shown large", &pattern,
         [](const ReducedFrameTest& t) { return std::vector<NodeDemand::Look>{{t.hsb, 0, 0}}; }, Held::keptCopy},
        {"pattern on a small card and large in a window", &pattern,
         [](const ReducedFrameTest& t) { return std::vector<NodeDemand::Look>{{"preview:" + t.pattern, 0, 0}}; },
         Held::whole},
    };
    const int factor = NodeDemand::reduction(OutputWidth, OutputHeight, Card, Card * 9 / 16 + 1);
    ASSERT_EQ(factor, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        const std::string id = *c.shown;
        auto looks = c.others(*this);
        looks.push_back({id, Card, Card * 9 / 16 + 1});
        const Ticked ticked = tick(looks);
        const auto& fullPicture = id == hsb ? full.hsb : full.pattern;
        const auto& picture = id == hsb ? ticked.hsb : ticked.pattern;
        if (c.held == Held::whole) {
            EXPECT_EQ(sizeOf(id), std::make_pair(OutputWidth, OutputHeight));
            EXPECT_TRUE(picture == fullPicture) << "the full-size picture differs";
            continue;
        }
        EXPECT_EQ(sizeOf(id), std::make_pair(OutputWidth / factor, OutputHeight / factor));
        if (c.held == Held::keptCopy) {
            EXPECT_TRUE(ticked.hsb == full.hsb) << "the reader shown large did not read the full picture";
        } else {
            // The frame and its scaled input weigh less than one full frame.
            EXPECT_LE(ticked.bytes, full.bytes - static_cast<long long>(OutputWidth) * OutputHeight * 4 / 2);
        }
        EXPECT_LT(reducedError(picture, fullPicture, OutputWidth, OutputHeight, factor), 24.0)
            << "mean difference per channel";
    }
}

// A node's frame is made by its first pass, at the size planned for it: nodes nobody looks at
// hold none, and a chain seen only on small cards never holds a full-size one.
TEST_F(ReducedFrameTest, ANodeHoldsNoFrameUntilDrawnAndThenOnlyAtItsPlannedSize) {
    NodeDemand::getInstance()->setLooks({});
    const long long before = ofkit::liveTextures().bytes;
    build();
    const Ticked unseen = tick({});
    for (const std::string* id : {&pattern, &hsb}) EXPECT_FALSE(nodeFor(*id)->frame()->isAllocated());
    const long long full = static_cast<long long>(OutputWidth) * OutputHeight * 4;
    EXPECT_LE(unseen.bytes - before, full) << "the source's frame at most";

    const Ticked small = tick({{hsb, Card, Card * 9 / 16 + 1}});
    const int factor = NodeDemand::reduction(OutputWidth, OutputHeight, Card, Card * 9 / 16 + 1);
    for (const std::string* id : {&pattern, &hsb})
        EXPECT_EQ(sizeOf(*id), std::make_pair(OutputWidth / factor, OutputHeight / factor));
    EXPECT_FALSE(small.hsb.empty());
    EXPECT_LT(small.bytes - before, 2 * full) << "the source's frame and small ones";
}

TEST_F(ReducedFrameTest, ANodeShownLargeAfterSmallIsDrawnAtFullSizeInTheNextTick) {
    build();
    NodeDemand::getInstance()->setSkipping(false);
    const Ticked full = tick({});
    NodeDemand::getInstance()->setSkipping(true);

    // The whole chain on small cards shrinks; the last node shown large brings it all back whole:
    // what it reads is drawn whole for it in that tick (the pattern, still seen only small, keeps
    // a reduced copy), and shown large itself, the pattern holds its full picture in the next.
    build();
    tick({{pattern, Card, Card}, {hsb, Card, Card}});
    ASSERT_LT(sizeOf(pattern).first, OutputWidth);
    ASSERT_LT(sizeOf(hsb).first, OutputWidth);
    const uint64_t passes = nodeFor(hsb)->frameCounter;
    const Ticked large = tick({{pattern, Card, Card}, {hsb, 0, 0}}, 1);
    EXPECT_GT(nodeFor(hsb)->frameCounter, passes);
    EXPECT_LT(sizeOf(pattern).first, OutputWidth);
    EXPECT_EQ(sizeOf(hsb), std::make_pair(OutputWidth, OutputHeight));
    EXPECT_TRUE(large.hsb == full.hsb) << "the first full-size picture is not the full picture";
    const Ticked both = tick({{pattern, 0, 0}, {hsb, 0, 0}}, 1);
    EXPECT_EQ(sizeOf(pattern), std::make_pair(OutputWidth, OutputHeight));
    EXPECT_TRUE(both.pattern == full.pattern) << "the pattern's first full-size picture is not the full picture";
    EXPECT_TRUE(both.hsb == full.hsb) << "the full picture changed";
}

// Nodes nobody has needed for a few seconds (cards panned out of view) keep only a small copy of
// their picture in place of their full-size frames, and are drawn whole again once shown large; a
// paused node, and one below it, keep the pictures they hold, and so do nodes on a canvas still
// being panned (their cards show the pictures they have).
TEST_F(ReducedFrameTest, NodesNobodyNeedsForAWhileKeepOnlyASmallCopyAndAreDrawnWholeWhenShownAgain) {
    enum class Away { unseen, paused, onAMovingCanvas };
    for (const Away away : {Away::unseen, Away::paused, Away::onAMovingCanvas}) {
        SCOPED_TRACE(away == Away::unseen ? "unseen" : away == Away::paused ? "the pattern paused" : "panned");
        build();
        const Ticked full = tick({{pattern, 0, 0}, {hsb, 0, 0}});
        ASSERT_EQ(sizeOf(hsb), std::make_pair(OutputWidth, OutputHeight));
        if (away == Away::paused) nodeFor(pattern)->active = false;
        std::vector<NodeDemand::Look> looks;
        if (away == Away::onAMovingCanvas) looks = {{pattern, 0, 0, true}, {hsb, 0, 0, true}};
        const Ticked before = tick(looks, 2);
        EXPECT_EQ(sizeOf(hsb), std::make_pair(OutputWidth, OutputHeight)) << "let go at once";
        std::this_thread::sleep_for(std::chrono::milliseconds(3200));
        const Ticked idle = tick(looks, 1);
        if (away != Away::unseen) {
            for (const std::string* id : {&pattern, &hsb}) EXPECT_EQ(sizeOf(*id), std::make_pair(OutputWidth, OutputHeight));
            EXPECT_TRUE(idle.hsb == full.hsb) << "the picture changed";
            EXPECT_EQ(idle.bytes, before.bytes);
            continue;
        }
        for (const std::string* id : {&pattern, &hsb})
            EXPECT_EQ(sizeOf(*id), std::make_pair(OutputWidth / 8, OutputHeight / 8)) << *id;
        EXPECT_LE(idle.bytes, before.bytes - 2 * (static_cast<long long>(OutputWidth) * OutputHeight * 4 * 3 / 4));
        const Ticked back = tick({{pattern, 0, 0}, {hsb, 0, 0}}, 1);
        EXPECT_EQ(sizeOf(hsb), std::make_pair(OutputWidth, OutputHeight));
        EXPECT_EQ(sizeOf(pattern), std::make_pair(OutputWidth, OutputHeight));
        EXPECT_TRUE(back.hsb == full.hsb) << "not the full picture";
        EXPECT_TRUE(back.pattern == full.pattern) << "not the full picture";
    }
}

// A mixer shown large after its two input chains were seen only small mixes their full pictures
// in that very tick, whichever chain is drawn first.
TEST_F(ReducedFrameTest, AMixerShownLargeAfterSmallMixesFullPicturesAtOnce) {
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "second chain first" : "first chain first");
        std::string other, blend;
        const auto buildMix = [&] {
            build();
            const std::string otherSource = addCountingSource();
            other = addShaderOfType(ShaderTypeIsoFract);
            ASSERT_TRUE(connect(otherSource, other));
            blend = swapped ? blendBetween(other, hsb) : blendBetween(hsb, other);
            ASSERT_FALSE(blend.empty());
        };
        buildMix();
        NodeDemand::getInstance()->setSkipping(false);
        tick({});
        const std::vector<uint8_t> full = picture(blend);
        NodeDemand::getInstance()->setSkipping(true);

        buildMix();
        std::vector<NodeDemand::Look> looks;
        for (const std::string& id : {pattern, hsb, other, blend}) looks.push_back({id, Card, Card});
        tick(looks);
        ASSERT_LT(sizeOf(hsb).first, OutputWidth);
        ASSERT_LT(sizeOf(other).first, OutputWidth);
        looks.back() = {blend, 0, 0};
        tick(looks, 1);
        EXPECT_EQ(sizeOf(blend), std::make_pair(OutputWidth, OutputHeight));
        EXPECT_TRUE(picture(blend) == full) << "the first full-size mix is not the full mix";
    }
}

// A chain seen only small shrinks as a whole, each node to the largest size its own cards and its
// readers need; a node read whole (shown large, in a window, recorded) draws itself and all it
// reads at full size, with the full picture, while a branch beside it may still shrink. Of what it
// reads, the nodes seen only small keep a reduced copy once drawn.
TEST_F(ReducedFrameTest, AChainSeenOnlySmallShrinksAsAWholeAndAWholeReaderHasWhatItReadsDrawnWhole) {
    std::map<std::string, std::string> ids;
    const auto buildChain = [&] {
        build();  // source -> pattern -> hsb
        ids = {{"source", source}, {"pattern", pattern}, {"hsb", hsb}};
        ids["mirror"] = addShaderOfType(ShaderTypeMirror);
        ids["side"] = addShaderOfType(ShaderTypeHSB);
        ASSERT_TRUE(connect(hsb, ids["mirror"]));
        ASSERT_TRUE(connect(hsb, ids["side"]));
    };
    buildChain();
    NodeDemand::getInstance()->setSkipping(false);
    tick({});
    std::map<std::string, std::vector<uint8_t>> full;
    for (const auto& [name, id] : ids) full[name] = picture(id);
    NodeDemand::getInstance()->setSkipping(true);

    // A look: the node, the card's size (0 x 0: large) and the owner it is shown under.
    struct Shown {
        const char* node;
        int width, height;
        const char* owner;
    };
    const Shown small[] = {{"pattern", Card, Card * 9 / 16 + 1, ""}, {"hsb", Card, Card * 9 / 16 + 1, ""},
                           {"mirror", Card, Card * 9 / 16 + 1, ""}};
    struct Case {
        const char* name;
        std::vector<Shown> more;                // besides every chain node on a small card
        std::map<std::string, int> divisors;    // of the frames the shown nodes and all they read hold
    };
    // The chain above a node shown large is drawn whole and, seen only small, keeps reduced copies.
    const std::vector<Case> cases = {
        {"every node on a small card", {}, {{"source", 1}, {"pattern", 4}, {"hsb", 4}, {"mirror", 4}}},
        {"the last node shown large", {{"mirror", 0, 0, ""}}, {{"source", 1}, {"pattern", 4}, {"hsb", 4}, {"mirror", 1}}},
        {"the last node in an output window", {{"mirror", 0, 0, "preview:"}},
         {{"source", 1}, {"pattern", 4}, {"hsb", 4}, {"mirror", 1}}},
        {"a branch read by a node shown large", {{"side", 0, 0, ""}},
         {{"source", 1}, {"pattern", 4}, {"hsb", 4}, {"mirror", 4}, {"side", 1}}},
        {"a branch read by a node on a larger card", {{"side", 100, 57, ""}},
         {{"source", 1}, {"pattern", 2}, {"hsb", 2}, {"mirror", 4}, {"side", 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        buildChain();
        std::vector<NodeDemand::Look> looks;
        for (const Shown& shown : small) looks.push_back({ids.at(shown.node), shown.width, shown.height});
        for (const Shown& shown : c.more) looks.push_back({shown.owner + ids.at(shown.node), shown.width, shown.height});
        tick(looks);
        for (const auto& [name, divisor] : c.divisors) {
            SCOPED_TRACE(name);
            EXPECT_EQ(sizeOf(ids.at(name)), std::make_pair(OutputWidth / divisor, OutputHeight / divisor));
            if (divisor == 1) {
                EXPECT_TRUE(picture(ids.at(name)) == full.at(name)) << "not the full picture";
                continue;
            }
            EXPECT_LT(reducedError(picture(ids.at(name)), full.at(name), OutputWidth, OutputHeight, divisor), 24.0)
                << "mean difference per channel";
        }
    }

    // A recording (one of the engine's own readers) takes the last node whole, and all it reads.
    buildChain();
    std::vector<NodeDemand::Look> looks;
    for (const Shown& shown : small) looks.push_back({ids.at(shown.node), shown.width, shown.height});
    tick(looks, 1);
    std::vector<std::shared_ptr<Connectable>> nodes;
    for (const auto& [name, id] : ids) nodes.push_back(nodeFor(id));
    auto* demand = NodeDemand::getInstance();
    demand->plan(nodes, {ids.at("mirror")}, OutputWidth, OutputHeight);
    for (const char* name : {"pattern", "hsb", "mirror"})
        EXPECT_EQ(demand->frameSize(*nodeFor(ids.at(name)), OutputWidth, OutputHeight),
                  std::make_pair(OutputWidth, OutputHeight))
            << name;
    demand->plan(nodes, {}, OutputWidth, OutputHeight);
    EXPECT_EQ(demand->frameSize(*nodeFor(ids.at("pattern")), OutputWidth, OutputHeight),
              std::make_pair(OutputWidth / 4, OutputHeight / 4));
}

// A chain drawn whole for a reader shown large, or of kinds drawn only at full size, but seen only
// on small cards holds no full-size frame between ticks: each node draws into a frame lent for
// the tick and keeps a copy scaled down as the registry scales a whole picture for the cards, so
// the chain holds no more full-size frames however long it grows, and the cards show the very
// pixels they showed of the whole frame. Brought whole again (shown large, paused) a node draws
// its full picture at once.
TEST_F(ReducedFrameTest, ANodeDrawnWholeButSeenOnlySmallKeepsOnlyAReducedCopy) {
    ASSERT_FALSE(findShaderKind(ShaderTypeDoubleBlur)->reducible);
    std::vector<std::string> chain;  // the pattern, HSB and the blurs, in order
    const auto buildChain = [&](int blurs) {
        build();  // source -> pattern -> hsb
        chain = {pattern, hsb};
        for (int i = 0; i < blurs; ++i) {
            chain.push_back(addShaderOfType(ShaderTypeDoubleBlur));
            ASSERT_TRUE(connect(chain[chain.size() - 2], chain.back()));
        }
    };
    const auto smallCards = [&] {
        std::vector<NodeDemand::Look> looks;
        for (const auto& id : chain) looks.push_back({id, Card, Card});
        return looks;
    };
    const int factor = NodeDemand::reduction(OutputWidth, OutputHeight, Card, Card);
    ASSERT_EQ(factor, 4);
    const int width = OutputWidth / factor, height = OutputHeight / factor;
    const long long fullFrame = static_cast<long long>(OutputWidth) * OutputHeight * 4;

    // Every node whole, and each picture scaled down as the registry copies it for a small card.
    constexpr int Blurs = 6;
    buildChain(Blurs);
    NodeDemand::getInstance()->setSkipping(false);
    tick({});
    // By place in the chain (each build makes new ids).
    std::vector<std::vector<uint8_t>> full, scaled;
    ofFbo copy;
    copy.allocate(width, height, GL_RGBA);
    for (const auto& id : chain) {
        full.push_back(picture(id));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, nodeFor(id)->frame()->getIdDrawBuffer());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copy.getId());
        glBlitFramebuffer(0, 0, OutputWidth, OutputHeight, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        ofPixels pixels;
        copy.readToPixels(pixels);
        scaled.emplace_back(pixels.getData(), pixels.getData() + pixels.size());
    }
    NodeDemand::getInstance()->setSkipping(true);

    // On small cards: only the scaled copies are kept, and a longer chain adds no full-size frame.
    buildChain(1);
    const long long shortChain = tick(smallCards()).bytes;
    buildChain(Blurs);
    const long long longChain = tick(smallCards()).bytes;
    EXPECT_LT(longChain - shortChain, fullFrame) << "the longer chain holds full-size frames";
    for (size_t i = 0; i < chain.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sizeOf(chain[i]), std::make_pair(width, height));
        EXPECT_TRUE(picture(chain[i]) == scaled[i]) << "not the picture the cards showed of the whole frame";
    }

    // Brought whole again: the node (and, for a pause, every node below it) holds its full picture
    // in the first tick; the others keep their copies.
    const size_t middle = chain.size() / 2;
    struct Case {
        const char* name;
        bool pause;       // else shown large
        size_t firstWhole, lastWhole;
    };
    const Case cases[] = {
        {"shown large", false, middle, middle},
        {"paused", true, middle, chain.size() - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        buildChain(Blurs);
        auto looks = smallCards();
        tick(looks);
        ASSERT_EQ(sizeOf(chain[middle]), std::make_pair(width, height));
        if (c.pause)
            nodeFor(chain[middle])->active = false;
        else
            looks.push_back({chain[middle], 0, 0});
        tick(looks, 1);
        for (size_t i = 0; i < chain.size(); ++i) {
            SCOPED_TRACE(i);
            const bool whole = i >= c.firstWhole && i <= c.lastWhole;
            EXPECT_EQ(sizeOf(chain[i]), whole ? std::make_pair(OutputWidth, OutputHeight) : std::make_pair(width, height));
            EXPECT_TRUE(picture(chain[i]) == (whole ? full : scaled)[i]) << "not the expected picture";
        }
    }
}

// A chain of kinds drawn only at full size, on small cards in turn below a node in an output
// window: each node draws whole in its turn and keeps its full-size frame only until the node
// below has drawn from it, then only its cards' copy, so the chain holds full-size frames only
// where the wave of turns stands; and the cards show the very pixels they show with every card
// drawn every tick.
TEST_F(ReducedFrameTest, AChainInTurnHoldsFullSizeFramesOnlyWhereItsTurnsStand) {
    constexpr int Blurs = 6, Ticks = 3 * Blurs;
    std::vector<std::string> blurs;
    const auto run = [&](bool turns) {
        build();  // source -> pattern -> hsb
        blurs.clear();
        std::string above = hsb;
        for (int i = 0; i < Blurs; ++i) {
            blurs.push_back(addShaderOfType(ShaderTypeDoubleBlur));
            EXPECT_TRUE(connect(above, blurs.back()));
            above = blurs.back();
        }
        std::vector<NodeDemand::Look> looks{{"preview:" + hsb, 0, 0}};
        for (const auto& id : blurs) {
            looks.push_back({id, Card, Card * 9 / 16 + 1, false, turns ? NodeDemand::Need::inTurn : NodeDemand::Need::audience});
            vlr_register_shared_texture(id.c_str());
        }
        NodeDemand::getInstance()->setFixedTurns(1);
        tick(looks, Ticks);
        std::vector<std::vector<uint8_t>> shown;
        for (const auto& id : blurs) {
            shown.push_back(readShared(id));
            vlr_unregister_shared_texture(id.c_str());
        }
        return shown;
    };
    const auto everyTick = run(false);
    const auto inTurn = run(true);
    int whole = 0;
    for (const auto& id : blurs) whole += sizeOf(id) == std::make_pair(OutputWidth, OutputHeight) ? 1 : 0;
    EXPECT_LE(whole, 2) << "full-size frames behind the turns";
    for (int i = 0; i < Blurs; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(everyTick[i].empty());
        EXPECT_TRUE(inTurn[i] == everyTick[i]) << "the card shows another picture";
    }
}

// A pause stops the passes of the node and of everything below it. A picture one of them drew
// reduced is drawn once more, at full size, in the tick that finds it paused: shown whole later
// (an output window), it is the full picture of the moment of pausing, and no pass runs after.
TEST_F(ReducedFrameTest, ANodeStoppedByAPauseWhileDrawnReducedIsDrawnWholeOnceAndNoMore) {
    std::string generator;
    const auto buildWithGenerator = [&] {
        build();
        generator = "paused-isofractal";
        auto* sources = VideoSourceService::getInstance();
        sources->addVideoSource(sources->makeShaderSource(ShaderSourceTypeIsoFract, generator, nlohmann::json(0), {}),
                                generator, nlohmann::json(0));
    };
    buildWithGenerator();
    NodeDemand::getInstance()->setSkipping(false);
    tick({});
    const std::vector<uint8_t> fullHsb = picture(hsb), fullGenerator = picture(generator);
    NodeDemand::getInstance()->setSkipping(true);

    struct Case {
        const char* name;
        std::string* shown;
        std::string* paused;
        const std::vector<uint8_t>* fullPicture;
    };
    const std::vector<Case> cases = {
        {"HSB paused", &hsb, &hsb, &fullHsb},
        {"HSB below the paused pattern", &hsb, &pattern, &fullHsb},
        {"Isofractal source paused", &generator, &generator, &fullGenerator},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        buildWithGenerator();
        const std::string id = *c.shown;
        const NodeDemand::Look small{id, Card, Card};
        tick({small});
        ASSERT_LT(sizeOf(id).first, OutputWidth) << "not drawn reduced";
        nodeFor(*c.paused)->active = false;
        tick({small}, 1);
        const uint64_t passes = nodeFor(id)->frameCounter;
        tick({small, {"preview:" + id, 0, 0}});
        EXPECT_EQ(nodeFor(id)->frameCounter, passes) << "drawn again while paused";
        EXPECT_EQ(sizeOf(id), std::make_pair(OutputWidth, OutputHeight));
        EXPECT_TRUE(picture(id) == *c.fullPicture) << "not the full picture";
    }

    // Below a source that counts its ticks, the paused node keeps the count of the tick that found
    // it paused, while the source counts on.
    resetGraph();
    const std::string counter = addCountingSource(), effect = addShaderOfType(ShaderTypeHSB);
    ASSERT_TRUE(connect(counter, effect));
    auto counting = std::dynamic_pointer_cast<CountingSource>(nodeFor(counter));
    ASSERT_TRUE(counting);
    tick({{effect, Card, Card}});
    ASSERT_LT(sizeOf(effect).first, OutputWidth);
    nodeFor(effect)->active = false;
    loop().tick();
    const int pausedAt = counting->updates.load();
    tick({{effect, 0, 0}});
    EXPECT_GT(counting->updates.load(), pausedAt);
    ASSERT_EQ(sizeOf(effect), std::make_pair(OutputWidth, OutputHeight));
    const auto pixels = picture(effect);
    const std::pair<int, int> places[] = {{0, 0}, {OutputWidth / 2, OutputHeight / 2}, {OutputWidth - 1, OutputHeight - 1}};
    for (const auto& [x, y] : places)
        EXPECT_EQ(decodeCount(pixelOf(pixels, OutputWidth, x, y)), pausedAt) << x << ", " << y;
}

// The turns' budget against ticks of a given work, each tick drawing turns of one cost while its
// credit lasts (as the plan takes them): the audience keeps at least 1 / (1 + TurnShare) of the rate
// it has without turns (its full rate while the frame period has room), every turn comes within a
// few ticks of its cost's share, and a tick that ran long once weighs a bounded amount.
TEST(TurnBudgetTest, TurnsTakeTheirShareOfTheTickAndEachComesNowAndThen) {
    struct Case {
        const char* name;
        double work, turnCost;  // seconds
    };
    const Case cases[] = {
        {"a busy engine, turns a third of its work", 0.040, 0.015},
        {"a busy engine, a turn dearer than many ticks", 0.100, 0.300},
        {"an engine with room in the frame period", 0.004, 0.002},
        {"turns dearer than the room left", 0.010, 0.030},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TurnBudget budget;
        double work = 0, turns = 0;
        int gap = 0, longestGap = 0;
        constexpr int Ticks = 600;
        for (int tick = 0; tick < Ticks; ++tick) {
            const double credit = budget.begin();
            double spent = 0;
            while (credit - spent > 0) spent += c.turnCost;
            longestGap = std::max(longestGap, gap = spent > 0 ? 0 : gap + 1);
            budget.end(c.work + spent, spent);
            if (tick >= 60) {  // settled
                work += c.work;
                turns += spent;
            }
        }
        const double rate = work / (work + turns);  // of the audience's rate without turns
        const double room = std::max(0.0, TurnBudget::FramePeriod - c.work);
        if (c.work < TurnBudget::FramePeriod && turns / (Ticks - 60) <= room)
            EXPECT_LE(c.work + turns / (Ticks - 60), TurnBudget::FramePeriod) << "the audience lost frames";
        else
            EXPECT_GE(rate, 1 / (1 + TurnBudget::TurnShare) - 0.01) << "the turns took more than their share";
        EXPECT_GT(turns, 0.0);
        const double perTick = std::max(TurnBudget::TurnShare * c.work, TurnBudget::IdleShare * room);
        EXPECT_LE(longestGap, int(std::ceil(c.turnCost / perTick)) + 1) << "a turn waited too long";
    }

    // A tick that compiled a workspace's programs for seconds weighs as a long one at most.
    TurnBudget budget;
    budget.begin();
    budget.end(8.0, 0);
    EXPECT_LE(budget.budget(), TurnBudget::TurnShare * TurnBudget::LongestTick + 1e-9);
}

}  // namespace
}  // namespace runtimetest
