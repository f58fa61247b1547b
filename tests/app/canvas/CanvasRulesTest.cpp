// The canvas's rules as tables: what a card shows (hints, pins, outlines, buttons), what the
// right-click menu offers, what a drag would land on, which dropped files become sources, the
// strand file names made from node names, and the pin tooltip's one button.
#include <gtest/gtest.h>

#include "app/canvas/CanvasMenu.h"
#include "app/canvas/NodeCard.h"
#include "app/canvas/PinTooltip.h"
#include "app/canvas/PinView.h"
#include "tests/app/canvas/CanvasTestSupport.h"

using namespace canvastest;
using canvas::CardHint;
using canvas::MenuAction;
using canvas::MenuItem;

namespace {

// The editor model alone, no engine behind it (the tables below only set its state), with a
// harness to draw in.
struct ModelOnly {
    // The comma expression switches the clock to manual at 0 before the harness is constructed, so
    // the harness never starts on real time. Only the FrontEnd value after the comma reaches its
    // constructor.
    ModelOnly() : harness((ui::UiClock::useManual(0.0), ImGuiHarness::FrontEnd{}), ImVec2(400, 300)) {}
    // The draw callback may hold references to a test's locals, which die before this struct, so
    // it is dropped first. The clock is shared by the whole process and goes back to steady time
    // for the tests that follow.
    ~ModelOnly() {
        harness.draw = nullptr;
        ui::UiClock::useSteady();
    }
    // Member order matters: the harness is built first and destroyed last, vm binds to the object
    // model owns, and scope is made from theme. Moving a member above the one it depends on would
    // make it read something not yet constructed.
    ImGuiHarness harness;
    std::shared_ptr<NodeEditorViewModel> model = NodeEditorViewModel::create();
    NodeEditorViewModel& vm = *model;
    ThemeManager theme;
    DSThemeScope scope{theme};
};

// Flattens one menu level into strings with "-" for a separator, so a single vector comparison
// checks titles, order and grouping together. Submenus are not followed; callers pass an item's
// submenu in a call of its own.
std::vector<std::string> titles(const std::vector<MenuItem>& items) {
    std::vector<std::string> out;
    for (const MenuItem& item : items) out.push_back(item.isSeparator() ? "-" : item.title);
    return out;
}

}  // namespace

// Calls nodeCardState, statusDotColor and cardButtons directly on state set in the model; no frame
// is drawn. The sections run in order on one model, so each sets the cables or the selection it
// relies on.
TEST(CanvasRulesTest, ACardsHintsPinsAndOutlinesFollowItsNodeAndTheCanvas) {
    ModelOnly canvas;
    NodeEditorViewModel& vm = canvas.vm;
    NodeModel effect = makeNode("e", NodeModel::NodeType::shader(Kaleidoscope), 1);
    NodeModel reactive = makeNode("r", NodeModel::NodeType::shader(Kaleidoscope), 1);
    reactive.isAudioReactive = true;
    NodeModel three = makeNode("t", NodeModel::NodeType::shader(Blend), 3);
    NodeModel aux = makeNode("x", NodeModel::NodeType::shader(Feedback), 1);
    aux.supportsAuxOutput = true;
    NodeModel source = makeNode("s", NodeModel::NodeType::source(VLR_VIDEO_SOURCE_SHADER), 0);
    vm.graph.nodes.set({effect, reactive, three, aux, source});
    // Made once and reused while cables, audio and selection change below, so the expectations
    // hold only if the context reads the model's current values and not a copy taken here.
    ViewContext context = ViewContext::of(vm, canvas.theme);
    // One situation and the hint it must give. The two flags are separate inputs: audio goes into
    // the model, hints is passed to nodeCardState as its last argument.
    struct Row {
        std::string what;
        std::vector<ConnectionModel> cables;
        bool audio, hints;
        const NodeModel* node;
        CardHint hint;
    } rows[] = {
        {"an effect without cables", {}, false, true, &effect, CardHint::connect},
        {"hints off", {}, false, false, &effect, CardHint::none},
        {"any input wired", {makeCable("c", "s", "e")}, false, true, &effect, CardHint::none},
        {"audio reactive, needing a source", {}, false, true, &reactive, CardHint::connect},
        {"audio reactive, wired, audio off", {makeCable("c", "s", "r")}, false, true, &reactive, CardHint::audio},
        {"audio reactive, wired, audio on", {makeCable("c", "s", "r")}, true, true, &reactive, CardHint::none},
        {"a source never needs one", {}, false, true, &source, CardHint::none},
        {"a second input wired counts", {makeCable("c", "s", "t", 0, 2)}, false, true, &three, CardHint::none},
    };
    // Each row sets both the cables and the audio flag, so none inherits from the row before and
    // rows can be added or reordered freely. The fourth row has neither a cable nor audio and
    // expects connect, which fixes the precedence: a missing source is reported before missing
    // audio.
    for (const Row& row : rows) {
        vm.graph.connections.set(row.cables);
        vm.panels.isAudioActive.set(row.audio);
        EXPECT_EQ(canvas::nodeCardState(context, *row.node, row.hints).hint, row.hint) << row.what;
    }
    EXPECT_STREQ(canvas::hintCaption(CardHint::connect), "Connect a source");
    EXPECT_STREQ(canvas::hintCaption(CardHint::audio), "Enable audio from the menu bar");

    // Pins: none in for a source, three for three inputs, the auxiliary output second with "A",
    // wired only by a cable from slot 10.
    vm.graph.connections.set({makeCable("c", "x", "e", 0, 0)});
    EXPECT_TRUE(canvas::nodeCardState(context, source, true).inputs.empty());
    EXPECT_EQ(canvas::nodeCardState(context, three, true).inputs.size(), 3u);
    auto outputs = canvas::nodeCardState(context, aux, true).outputs;
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_TRUE(outputs[0].isConnected);
    // The slot number is 10 although the pin stands at index 1 of the list. Cables refer to the
    // slot number, so code that looks up a cable must not use the list position.
    EXPECT_EQ(outputs[1], (canvas::PinSlot{10, false, std::string("A")}));
    // The same cable moved from output slot 0 to slot 10. Both flags flip, which shows that an
    // output counts as connected by its own slot and not because its node has some cable.
    vm.graph.connections.set({makeCable("c", "x", "e", 10, 0)});
    outputs = canvas::nodeCardState(context, aux, true).outputs;
    EXPECT_FALSE(outputs[0].isConnected);
    EXPECT_TRUE(outputs[1].isConnected);

    // Outlines and the swap target, from the canvas's drop hover and the browser's target.
    vm.graph.selectedNodeIds.set({"e"});
    vm.canvas.dropHoverNodeId.set("e");
    vm.browsers.swapTargetNodeId.set("e");
    // All three marks are set for the same node at once, so none may hide another. This state is
    // used again below, where its swap mark colours the swap button.
    const auto state = canvas::nodeCardState(context, effect, true);
    EXPECT_TRUE(state.isSelected && state.isDropTarget && state.isSwapTarget);
    // The canvas state is unchanged and only the node differs: the mark belongs to the hovered id,
    // not to every card during a drop.
    EXPECT_FALSE(canvas::nodeCardState(context, aux, true).isDropTarget);

    // The footer: the status dot, and the buttons by the node's state.
    const ColorTokens& colors = canvas.theme.colors();
    // A changed copy under the same id that is never put in the graph. The dot and the play button
    // therefore have to come from the node passed in, not from a lookup by id.
    NodeModel paused = effect;
    paused.isActive = false;
    EXPECT_EQ(canvas::statusDotColor(context, effect), colors.accent);
    EXPECT_EQ(canvas::statusDotColor(context, paused), colors.textTertiary);
    EXPECT_EQ(canvas::statusDotColor(context, source), systemColor(SystemColor::green, canvas.theme.colorScheme()));
    // The order of the buttons is part of what is checked: pause or play, then swap, then delete.
    // The lines below index into it.
    const auto buttons = canvas::cardButtons(context, effect, state);
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_STREQ(buttons[0].symbol, "pause.fill");
    EXPECT_STREQ(canvas::cardButtons(context, paused, state)[0].symbol, "play.fill");
    EXPECT_EQ(buttons[1].color, colors.accent) << "the swap target's swap button";
    EXPECT_EQ(buttons[1].help, "Swap effect type");
    // An empty state means no swap target, so the swap button takes its plain white, while its
    // help text still follows the kind of node.
    EXPECT_EQ(canvas::cardButtons(context, source, {})[1].help, "Swap source type");
    EXPECT_EQ(canvas::cardButtons(context, source, {})[1].color, Color::white(0.85)) << "white over the footer's shade";
    EXPECT_STREQ(buttons[2].symbol, "trash");
}

TEST(CanvasRulesTest, TheMenuOffersWhatLiesUnderTheClick) {
    CanvasHarness canvas;
    ASSERT_NO_FATAL_FAILURE(canvas.start());
    canvas.drawView = false;
    NodeEditorViewModel& vm = canvas.vm();
    const NodeModel camera = makeNode("cam", NodeModel::NodeType::source(VLR_VIDEO_SOURCE_WEBCAM), 0, {0, 0});
    const NodeModel generator = makeNode("gen", NodeModel::NodeType::source(VLR_VIDEO_SOURCE_SHADER), 0, {0, 300});
    const NodeModel effect = makeNode("fx", NodeModel::NodeType::shader(Kaleidoscope), 1, {400, 0});
    const NodeModel mixer = makeNode("mix", NodeModel::NodeType::shader(Blend), 2, {400, 300});
    vm.graph.nodes.set({camera, generator, effect, mixer});
    // The effect has one cable in (c1) and one out (c3), both on slot 0, so only the last field of
    // a PinKey tells them apart. The mixer's output slot 1 carries nothing, which the unwired case
    // below uses.
    vm.graph.connections.set({makeCable("c1", "cam", "fx"), makeCable("c2", "gen", "mix", 0, 1), makeCable("c3", "fx", "mix")});
    ViewContext context = ViewContext::of(vm, canvas.theme);
    // Titles are compared byte for byte. Some items end in three full stops and others in the
    // single ellipsis character, and the two are not interchangeable here.
    const std::string right = "\xE2\x86\x92", left = "\xE2\x86\x90", ellipsis = "\xE2\x80\xA6";

    // A wired pin: one item naming the other end.
    auto menu = canvas::contextMenu(context, "fx", PinKey{"fx", 0, true});
    // With true the key means the output, so c3 is found and its far end, mix, is named. With
    // false it means the input, giving c1 and cam with the arrow reversed.
    EXPECT_EQ(titles(menu), std::vector<std::string>{"Break Connection " + right + " Node mix"});
    EXPECT_EQ(menu[0].controlId(), "canvas-menu-break-c3");
    EXPECT_EQ(titles(canvas::contextMenu(context, "fx", PinKey{"fx", 0, false})),
              std::vector<std::string>{"Break Connection " + left + " Node cam"});
    // An unwired pin outside every card: the canvas's menu.
    EXPECT_EQ(titles(canvas::contextMenu(context, std::nullopt, PinKey{"mix", 1, true})),
              (std::vector<std::string>{"Add Effect...", "Add Source..."}));

    // An unselected node: selected alone first, no "Blend Selected"; one cable, no "Break All".
    vm.graph.selectedNodeIds.set({"gen", "mix"});
    // Building the menu also changes the selection: cam is not among the selected gen and mix, so
    // the selection becomes cam alone. That leaves fewer than two nodes selected and no blend
    // item, although two were selected before the call.
    menu = canvas::contextMenu(context, "cam", std::nullopt);
    EXPECT_EQ(*vm.graph.selectedNodeIds, std::set<std::string>{"cam"});
    EXPECT_EQ(titles(menu), (std::vector<std::string>{"Delete Node cam", "Break Connections", "-", "Swap Source...", "-",
                                                      "Open Preview Window", "Save Strand...", "Share Strand..."}));
    EXPECT_EQ(titles(menu[1].submenu), std::vector<std::string>{right + " Node fx"});
    // A generator may edit its code; an effect with two selected offers a blend, and its two
    // cables come with "Break All".
    EXPECT_EQ(titles(canvas::contextMenu(context, "gen", std::nullopt))[4], "Edit Shader Code" + ellipsis);
    // Set again because the calls above replaced the selection. The clicked fx is part of this
    // one, so both nodes stay selected and the blend is offered.
    vm.graph.selectedNodeIds.set({"fx", "mix"});
    menu = canvas::contextMenu(context, "fx", std::nullopt);
    EXPECT_EQ(titles(menu), (std::vector<std::string>{"Delete Node fx", "Break Connections", "-", "Blend Selected",
                                                      "Swap Effect...", "Edit Effect File", "Edit Shader Code" + ellipsis,
                                                      "-", "Open Preview Window", "Save Strand...", "Share Strand..."}));
    // Incoming cables come before outgoing ones. The separator and "Break All" appear here with
    // two cables, where cam with its single cable had neither.
    EXPECT_EQ(titles(menu[1].submenu), (std::vector<std::string>{left + " Node cam", right + " Node mix", "-", "Break All"}));
    EXPECT_EQ(menu[1].submenu.back().controlId(), "canvas-menu-break-all");
    // A node no longer in the graph: its commands under the name "Node".
    EXPECT_EQ(titles(canvas::contextMenu(context, "gone", std::nullopt))[0], "Delete Node");
}

// Performs menu items without a menu on screen. A performed item takes effect only when the
// harness settles, and the token handed along with it decides whether it still may.
TEST(CanvasRulesTest, TheMenusActionsSetTheEditorsStateOnTheNextTurnAndNothingOnceTheCanvasIsGone) {
    CanvasHarness canvas;
    ASSERT_NO_FATAL_FAILURE(canvas.start());
    canvas.drawView = false;
    NodeEditorViewModel& vm = canvas.vm();
    const std::string fx = canvas.addEffect(Kaleidoscope, {0, 0});
    const std::string gen = canvas.addSource(Plasma, {-400, 0});
    ViewContext context = ViewContext::of(vm, canvas.theme);
    // Stands for the canvas's lifetime. The last step resets it, so this must stay the only owner.
    auto alive = std::make_shared<bool>(true);
    // Performs one item and settles, so the expectations after each call see its finished effect.
    // Title and submenu stay empty because only the action and its argument matter.
    const auto run = [&](MenuAction action, std::optional<std::string> argument) {
        canvas::performMenuItem(context, MenuItem{"", action, std::move(argument), {}}, alive);
        canvas.settle();
    };
    run(MenuAction::swapShader, fx);
    EXPECT_EQ(*vm.browsers.swapTargetNodeId, fx);
    EXPECT_EQ(*vm.browsers.browserMode, EditorBrowsers::BrowserMode::swap);
    EXPECT_TRUE(*vm.browsers.showShaderBrowser);
    EXPECT_FALSE(*vm.browsers.showSourceBrowser);
    // The shader browser is still open from the step before, so this also checks that opening one
    // browser closes the other.
    run(MenuAction::swapSource, gen);
    EXPECT_TRUE(*vm.browsers.showSourceBrowser);
    EXPECT_FALSE(*vm.browsers.showShaderBrowser);
    run(MenuAction::editShaderCode, fx);
    EXPECT_EQ(*vm.graph.shaderCodeEditorTarget, (ShaderCodeEditorTarget{fx, "Kaleidoscope"}));
    run(MenuAction::shareStrand, gen);
    EXPECT_EQ(*vm.community.shareNodeId, gen);
    EXPECT_TRUE(*vm.community.showShareSheet);
    // Adding belongs to no node, so unlike the actions above it works without an argument.
    run(MenuAction::addSource, std::nullopt);
    EXPECT_EQ(*vm.browsers.sidebarActiveTab, EditorBrowsers::SidebarTab::sources);
    run(MenuAction::addShader, std::nullopt);
    EXPECT_EQ(*vm.browsers.sidebarActiveTab, EditorBrowsers::SidebarTab::shaders);
    EXPECT_TRUE(*vm.browsers.showSidebar);
    run(MenuAction::previewWindow, fx);
    // The comparison covers the whole list, so it also shows that none of the earlier actions
    // opened a window.
    EXPECT_EQ(canvas.windows->opened, std::vector<std::string>{fx + " Kaleidoscope"});
    // The effect's fragment file is the one "Edit Effect File" opens.
    std::optional<std::string> path;
    // The path is delivered through a callback that writes to the local variable, so it is read
    // only after settling.
    vm.canvas.shaderFilePath(fx, [&](std::optional<std::string> p) { path = p; });
    canvas.settle();
    ASSERT_TRUE(path);
    EXPECT_TRUE(std::filesystem::is_regular_file(*path)) << *path;
    EXPECT_EQ(std::filesystem::path(*path).extension(), ".frag");
    // Without an argument nothing happens; after the canvas is gone, nothing either.
    run(MenuAction::deleteNode, std::nullopt);
    EXPECT_TRUE(vm.graph.findNode(fx));
    // Not done through run, which would settle at once: the token has to die between the request
    // and the turn that would carry it out. If the deletion ran immediately, or ignored the token,
    // fx would be gone below.
    canvas::performMenuItem(context, MenuItem{"", MenuAction::deleteNode, fx, {}}, alive);
    alive.reset();
    canvas.settle();
    EXPECT_TRUE(vm.graph.findNode(fx));
}

// Two nodes 600 apart joined by one cable. The payload's prefix decides what may be hit: a node
// takes an effect or a source, the cable takes only an effect, and a strand over the cable hits
// nothing.
TEST(CanvasRulesTest, ADragLandsOnTheNodeUnderItElseAnEffectOnTheCable) {
    std::vector<NodeModel> nodes = {makeNode("a", NodeModel::NodeType::source(4), 0, {0, 0}),
                                    makeNode("b", NodeModel::NodeType::shader(9), 1, {600, 0})};
    std::vector<ConnectionModel> cables = {makeCable("ab", "a", "b")};
    // Worked out with the same {0, 0} and 1 that the scene gets, since cables are hit where these
    // pins stand. Pins lie 128 to either side of a node's position, so the cable runs from 0 + 128
    // = 128 to 600 - 128 = 472, with 300 as its middle.
    const auto pins = canvas::pinPositions(nodes, {0, 0}, 1);
    const canvas::Scene scene{nodes, cables, pins, {0, 0}, 1};
    using canvas::DropHover;
    // The expected hover holds the node, the cable and the point on the cable. A drop 3 beside the
    // cable's middle finds it; one 200 away finds nothing and gives the empty hover.
    struct Row {
        EditorPoint at;
        std::string payload;
        DropHover expected;
    } rows[] = {
        {{0, 0}, "shader:9", {"a", std::nullopt, std::nullopt}},
        {{0, 0}, "source:12", {"a", std::nullopt, std::nullopt}},
        {{300, 3}, "shader:9", {std::nullopt, "ab", canvas::nearestPointOnCable({128, 0}, {472, 0}, {300, 3})}},
        {{300, 3}, "source:12", {}},
        {{300, 3}, "strand:x", {}},
        {{300, 200}, "shader:9", {}},
    };
    for (const Row& row : rows) EXPECT_EQ(canvas::dropHoverAt(scene, row.at, row.payload), row.expected) << row.payload;
}

TEST(CanvasRulesTest, DroppedFilesAreKnownByTheirExtensionInAnyCase) {
    using editor::DroppedFileKind;
    // The last rows are the edges: "mov" has no dot, and ".mov" is a hidden file's whole name
    // rather than an extension, as std::filesystem also sees it. A webm file counts as other.
    const std::pair<const char*, DroppedFileKind> rows[] = {
        {"/a/CLIP.MOV", DroppedFileKind::movie}, {"/a/b.mp4", DroppedFileKind::movie}, {"/a/b.Mkv", DroppedFileKind::movie},
        {"/a/b.avi", DroppedFileKind::movie},    {"/a/b.flv", DroppedFileKind::movie}, {"/a/b.wmv", DroppedFileKind::movie},
        {"/a/b.PNG", DroppedFileKind::image},    {"/a/b.jpeg", DroppedFileKind::image}, {"/a/b.gif", DroppedFileKind::image},
        {"/a/b.jpg", DroppedFileKind::image},    {"/a/notes.txt", DroppedFileKind::other}, {"/a/mov", DroppedFileKind::other},
        {"/a/.mov", DroppedFileKind::other},     {"/a/b.webm", DroppedFileKind::other},
    };
    // The test creates none of these files, so the kind has to come from the path alone, without
    // opening anything.
    for (const auto& [path, kind] : rows) EXPECT_EQ(editor::droppedFileKind(path), kind) << path;
}

TEST(CanvasRulesTest, StrandFileNamesStayOneNameInsideTheFolder) {
    const std::string long300(300, 'x');
    // The two-byte character fills bytes 200 and 201, so a plain cut at 200 would leave half of
    // it. The whole character is dropped instead and the name ends at 199 bytes.
    const std::string accents = std::string(199, 'a') + "\xC3\xA9" + "tail";  // "é" across byte 200
    // Slashes and control characters become underscores, leading dots go, and a name with nothing
    // left becomes "Strand". So "../../escape" loses its first two dots and gives "_.._escape";
    // the inner dots may stay since they no longer lead. Backslashes and arrows are kept.
    const std::pair<std::string, std::string> rows[] = {
        {"Plasma", "Plasma"},
        {"../../escape", "_.._escape"},
        {"..", "Strand"},
        {"/", "_"},
        {".hidden", "hidden"},
        {"a/b\\c", "a_b\\c"},
        {std::string("tab\tnew\nline\x7f"), "tab_new_line_"},
        {"", "Strand"},
        {long300, std::string(200, 'x')},
        {accents, std::string(199, 'a')},
        {"Fuji \xE2\x86\x92 Mirror", "Fuji \xE2\x86\x92 Mirror"},
    };
    // Besides the exact result, the rules are checked for whatever row is added: no slash, at most
    // 200 bytes (not characters), no leading dot. Reading the first character needs a name that is
    // not empty, which the "Strand" fallback provides.
    for (const auto& [name, stem] : rows) {
        const std::string made = editor::strandFileStem(name);
        EXPECT_EQ(made, stem) << name;
        EXPECT_EQ(made.find('/'), std::string::npos);
        EXPECT_LE(made.size(), 200u);
        EXPECT_NE(made.front(), '.');
    }
}

TEST(CanvasRulesTest, ThePinTooltipNamesTheOtherEndAndItsScissorsBreakOnce) {
    // Set before the harness exists, so the hover delay below passes only when the test advances
    // the clock.
    ui::UiClock::useManual(0.0);
    ImGuiHarness harness(ImGuiHarness::FrontEnd{}, ImVec2(400, 200));
    ThemeManager theme;
    DSThemeScope scope(theme);
    int breaks = 0;
    std::string name = "Kaleidoscope";
    ui::Vec2 size;
    // Name and size are captured by reference: changing the name later alters the next frame, and
    // size holds the result of the latest one. The fixed origin of 20, 20 is the 20 in the
    // position checks below.
    harness.draw = [&] {
        ImGui::SetCursorScreenPos(ImVec2(20, 20));
        size = PinTooltipView(theme, name, [&] { ++breaks; });
    };
    harness.frames(3);
    EXPECT_TRUE(harness.showsText("Kaleidoscope"));
    const auto button = control("pin-tooltip-break");
    ASSERT_TRUE(button);
    // Padded 10 and 6 around the name and the button, 8 apart.
    EXPECT_NEAR(size.x, 10 + control("pin-tooltip-name")->rect.w + 8 + button->rect.w + 10, 0.5);
    EXPECT_NEAR(button->rect.x, 20 + 10 + control("pin-tooltip-name")->rect.w + 8, 0.5);
    // Resting on the scissors shows the help; a press breaks once.
    harness.moveMouse(centreOf(*button));
    // Time stands still between frames on the manual clock, so the rest over the button has to be
    // made by hand, followed by frames that can show the help.
    ui::UiClock::advance(1.0);
    harness.frames(2);
    EXPECT_TRUE(harness.showsText("Break connection"));
    harness.click(centreOf(*button));
    EXPECT_EQ(breaks, 1);
    // Without a name only the button, still padded.
    name.clear();
    harness.frames(2);
    EXPECT_FALSE(control("pin-tooltip-name"));
    // The gap of 8 goes with the name, leaving the two paddings around the button, which now
    // starts at 20 + 10 = 30.
    EXPECT_NEAR(size.x, 10 + control("pin-tooltip-break")->rect.w + 10, 0.5);
    EXPECT_NEAR(control("pin-tooltip-break")->rect.x, 30, 0.5);
    // No ModelOnly here to restore the shared clock, so the test does it itself.
    ui::UiClock::useSteady();
}

TEST(CanvasRulesTest, AStandAlonePinLooksByTheDragAndReportsItsMiddleMovedSideways) {
    ModelOnly canvas;
    NodeEditorViewModel& vm = canvas.vm;
    const ColorTokens& colors = canvas.theme.colors();
    ViewContext context = ViewContext::of(vm, canvas.theme);
    // The same node, slot and side as the PinView below. The valid and snapped marks are looked up
    // by this key, so a mismatch would leave the pin looking idle.
    const PinKey key{"n", 1, false};
    // The model state for one pin and the look it must give. A snapped pin is also a valid one and
    // the snapped look wins: success colour and side 44 instead of 32. The dot shows when wired or
    // snapped, and only a pin that cannot take the running drag fades to 0.3.
    struct Row {
        std::string what;
        bool connected, dragging, valid, snap;
        Color ring;
        float width, side, opacity;
        bool dot;
    } rows[] = {
        {"idle", false, false, false, false, colors.textTertiary.withOpacity(0.7), 2, 32, 1, false},
        {"wired", true, false, false, false, colors.accent.withOpacity(0.5), 2, 32, 1, true},
        {"a drag may end here", false, true, true, false, colors.accent.withOpacity(0.5), 3, 32, 1, false},
        {"a drag may not end here", false, true, false, false, colors.textTertiary.withOpacity(0.7), 2, 32, 0.3f, false},
        {"snapped", false, true, true, true, colors.success.withOpacity(0.6), 3, 44, 1, true},
    };
    for (const Row& row : rows) {
        // The drag starts at another node, "m", so this pin is a possible end and not the start.
        // All three drag values are set in each row, so nothing carries over from the one before.
        vm.canvas.dragConnection.set(row.dragging ? std::optional(DragConnectionState{"m", 0, true, {}, {}}) : std::nullopt);
        vm.canvas.dragValidPinKeys.set(row.valid ? std::unordered_set<PinKey>{key} : std::unordered_set<PinKey>{});
        vm.canvas.dragSnapPinKey.set(row.snap ? std::optional(key) : std::nullopt);
        const PinView pin{"n", 1, false, row.connected, 2.0, 5};
        const PinView::Look look = pin.look(context);
        EXPECT_EQ(look.ring, row.ring) << row.what;
        EXPECT_FLOAT_EQ(look.ringWidth, row.width) << row.what;
        EXPECT_FLOAT_EQ(look.side, row.side) << row.what;
        EXPECT_FLOAT_EQ(look.opacity, row.opacity) << row.what;
        EXPECT_EQ(look.dot, row.dot) << row.what;
    }
    ui::Vec2 reported;
    // Drawing needs a running frame, so the pin is drawn from the callback and its result kept for
    // afterwards. The pin's last field is the sideways shift: 100 + 5 gives 105, and the height
    // stays 50.
    canvas.harness.draw = [&] { reported = PinView{"n", 1, false, true, 2.0, 5}.draw(context, ui::Vec2{100, 50}); };
    canvas.harness.frame();
    EXPECT_EQ(reported, (ui::Vec2{105, 50}));
}
