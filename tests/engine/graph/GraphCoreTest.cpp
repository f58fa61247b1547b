// The graph core: nodes and their upstream searches, connections, the frame traversal with its
// bypass and optional post-effects, feedback rings, live source editing and the Isofractal kind.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "engine/graph/Strand.h"
#include "engine/model/Constants.h"
#include "engine/model/GlobalTimeParameters.h"
#include "engine/model/ParameterService.h"
#include "engine/shaders/effects/FeedbackShader.h"
#include "engine/shaders/generators/IsoFractShader.h"
#include "platform/kit/ofLog.h"
#include "platform/kit/ofUtils.h"
#include "tests/engine/graph/GraphTestSupport.h"

using namespace graphtest;

namespace {

// Wires small graphs of sources, probes and real shaders, runs passes with processFrame, and
// judges them by the journal of drawn ids, by node counters and by pixels read back from the
// outputs. A source whose colour or buffer is changed needs update() before the next pass shows
// it. The feedback tests use rings that must be registered and assigned to a reader before they
// record. The editing tests replace a fragment source at run time and check that a failed compile
// leaves the running program in place.
std::set<std::array<int, 4>> distinctColors(const ofFbo& fbo) {
    ofPixels pixels;
    fbo.readToPixels(pixels);
    std::set<std::array<int, 4>> colors;
    for (size_t y = 0; y < pixels.getHeight(); ++y)
        for (size_t x = 0; x < pixels.getWidth(); ++x) {
            auto c = pixels.getColor(x, y);
            colors.insert({c.r, c.g, c.b, c.a});
        }
    return colors;
}

// Compares exactly, with no tolerance. Sizes are checked first because the loops run over the
// first picture's dimensions and would read outside a smaller second one.
bool samePicture(const ofFbo& a, const ofFbo& b) {
    ofPixels pa, pb;
    a.readToPixels(pa);
    b.readToPixels(pb);
    if (pa.getWidth() != pb.getWidth() || pa.getHeight() != pb.getHeight()) return false;
    for (size_t y = 0; y < pa.getHeight(); ++y)
        for (size_t x = 0; x < pa.getWidth(); ++x)
            if (pa.getColor(x, y) != pb.getColor(x, y)) return false;
    return true;
}

}  // namespace

using ConnectableTest = GraphTest;

TEST_F(ConnectableTest, UpstreamSearchIsDepthFirstBySlotAndEndsOnCycles) {
    auto v1 = addSource();
    auto v2 = addSource();
    auto s0 = addProbe();
    auto mixer = addProbe();
    connect(v1, s0);
    connect(s0, mixer, 0);
    connect(v2, mixer, 1);
    // A match deep in slot 0's branch wins over a direct match on slot 1.
    EXPECT_EQ(mixer->findUpstreamOfType(ConnectableType_Source), v1);
    EXPECT_TRUE(mixer->hasUpstreamOfType(ConnectableType_Shader));
    // The settings come from the source that the search finds, so slot 0's branch decides here too
    // and v2's settings are passed over.
    EXPECT_EQ(mixer->sourceSettings(), v1->videoSourceSettings);

    auto lone = addProbe();
    EXPECT_FALSE(lone->hasUpstreamOfType(ConnectableType_Source));
    EXPECT_EQ(lone->findUpstreamOfType(ConnectableType_Source), nullptr);
    // With no source upstream the node still gets usable settings, the defaults with a width of
    // 720, rather than null.
    auto defaults = lone->sourceSettings();
    ASSERT_TRUE(defaults);
    EXPECT_FLOAT_EQ(defaults->width->value, 720.0f);

    auto a = addProbe();
    auto b = addProbe();
    connect(a, b);
    connect(b, a);
    // The two nodes feed each other and no source exists, so the search can end only by noticing
    // nodes it has already visited.
    EXPECT_FALSE(a->hasUpstreamOfType(ConnectableType_Source));
}

TEST_F(ConnectableTest, InputFrameOutputSlotsAndConnectionList) {
    auto a = addProbe();
    auto b = addProbe();
    auto c = addProbe();
    EXPECT_EQ(c->inputFrame(), nullptr);
    auto intoSlot1 = connect(a, c, 1);
    EXPECT_EQ(c->inputFrame(), a->output);  // the lowest connected slot
    auto intoSlot0 = connect(b, c, 0);
    auto out1 = connect(c, a, 0);
    auto out2 = connect(c, b, 1);
    EXPECT_EQ(c->inputFrame(), b->output);
    // Inputs come first, ordered by slot and not by when they were made: intoSlot1 was connected
    // before intoSlot0 but is listed after it. The outputs follow.
    EXPECT_EQ(c->connections(), (std::vector<std::shared_ptr<Connection>>{intoSlot0, intoSlot1, out1, out2}));

    EXPECT_FALSE(c->hasOutputConnections(AuxOutputSlot));
    // Slot 0 of a already holds out1, and a second cable into an occupied input would break the
    // first. Slot 3 is free, so only the aux output changes.
    auto aux = connect(c, a, 3, AuxOutputSlot);
    EXPECT_TRUE(c->hasOutputConnections(AuxOutputSlot));
    chainer().removeConnection(aux->id);
    EXPECT_FALSE(c->hasOutputConnections(AuxOutputSlot));
}

TEST_F(ConnectableTest, ConnectionKeepsSlotOrderAndWritesItsJson) {
    auto a = addProbe();
    auto b = addProbe();
    // The last two arguments are the output slot and then the input slot. Using 2 and 3 makes a
    // swap of the two visible, both in the fields and in the JSON.
    Connection connection(a, b, 0, 2, 3);
    EXPECT_EQ(connection.outputSlot, 2);
    EXPECT_EQ(connection.inputSlot, 3);
    // 36 characters is the length of a UUID written with its hyphens.
    EXPECT_EQ(connection.id.size(), 36u);
    auto j = connection.serialize();
    EXPECT_EQ(j["outputSlot"], 2);
    EXPECT_EQ(j["inputSlot"], 3);
    EXPECT_EQ(j["start"], a->id());
    EXPECT_EQ(j["end"], b->id());
    EXPECT_EQ(j["id"], connection.id);
    EXPECT_EQ(j["type"], 0);
}

TEST_F(ConnectableTest, NodeColourAndNameFollowTheTables) {
    EXPECT_EQ(nodeColorIndex("Isofractal"), 0);
    // The expected indices agree with the sum of the name's bytes modulo 8: the letters of Mirror
    // add up to 635, which is 79 * 8 + 3.
    EXPECT_EQ(nodeColorIndex("Mirror"), 3);
    EXPECT_EQ(nodeColorIndex(""), 0);
    EXPECT_EQ(nodeColorIndex("\xff"), 7);  // a negative byte sum still lands in 0..7
    auto probe = addProbe();
    EXPECT_EQ(probe->name(), "Select Shader");
    // ImGui shows only the text before ## but hashes the whole label, so the id keeps nodes of the
    // same name apart.
    EXPECT_EQ(probe->imguiLabel(), "Select Shader##" + probe->id());
    // The node carries the chain of post-effects (HSB first), saved with their types.
    const auto saved = probe->serialize();
    ASSERT_TRUE(saved.contains("optionalShaders"));
    EXPECT_EQ(saved["optionalShaders"][0]["type"], 1);
}

using TraversalTest = GraphTest;

TEST_F(TraversalTest, RendersDepthFirstParentBeforeChildrenAndFollowsOnlySlotZero) {
    auto source = addSource();
    auto a = addProbe({0, 255, 0, 255});
    auto b = addProbe();
    auto c = addProbe();
    auto d = addProbe();
    auto e = addProbe();
    connect(source, a);
    connect(a, b);
    connect(b, c);
    connect(a, d);
    connect(a, e, 1);  // a mixer's second input: not followed

    chainer().processFrame();
    // b's whole branch, down to c, is finished before a's second child d is drawn. a itself is
    // drawn once although two cables leave it for a slot 0.
    EXPECT_EQ(journal, (std::vector<std::string>{a->id(), b->id(), c->id(), d->id()}));
    // The counter is not the number of journal entries: a is listed once, yet its counter reads 2
    // after this single pass.
    EXPECT_EQ(a->frameCounter, 2u);
    // e has a cable in slot 1 only, so no slot 0 path reaches it and it stays undrawn.
    EXPECT_EQ(e->frameCounter, 0u);
    EXPECT_EQ(pixelAt(*a->output, 1, 1), (std::array<int, 4>{0, 255, 0, 255}));
}

TEST_F(TraversalTest, InactiveHeadDrawsNothingBelowIt) {
    auto source = addSource();
    auto a = addProbe();
    auto b = addProbe();
    connect(source, a);
    connect(a, b);
    a->active = false;
    chainer().processFrame();
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(a->frameCounter, 0u);
    // b is active itself; it stays undrawn because the walk stops at its inactive parent.
    EXPECT_EQ(b->frameCounter, 0u);
}

TEST_F(TraversalTest, InactiveSourceLeavesTransparentOutputsExceptAlwaysShadeKinds) {
    auto source = addSource();
    auto a = addProbe({0, 255, 0, 255});
    auto switcher = addProbe({255, 255, 0, 255}, /*always=*/true);
    connect(source, a);
    connect(a, switcher);
    source->active = false;
    chainer().processFrame();
    EXPECT_EQ(journal, std::vector<std::string>{switcher->id()});
    // a was skipped, so its output must read as transparent and not as its own green or as
    // leftover content.
    EXPECT_EQ(pixelAt(*a->output, 1, 1), (std::array<int, 4>{0, 0, 0, 0}));
    // The always-shading node is drawn in spite of the inactive source and learns of it through
    // this flag.
    EXPECT_TRUE(switcher->sourceInactive);
    auto* parameters = ParameterService::getInstance();
    // A skipped node's parameters still count as in use. The static cast is valid because addProbe
    // gives its nodes ProbeSettings.
    EXPECT_TRUE(std::count(parameters->parametersInUse.begin(), parameters->parametersInUse.end(),
                           std::static_pointer_cast<ProbeSettings>(a->shaderSettings)->amount));
}

TEST_F(TraversalTest, BypassCopiesTheInputUnscaled) {
    auto source = addSource({200, 40, 10, 255});
    // A real generator is used here because it would paint its own pattern if the bypass failed,
    // and the comparison with the source would then differ.
    auto iso = chainer().addShaderByType(ShaderTypeIsoFract);
    ASSERT_TRUE(iso);
    connect(source, iso);
    iso->bypassed = true;
    chainer().processFrame();
    EXPECT_TRUE(samePicture(*iso->output, *source->outputFbo));

    // A smaller input is drawn at (0, 0) at its own size; the rest of the output stays transparent.
    source->outputFbo->allocate(Width / 2, Height / 2, GL_RGBA);
    // Reallocating the buffer discards its picture, so the source has to paint its colour again
    // before the pass copies it.
    source->update();
    chainer().processFrame();
    EXPECT_EQ(pixelAt(*iso->output, 2, 2), (std::array<int, 4>{200, 40, 10, 255}));
    EXPECT_EQ(pixelAt(*iso->output, Width - 2, Height - 2), (std::array<int, 4>{0, 0, 0, 0}));
}

TEST_F(TraversalTest, EnabledOptionalEffectsRunInListOrderOnTheNodesOutput) {
    auto source = addSource();
    auto node = addProbe({0, 255, 0, 255});
    connect(source, node);
    std::vector<std::string> effects;
    // The effects write to a journal of their own, which keeps their order apart from that of the
    // graph's nodes.
    auto first = std::make_shared<ProbeShader>(generateId(), std::array<int, 4>{255, 0, 255, 255}, &effects);
    auto second = std::make_shared<ProbeShader>(generateId(), std::array<int, 4>{10, 20, 30, 255}, &effects);
    auto skipped = std::make_shared<ProbeShader>(generateId(), std::array<int, 4>{1, 1, 1, 255}, &effects);
    for (auto& e : {first, second, skipped}) e->isOptional = true;
    // The disabled effect stands between the two enabled ones, so the test shows both that it is
    // passed over and that the list order holds around it.
    node->optionalShaders = {first, skipped, second};
    first->optionalEnabled = true;
    second->optionalEnabled = true;

    chainer().processFrame();
    EXPECT_EQ(effects, (std::vector<std::string>{first->id(), second->id()}));
    // The node paints green, first paints over it and second paints last, so second's colour is
    // what remains.
    EXPECT_EQ(pixelAt(*node->output, 3, 3), (std::array<int, 4>{10, 20, 30, 255}));

    // Restored by position: 3 elements change the first three, the rest keep their state.
    nlohmann::json entry = {{"optionalShaders", nlohmann::json::array({{{"enabled", false}}, {{"enabled", true}}, 7})}};
    // The entry's third element is the number 7 and not an object, so second, which stands at that
    // position, keeps the state it had.
    node->loadOptionalShaders(entry);
    EXPECT_FALSE(first->optionalEnabled);
    EXPECT_TRUE(skipped->optionalEnabled);
    EXPECT_TRUE(second->optionalEnabled);
    // The effects were given the address of the local journal, so they are taken off the node
    // before that vector goes out of scope.
    node->optionalShaders.clear();
}

TEST_F(TraversalTest, ClearOnDisconnectClearsOnlyAShaderThatLostItsMainInput) {
    auto source = addSource();
    auto a = addProbe({0, 255, 0, 255});
    auto b = addProbe();
    auto main = connect(source, a);
    auto side = connect(b, a, 1);
    chainer().processFrame();
    chainer().removeConnection(side->id);
    // Losing the slot 1 cable leaves the picture alone: the green channel is still full without
    // another pass.
    EXPECT_EQ(pixelAt(*a->output, 1, 1)[1], 255);
    chainer().removeConnection(main->id);
    // Losing the slot 0 cable clears the output at once; no pass runs between the removal and this
    // read.
    EXPECT_EQ(pixelAt(*a->output, 1, 1), (std::array<int, 4>{0, 0, 0, 0}));
}

using FeedbackRingTest = GraphTest;

TEST_F(FeedbackRingTest, ReturnsThePictureFromNPushesAgo) {
    auto ring = std::make_shared<FeedbackSource>("ring-under-test", VideoSourceSettings::makeDefault());
    auto* rings = FeedbackSourceService::getInstance();
    rings->registerFeedbackSource(ring);

    auto picture = std::make_shared<ofFbo>();
    picture->allocate(Width, Height, GL_RGBA);
    // Never assigned: pushes record nothing and reads answer the 1 by 1 empty buffer.
    ring->pushFrame(picture);
    EXPECT_TRUE(ring->frames.empty());
    EXPECT_EQ(ring->writeIndex, 0);
    EXPECT_EQ(ring->getFbo(5)->getWidth(), 1.0f);

    // Assigning a reader is what makes the ring allocate and record; registering it was not enough
    // for the push above.
    rings->assignFeedbackSource("reader", ring);
    // The ring holds 30 pictures and gets 31, so the last push replaces the first and pushes 2 to
    // 31 remain. The red channel carries the push number, which lets a pixel tell which picture
    // was read.
    for (int push = 1; push <= 31; ++push) {
        picture->begin();
        ofClear(push, 0, 0, 255);
        picture->end();
        ring->pushFrame(picture);
    }
    // delay d reads the picture pushed 30 - d pushes ago.
    EXPECT_EQ(pixelAt(*ring->getFbo(29), 0, 0)[0], 31);
    EXPECT_EQ(pixelAt(*ring->getFbo(0), 0, 0)[0], 2);
    // Delay 20 means 30 - 20 = 10 pushes ago, counting the latest as 1, so the picture is number
    // 31 - 9 = 22.
    EXPECT_EQ(pixelAt(*ring->getFbo(20), 0, 0)[0], 22);
    // A negative delay wraps round the ring: -1 reads the same picture as 29.
    EXPECT_EQ(pixelAt(*ring->getFbo(-1), 0, 0)[0], 31);

    // Two readers keep the buffers until the last lets go.
    rings->assignFeedbackSource("second reader", ring);
    rings->unassignFeedbackSource("reader");
    EXPECT_FALSE(ring->frames.empty());
    rings->unassignFeedbackSource("second reader");
    EXPECT_TRUE(ring->frames.empty());
    // The service outlives the test, so the ring is taken out of it again by hand.
    rings->removeFeedbackSource(ring->id);
}

TEST_F(FeedbackRingTest, RebuildsWhenOnlyTheHeightChanges) {
    auto ring = std::make_shared<FeedbackSource>("ring-resize", VideoSourceSettings::makeDefault());
    auto* rings = FeedbackSourceService::getInstance();
    rings->registerFeedbackSource(ring);
    rings->assignFeedbackSource("resize reader", ring);
    auto picture = std::make_shared<ofFbo>();
    picture->allocate(Width, Height, GL_RGBA);
    ring->pushFrame(picture);
    ASSERT_EQ(static_cast<int>(ring->frames.front()->getHeight()), Height);

    // The width stays as it was, so a ring that compared widths alone would keep its old buffers
    // and fail the height check below.
    LayoutStateService::getInstance()->setCustomResolution(Width, Height * 2);
    // The new size takes effect on the next push, not when the resolution is set.
    ring->pushFrame(picture);
    EXPECT_EQ(static_cast<int>(ring->frames.front()->getWidth()), Width);
    EXPECT_EQ(static_cast<int>(ring->frames.front()->getHeight()), Height * 2);
    rings->unassignFeedbackSource("resize reader");
    rings->removeFeedbackSource(ring->id);
}

TEST_F(FeedbackRingTest, FeedbackEffectReadsItsOwnOutputFromEarlierTicks) {
    auto source = addSource({0, 0, 0, 255});
    auto feedback = std::dynamic_pointer_cast<FeedbackShader>(chainer().addShaderByType(ShaderTypeFeedback));
    ASSERT_TRUE(feedback);
    ASSERT_TRUE(feedback->shader.isLoaded());
    connect(source, feedback);
    auto& s = *feedback->feedbackSettings;
    // In this mode the effect reads a ring that goes on recording, unlike the frozen capture of
    // the Original mode.
    s.source->setValue(FeedbackSourceMode_Feedback);
    s.delayAmount->setValue(28);  // delay 0: the picture of 30 ticks ago
    EXPECT_EQ(feedback->delay(), 0);
    s.delayAmount->setValue(0);
    EXPECT_EQ(feedback->delay(), 28);
    // The delay is 28 minus the amount, so a larger amount reads an older picture: 28 - 20 = 8,
    // which is 30 - 8 = 22 ticks back.
    s.delayAmount->setValue(20);
    EXPECT_EQ(feedback->delay(), 8);

    chainer().processFrame();
    EXPECT_EQ(feedback->source, feedback->feedbackDestination);
    EXPECT_TRUE(feedback->feedbackDestination->isAssigned());
    EXPECT_EQ(feedback->feedbackDestination->frames.size(), 30u);
    // One pass pushes one picture into slot 0 and moves the write index on to 1.
    EXPECT_EQ(feedback->feedbackDestination->writeIndex, 1);

    // Unfed: nothing assigned under its id, it reads the default ring.
    auto unfed = std::dynamic_pointer_cast<FeedbackShader>(chainer().addShaderByType(ShaderTypeFeedback));
    // The source is chosen by a direct call because no cable leads to this node and no pass is run
    // for it.
    unfed->selectSource();
    EXPECT_EQ(unfed->source, FeedbackSourceService::getInstance()->defaultSource);
    EXPECT_EQ(FeedbackSourceService::getInstance()->assignments.count(unfed->id()), 0u);
}

using IsoFractTest = GraphTest;

TEST_F(IsoFractTest, RendersAPictureThatChangesWithTime) {
    auto source = addSource({0, 0, 0, 255});
    auto iso = std::dynamic_pointer_cast<IsoFractShader>(chainer().addShaderByType(ShaderTypeIsoFract));
    ASSERT_TRUE(iso);
    ASSERT_TRUE(iso->shader.isLoaded());
    EXPECT_FLOAT_EQ(iso->isoFractSettings->delta->value, 1.0f);
    EXPECT_FLOAT_EQ(iso->isoFractSettings->gamma->value, -2.0f);
    EXPECT_EQ(iso->color, NodeColorPalette[0]);
    connect(source, iso);

    auto& time = GlobalTimeParameters::getInstance()->time;
    time->setValue(1.0f);
    chainer().processFrame();
    // More than ten colours shows that a pattern was drawn, which a cleared or evenly filled
    // output would not give.
    EXPECT_GT(distinctColors(*iso->output).size(), 10u);
    auto before = std::make_shared<ofFbo>();
    before->allocate(Width, Height, GL_RGBA);
    // The next pass draws over the node's output, so the first picture is copied into a buffer of
    // its own before the time changes.
    before->begin();
    iso->output->draw(0, 0);
    before->end();

    time->setValue(7.5f);
    chainer().processFrame();
    EXPECT_FALSE(samePicture(*before, *iso->output));
}

TEST_F(IsoFractTest, RenderingIntoAnotherCanvasCopiesIntoTheOutput) {
    // The shader is built and shaded by direct calls, with no cables and no pass, so its output
    // gets its size from shade() alone.
    auto iso = std::dynamic_pointer_cast<IsoFractShader>(chainer().makeShader(ShaderTypeIsoFract, generateId(), 0));
    ASSERT_TRUE(iso);
    auto input = std::make_shared<ofFbo>();
    input->allocate(20, 10, GL_RGBA);
    auto canvas = std::make_shared<ofFbo>();
    canvas->allocate(20, 10, GL_RGBA);
    // The canvas is a buffer other than the node's own output. The node must still end up with the
    // same picture in its output, at the canvas size of 20 by 10.
    iso->shade(input, canvas);
    ASSERT_TRUE(iso->output->isAllocated());
    EXPECT_EQ(iso->output->getWidth(), 20.0f);
    EXPECT_TRUE(samePicture(*iso->output, *canvas));
}

using SourceEditingTest = GraphTest;

namespace {

// Line 7 uses an undeclared identifier.
const char* const BrokenFragment =
    "#version 150\n"
    "in vec2 coord;\n"
    "out vec4 outputColor;\n"
    "\n"
    "void main()\n"
    "{\n"
    "    outputColor = vec4(undeclaredThing, 0.0, 0.0, 1.0);\n"
    "}\n";

// An even green makes the edited program recognisable at whichever pixel a test reads, whatever
// the input shows.
const char* const GreenFragment =
    "#version 150\nin vec2 coord;\nout vec4 outputColor;\nvoid main() { outputColor = vec4(0.0, 1.0, 0.0, 1.0); }\n";

}  // namespace

TEST_F(SourceEditingTest, CompileErrorReportsItsLineAndKeepsTheRunningProgram) {
    auto source = addSource();
    auto iso = chainer().addShaderByType(ShaderTypeIsoFract);
    connect(source, iso);
    // Kept so that the revert at the end can be compared with the text the node started from.
    const std::string fileText = iso->fragmentSource();
    ASSERT_FALSE(fileText.empty());

    // A working edit comes first, so the failed compile that follows has a program and a text to
    // fall back on which differ from the file's.
    ASSERT_TRUE(iso->setFragmentSource(GreenFragment)) << iso->compileErrorLog;
    const GLuint running = iso->shader.getProgram();
    EXPECT_FALSE(iso->setFragmentSource(BrokenFragment));
    // Lines are counted from 1 at the #version line, so the number can be set against the text as
    // the user typed it.
    EXPECT_EQ(iso->compileErrorLine, 7);
    EXPECT_NE(iso->compileErrorLog.find("undeclaredThing"), std::string::npos) << iso->compileErrorLog;
    EXPECT_EQ(iso->shader.getProgram(), running);
    // The rejected text is not kept as the node's source. The node goes on reporting the last text
    // that compiled, which is also the one still drawing below.
    EXPECT_EQ(iso->fragmentSource(), GreenFragment);
    chainer().processFrame();
    EXPECT_EQ(pixelAt(*iso->output, 4, 4), (std::array<int, 4>{0, 255, 0, 255}));

    iso->revertSource();
    EXPECT_EQ(iso->fragmentSource(), fileText);
    // Reverting also removes the traces of the failed attempt, both the message and the line
    // number.
    EXPECT_TRUE(iso->compileErrorLog.empty());
    EXPECT_EQ(iso->compileErrorLine, 0);
}

TEST_F(SourceEditingTest, EditedSourceSurvivesAResolutionChange) {
    auto source = addSource();
    auto iso = chainer().addShaderByType(ShaderTypeIsoFract);
    connect(source, iso);
    ASSERT_TRUE(iso->setFragmentSource(GreenFragment));
    LayoutStateService::getInstance()->setCustomResolution(Width * 2, Height);  // runs setup again
    source->setup();
    // Setup has run again by now; had it reloaded the shader from its file, the edit would be lost
    // here.
    EXPECT_EQ(iso->fragmentSource(), GreenFragment);
    chainer().processFrame();
    // The next pass makes the output at the new size.
    EXPECT_EQ(iso->output->getWidth(), Width * 2.0f);
    EXPECT_EQ(pixelAt(*iso->output, 4, 4), (std::array<int, 4>{0, 255, 0, 255}));
}

namespace {

// A log channel that keeps what it receives. Two threads log to it at once, so both methods take
// the mutex before touching the lines.
class Recorder : public ofBaseLoggerChannel {
public:
    // The level is ignored, so messages of all severities are kept, each as its module name, a
    // colon and its text.
    void log(ofLogLevel, const std::string& module, const std::string& message) override {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(module + ": " + message);
    }
    size_t count(const std::string& needle) {
        std::lock_guard<std::mutex> lock(mutex);
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(needle) != std::string::npos; });
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

}  // namespace

TEST_F(SourceEditingTest, CompilingKeepsOtherThreadsLogMessagesAndCapturesOnlyItsOwn) {
    auto iso = chainer().addShaderByType(ShaderTypeIsoFract);
    auto recorder = std::make_shared<Recorder>();
    // The channel is global to the process, so the earlier one is remembered and put back after
    // the worker has ended.
    auto previous = ofGetLoggerChannel();
    ofSetLoggerChannel(recorder);

    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::thread other([&] {
        while (!stop) {
            // The module name is ofShader on purpose for this check: a capture that picked
            // messages by module name would take these as well, so it has to go by thread.
            ofLogError("ofShader", "message from another thread %d", sent.load());
            // Raised only after the log call returns, so once the thread is joined the number
            // equals the messages that were delivered.
            ++sent;
        }
    });
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(iso->setFragmentSource(BrokenFragment));
    stop = true;
    // The join must come before the channel is put back. Otherwise a late message would go to the
    // previous channel and the recorder would hold fewer than were sent.
    other.join();
    ofSetLoggerChannel(previous);

    // Every message of the other thread reached the installed channel, none landed in the log.
    EXPECT_EQ(recorder->count("message from another thread"), static_cast<size_t>(sent.load()));
    EXPECT_EQ(iso->compileErrorLog.find("another thread"), std::string::npos);
    EXPECT_EQ(iso->compileErrorLine, 7);
    EXPECT_EQ(ofGetLoggerChannel(), previous);
}

TEST_F(SourceEditingTest, MissingVertexFileUsesTheEngineVertexStage) {
    // A probe's file stem ("shaders/Select Shader") has no files: the engine's own vertex stage
    // passes "coord" to the user's fragment source.
    auto probe = addProbe();
    // A missing file gives an empty text and not an error, and the node can still be edited from
    // there.
    EXPECT_EQ(probe->fragmentSource(), "");
    EXPECT_TRUE(probe->setFragmentSource(GreenFragment)) << probe->compileErrorLog;
    EXPECT_EQ(probe->fragmentSource(), GreenFragment);
}

TEST_F(FeedbackRingTest, OriginalModeFreezesOneCaptureAndASecondInputOverridesTheChoice) {
    auto source = addSource({90, 0, 0, 255});
    auto feedback = std::dynamic_pointer_cast<FeedbackShader>(chainer().addShaderByType(ShaderTypeFeedback));
    connect(source, feedback);
    feedback->feedbackSettings->source->setValue(FeedbackSourceMode_Original);
    chainer().processFrame();
    auto ring = feedback->feedbackDestination;
    // The Original mode switches the ring's recording off; the filled flag then tells that the one
    // capture has been taken.
    EXPECT_EQ(ring->recording, 0);
    EXPECT_TRUE(ring->filled);
    EXPECT_EQ(ring->writeIndex, 0);  // a frozen capture is not recorded over
    EXPECT_EQ(pixelAt(*ring->getFbo(3), 1, 1), (std::array<int, 4>{90, 0, 0, 255}));
    source->color = {0, 90, 0, 255};
    source->update();
    chainer().processFrame();
    // The source has turned green and another pass has run, yet the ring still returns the red
    // picture of the first pass.
    EXPECT_EQ(pixelAt(*ring->getFbo(3), 1, 1), (std::array<int, 4>{90, 0, 0, 255}));
    // Clearing only drops the capture. The new picture is taken by the next pass, which is why one
    // runs before the pixel is read.
    feedback->clearFeedbackBuffer();
    EXPECT_FALSE(ring->filled);
    chainer().processFrame();
    EXPECT_EQ(pixelAt(*ring->getFbo(3), 1, 1), (std::array<int, 4>{0, 90, 0, 255}));

    // A cable into input slot 1 picks that node's ring and leaves its recording flag alone.
    auto other = addProbe();
    // Set to 0 beforehand, so that a pass that switched recording back on for a borrowed ring
    // would be noticed.
    other->feedbackDestination->recording = 0;
    connect(other, feedback, 1);
    chainer().processFrame();
    // Slot 1 wins over the mode: Original is still selected, but the effect now reads the other
    // node's ring and not its own.
    EXPECT_EQ(feedback->source, other->feedbackDestination);
    EXPECT_EQ(other->feedbackDestination->recording, 0);
}
