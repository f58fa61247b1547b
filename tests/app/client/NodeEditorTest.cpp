// The editor model on the real engine: set-up, sync, the gestures, the stage, workspaces, strands,
// MIDI learning, the clip library, the audio input, the community service and the clean-up. The test thread is the main thread: it pumps the main
// queue until the model has no work left, then compares the model with what the engine holds.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <tuple>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/client/EditorServices.h"
#include "app/client/NodeEditorViewModel.h"
#include "app/client/TextureProvider.h"
#include "platform/files/Files.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/MainQueue.h"
#include "tests/app/client/GatewayTestSupport.h"
#include "tests/engine/audio/SoundServer.h"
#include "tests/engine/midi/MidiTestSupport.h"
#include "tests/platform/media/MovieFixtures.h"
#include "tests/support/https/HttpsTestServer.h"

namespace clienttest {
namespace {

using VM = NodeEditorViewModel;
using ReadBack = EngineReadBack;
namespace fs = std::filesystem;

// Preview windows the tests open by hand; records every hand-off and advance.
struct FakeWindows : PreviewWindowManager {
    // Tests write this set directly to pretend that windows are open. It is also what
    // openWindowIds answers, so the model sees the change the next time it asks.
    std::set<std::string> open;
    // Counts the refits and nothing else, which is enough to tell that a resolution change reached
    // the windows.
    int refits = 0;
    void updateAspectRatio() override { ++refits; }
    // One line of text for each opening, advance and hand-off that took place, in order. Closings
    // and refused requests leave no line, so a test that reads back() sees the last successful
    // one.
    std::vector<std::string> calls;
    std::set<std::string> openWindowIds() const override { return open; }
    void openPreviewWindow(const std::string& id, const std::string& name) override {
        calls.push_back("open " + id + " " + name);
        open.insert(id);
    }
    void closePreviewWindow(const std::string& id) override { open.erase(id); }
    bool advanceWindow(const std::string& from, const std::string& to, const std::string& name,
                       double fade) override {
        // A window moves only from an open node to a node without a window; a refusal leaves the
        // set and the call list untouched. If the target were accepted while open, two windows
        // would merge into one entry of the set.
        if (from == to || !open.count(from) || open.count(to)) return false;
        open.erase(from);
        open.insert(to);
        // std::to_string writes six decimals, so a fade of 0.3 appears as 0.300000 in the expected
        // lines.
        calls.push_back("advance " + from + " " + to + " " + name + " " + std::to_string(fade));
        return true;
    }
    bool handOffWindow(const std::string& id, const std::optional<std::string>& upstream,
                       const std::optional<std::string>&, double fade) override {
        // With an upstream node that already has a window the hand-off is refused. Without an
        // upstream node it goes through, and the window closes because nothing is put back into
        // the set; the line then shows "-" as its target.
        if (!open.count(id) || (upstream && open.count(*upstream))) return false;
        open.erase(id);
        if (upstream) open.insert(*upstream);
        calls.push_back("handoff " + id + " " + upstream.value_or("-") + " " + std::to_string(fade));
        return true;
    }
};

class NodeEditorTest : public GatewayTest {
protected:
    void SetUp() override {
        GatewayTest::SetUp();
        // The windows are installed before the model is created, so whatever the model asks of the
        // manager during set-up already reaches the fake.
        windows = std::make_shared<FakeWindows>();
        PreviewWindowManager::install(windows);
        auto& d = ui::UserDefaults::standard();
        // Defaults outlive a single test. A fade of 0, a switched-off advance, a strip order or a
        // recent workspace left by another test would change the outcomes below, so each starts
        // from the built-in values.
        for (const char* key : {"outputWindowFadeDuration", "autoAdvanceOutputWindow", "stageStripOrder",
                                "veloran.recentWorkspaces"})
            d.remove(key);
        vm = VM::create();
        vm->setup();
        idle();
    }
    void TearDown() override {
        // The test that lets the model die early leaves vm null, hence the check. Otherwise the
        // model is cleaned up while its windows are still installed, and the clock goes back to
        // steady time in case the test had switched it to manual.
        if (vm) vm->cleanupOnQuit();
        vm.reset();
        PreviewWindowManager::install(nullptr);
        ui::UiClock::useSteady();
        GatewayTest::TearDown();
    }

    // Pumps until the model has no work left and the engine's events of that work were handled.
    void idle() {
        // One wait is not enough: finished work can cause engine events, and their handling can
        // start a new sync. Each round therefore waits for the model and then pumps a little
        // longer to let such events in; the wait after the loop covers work begun by the last
        // pump. A failed ASSERT leaves only this function, and the calling test goes on.
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(pumpUntil([&] { return vm->isIdle(); }, 60)) << "the editor's work did not finish";
            pumpFor(0.03);
        }
        ASSERT_TRUE(pumpUntil([&] { return vm->isIdle(); }, 60));
    }

    // Adds one node at a given point and returns its id, or "" when none was made. The false
    // passed along turns automatic placement off, so the point is used as given. The callback
    // writes to a local by reference, so idle() has to run before the function returns.
    std::string add(int type, CanvasPoint at = {0, 0}, bool source = false) {
        std::optional<std::string> made;
        auto done = [&](std::optional<std::string> id) { made = id; };
        if (source)
            vm->canvas.addShaderSource(type, at, false, done);
        else
            vm->canvas.addShader(type, at, false, done);
        idle();
        EXPECT_TRUE(made.has_value());
        return made.value_or("");
    }

    // Looks in the model, not in the engine. The pointer goes into the current list, so it should
    // be used before anything pumps the queue again, or looked up anew by id.
    const NodeModel* node(const std::string& id) const {
        for (const auto& n : *vm->graph.nodes)
            if (n.id == id) return &n;
        return nullptr;
    }

    // The model's mirror equals the engine: the same nodes at the same positions, the same cables,
    // and every node shared.
    void expectMirrorsEngine(const std::string& context) {
        // Maps and sets keyed by id leave the order out of the comparison. Positions are compared
        // exactly, so a move that reached only one side shows up here.
        std::map<std::string, CanvasPoint> engineNodes, modelNodes;
        for (const auto& list : {ReadBack::shaders(), ReadBack::sources()})
            for (const auto& n : list) engineNodes[n.id] = {n.x, n.y};
        std::set<std::string> ids;
        for (const auto& n : *vm->graph.nodes) {
            modelNodes[n.id] = n.position;
            ids.insert(n.id);
        }
        EXPECT_EQ(modelNodes, engineNodes) << context;
        std::set<std::string> engineCables, modelCables;
        for (const auto& c : ReadBack::cables()) engineCables.insert(c.id);
        for (const auto& c : *vm->graph.connections) modelCables.insert(c.id);
        EXPECT_EQ(modelCables, engineCables) << context;
        // Sharing is compared with the model's own ids: a node without a share fails, and so does
        // a share left behind by a removed node.
        EXPECT_EQ(*vm->graph.sharingTextureIds, ids) << context;
    }

    std::shared_ptr<FakeWindows> windows;
    std::shared_ptr<VM> vm;
};

// ---------------------------------------------------------------------------------------------
// Set-up and sync

TEST_F(NodeEditorTest, SetupOverARestoredGraphFillsTheMirrorAndAsksForAFit) {
    EXPECT_FALSE(vm->canvas.needsInitialZoomToFit.get()) << "an empty graph";
    // Both nodes are made by the engine directly, so that the second model finds a graph it never
    // took part in building.
    const auto a = await([](VeloranEngine& e) { return e.addShaderVideoSource(SourceTypeIsoFract); });
    const auto b = await([](VeloranEngine& e) { return e.addShader(ShaderTypeFeedback); });
    ASSERT_TRUE(a && b);
    // A second model on the same engine stands for a restart over a restored graph. The fixture's
    // own model did its set-up on an empty graph, so it can't show the request for a fit.
    auto restored = VM::create();
    restored->setup();
    ASSERT_TRUE(pumpUntil([&] { return restored->isIdle() && restored->graph.nodes->size() == 2; }));
    EXPECT_TRUE(restored->canvas.needsInitialZoomToFit.get());
    EXPECT_EQ(*restored->graph.sharingTextureIds, (std::set<std::string>{*a, *b}));
    // The source was made first, yet the shader stands at index 0: the list is grouped by kind and
    // does not follow the order of making.
    EXPECT_EQ((*restored->graph.nodes)[0].id, *b) << "shader nodes first";
    // TearDown knows only the fixture's model, so this one is cleaned up here.
    restored->cleanupOnQuit();
}

TEST_F(NodeEditorTest, ARepeatedSyncNotifiesNothing) {
    const auto a = add(SourceTypeIsoFract, {10, 10}, true);
    const auto b = add(ShaderTypeFeedback, {300, 10});
    vm->graph.makeConnection(a, b, 0, 0);
    vm->graph.selectNode(b);
    idle();
    // Revisions are compared and not values, because setting an equal value again would leave the
    // value alike and still wake observers. The list takes in nodes, cables, selection, shares,
    // the audio flag and the inspector, each of which a sync may write.
    const std::vector<uint64_t> before = {vm->graph.nodes.revision(), vm->graph.connections.revision(),
                                          vm->graph.selectedNodeIds.revision(), vm->graph.sharingTextureIds.revision(),
                                          vm->panels.isAudioActive.revision(), vm->graph.inspectorParameters.revision()};
    vm->graph.syncFromEngine();
    idle();
    vm->graph.syncFromEngine();
    idle();
    const std::vector<uint64_t> after = {vm->graph.nodes.revision(), vm->graph.connections.revision(),
                                         vm->graph.selectedNodeIds.revision(), vm->graph.sharingTextureIds.revision(),
                                         vm->panels.isAudioActive.revision(), vm->graph.inspectorParameters.revision()};
    EXPECT_EQ(after, before);
    // Without parameters in the inspector its unchanged revision would prove nothing, since there
    // would have been nothing to write again.
    EXPECT_FALSE(vm->graph.inspectorParameters->empty());
}

TEST_F(NodeEditorTest, ANodeGoneFromTheEngineLeavesTheMirrorSelectionAndShares) {
    const auto a = add(ShaderTypeFeedback);
    const auto b = add(ShaderTypeFeedback, {0, 300});
    vm->graph.selectNode(a);
    idle();
    // The inspector must be filled first, or its being empty after the removal would not show that
    // it was cleared.
    ASSERT_FALSE(vm->graph.inspectorParameters->empty());
    await([a](VeloranEngine& e) { e.removeConnectable(a); });  // the engine's own change, by its event
    idle();
    expectMirrorsEngine("after the engine removed a node");
    // Removal by the engine cleans up what hung on the node in the model: its selection, its
    // parameters and its share. The other node's share is untouched.
    EXPECT_TRUE(vm->graph.selectedNodeIds->empty());
    EXPECT_TRUE(vm->graph.inspectorParameters->empty());
    EXPECT_EQ(*vm->graph.sharingTextureIds, std::set<std::string>{b});
}

TEST_F(NodeEditorTest, RequestsMadeBeforeTheReadStartsShareOneRead) {
    add(ShaderTypeFeedback);
    const uint64_t revision = vm->graph.nodes.revision();
    // Atomic because the test thread sets it while the engine's worker reads it. The job refers to
    // this local, so the worker must be let go and idle reached before the test ends.
    std::atomic<bool> release{false};
    engine().submit([&](VeloranEngine&) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }, [] {});  // holds the worker so no read starts
    for (int i = 0; i < 5; ++i) vm->graph.syncFromEngine();
    // All five requests were made while the worker was held, so the read they want had not begun
    // and one read answers them all. A request made after a read has begun is another matter,
    // since that read may already be out of date.
    EXPECT_EQ(vm->pendingWork(), 1) << "five requests, one read";
    release = true;
    idle();
    // The shared read found the same graph, so the node list was not written again.
    EXPECT_EQ(vm->graph.nodes.revision(), revision);
}

// The download watch and the stage's pruning, from reads made up here (a real download is below).
TEST_F(NodeEditorTest, TheDownloadWatchRunsWhileANodeDownloadsAndSoloStaysOutsideStageMode) {
    // The snapshot is filled by hand and the engine has no node "clip". That lets the test control
    // the download state exactly, and lets the next real sync end it.
    EngineGraphSnapshot read;
    read.read = true;
    NodeModel clip;
    clip.id = "clip";
    clip.nodeType = NodeModel::NodeType::source(8);
    // Progress and pause are set together: having a progress is what makes the node count as
    // downloading, and the pause does not end that.
    clip.downloadProgress = 0.25f;
    clip.downloadPaused = true;
    read.nodes = {clip};
    // Both ids name no node. Outside stage mode they must survive the snapshot, whereas the stage
    // test further down shows a solo being cleared once its node vanishes.
    vm->stage.soloedNodeId.set("vanished");
    vm->stage.pinnedOutputId.set("vanished");
    const uint64_t strips = vm->stage.orderedChainStrips.revision();
    // Applied directly, so its effects can be checked at once, before a sync with the engine
    // replaces them.
    vm->applySnapshot(read);
    ASSERT_TRUE(vm->browsers.nodeDownloadPollTimer.get()) << "a paused download keeps the watch running";
    EXPECT_EQ(*vm->stage.soloedNodeId, "vanished");
    EXPECT_EQ(*vm->stage.pinnedOutputId, "vanished");
    EXPECT_EQ(vm->stage.orderedChainStrips.revision(), strips) << "no strips outside stage mode";
    // A reference of its own keeps the timer alive after the model lets go of it, so the test can
    // still ask whether it was stopped and not merely dropped.
    const auto timer = vm->browsers.nodeDownloadPollTimer.get();
    pumpFor(0.7);  // a tick syncs with the engine, which has no such node
    idle();
    // The engine never had the clip, so the tick's sync empties the list, and with no node
    // downloading the watch stops itself.
    EXPECT_TRUE(vm->graph.nodes->empty());
    EXPECT_FALSE(vm->browsers.nodeDownloadPollTimer.get());
    EXPECT_FALSE(timer->isValid());
}

// A sync read made before a local move or flag change is read again rather than applied over it.
TEST_F(NodeEditorTest, ASyncReadOlderThanALocalEditReadsAgain) {
    const auto a = add(ShaderTypeFeedback, {0, 0});
    vm->graph.syncFromEngine();  // read asked for before the edits below
    // Both edits change the model at once, while the read asked for before them may still carry
    // position (0, 0) and an active node. Applying that read would put the node back for a moment,
    // or for good if no other sync followed.
    vm->graph.moveNode(a, 500, 250);
    vm->graph.toggleNodeActive(a);
    idle();
    ASSERT_NE(node(a), nullptr);
    EXPECT_EQ(node(a)->position, (CanvasPoint{500, 250}));
    EXPECT_FALSE(node(a)->isActive);
    // The engine is asked as well, so the test tells an edit that merely survived in the model
    // from one that was also sent.
    EXPECT_FALSE(engine().getConnectableFlag(a));
    expectMirrorsEngine("after the edits");
}

TEST_F(NodeEditorTest, AResolutionChangeRefitsPreviewWindowsAndLeavesTheStateAlone) {
    const auto a = add(ShaderTypeFeedback);
    // Taken before the change, these revisions show that a new resolution is no graph change: the
    // preview windows are refitted, but neither nodes nor shares are written again.
    const uint64_t nodesRevision = vm->graph.nodes.revision(), shares = vm->graph.sharingTextureIds.revision();
    await([](VeloranEngine& e) { e.setResolution(1); });
    // Waits on the fake's counter because the engine's event arrives by itself; the model may be
    // idle before it comes.
    ASSERT_TRUE(pumpUntil([&] { return windows->refits > 0; }, 10));
    idle();
    EXPECT_EQ(vm->graph.nodes.revision(), nodesRevision);
    EXPECT_EQ(vm->graph.sharingTextureIds.revision(), shares);
    (void)a;
}

TEST_F(NodeEditorTest, TheLibraryPollKeepsOneTimerAndStopsTwiceHarmlessly) {
    vm->browsers.startDownloadPolling();
    // Kept to compare identities: a second start must leave this very timer in place. A second
    // timer would double the polling and outlive the stop.
    const auto timer = vm->browsers.downloadPollTimer.get();
    ASSERT_TRUE(timer);
    vm->browsers.startDownloadPolling();
    EXPECT_EQ(vm->browsers.downloadPollTimer.get(), timer);
    vm->browsers.refreshLibrary();
    // The loading flag is set within the call and cleared later by the reload.
    EXPECT_TRUE(vm->browsers.libraryLoading.get());
    pumpFor(0.6);  // a tick of the poll reloads the list and ends the refresh
    EXPECT_FALSE(vm->browsers.libraryLoading.get());
    // The second stop finds no timer and must do nothing, so callers need not know whether the
    // poll is running.
    vm->browsers.stopDownloadPolling();
    vm->browsers.stopDownloadPolling();
    EXPECT_FALSE(vm->browsers.downloadPollTimer.get());
    EXPECT_FALSE(timer->isValid());
}

// ---------------------------------------------------------------------------------------------
// Inspector

TEST_F(NodeEditorTest, AnInspectorReadAppliesOnlyToItsSelection) {
    const auto a = add(ShaderTypeFeedback);
    const auto b = add(SourceTypeIsoFract, {0, 300}, true);
    vm->graph.selectNode(a);
    // The inspector shows parameters for a single selected node. The read for a is still on its
    // way when b joins the selection, and its result has to be dropped, or the inspector would
    // show a's parameters for a selection of two.
    vm->graph.toggleNodeSelection(b);  // two selected before a's read came back
    idle();
    EXPECT_TRUE(vm->graph.inspectorParameters->empty());
    // Two selections in a row start two reads. Whichever comes back last, the parameters shown
    // must be b's, because a result counts only if its node is still the selection.
    vm->graph.selectNode(a);
    vm->graph.selectNode(b);
    idle();
    const auto expected = engine().getParameters(b);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(*vm->graph.inspectorParameters, expected);

    // The next sync writes or confirms the parameter list. The chosen parameter has to survive
    // that, or the user would lose it with each change of the graph.
    vm->graph.selectedParameterId.set(expected.front().id);
    vm->graph.syncFromEngine();
    idle();
    EXPECT_EQ(*vm->graph.selectedParameterId, expected.front().id) << "a parameter that still exists stays selected";
    // No idle() follows: selecting a cable clears the node's parameters and the chosen parameter
    // within the call. The id need not belong to a real cable for that.
    vm->graph.selectConnection("any");
    EXPECT_TRUE(vm->graph.inspectorParameters->empty());
    EXPECT_FALSE(vm->graph.selectedParameterId->has_value());
}

TEST_F(NodeEditorTest, AnEditRunsTheClientsOperationInTurnOnItsOwnCopyOfTheArguments) {
    const auto shader = add(ShaderTypeFeedback);
    const auto alpha = ReadBack::parameter(shader, "Feedback Alpha");
    ASSERT_TRUE(alpha);
    // A point within the parameter's own range, so the test holds for whatever minimum and maximum
    // the engine gives: at(0.5) lies halfway between them.
    const auto at = [&](float fraction) { return alpha->minValue + (alpha->maxValue - alpha->minValue) * fraction; };
    // If the parameter already stood at the quarter point, writing that value would look the same
    // as not writing at all; 0.375 is used then.
    const float first = alpha->value == at(0.25f) ? at(0.375f) : at(0.25f);  // not the value it has
    // Edits are counted from here, so those sent during set-up don't matter.
    const uint64_t sent = vm->editsSent();
    std::vector<std::string> told;
    {
        // An id made for the call and overwritten before the job runs: the edit keeps its own copy.
        std::string id = alpha->id;
        vm->edits.edit(&VeloranEngine::setParameterValue, id, first,
                       [&](bool ran) { told.push_back(ran ? "first" : "first did not run"); });
        // Writing the same number of characters reuses the string's buffer, so an edit that had
        // kept a pointer into it would now send "xxx..." as the id. Leaving the scope then
        // destroys the string altogether.
        id.assign(id.size(), 'x');
    }
    EXPECT_TRUE(told.empty()) << "a completion runs later, on the main queue";
    idle();
    EXPECT_FLOAT_EQ(ReadBack::parameter(shader, "Feedback Alpha")->value, first);

    // Sent without a completion, so it must run without adding a line to told.
    vm->edits.edit(&VeloranEngine::setParameterValue, alpha->id, at(0.5f));
    vm->edits.edit(&VeloranEngine::setParameterValue, std::string(alpha->id), at(0.75f),
                   [&](bool ran) { told.push_back(ran ? "third" : "third did not run"); });
    // Counts all three calls at once: an edit is counted when it is sent, before the worker has
    // run it.
    EXPECT_EQ(vm->editsSent(), sent + 3);
    idle();
    EXPECT_EQ(told, (std::vector<std::string>{"first", "third"}));
    // The half point was written first and the three-quarter point after it. Reversed, the
    // parameter would end at the half point.
    EXPECT_FLOAT_EQ(ReadBack::parameter(shader, "Feedback Alpha")->value, at(0.75f)) << "the edits ran in turn";
}

TEST_F(NodeEditorTest, AControlsEditLivesInTheInspectorsRecordAndOutlastsOlderReads) {
    const auto a = add(ShaderTypeFeedback);
    vm->graph.selectNode(a);
    idle();
    const auto& list = *vm->graph.inspectorParameters;
    std::vector<std::string> floats;
    // Only parameters whose range includes 0 to 1 qualify, so 0.25, 0.5 and 0.75 used below are
    // inside it and would not be clamped by the range.
    for (const auto& p : list)
        if (p.parameterType == ParameterInfo::ParameterType::standard && p.minValue <= 0 && p.maxValue >= 1)
            floats.push_back(p.id);
    ASSERT_GE(floats.size(), 2u);
    const std::string edited = floats[0], other = floats[1];
    // Returns a copy looked up anew each time, because a refresh can replace the list and would
    // leave an older reference dangling. An unknown id is reported as a failure and gives an empty
    // record.
    const auto record = [&](const std::string& id) {
        for (const auto& p : *vm->graph.inspectorParameters)
            if (p.id == id) return p;
        ADD_FAILURE() << id;
        return ParameterInfo{};
    };
    // The engine's own value is kept for the end of the test. The written value is chosen to
    // differ from it: 0.25 as a rule, 0.75 if the parameter already stands at 0.25.
    const float before = record(edited).value;
    const float written = before == 0.25f ? 0.75f : 0.25f;

    // The edit is the record's at once; a read made before the engine has it keeps it, and takes
    // every other field from the engine.
    auto hold = vm->graph.holdInspectedField(edited, ParameterField::value);
    // This changes the inspector's record alone and sends nothing to the engine. That is why the
    // engine still holds the old value, which shows again when the last hold goes.
    EXPECT_TRUE(vm->graph.editInspectedParameter(edited, [&](ParameterInfo& p) { p.value = written; }));
    EXPECT_FLOAT_EQ(record(edited).value, written);
    // Set in the engine and not through the model, so the refresh has something new to bring in
    // for another parameter while the held field is kept.
    engine().setParameterValue(other, 0.5f);
    vm->graph.refreshInspector();
    idle();
    EXPECT_FLOAT_EQ(record(edited).value, written) << "held while the edit is on its way";
    EXPECT_FLOAT_EQ(record(other).value, 0.5f);

    // Two holds of one field: the field is kept until both go.
    auto second = vm->graph.holdInspectedField(edited, ParameterField::value);
    // Drops the first of two holds. A plain on/off mark would be cleared here and let the engine's
    // value through too early.
    hold.reset();
    vm->graph.refreshInspector();
    idle();
    EXPECT_FLOAT_EQ(record(edited).value, written);
    second.reset();
    vm->graph.refreshInspector();
    idle();
    EXPECT_FLOAT_EQ(record(edited).value, before) << "once no edit is on its way the engine's value shows";
    // An unknown id gives false, and the change is not applied to anything.
    EXPECT_FALSE(vm->graph.editInspectedParameter("no such parameter", [](ParameterInfo& p) { p.value = 1; }));
}

// ---------------------------------------------------------------------------------------------
// Gestures

TEST_F(NodeEditorTest, BackToBackAutomaticAddsLandOneStepApart) {
    vm->canvas.canvasOffset.set({100, 50});
    vm->canvas.canvasScale.set(2);
    vm->canvas.addLibrarySource("clip-1", {}, true);  // the engine makes no node: no anchor is left behind
    idle();
    EXPECT_FALSE(vm->canvas.lastAddedNodePosition->has_value());
    // Sized before the calls, so each callback writes to its own slot. The index is captured by
    // value because the loop has moved on by the time the callbacks run.
    std::vector<std::optional<std::string>> ids(3);
    for (int i = 0; i < 3; ++i)
        vm->canvas.addShader(ShaderTypeFeedback, {999, 999}, true, [&ids, i](std::optional<std::string> id) { ids[i] = id; });
    idle();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(ids[i]);
        const auto n = ReadBack::node(*ids[i]);
        ASSERT_TRUE(n);
        EXPECT_EQ(n->x, 150);
        // The given point (999, 999) is ignored for automatic adds. The x stays at 150 and each y
        // is 228 below the one before: 125, 353, 581. The adds were sent without waiting in
        // between, so each has to count on the one before it.
        EXPECT_EQ(n->y, 125 + 228 * i) << "add " << i;
    }
    // 456 is two steps of 228, so the anchor is the place of the third node.
    EXPECT_EQ(*vm->canvas.lastAddedNodePosition, (CanvasPoint{150, 125 + 456}));
    // A placed add is the new anchor.
    add(SourceTypeIsoFract, {10, 20}, true);
    // The node placed at (10, 20) became the anchor, so the next automatic add lands at 20 + 228 =
    // 248.
    std::optional<std::string> next;
    vm->canvas.addShader(ShaderTypeFeedback, {}, true, [&](auto id) { next = id; });
    idle();
    ASSERT_TRUE(next);
    EXPECT_EQ(ReadBack::node(*next)->y, 248);
    expectMirrorsEngine("after the adds");
}

// Each row builds a small graph, makes one gesture and checks the engine's result. The loop at the
// end runs them one after another on the same model and clears the graph in between, so a row must
// not count on nodes of an earlier one.
TEST_F(NodeEditorTest, GestureTable) {
    struct Row {
        std::string name;
        // Fills the map with a name for each node it makes. Nodes left out of the map would later
        // be taken for results of the gesture.
        std::function<void(std::map<std::string, std::string>&)> build;  // names to ids
        // Holds the gesture alone. The loop waits for the model after it, so it need not wait
        // itself.
        std::function<void(std::map<std::string, std::string>&)> act;
        std::function<void(std::map<std::string, std::string>&)> check;
    };
    auto nodeCount = [] { return ReadBack::shaders().size() + ReadBack::sources().size(); };
    // Direction counts: a cable from b to a is not found. If there were several from a to b, the
    // first would be returned.
    auto cableBetween = [](const std::string& a, const std::string& b) -> std::optional<ReadBack::Cable> {
        for (const auto& c : ReadBack::cables())
            if (c.startId == a && c.endId == b) return c;
        return std::nullopt;
    };
    // Finds what a gesture made: any node in the engine whose id is not among the named ones. New
    // ids can't be known beforehand, since the engine gives them out.
    auto newIds = [&](const std::map<std::string, std::string>& known) {
        std::vector<ReadBack::Node> fresh;
        for (const auto& list : {ReadBack::shaders(), ReadBack::sources()})
            for (const auto& n : list) {
                bool old = false;
                for (const auto& [k, id] : known) old = old || id == n.id;
                if (!old) fresh.push_back(n);
            }
        return fresh;
    };
    // Both helpers add through the model and wait, so a node has its id and is in the mirror
    // before the gesture starts.
    auto source = [&](std::map<std::string, std::string>& ids, const std::string& name, CanvasPoint at) {
        ids[name] = add(SourceTypeIsoFract, at, true);
    };
    auto effect = [&](std::map<std::string, std::string>& ids, const std::string& name, CanvasPoint at,
                      int type = ShaderTypeFeedback) { ids[name] = add(type, at); };

    std::vector<Row> rows;
    // Payload drops at a view point: canvas (0, 0) scale 1, so the canvas point is the view point.
    struct Payload {
        std::string text;
        int added;  // nodes the drop adds
        // Compared only when a node is expected; rows that add nothing carry a 0 here without
        // meaning.
        int type;   // the added node's shader or source type
    };
    // The rows pair good payloads with ones that must leave the graph alone: a kind without a
    // number, an empty number, a word in place of a number, a number too large for 32 bits and an
    // unknown kind. The clip, strand and slug rows are well formed, but nothing by those names can
    // be fetched here, so they add nothing either.
    for (const auto& p : std::vector<Payload>{{"shader:7", 1, ShaderTypeFeedback},
                                              {"source:39", 1, 4}  /* a generator offered as a source */,
                                              {"nonsrc:5", 1, 5},
                                              {"nonsrc:3", 1, 3},
                                              {"nonsrc:0", 1, 0},
                                              {"nonsrc:1", 0, 0},
                                              {"nonsrc:4", 0, 0},
                                              {"library:clip-1", 0, 0},
                                              {"strand:abc:def", 0, 0},
                                              {"shared_strand:some-slug", 0, 0},
                                              {"shader", 0, 0},
                                              {"shader:", 0, 0},
                                              {"shader:seven", 0, 0},
                                              {"shader:99999999999", 0, 0},
                                              {"bogus:7", 0, 0}}) {
        // p is captured by value because the loop variable is gone when the rows run. The
        // remaining captures refer to locals of the test, which outlive the loop that runs the
        // rows. The drop also names a cable that does not exist, which must not keep the node from
        // being added.
        rows.push_back({"drop " + p.text, [](auto&) {},
                        [&, p](auto&) { vm->canvas.handleDrop(p.text, std::nullopt, "stale-cable", {40, 60}); },
                        [&, p](auto& ids) {
                            const auto fresh = newIds(ids);
                            // The size is asserted before fresh[0] is read. The ASSERT leaves only
                            // this lambda, so the other rows still run.
                            ASSERT_EQ(int(fresh.size()), p.added);
                            if (!p.added) return;
                            EXPECT_EQ(fresh[0].type, p.type);
                            EXPECT_EQ(fresh[0].x, 40);
                            EXPECT_EQ(fresh[0].y, 60);
                            EXPECT_EQ(*vm->canvas.lastAddedNodePosition, (CanvasPoint{40, 60}));
                        }});
    }
    // The new node stands 300 to the right of the node it was dropped on: the source at (100, 200)
    // gives (400, 200). The drop point (0, 0) plays no part when a node is hit.
    rows.push_back({"shader dropped on a source node",
                    [&](auto& ids) { source(ids, "S", {100, 200}); },
                    [&](auto& ids) { vm->canvas.handleDrop("shader:7", ids["S"], std::nullopt, {0, 0}); },
                    [&](auto& ids) {
                        const auto fresh = newIds(ids);
                        ASSERT_EQ(fresh.size(), 1u);
                        EXPECT_EQ(fresh[0].x, 400);
                        EXPECT_EQ(fresh[0].y, 200);
                        const auto c = cableBetween(ids["S"], fresh[0].id);
                        ASSERT_TRUE(c);
                        EXPECT_EQ(c->type, 1) << "from a source";
                        EXPECT_EQ(c->outputSlot, 0);
                        EXPECT_EQ(c->inputSlot, 0);
                    }});
    // Same gesture on a shader: the cable's type is now 0, while the row above gets 1 because its
    // cable starts at a source. The type follows the start of the cable.
    rows.push_back({"shader dropped on a shader node",
                    [&](auto& ids) { effect(ids, "E", {0, 0}); },
                    [&](auto& ids) { vm->canvas.handleDrop("shader:7", ids["E"], std::nullopt, {0, 0}); },
                    [&](auto& ids) {
                        const auto fresh = newIds(ids);
                        ASSERT_EQ(fresh.size(), 1u);
                        const auto c = cableBetween(ids["E"], fresh[0].id);
                        ASSERT_TRUE(c);
                        EXPECT_EQ(c->type, 0);
                    }});
    // Inserting into a cable makes two cables out of one. The new node is fed at its input 0, and
    // its output must go to the input the old cable used, here 1. Using 0 there would feed the
    // blend's other input and change the picture.
    rows.push_back({"shader dropped on a cable into input 1",
                    [&](auto& ids) {
                        source(ids, "S", {0, 0});
                        effect(ids, "B", {600, 0}, ShaderTypeBlend);
                        vm->graph.makeConnection(ids["S"], ids["B"], 0, 1);
                        // The gesture reads the cable's id from the model, so the model must have
                        // synced before it starts.
                        idle();
                    },
                    [&](auto& ids) {
                        ASSERT_EQ(vm->graph.connections->size(), 1u);
                        vm->canvas.handleDrop("shader:7", std::nullopt, vm->graph.connections->front().id, {300, 0});
                    },
                    [&](auto& ids) {
                        const auto fresh = newIds(ids);
                        ASSERT_EQ(fresh.size(), 1u);
                        const auto in = cableBetween(ids["S"], fresh[0].id);
                        const auto out = cableBetween(fresh[0].id, ids["B"]);
                        ASSERT_TRUE(in && out);
                        EXPECT_EQ(in->inputSlot, 0);
                        EXPECT_EQ(in->type, 1);
                        EXPECT_EQ(out->inputSlot, 1);
                        EXPECT_FALSE(cableBetween(ids["S"], ids["B"])) << "the old cable is gone";
                    }});
    // Output slot 10 is the auxiliary output, which is off on a new node. Connecting from it has
    // to switch the parameter on as well, or the cable would start at an output that is off.
    rows.push_back({"a cable from output slot 10 switches the auxiliary output on",
                    [&](auto& ids) {
                        effect(ids, "F", {0, 0});
                        effect(ids, "X", {300, 0});
                    },
                    [&](auto& ids) {
                        // Shows that the parameter starts off, so the check afterwards can only
                        // succeed through the gesture.
                        ASSERT_FALSE(ReadBack::parameter(ids["F"], "Allow Auxillary")->boolValue);
                        vm->graph.makeConnection(ids["F"], ids["X"], 10, 0);
                    },
                    [&](auto& ids) {
                        EXPECT_TRUE(ReadBack::parameter(ids["F"], "Allow Auxillary")->boolValue);
                        const auto c = cableBetween(ids["F"], ids["X"]);
                        ASSERT_TRUE(c);
                        EXPECT_EQ(c->outputSlot, 10);
                        // The chain hanging from the auxiliary output is found from the model's
                        // own cables, and the cable that leads to its first node must be the one
                        // just made.
                        const auto chain = vm->graph.auxChainNodes(ids["F"]);
                        ASSERT_EQ(chain.size(), 1u);
                        EXPECT_EQ(chain[0].id, ids["X"]);
                        EXPECT_EQ(vm->graph.auxChainIncomingConnection(ids["F"], ids["X"])->id, c->id);
                    }});
    // The blend goes 300 to the right of the rightmost node and halfway between the two in height:
    // from (0, 0) and (400, 200) come x = 400 + 300 = 700 and y = (0 + 200) / 2 = 100.
    rows.push_back({"blend of two nodes",
                    [&](auto& ids) {
                        source(ids, "A", {0, 0});
                        source(ids, "B", {400, 200});
                    },
                    [&](auto& ids) {
                        vm->graph.selectNode(ids["A"]);
                        vm->graph.toggleNodeSelection(ids["B"]);
                        vm->graph.blendSelected();
                    },
                    [&](auto& ids) {
                        const auto fresh = newIds(ids);
                        ASSERT_EQ(fresh.size(), 1u);
                        EXPECT_EQ(fresh[0].type, ShaderTypeBlend);
                        EXPECT_EQ(fresh[0].x, 700);
                        EXPECT_EQ(fresh[0].y, 100);
                        EXPECT_TRUE(cableBetween(ids["A"], fresh[0].id) && cableBetween(ids["B"], fresh[0].id));
                        // The new blend is not selected on its own account, unlike a pasted node.
                        EXPECT_FALSE(vm->graph.selectedNodeIds->count(fresh[0].id));
                    }});
    // The replaced node is not selected, while another one is. The new node joins the selection
    // and the existing one stays, so the result is both.
    rows.push_back({"swap of an unselected node",
                    [&](auto& ids) {
                        effect(ids, "X", {250, 120});
                        effect(ids, "Y", {0, 300});
                    },
                    [&](auto& ids) {
                        vm->graph.selectNode(ids["Y"]);
                        vm->graph.replaceShader(ids["X"], ShaderTypeBlend);
                    },
                    [&](auto& ids) {
                        const auto fresh = newIds(ids);
                        ASSERT_EQ(fresh.size(), 1u);
                        // In the old node's place, not at the origin where the engine makes it.
                        EXPECT_EQ(fresh[0].x, 250);
                        EXPECT_EQ(fresh[0].y, 120);
                        EXPECT_FALSE(ReadBack::node(ids["X"]));
                        EXPECT_EQ(*vm->graph.selectedNodeIds, (std::set<std::string>{ids["Y"], fresh[0].id}));
                        // The share has to move along with the node. A share left on the old id
                        // would break the rule that shares and nodes match, and a new node without
                        // one would have no picture to show.
                        EXPECT_FALSE(vm->graph.sharingTextureIds->count(ids["X"]));
                        EXPECT_TRUE(vm->graph.sharingTextureIds->count(fresh[0].id));
                    }});
    // A paste lands 40 to the right and 40 below the original, (100, 100) to (140, 140), so that
    // it does not hide it. The selection moves to the copy, and the original is no longer
    // selected.
    rows.push_back({"copy and paste",
                    [&](auto& ids) { effect(ids, "A", {100, 100}); },
                    [&](auto& ids) {
                        vm->graph.selectNode(ids["A"]);
                        vm->graph.copySelected();
                        vm->graph.pasteNodes();
                    },
                    [&](auto& ids) {
                        const auto fresh = newIds(ids);
                        ASSERT_EQ(fresh.size(), 1u);
                        EXPECT_EQ(fresh[0].x, 140);
                        EXPECT_EQ(fresh[0].y, 140);
                        EXPECT_EQ(*vm->graph.selectedNodeIds, std::set<std::string>{fresh[0].id});
                    }});
    // Nodes and a cable are selected together, and the cable takes precedence: one delete removes
    // it and leaves both nodes standing.
    rows.push_back({"delete with a cable selected removes only the cable",
                    [&](auto& ids) {
                        source(ids, "S", {0, 0});
                        effect(ids, "E", {300, 0});
                        vm->graph.makeConnection(ids["S"], ids["E"], 0, 0);
                        idle();
                    },
                    [&](auto& ids) {
                        vm->graph.selectAll();
                        vm->graph.selectedConnectionId.set(vm->graph.connections->front().id);
                        vm->graph.deleteSelected();
                    },
                    [&](auto& ids) {
                        EXPECT_EQ(nodeCount(), 2u);
                        EXPECT_TRUE(ReadBack::cables().empty());
                        EXPECT_FALSE(vm->graph.selectedConnectionId->has_value());
                    }});
    // Two of three nodes are selected. The one left over shows that the delete is bound to the
    // selection, in the engine as well as among the shares.
    rows.push_back({"delete of the selected nodes",
                    [&](auto& ids) {
                        source(ids, "S", {0, 0});
                        effect(ids, "E", {300, 0});
                        effect(ids, "K", {600, 0});
                    },
                    [&](auto& ids) {
                        vm->graph.selectNode(ids["S"]);
                        vm->graph.toggleNodeSelection(ids["E"]);
                        vm->graph.deleteSelected();
                    },
                    [&](auto& ids) {
                        EXPECT_EQ(nodeCount(), 1u);
                        EXPECT_TRUE(ReadBack::node(ids["K"]));
                        EXPECT_TRUE(vm->graph.selectedNodeIds->empty());
                        EXPECT_EQ(*vm->graph.sharingTextureIds, std::set<std::string>{ids["K"]});
                    }});
    // Offsets are measured from where the drag began and are not added up. After (10, 10) and (50,
    // -20), A stands at x = 50 and not 60, and C at y = 100 - 20 = 80 and not 90.
    rows.push_back({"multi-node drag",
                    [&](auto& ids) {
                        source(ids, "A", {0, 0});
                        effect(ids, "B", {300, 0});
                        effect(ids, "C", {600, 100});
                    },
                    [&](auto& ids) {
                        vm->graph.selectAll();
                        // Records the starting positions from which the drags below are reckoned,
                        // so it has to come first. The commit ends the gesture and empties them,
                        // which the check confirms.
                        vm->canvas.beginSelectionMove();
                        vm->canvas.dragSelection(10, 10);
                        vm->canvas.dragSelection(50, -20);
                        vm->canvas.commitSelectionMove();
                    },
                    [&](auto& ids) {
                        EXPECT_EQ(ReadBack::node(ids["A"])->x, 50);
                        EXPECT_EQ(ReadBack::node(ids["B"])->x, 350);
                        EXPECT_EQ(ReadBack::node(ids["C"])->y, 80);
                        EXPECT_TRUE(vm->canvas.multiDragStartPositions->empty());
                    }});
    rows.push_back({"undo reaches the editor through the engine's event",
                    [&](auto& ids) { effect(ids, "A", {0, 0}); },
                    [&](auto& ids) {
                        // The add made during the build is the step to be undone, so the gesture
                        // has something to work on.
                        ASSERT_TRUE(vm->graph.canUndo());
                        vm->graph.undo();
                    },
                    [&](auto&) {
                        EXPECT_EQ(nodeCount(), 0u);
                        EXPECT_TRUE(vm->graph.nodes->empty());
                    }});
    // The two flags read in opposite senses: the connectable flag is true while a node is active
    // and turns false, the shader flag is true once the node is bypassed. Both are checked in the
    // engine and in the mirror.
    rows.push_back({"space bar and bypass flip the engine's flags",
                    [&](auto& ids) { effect(ids, "A", {0, 0}); },
                    [&](auto& ids) {
                        vm->graph.toggleNodeActive(ids["A"]);
                        vm->stage.toggleBypass(ids["A"]);
                    },
                    [&](auto& ids) {
                        EXPECT_FALSE(engine().getConnectableFlag(ids["A"]));
                        EXPECT_TRUE(engine().getShaderFlag(ids["A"]));
                        EXPECT_FALSE(node(ids["A"])->isActive);
                        EXPECT_TRUE(node(ids["A"])->isBypassed);
                    }});

    for (const auto& row : rows) {
        // Puts the row's name into the message of any failure inside, including those raised in
        // its lambdas.
        SCOPED_TRACE(row.name);
        // The rows share one engine and one model, so the graph is cleared in the engine and the
        // selection in the model, and the wait lets the clearing reach the mirror. The map of
        // names is made anew for each row.
        await([](VeloranEngine& e) { e.clearGraph(); });
        vm->graph.clearSelection();
        idle();
        std::map<std::string, std::string> ids;
        row.build(ids);
        row.act(ids);
        idle();
        row.check(ids);
        // Whatever the gesture, the mirror must end equal to the engine, so this is checked once
        // here and not in each row.
        expectMirrorsEngine(row.name);
    }
}

TEST_F(NodeEditorTest, AnImageDropAsksForTheFileAndACancelAddsNothing) {
    // This kind of node needs a file first, so the drop only leaves a request, and it is set
    // within the call.
    vm->canvas.handleDrop("nonsrc:2", std::nullopt, std::nullopt, {10, 10});
    ASSERT_TRUE(vm->canvas.imageFileRequest->has_value());
    vm->canvas.answerImageFileRequest(std::nullopt);
    idle();
    EXPECT_TRUE(vm->graph.nodes->empty());
    // The place for the next automatic add must not be taken by a node that was never made.
    EXPECT_FALSE(vm->canvas.lastAddedNodePosition->has_value());
}

// The chain is s, b, a, and only a has a window. Removing a at once would take the picture away
// from a window that is still fading to another node, so its removal is put off until the fade is
// over.
TEST_F(NodeEditorTest, DeletingANodeWithAPreviewWindowWaitsForTheFadeOnTheTestClock) {
    const auto s = add(SourceTypeIsoFract, {0, 0}, true);
    const auto b = add(ShaderTypeFeedback, {300, 0});
    const auto a = add(ShaderTypeFeedback, {600, 0});
    vm->graph.makeConnection(s, b, 0, 0);
    vm->graph.makeConnection(b, a, 0, 0);
    idle();
    // Opened by hand after the cables are made; had the window been open earlier, connecting would
    // have moved it along.
    windows->open = {a};
    // From here time moves only by the test's own advances, so the fade can't end while idle()
    // pumps, however slow the machine is.
    ui::UiClock::useManual(100);
    vm->graph.selectNode(a);
    vm->graph.toggleNodeSelection(b);
    vm->graph.deleteSelected();
    idle();
    EXPECT_FALSE(ReadBack::node(b)) << "b is removed at once";
    EXPECT_TRUE(ReadBack::node(a)) << "a waits for the fade";
    EXPECT_EQ(windows->calls.back(), "handoff " + a + " " + s + " 0.300000") << "the window goes past b to s";
    EXPECT_EQ(*vm->stage.openPreviewWindowIds, std::set<std::string>{s});
    // The removal is due at the fade of 0.3 plus 0.1 seconds. At 0.39 it has not run, and the next
    // step brings the clock to 0.41, just past it.
    ui::UiClock::advance(0.39);
    idle();
    EXPECT_TRUE(ReadBack::node(a));
    ui::UiClock::advance(0.02);
    idle();
    EXPECT_FALSE(ReadBack::node(a));
    expectMirrorsEngine("after the deferred removal");

    // A fade of 0 hands the window off all the same (nothing feeds s: it closes); s goes 0.1 s later.
    ui::UserDefaults::standard().setDouble("outputWindowFadeDuration", 0);
    // After the first part the window is already on s; setting it again makes the starting point
    // of the second part plain.
    windows->open = {s};
    vm->graph.deleteNode(s);
    idle();
    EXPECT_EQ(windows->calls.back(), "handoff " + s + " - 0.000000");
    ui::UiClock::advance(0.11);
    idle();
    EXPECT_FALSE(ReadBack::node(s));
}

TEST_F(NodeEditorTest, ConnectingMovesAnOpenPreviewAlong) {
    const auto s = add(SourceTypeIsoFract, {0, 0}, true);
    const auto e = add(ShaderTypeFeedback, {300, 0});
    // Opened directly in the fake, so the model learns of it only by asking the manager when the
    // cable is made.
    windows->open = {s};
    vm->graph.makeConnection(s, e, 0, 0);
    idle();
    EXPECT_EQ(windows->calls.back(), "advance " + s + " " + e + " " + node(e)->name + " 0.300000");
    EXPECT_EQ(*vm->stage.openPreviewWindowIds, std::set<std::string>{e});
    // With the preference off a new cable leaves the window where it is, and so the same gesture
    // that moved it from s to e now keeps it on e.
    ui::UserDefaults::standard().setBool("autoAdvanceOutputWindow", false);
    const auto f = add(ShaderTypeFeedback, {600, 0});
    vm->graph.makeConnection(e, f, 0, 0);
    idle();
    EXPECT_EQ(windows->open, std::set<std::string>{e});
}

// ---------------------------------------------------------------------------------------------
// Stage

TEST_F(NodeEditorTest, StageModeBuildsStripsRemembersTheOrderAndPrunesSolo) {
    // A straight chain a, b, c, so the natural order of strips and the last node are easy to tell.
    const auto a = add(SourceTypeIsoFract, {0, 0}, true);
    const auto b = add(ShaderTypeFeedback, {300, 0});
    const auto c = add(ShaderTypeFeedback, {600, 0});
    vm->graph.makeConnection(a, b, 0, 0);
    vm->graph.makeConnection(b, c, 0, 0);
    vm->graph.selectNode(b);
    // Hidden beforehand, so leaving the stage has to restore "hidden". With the sidebar shown,
    // restoring it and simply switching it on would look the same.
    vm->browsers.showSidebar.set(false);
    idle();
    vm->stage.enterStageMode();
    // Selection and inspector are emptied within the call, before any read comes back.
    EXPECT_TRUE(vm->graph.selectedNodeIds->empty());
    EXPECT_TRUE(vm->graph.inspectorParameters->empty());
    idle();  // the strips' parameters are read on the worker
    auto order = [&] {
        std::vector<std::string> ids;
        for (const auto& s : *vm->stage.orderedChainStrips) ids.push_back(s.id());
        return ids;
    };
    EXPECT_EQ(order(), (std::vector<std::string>{a, b, c}));
    // Without a solo the output is the end of the chain.
    EXPECT_EQ(vm->stage.effectiveOutputId(), c);
    EXPECT_FALSE(vm->stage.orderedChainStrips->front().allParams.empty());

    // The target is an index into the list before the strip is taken out: moving strip 0 to 3 puts
    // it behind the last of three, so a, b, c becomes b, c, a.
    vm->stage.moveStrip({0}, 3);
    EXPECT_EQ(order(), (std::vector<std::string>{b, c, a}));
    // Flushes and then reads the file itself, so the check covers what would be there after a
    // restart and not just the value in memory. Parsing without exceptions turns a broken file
    // into a non-object, which gives null like an absent key does.
    auto storedOrder = [] {
        ui::UserDefaults::standard().flush();
        std::ifstream in(ui::UserDefaults::standard().file());
        const auto json = nlohmann::json::parse(in, nullptr, false);
        return json.is_object() && json.contains("stageStripOrder") ? json["stageStripOrder"] : nlohmann::json();
    };
    EXPECT_EQ(storedOrder(), nlohmann::json({b, c, a})) << "in the defaults file";

    // The refresh timer re-reads the parameters: a favourite made in the engine shows.
    ASSERT_TRUE(vm->stage.orderedChainStrips->back().favoriteParams.empty());
    // The last strip is a's since the move, and the timer's refreshes must keep it last for the
    // later checks to look at the same strip.
    const std::string param = vm->stage.orderedChainStrips->back().allParams.front().id;
    await([param](VeloranEngine& e) { e.toggleParameterFavorite(param); });
    // The engine made the change by itself, so the strips show it only when the timer next reads
    // them; the wait allows for that.
    ASSERT_TRUE(pumpUntil([&] { return !vm->stage.orderedChainStrips->back().favoriteParams.empty(); }, 10));
    EXPECT_EQ(order(), (std::vector<std::string>{b, c, a})) << "the remembered order holds";

    // A solo takes the place of the natural output for as long as its node exists.
    vm->stage.toggleSolo(b);
    EXPECT_EQ(vm->stage.effectiveOutputId(), b);
    vm->graph.deleteNode(b);
    idle();
    EXPECT_FALSE(vm->stage.soloedNodeId->has_value()) << "the solo of a vanished node is cleared in stage mode";
    // The deleted node drops out of the remembered order and the rest keep their places.
    EXPECT_EQ(order(), (std::vector<std::string>{c, a}));

    vm->stage.resetStripOrder();
    EXPECT_FALSE(ui::UserDefaults::standard().has("stageStripOrder"));
    EXPECT_TRUE(storedOrder().is_null()) << "gone from the defaults file";
    EXPECT_EQ(order(), (std::vector<std::string>{c, a})) << "natural order: the dangling effect first";

    // The first exit puts the sidebar back. The second comes after the user has shown it again,
    // and must not restore the old state a second time.
    vm->stage.exitStageMode();
    EXPECT_FALSE(vm->browsers.showSidebar.get()) << "restored as it was";
    vm->browsers.showSidebar.set(true);
    vm->stage.exitStageMode();
    EXPECT_TRUE(vm->browsers.showSidebar.get()) << "a second exit changes nothing";
    // A refresh timer left running would go on reading parameters for a stage that nobody sees.
    EXPECT_FALSE(vm->stage.stageRefreshTimer.get());
}

// ---------------------------------------------------------------------------------------------
// Workspaces

TEST_F(NodeEditorTest, AWorkspaceRoundTripsAndBadFilesChangeNothing) {
    const fs::path folder = fs::temp_directory_path() / "workspaces";
    fs::create_directories(folder);
    const auto a = add(SourceTypeIsoFract, {10, 20}, true);
    const auto b = add(ShaderTypeFeedback, {300, 40});
    vm->graph.makeConnection(a, b, 0, 0);
    idle();

    // Empty until a callback has run, so "not called" can be told from false.
    std::optional<bool> result;
    auto done = [&](bool ok) { result = ok; };
    vm->panels.saveWorkspace(done);
    idle();
    EXPECT_EQ(result, false) << "no current workspace: nothing saved";

    // The name has two dots to show that only the last ending is taken off: "a.b.json" gives
    // "a.b".
    const std::string good = (folder / "a.b.json").string();
    vm->panels.saveWorkspaceAs(good, done);
    idle();
    EXPECT_EQ(result, true);
    EXPECT_EQ(*vm->panels.currentWorkspaceName, "a.b");
    EXPECT_TRUE(vm->panels.hasCurrentWorkspace());

    // Empties the graph and forgets the current path, so a plain save afterwards has no file to go
    // to, just as at the start of the test.
    vm->panels.newWorkspace(done);
    idle();
    EXPECT_TRUE(vm->graph.nodes->empty());
    EXPECT_FALSE(vm->panels.hasCurrentWorkspace());
    EXPECT_FALSE(vm->panels.showWelcomeScreen.get());

    // The graph is empty at this point, so the two nodes and the cable can only come from the
    // file. A loaded graph asks for a fit, as a restored one does.
    vm->panels.loadWorkspace(good, done);
    idle();
    EXPECT_EQ(result, true);
    ASSERT_EQ(vm->graph.nodes->size(), 2u);
    EXPECT_EQ(vm->graph.connections->size(), 1u);
    EXPECT_TRUE(vm->canvas.needsInitialZoomToFit.get());
    EXPECT_EQ(*vm->panels.currentWorkspacePath, good);
    expectMirrorsEngine("after loading");
    const auto recent = RecentWorkspacesService::shared().recentWorkspaces();
    // The same path was first saved and then loaded, yet it is listed once: opening a known
    // workspace does not add a second entry.
    ASSERT_EQ(recent.size(), 1u);
    EXPECT_EQ(recent[0].path, good);

    // Bad files: truncated, not JSON, missing; and a file that cannot be written.
    std::string text;
    {
        std::ifstream in(good);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string truncated = (folder / "truncated.json").string();
    // Half of a good file is still readable text but no complete JSON. The temporary stream closes
    // at the end of the statement, so the file is fully written before it is loaded.
    std::ofstream(truncated) << text.substr(0, text.size() / 2);
    const std::string notJson = (folder / "notjson.json").string();
    std::ofstream(notJson) << "this is no workspace";
    // Taken while the good workspace is loaded. A bad file must leave this graph in place, which
    // shows that loading does not clear first and read afterwards.
    const auto sharesBefore = *vm->graph.sharingTextureIds;
    const auto engineBefore = ReadBack::cables().size();
    for (const auto& bad : {truncated, notJson, (folder / "missing.json").string()}) {
        SCOPED_TRACE(bad);
        // Cleared each time, or the answer of the file before would pass for the answer of this
        // one.
        result.reset();
        vm->panels.loadWorkspace(bad, done);
        idle();
        EXPECT_EQ(result, false);
        EXPECT_EQ(*vm->panels.currentWorkspacePath, good);
        EXPECT_EQ(*vm->panels.currentWorkspaceName, "a.b");
        EXPECT_EQ(*vm->graph.sharingTextureIds, sharesBefore);
        EXPECT_EQ(ReadBack::cables().size(), engineBefore);
        EXPECT_EQ(RecentWorkspacesService::shared().recentWorkspaces().size(), 1u);
        expectMirrorsEngine("after a bad file");
        // Being listed as shared is not enough: each node must still have a picture with a width.
        // The wait allows for frames that have yet to be drawn.
        for (const auto& id : sharesBefore)
            EXPECT_TRUE(pumpUntil([&id] { return engine().getSharedTextureWidth(id) > 0; }, 10)) << "still shared: " << id;
    }
    if (geteuid() != 0) {  // a folder without write permission stops everyone but root
        const fs::path locked = folder / "locked";
        fs::create_directories(locked);
        // 0500 lets the owner list and enter the folder but not create files in it. The rights are
        // given back straight after the attempt, before the checks, so that the folder can be
        // deleted later.
        chmod(locked.c_str(), 0500);
        result.reset();
        vm->panels.saveWorkspaceAs((locked / "x.json").string(), done);
        idle();
        chmod(locked.c_str(), 0700);
        EXPECT_EQ(result, false);
        EXPECT_EQ(*vm->panels.currentWorkspacePath, good);
    }
    result.reset();
    // A save does not create folders on its way. When it fails, the current path and the list of
    // recent workspaces stay as they were.
    vm->panels.saveWorkspaceAs((folder / "no-such-folder" / "x.json").string(), done);
    idle();
    EXPECT_EQ(result, false);
    EXPECT_EQ(*vm->panels.currentWorkspacePath, good);
    EXPECT_EQ(RecentWorkspacesService::shared().recentWorkspaces().size(), 1u);
}

// Every file that could not be opened or written says why in its toast: a workspace nested too
// deep, not JSON or missing, one written to a full or read-only disk, and the engine's own
// configuration when its autosave cannot be written (the next change is written once it can).
TEST_F(NodeEditorTest, FilesThatCouldNotBeOpenedOrSavedSayWhyInTheirToasts) {
    const fs::path folder = fs::temp_directory_path() / "toasted-workspaces";
    fs::create_directories(folder);
    add(ShaderTypeFeedback);
    // Clears the toast, makes the gesture and waits for a new one. Without the clearing a toast
    // from the step before would be returned. The wait after idle() is needed because the engine's
    // own report can come after the model has finished its work.
    const auto toastAfter = [&](const std::function<void()>& gesture) {
        vm->panels.toastMessage.set(std::nullopt);
        gesture();
        idle();
        EXPECT_TRUE(pumpUntil([&] { return vm->panels.toastMessage->has_value(); }, 10));
        return vm->panels.toastMessage->value_or("");
    };
    // 600 opened and closed arrays are valid JSON, so the file is refused for its depth alone,
    // being past the limit of 512.
    std::ofstream(folder / "deep.json") << std::string(600, '[') << std::string(600, ']');
    std::ofstream(folder / "notjson.json") << "this is no workspace";
    const struct {
        const char* file;
        std::string toast;
    } opens[] = {
        {"deep.json", "Could not open \"deep.json\": it holds arrays or objects nested deeper than 512 levels"},
        {"notjson.json", "Could not open \"notjson.json\": it is not valid JSON"},
        {"missing.json", "Could not open \"missing.json\": No such file or directory"},
    };
    for (const auto& open : opens)
        EXPECT_EQ(toastAfter([&] { vm->panels.loadWorkspace((folder / open.file).string()); }), open.toast);
    // The faults are injected for the folder, so no disk has to be full or read-only. The expected
    // text comes from strerror, which keeps it equal to the system's own wording.
    for (int fault : {EROFS, ENOSPC}) {
        platformfiles::failWritesInFolderForTesting(folder.string(), fault);
        EXPECT_EQ(toastAfter([&] { vm->panels.saveWorkspaceAs((folder / "x.json").string()); }),
                  "Could not save \"x.json\": " + std::string(std::strerror(fault)));
        // A failed first save must not name the file as the current workspace, or a later plain
        // save would go to it.
        EXPECT_FALSE(vm->panels.hasCurrentWorkspace());
    }
    // Fault 0 lifts the failure. It is kept per folder, and leaving it on would spoil later writes
    // there.
    platformfiles::failWritesInFolderForTesting(folder.string(), 0);

    const fs::path data = platformfiles::containerDataPath();
    // Now the engine's own folder fails. No gesture saves anything here: the add changes the
    // graph, and the autosave that follows is what reports the failure.
    platformfiles::failWritesInFolderForTesting(data.string(), ENOSPC);
    EXPECT_EQ(toastAfter([&] { add(ShaderTypeFeedback); }), "Changes not saved: No space left on device");
    platformfiles::failWritesInFolderForTesting(data.string(), 0);
    const std::string kept = add(ShaderTypeFeedback);
    // Writes the configuration at once, so the file can be read without waiting for the autosave.
    EXPECT_TRUE(engine().flushConfiguration());
    std::ifstream in(data / "config.json");
    // Finding the new node's id in the file shows that the writing went on after the failure.
    EXPECT_NE(std::string(std::istreambuf_iterator<char>(in), {}).find(kept), std::string::npos);
}

TEST_F(NodeEditorTest, TheScreenshotTakesTheSelectionElseTheLastShader) {
    struct Recorder : ScreenshotService {
        std::vector<std::string> ids;
        // Notes which node was asked for and answers that there is no texture, so no picture is
        // written.
        ScreenshotResult captureScreenshot(const std::string& id, ScreenshotMode) override {
            ids.push_back(id);
            return {ScreenshotResult::NoTexture{}};
        }
    };
    auto recorder = std::make_shared<Recorder>();
    ScreenshotService::install(recorder);
    vm->panels.takeScreenshot();
    EXPECT_TRUE(recorder->ids.empty()) << "no nodes: nothing";
    const auto s1 = add(SourceTypeIsoFract, {0, 0}, true);
    const auto s2 = add(SourceTypeIsoFract, {0, 300}, true);
    // Only sources exist at this point, so the last node in the list is the last source. The order
    // is taken from the model because it need not be the order of the adds.
    const std::string lastSource = vm->graph.nodes->back().id;  // the engine's order of sources
    vm->panels.takeScreenshot();
    add(ShaderTypeFeedback, {300, 0});
    add(ShaderTypeFeedback, {300, 300});
    std::string lastShader;
    // With both kinds in the list the last shader is wanted, even though sources stand behind the
    // shaders.
    for (const auto& n : *vm->graph.nodes)
        if (!n.isSource()) lastShader = n.id;
    // Two selected nodes are no clear choice, so the last shader is taken as if nothing were
    // selected. With s1 alone selected, s1 is taken.
    vm->graph.selectNode(s1);
    vm->graph.toggleNodeSelection(s2);
    vm->panels.takeScreenshot();
    vm->graph.selectNode(s1);
    vm->panels.takeScreenshot();
    ScreenshotService::install(nullptr);
    EXPECT_EQ(recorder->ids, (std::vector<std::string>{lastSource, lastShader, s1}));
}

// ---------------------------------------------------------------------------------------------
// Community (the family is not wired in this build: every request fails)

// A strand's web link is made from a plain slug only, as opening and voting take one: whatever
// else a feed entry names is no link to copy.
TEST(CommunityLinkTest, OnlyAPlainSlugMakesALink) {
    const std::string web = "https://strands.example.org";
    EXPECT_EQ(EditorCommunity::strandLink(web, "night-drive_2"), web + "/strands/night-drive_2");
    // Each entry breaks the rule in one way: empty, a step up the path, a slash, a space, a query,
    // a fragment, a letter outside ASCII, and 129 otherwise plain characters for the length. Put
    // into a link unchanged, several of them would lead to another address than that of a strand.
    for (const std::string& slug :
         std::vector<std::string>{"", "../admin", "a/b", "a b", "x?y=1", "s#top", "caf\xc3\xa9", std::string(129, 'x')})
        EXPECT_FALSE(EditorCommunity::strandLink(web, slug)) << slug;
}

TEST_F(NodeEditorTest, FailedFeedPagesKeepTheFeedAndOnlyTheLatestReplyCounts) {
    SharedStrandInfo one;
    one.slug = "one";
    // The feed is set by hand to page 2 of 3 with one entry, so any write by a failed reply would
    // show.
    vm->community.communityStrands.set({one});
    vm->community.communityPage.set(2);
    vm->community.communityTotalPages.set(3);
    // Two requests in a row: only the second may end the loading state, since a reply counts only
    // if no later request was made.
    vm->community.loadCommunityPage(1);
    vm->community.loadCommunityPage(3);
    EXPECT_TRUE(vm->community.communityLoading.get());
    ASSERT_TRUE(pumpUntil([&] { return !vm->community.communityLoading.get(); }, 10));
    // Leaves time for the other failed reply to arrive too, so that it is included in what must
    // not change the feed.
    pumpFor(0.05);
    EXPECT_EQ(vm->community.communityStrands->size(), 1u);
    EXPECT_EQ(vm->community.communityPage.get(), 2);
    EXPECT_EQ(vm->community.communityTotalPages.get(), 3);
}

TEST_F(NodeEditorTest, AFailedVoteIsRestoredUnlessALaterVoteMovedIt) {
    SharedStrandInfo s;
    s.slug = "x";
    s.upvotes = 4;
    s.downvotes = 1;
    s.score = 3;
    s.userVote = "up";
    vm->community.communityStrands.set({s});
    // Changing up to down moves one vote across: upvotes 4 to 3, downvotes 1 to 2, and the score
    // from 3 to 1. This is shown before any reply, and the values from before are kept for a
    // failure.
    vm->community.voteOnStrand("x", "down");
    const auto& local = vm->community.communityStrands->front();
    EXPECT_EQ(local.score, 1);
    EXPECT_EQ(local.upvotes, 3);
    EXPECT_EQ(local.downvotes, 2);
    EXPECT_EQ(local.userVote, "down");
    pumpFor(0.1);
    // Fetched again, since the list may have been replaced while pumping and the earlier reference
    // could be dangling.
    const auto& restored = vm->community.communityStrands->front();
    EXPECT_EQ(restored.score, 3);
    EXPECT_EQ(restored.upvotes, 4);
    EXPECT_EQ(restored.downvotes, 1);
    EXPECT_EQ(restored.userVote, "up");

    // Up twice on a strand without a vote: back where it started, the second request "none".
    vm->community.communityStrands.modify([](auto& list) { list[0].userVote.reset(); });
    // The score goes from 3 to 4 and, as the same vote given again takes it back, to 3. Both
    // requests are under way together, so the failure of the first must not bring back a state
    // that the second has already left.
    vm->community.voteOnStrand("x", "up");
    EXPECT_EQ(vm->community.communityStrands->front().score, 4);
    vm->community.voteOnStrand("x", "up");
    EXPECT_EQ(vm->community.communityStrands->front().score, 3);
    EXPECT_FALSE(vm->community.communityStrands->front().userVote);
    pumpFor(0.1);
    EXPECT_EQ(vm->community.communityStrands->front().score, 3) << "both failed: back to the counts last confirmed";
    EXPECT_FALSE(vm->community.communityStrands->front().userVote);
    vm->community.voteOnStrand("missing", "up");  // no entry: no request
}

TEST_F(NodeEditorTest, AFailedShareReportsItsError) {
    const auto a = add(ShaderTypeFeedback);
    vm->community.showShareSheet.set(true);
    vm->community.shareStrand(a, "t", "d", "me", std::nullopt);
    // Set within the call, before the request has gone out.
    EXPECT_TRUE(vm->community.shareInProgress.get());
    ASSERT_TRUE(pumpUntil([&] { return !vm->community.shareInProgress.get(); }, 10));
    ASSERT_TRUE(vm->community.shareResult->has_value());
    // The first star reads the observable value, the second the optional inside it.
    EXPECT_TRUE(std::holds_alternative<EditorCommunity::ShareError>(**vm->community.shareResult));
    EXPECT_TRUE(vm->community.showShareSheet.get()) << "the dialog stays open";
}

TEST_F(NodeEditorTest, TheVoterIdIsMadeOnceAndKept) {
    // Forgets an id made by an earlier test, so the first call below has to make one.
    ui::UserDefaults::standard().remove("veloran_voter_id");
    const auto id = EditorCommunity::voterId();
    // A UUID in text form has 36 characters. With 8 digits, a hyphen, 4 digits and another hyphen
    // in front, index 14 holds the version digit, and 4 stands for a random one.
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(id[14], '4');
    EXPECT_EQ(EditorCommunity::voterId(), id);
}

// ---------------------------------------------------------------------------------------------
// Preview windows and clean-up

TEST_F(NodeEditorTest, PreviewWindowsAreOpenedByNameAndMirrored) {
    const auto a = add(ShaderTypeFeedback);
    vm->stage.openPreviewWindow(a);
    // An id without a node still opens a window, under the general title "Preview", as there is no
    // name to take.
    vm->stage.openPreviewWindow("nobody");
    EXPECT_EQ(windows->calls[0], "open " + a + " " + node(a)->name);
    EXPECT_EQ(windows->calls[1], "open nobody Preview");
    vm->stage.closePreviewWindow("nobody");
    // Closing a window that was never open must leave the mirrored set alone.
    vm->stage.closePreviewWindow("never-open");
    EXPECT_EQ(*vm->stage.openPreviewWindowIds, std::set<std::string>{a});
    const uint64_t revision = vm->panels.showWelcomeScreen.revision();
    vm->panels.showWelcomeScreen.set(false);
    vm->panels.dismissWelcomeScreen();
    // At most one notification may come from the two calls: the first may change the value, and
    // the dismissal then finds it already false.
    EXPECT_LE(vm->panels.showWelcomeScreen.revision(), revision + 1);
}

TEST_F(NodeEditorTest, CleanUpEndsTimersAndPendingWorkAndReleasesTheShares) {
    // Fed by a source, so that it draws and shares a picture.
    const auto source = add(SourceTypeIsoFract, {0, 0}, true);
    const auto a = add(ShaderTypeFeedback, {300, 0});
    vm->graph.makeConnection(source, a, 0, 0);
    // The node has to be shared with a picture first; otherwise the width of 0 at the end would
    // not show that anything was released.
    ASSERT_TRUE(pumpUntil([&] { return engine().getSharedTextureWidth(a) > 0; }, 10));
    // The steps from here leave one of each kind of running work behind: the stage's timer, the
    // library's poll and a removal that waits for a fade. The clean-up has to end them all.
    vm->stage.enterStageMode();
    vm->browsers.startDownloadPolling();
    windows->open = {a};
    vm->graph.deleteNode(a);  // deferred behind the window's fade
    // The worker is kept busy until after the clean-up, so the add below is still waiting then
    // (released from another thread, in case the clean-up itself waits for the worker).
    std::atomic<bool> release{false};
    engine().submit(
        [&](VeloranEngine&) {
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // The job has to return something, as its completion takes an int.
            return 0;
        },
        [](int) {});
    // Lets the worker go after 0.3 seconds. It is joined below because it writes to a local of
    // this test.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        release = true;
    });
    // Queued behind the held job, so its engine steps come up only after the clean-up has begun,
    // and they have to notice that and do nothing.
    vm->canvas.addShader(ShaderTypeFeedback, {}, true);
    vm->cleanupOnQuit();
    releaser.join();
    EXPECT_TRUE(vm->graph.sharingTextureIds->empty());
    EXPECT_FALSE(vm->stage.stageRefreshTimer.get());
    EXPECT_FALSE(vm->browsers.downloadPollTimer.get());
    EXPECT_FALSE(vm->browsers.nodeDownloadPollTimer.get());
    // Textures the views had fetched are dropped along with the shares.
    EXPECT_EQ(TextureProvider::shared().entryCount(), 0u);
    // Longer than the 0.4 seconds of a default fade and its margin, so a removal that was still
    // scheduled would have run by now.
    pumpFor(0.6);
    EXPECT_EQ(engine().getSharedTextureWidth(a), 0) << "no longer shared";
    EXPECT_TRUE(ReadBack::node(a)) << "the deferred removal did not run";
    // The one shader left is a. The source is counted in another list, so a second entry here
    // could only come from the waiting add.
    EXPECT_EQ(ReadBack::shaders().size(), 1u) << "the waiting add skipped its engine steps";
}


// ---------------------------------------------------------------------------------------------
// The engine's families reaching the model: strands, MIDI learning, the clip library, the audio
// input and the community service

std::vector<std::string> strandNames(const std::vector<StrandInfo>& strands) {
    std::vector<std::string> names;
    for (const auto& strand : strands) names.push_back(strand.name);
    return names;
}

TEST_F(NodeEditorTest, TheStrandListFollowsStrandsSavedThroughTheGateway) {
    const auto folder = engine().getStrandsDirectory();
    ASSERT_TRUE(folder);
    // The folder is shared between tests, so strands left by others are removed and the list can
    // be compared as a whole.
    for (const auto& entry : fs::directory_iterator(*folder)) fs::remove_all(entry.path());
    const auto shader = add(ShaderTypeFeedback);
    ASSERT_TRUE(vm->browsers.strandsList->empty());

    // Saved by the canvas straight through the gateway: the list follows by the engine's event,
    // although the model never asked for it.
    EXPECT_TRUE(await([&](VeloranEngine& e) { return e.saveStrandFromNode(shader, *folder / "glow.json", "Glow"); }));
    // Waits on the list and not on idle(): the model has no work of its own here and would count
    // as idle before the event arrives.
    ASSERT_TRUE(pumpUntil([&] { return strandNames(*vm->browsers.strandsList) == std::vector<std::string>{"Glow"}; }, 10));
    const std::string id = vm->browsers.strandsList->front().id;

    vm->browsers.renameStrand(id, "Warm");
    // The rename goes through the model, which makes it the model's own work, so idle() is enough
    // this time.
    idle();
    EXPECT_EQ(strandNames(*vm->browsers.strandsList), std::vector<std::string>{"Warm"});
    await([id](VeloranEngine& e) { e.deleteStrand(id); });  // deleted behind the model's back
    ASSERT_TRUE(pumpUntil([&] { return vm->browsers.strandsList->empty(); }, 10));

    // Once the model is gone the event changes nothing and harms nothing.
    vm->cleanupOnQuit();
    // The weak pointer tells whether vm held the last reference. If a timer, a callback or a
    // subscription still owned the model, it would not expire and the event below would reach a
    // model already cleaned up.
    std::weak_ptr<VM> gone = vm;
    vm.reset();
    ASSERT_TRUE(gone.expired());
    EXPECT_TRUE(await([&](VeloranEngine& e) { return e.saveStrandFromNode(shader, *folder / "late.json", "Late"); }));
    // Gives the late event time to be delivered while no model is there to take it.
    pumpFor(0.2);
}

TEST_F(NodeEditorTest, ALearnedMidiControlShowsInTheSelectedNodesInspector) {
    if (!miditest::waitForJack()) GTEST_SKIP() << "no JACK server answers (scripts/test.sh starts one)";
    ASSERT_TRUE(miditest::engineTakesJackMidi()) << miditest::JackMidiHint;
    miditest::JackSender sender;
    // The engine opens inputs on its own schedule, so the test waits until the sender's port is
    // listed and open. A message sent earlier would have nobody to receive it.
    ASSERT_TRUE(pumpUntil(
        [&] {
            for (const auto& input : await([](VeloranEngine& e) { return e.getMidiInputs(); }))
                if (input.name == sender.fullName() && input.isOpen) return true;
            return false;
        },
        20))
        << "the engine opened no input for " << sender.fullName();

    const auto shader = add(ShaderTypeFeedback);
    vm->graph.selectNode(shader);
    idle();
    // Looks the parameter up in the inspector's current list each time and returns a copy, because
    // the list is replaced when it is read again.
    auto alphaInInspector = [&]() -> std::optional<ParameterInfo> {
        for (const auto& p : *vm->graph.inspectorParameters)
            if (p.name == "Feedback Alpha") return p;
        return std::nullopt;
    };
    ASSERT_TRUE(alphaInInspector());
    ASSERT_FALSE(alphaInInspector()->midiDescriptor);
    const std::string alpha = alphaInInspector()->id;
    // Compared at the end: a learned control must refresh the inspector without touching the node
    // list.
    const auto nodesBefore = vm->graph.nodes.revision();

    await([alpha](VeloranEngine& e) { e.beginMidiLearning(alpha); });
    // A control change on the first channel: controller 22 with the value 100. Learning binds the
    // parameter to the control that sends next.
    sender.send({0xB0, 22, 100});
    ASSERT_TRUE(pumpUntil([&] { return alphaInInspector() && alphaInInspector()->midiDescriptor; }, 20))
        << "the inspector was not read again after the control was learned";
    idle();
    // Compared with the engine's own answer and not with a fixed text, since the descriptor
    // contains the port's name, which depends on the system.
    EXPECT_EQ(alphaInInspector()->midiDescriptor, ReadBack::parameter(shader, "Feedback Alpha")->midiDescriptor);
    EXPECT_EQ(*vm->graph.selectedNodeIds, std::set<std::string>{shader});
    EXPECT_EQ(vm->graph.nodes.revision(), nodesBefore) << "learning changes no node";
    // The engine outlives the test, so the binding and the learning mode are taken back; otherwise
    // later MIDI input would still move parameters.
    await([alpha](VeloranEngine& e) {
        e.removeMidiBinding(alpha);
        e.stopMidiLearning();
    });
}

constexpr const char* ClipId = "clip-1";

// Finds the node by its clip id or by any download under way. Once the clip is ready a node shows
// neither, so this works during the download only, and the test notes the node's id for later.
const NodeModel* clipNode(const VM& model) {
    for (const auto& n : *model.graph.nodes)
        if (n.libraryFileId == std::optional<std::string>(ClipId) || n.downloadProgress) return &n;
    return nullptr;
}

TEST_F(NodeEditorTest, TheLibraryListAndAClipsDownloadReachTheModel) {
    const std::string clip = fileText(movietest::indexMovie("editor-library.mp4"));
    ASSERT_FALSE(clip.empty()) << "the ffmpeg tool makes the test movie";
    // Comes before the requests, so that the client accepts the test server's certificate.
    testnet::trustTestAuthority();
    testnet::HttpsTestServer server;
    testnet::serveOneClipIndex(server);
    server.on("GET", "/clips/counting.mp4", [clip](const testnet::Request& r) {
        testnet::Reply reply = testnet::rangeReply(r, clip, "video/mp4");
        reply.delayMs = 1000;  // long enough for the model to see the download under way
        return reply;
    });
    // Points the library at the local server for as long as this object lives.
    ScopedEnvironment library("VELORAN_LIBRARY_URL", server.baseUrl());

    vm->browsers.refreshLibrary();
    EXPECT_TRUE(vm->browsers.libraryLoading.get());
    ASSERT_TRUE(pumpUntil([&] { return !vm->browsers.libraryLoading.get(); }, 30)) << "the library-updated event ends the refresh";
    ASSERT_EQ(vm->browsers.libraryFiles->size(), 1u);
    EXPECT_EQ(vm->browsers.libraryFiles->front().id, ClipId);
    EXPECT_EQ(vm->browsers.libraryFiles->front().name, "Counting");
    EXPECT_FALSE(vm->browsers.libraryFiles->front().isDownloaded);

    // The node is made at once, with the download still ahead of it; the node watch starts with
    // the sync that first sees its progress.
    vm->canvas.handleDrop(std::string("library:") + ClipId, std::nullopt, std::nullopt, {120, 80});
    vm->browsers.startDownloadPolling();  // as the library sidebar does when a download begins
    idle();
    const NodeModel* pending = clipNode(*vm);
    ASSERT_TRUE(pending) << "the clip's node is in the model";
    EXPECT_TRUE(pending->downloadProgress) << "its download shows";
    EXPECT_EQ(pending->libraryFileId, std::optional<std::string>(ClipId));
    EXPECT_FALSE(pending->downloadPaused);
    EXPECT_TRUE(vm->browsers.nodeDownloadPollTimer.get()) << "the model watches the download";
    // Copied now, because the pointer is of no use once the node list has been replaced by a later
    // sync.
    const std::string id = pending->id;

    // The watch re-reads the engine till the clip is ready, then stops; the library poll shows the
    // clip downloaded.
    ASSERT_TRUE(pumpUntil([&] { return !vm->browsers.nodeDownloadPollTimer.get(); }, 60)) << "the watch never ended";
    // Looked up again by id, as the list has been replaced several times during the download.
    ASSERT_TRUE(node(id));
    EXPECT_FALSE(node(id)->downloadProgress);
    EXPECT_FALSE(node(id)->libraryFileId) << "a ready clip shows no download";
    const auto state = engine().getLibrarySourceState(id);
    ASSERT_TRUE(state);
    // State 2 is the ready state: it no longer counts as a pending download.
    EXPECT_EQ(state->state, 2);
    // The node watch and the library poll are separate timers, so the list can show the clip as
    // downloaded a little later than the node does.
    ASSERT_TRUE(pumpUntil([&] { return vm->browsers.libraryFiles->front().isDownloaded; }, 5));
    vm->browsers.stopDownloadPolling();
    expectMirrorsEngine("after the download");
}

TEST_F(NodeEditorTest, TheAudioFlagFollowsTheEngine) {
    REQUIRE_SOUND_SERVER();
    // The input switches on a source that streams from the sound server, whatever ran before.
    const auto originalSource = engine().getCurrentAudioSourceId();
    engine().selectAudioSource("system-audio-source");
    // Read after the source has been chosen, so it is the flag of the source used in this test,
    // and it is put back before the earlier source is selected again.
    const bool original = engine().getAudioEnabled();
    // The engine call used here is a toggle, so the state is compared first and toggled only when
    // it differs. The ASSERT stops this lambda if the input could not be switched.
    auto setEngineAudio = [](bool on) {
        if (VeloranEngine::shared().getAudioEnabled() != on) await([](VeloranEngine& e) { e.toggleAudioSource(); });
        ASSERT_EQ(VeloranEngine::shared().getAudioEnabled(), on);
    };
    vm->graph.syncFromEngine();
    idle();
    EXPECT_EQ(vm->panels.isAudioActive.get(), original) << "the sync reads the flag";
    // Goes to the opposite of the starting state and back, so both directions are tried whatever
    // the state was.
    for (const bool on : {!original, original}) {
        setEngineAudio(on);
        add(ShaderTypeFeedback);  // a graph change: its sync reads the flag again
        EXPECT_EQ(vm->panels.isAudioActive.get(), on);
    }

    // Opening the audio panel switches an input that is off on, and the flag follows; closing it
    // leaves the input on.
    setEngineAudio(false);
    vm->graph.syncFromEngine();
    idle();
    ASSERT_FALSE(vm->panels.isAudioActive.get());
    // Opening the panel has two effects, the visible panel and the input, and the model's flag
    // must follow the second without a graph change.
    vm->panels.toggleAudioPanel();
    idle();
    EXPECT_TRUE(vm->panels.showAudioPanel.get());
    EXPECT_TRUE(engine().getAudioEnabled());
    EXPECT_TRUE(vm->panels.isAudioActive.get());
    // Opening and closing are not mirror images: the second call hides the panel but leaves the
    // input running.
    vm->panels.toggleAudioPanel();
    idle();
    EXPECT_FALSE(vm->panels.showAudioPanel.get());
    EXPECT_TRUE(engine().getAudioEnabled());
    EXPECT_TRUE(vm->panels.isAudioActive.get());
    // The engine is shared with other tests, so the flag and then the source are put back as they
    // were found.
    setEngineAudio(original);
    if (originalSource) engine().selectAudioSource(*originalSource);
}

// A community service with a two-page feed, votes answered with the service's own counts, shares
// answered with the title as slug, and one shared strand.
class CommunityService {
public:
    // Sets up the answers before a test makes its first request. Requests are kept by the server,
    // which is why it is public: tests count them and read what was sent.
    explicit CommunityService(const std::string& strandJson) {
        testnet::trustTestAuthority();
        using nlohmann::json;
        // The score is derived from the votes, so entry b with 5 up and 2 down has 3. An empty
        // vote means that this voter has not voted.
        auto entry = [](const char* slug, int up, int down, int opens, const char* created, const char* vote) {
            return json{{"slug", slug}, {"title", slug},   {"upvotes", up},        {"downvotes", down},
                        {"score", up - down}, {"opens", opens}, {"created_at", created}, {"user_vote", vote}};
        };
        // The entries are chosen to tell the orders apart: b has the highest score but the oldest
        // date, c the lowest score and the newest date. b is on both pages, as happens when an
        // entry moves while a reader pages through the feed.
        pages_ = {{"1", json::array({entry("a", 1, 0, 5, "2026-01-02", ""), entry("b", 5, 2, 9, "2026-01-01", "up")})},
                  {"2", json::array({entry("b", 5, 2, 9, "2026-01-01", "up"), entry("c", 0, 0, 1, "2026-01-03", "")})}};
        server.on("GET", "/api/strands/feed", [this](const testnet::Request& r) {
            const auto page = pages_.find(queryValue(r.target, "page"));
            // A page that does not exist gives an empty list and no error.
            const json strands = page == pages_.end() ? json::array() : page->second;
            return testnet::Reply(200, json{{"strands", strands}, {"pagination", {{"total_pages", 2}}}}.dump());
        });
        server.on("POST", "/api/strands/a/vote", [](const testnet::Request& r) {
            const auto body = json::parse(r.body, nullptr, false);
            const std::string vote = body.is_object() ? body.value("vote", "") : "";
            // The counts are fixed at 7, 1 and 6 and so can't be mistaken for the ones the model
            // works out by itself, which are 2, 0 and 2. A vote of "none" comes back as an empty
            // vote.
            return testnet::Reply(
                200, json{{"user_vote", vote == "none" ? "" : vote}, {"upvotes", 7}, {"downvotes", 1}, {"score", 6}}.dump());
        });
        server.on("POST", "/api/strands/share", [](const testnet::Request& r) {
            // The title comes back as the slug, so the test can tell from the result that its form
            // arrived.
            return testnet::Reply(201, json{{"slug", r.form.at("title").content}}.dump());
        });
        server.on("GET", "/api/strands/shared/glow", [strandJson](const testnet::Request&) {
            // The strand is sent as a text inside the JSON, not as a nested object, so the client
            // has to parse twice.
            return testnet::Reply(200, json{{"strand", strandJson}, {"title", "Glow"}}.dump());
        });
    }

    testnet::HttpsTestServer server;

private:
    std::map<std::string, nlohmann::json> pages_;
};

std::vector<std::string> slugsOf(const std::vector<SharedStrandInfo>& strands) {
    std::vector<std::string> slugs;
    for (const auto& s : strands) slugs.push_back(s.slug);
    return slugs;
}

TEST_F(NodeEditorTest, TheCommunityFeedVotesSharesAndSharedStrandsWorkAgainstTheService) {
    // A strand of two connected nodes, as the service hands it out.
    const auto generator = add(SourceTypeIsoFract, {0, 0}, true);
    const auto shader = add(ShaderTypeFeedback, {300, 0});
    vm->graph.makeConnection(generator, shader, 0, 0);
    idle();
    // The process number in the name keeps test runs that go on side by side from using the same
    // file.
    const fs::path file = fs::temp_directory_path() / ("editor-shared-" + std::to_string(::getpid()) + ".json");
    ASSERT_TRUE(await([&](VeloranEngine& e) { return e.saveStrandFromNode(shader, file, "Glow"); }));
    // Only the text is needed from here on, so the file is removed at once and the service hands
    // the strand out from memory.
    const std::string strandJson = fileText(file);
    fs::remove(file);
    ASSERT_FALSE(strandJson.empty());

    CommunityService community(strandJson);
    // Redirects the community requests to the local service until the end of the test, so it must
    // stand before the first of them.
    ScopedEnvironment url("VELORAN_COMMUNITY_URL", community.server.baseUrl());
    // Asks the server again at each use, because the list of requests grows as the test goes on.
    auto feedRequests = [&] { return community.server.requestsTo("/api/strands/feed"); };

    // Pages: the first replaces, the next appends (an entry that moved to it is listed once).
    vm->community.loadCommunityPage(1);
    EXPECT_TRUE(vm->community.communityLoading.get());
    ASSERT_TRUE(pumpUntil([&] { return !vm->community.communityLoading.get(); }, 30));
    EXPECT_EQ(slugsOf(*vm->community.communityStrands), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(vm->community.communityPage.get(), 1);
    EXPECT_EQ(vm->community.communityTotalPages.get(), 2);
    // One page asked for means one request, so the query can be read from the first entry. It
    // carries the page size and the voter's id, which lets the service fill in the voter's own
    // votes, such as "up" on b.
    ASSERT_EQ(feedRequests().size(), 1u);
    EXPECT_EQ(queryValue(feedRequests()[0].target, "limit"), "20");
    EXPECT_EQ(queryValue(feedRequests()[0].target, "voter_id"), EditorCommunity::voterId());
    EXPECT_EQ(vm->community.communityStrands->back().userVote, std::optional<std::string>("up"));
    vm->community.loadCommunityPage(2);
    ASSERT_TRUE(pumpUntil([&] { return !vm->community.communityLoading.get(); }, 30));
    // The second page holds b and c. b is already listed and is left out, so the result has three
    // entries and not four.
    EXPECT_EQ(slugsOf(*vm->community.communityStrands), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(vm->community.communityPage.get(), 2);
    // The scores are b 3, a 1 and c 0. Sorting gives a list of its own and leaves the feed in the
    // order of its pages. By date the order is c, a, b.
    vm->community.communitySortOrder.set(EditorCommunity::CommunitySortOrder::popular);
    EXPECT_EQ(slugsOf(vm->community.sortedCommunityStrands()), (std::vector<std::string>{"b", "a", "c"}));
    vm->community.communitySortOrder.set(EditorCommunity::CommunitySortOrder::newest);
    EXPECT_EQ(slugsOf(vm->community.sortedCommunityStrands()), (std::vector<std::string>{"c", "a", "b"}));

    // A vote shows at once, then the service's counts replace it.
    vm->community.voteOnStrand("a", "up");
    // A copy, taken before any reply: a goes from 1, 0 and 1 to 2, 0 and 2. The entry in the list
    // is about to be overwritten.
    const SharedStrandInfo local = vm->community.communityStrands->front();
    EXPECT_EQ(std::make_tuple(local.upvotes, local.downvotes, local.score), std::make_tuple(2, 0, 2));
    EXPECT_EQ(local.userVote, std::optional<std::string>("up"));
    // A score of 6 can only come from the service, so reaching it shows that the reply has been
    // applied.
    ASSERT_TRUE(pumpUntil([&] { return vm->community.communityStrands->front().score == 6; }, 30));
    const SharedStrandInfo confirmed = vm->community.communityStrands->front();
    EXPECT_EQ(std::make_tuple(confirmed.upvotes, confirmed.downvotes), std::make_tuple(7, 1));
    EXPECT_EQ(confirmed.userVote, std::optional<std::string>("up"));
    const auto ballots = community.server.requestsTo("/api/strands/a/vote");
    // One vote has to make exactly one request, and its body names the vote and the voter.
    ASSERT_EQ(ballots.size(), 1u);
    const auto ballot = nlohmann::json::parse(ballots[0].body);
    EXPECT_EQ(ballot.value("vote", ""), "up");
    EXPECT_EQ(ballot.value("voter_id", ""), EditorCommunity::voterId());

    // A share closes the dialog and shows the feed again from its first page.
    vm->community.showShareSheet.set(true);
    vm->community.shareNodeId.set(shader);
    // The picture is just the first four bytes of a PNG file, which is enough since the service
    // never opens it.
    vm->community.shareStrand(shader, "glow", "warm", "Ann", std::vector<uint8_t>{0x89, 'P', 'N', 'G'});
    EXPECT_TRUE(vm->community.shareInProgress.get());
    ASSERT_TRUE(pumpUntil([&] { return !vm->community.shareInProgress.get(); }, 30));
    ASSERT_TRUE(vm->community.shareResult->has_value());
    // The kind of result is asserted first, because std::get throws if the variant holds the error
    // instead.
    ASSERT_TRUE(std::holds_alternative<EditorCommunity::ShareSuccess>(**vm->community.shareResult));
    EXPECT_EQ(std::get<EditorCommunity::ShareSuccess>(**vm->community.shareResult).slug, "glow");
    EXPECT_FALSE(vm->community.showShareSheet.get());
    // After a share the user is taken to the strands tab and its community view, so that the new
    // entry can be seen.
    EXPECT_EQ(vm->browsers.sidebarActiveTab.get(), EditorBrowsers::SidebarTab::strands);
    EXPECT_EQ(vm->community.strandViewMode.get(), EditorCommunity::StrandViewMode::community);
    ASSERT_TRUE(pumpUntil([&] { return !vm->community.communityLoading.get(); }, 30));
    EXPECT_EQ(queryValue(feedRequests().back().target, "page"), "1");
    // The feed had three entries from two pages. Showing the first page again replaces them all,
    // which leaves a and b and sets the page back to 1.
    EXPECT_EQ(slugsOf(*vm->community.communityStrands), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(vm->community.communityPage.get(), 1);
    const auto shares = community.server.requestsTo("/api/strands/share");
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].form.at("title").content, "glow");

    // Opening a shared strand, by the call and by a drop, adds its two nodes each time.
    const size_t before = vm->graph.nodes->size();
    vm->community.openSharedStrand("glow");
    // Waits for the count and not for idle(), because it names the outcome wanted: the service has
    // to answer and the engine to load the strand before both nodes are there.
    ASSERT_TRUE(pumpUntil([&] { return vm->graph.nodes->size() == before + 2; }, 30));
    vm->canvas.handleDrop("shared_strand:glow", std::nullopt, std::nullopt, {600, 300});
    ASSERT_TRUE(pumpUntil([&] { return vm->graph.nodes->size() == before + 4; }, 30));
    idle();
    expectMirrorsEngine("after opening shared strands");
    // One cable from the start of the test and one for each of the two copies.
    EXPECT_EQ(vm->graph.connections->size(), 3u) << "each strand brings its cable";
    // Both copies keep the stored positions; the drop point is not used.
    std::map<std::pair<double, double>, int> standing;
    // Counts nodes for each position, so the check does not depend on ids or order. The original
    // and its two copies stand on top of each other: three at (0, 0) and three at (300, 0).
    for (const auto& n : *vm->graph.nodes) ++standing[{n.position.x, n.position.y}];
    EXPECT_EQ(standing, (std::map<std::pair<double, double>, int>{{{0, 0}, 3}, {{300, 0}, 3}}));
    vm->community.openSharedStrand("gone");  // the service has no such strand: nothing changes
    // There is no change to wait for, so the test gives the failed request a fixed time and then
    // checks that the count has stayed.
    pumpFor(0.5);
    idle();
    EXPECT_EQ(vm->graph.nodes->size(), before + 4);
}

}  // namespace
}  // namespace clienttest
