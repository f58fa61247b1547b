// Stage mode: the channel strips, their remembered order, solo, bypass and the stage output.
#include <nlohmann/json.hpp>

#include "app/client/EditorAlgorithms.h"
#include "app/client/EditorServices.h"
#include "app/client/NodeEditorViewModel.h"
#include "app/client/VeloranEngine.h"
#include "platform/ui/Defaults.h"

namespace {
// Holds a JSON array of strip ids: moveStrip writes it, storedStripOrder reads it back and
// resetStripOrder removes it.
const char* const StripOrderKey = "stageStripOrder";
constexpr double StageRefreshInterval = 0.5;

// Returns nullopt when nothing is stored or the text is not a JSON array, which differs from an
// empty list. Parsing runs with exceptions off, so malformed text yields a discarded value that
// fails the is_array test. Elements that are not strings are skipped: ["a", 3, "b"] gives a, b.
std::optional<std::vector<std::string>> storedStripOrder() {
    const auto text = ui::UserDefaults::standard().jsonForKey(StripOrderKey);
    if (!text) return std::nullopt;
    const auto json = nlohmann::json::parse(*text, nullptr, false);
    if (!json.is_array()) return std::nullopt;
    std::vector<std::string> ids;
    for (const auto& element : json)
        if (element.is_string()) ids.push_back(element.get<std::string>());
    return ids;
}
}  // namespace

void NodeEditorViewModel::rebuildChainStrips() {
    // Reads the parameters directly on the calling thread, one engine call per node, whereas the
    // refresh timer does the same read on the worker.
    ParameterLists parameters;
    for (const auto& node : *nodes) parameters[node.id] = engine.getParameters(node.id);
    applyStrips(parameters);
}

void NodeEditorViewModel::applyStrips(const ParameterLists& parameters) {
    orderedChainStrips.set(editor::buildChainStrips(*nodes, *connections, *stageStripOrder, parameters));
}

void NodeEditorViewModel::moveStrip(const std::vector<size_t>& fromPositions, size_t destination) {
    // The visible strips move first and the whole order is then taken from them. Keeping it in
    // stageStripOrder matters because applyStrips rebuilds the strips from that value, so the next
    // refresh would otherwise undo the move.
    orderedChainStrips.modify(
        [&](std::vector<ChainStrip>& strips) { editor::moveElements(strips, fromPositions, destination); });
    std::vector<std::string> ids;
    for (const auto& strip : *orderedChainStrips) ids.push_back(strip.id());
    stageStripOrder.set(ids);
    ui::UserDefaults::standard().setJson(StripOrderKey, nlohmann::json(ids).dump());
}

void NodeEditorViewModel::resetStripOrder() {
    // Both copies of the order must go: a stored one left behind would come back on the next
    // enterStageMode.
    stageStripOrder.set(std::nullopt);
    ui::UserDefaults::standard().remove(StripOrderKey);
    rebuildChainStrips();
}

void NodeEditorViewModel::toggleStageMode() {
    if (stageModeEnabled.get())
        exitStageMode();
    else
        enterStageMode();
}

void NodeEditorViewModel::enterStageMode() {
    // Taken before the sidebar is hidden, so that exitStageMode can put back what the user had.
    savedSidebarState.set(showSidebar.get());
    showSidebar.set(false);
    clearSelection();
    stageModeEnabled.set(true);
    // Loaded before the rebuild, which passes stageStripOrder on to buildChainStrips.
    stageStripOrder.set(storedStripOrder());
    rebuildChainStrips();
    startStageRefreshTimer();
}

void NodeEditorViewModel::startStageRefreshTimer() {
    cancelTimer(stageRefreshTimer);
    // Each tick reads the nodes' parameters on the worker (one list per node) and rebuilds the
    // strips here; a tick while the last read is under way waits for the next.
    stageRefreshTimer.set(scheduleTimer(StageRefreshInterval, [](NodeEditorViewModel& model) {
        if (!model.stageModeEnabled.get() || model.stripReadPending_) return;
        // The ids are copied here so that the worker touches only the engine and never the model's
        // node list.
        std::vector<std::string> ids;
        for (const auto& node : *model.nodes) ids.push_back(node.id);
        model.stripReadPending_ = true;
        model.run<ParameterLists>(
            [ids](VeloranEngine& e) {
                ParameterLists lists;
                for (const auto& id : ids) lists[id] = e.getParameters(id);
                return lists;
            },
            [](NodeEditorViewModel& m, ParameterLists lists) {
                // Cleared before the stage mode test; returning first would leave it set and block
                // every later tick.
                m.stripReadPending_ = false;
                if (!m.stageModeEnabled.get()) return;
                m.applyStrips(lists);
                m.refreshOpenPreviewWindowIds();
            });
    }));
}

void NodeEditorViewModel::exitStageMode() {
    stageModeEnabled.set(false);
    soloedNodeId.set(std::nullopt);
    pinnedOutputId.set(std::nullopt);
    cancelTimer(stageRefreshTimer);
    // Emptied once used, so a second exit without an entry leaves the sidebar alone.
    if (const auto saved = savedSidebarState.get()) {
        showSidebar.set(*saved);
        savedSidebarState.set(std::nullopt);
    }
}

void NodeEditorViewModel::toggleSolo(const std::string& nodeId) {
    // An empty solo never equals an id. With "a" soloed, toggling "a" clears the solo and toggling
    // "b" moves it to "b".
    soloedNodeId.set(*soloedNodeId == nodeId ? std::nullopt : std::optional<std::string>(nodeId));
}

void NodeEditorViewModel::toggleBypass(const std::string& nodeId) {
    bool bypassed = false;
    // The new state is captured as it is flipped, and the engine is sent that value rather than a
    // request to flip. When editNode fails, the engine is not told anything.
    if (!editNode(nodeId, [&](NodeModel& node) { bypassed = node.isBypassed = !node.isBypassed; })) return;
    noteLocalEdit();
    run([nodeId, bypassed](VeloranEngine& e) { e.setShaderFlag(nodeId, bypassed); }, {});
}

std::optional<std::string> NodeEditorViewModel::effectiveOutputId() const {
    return editor::effectiveOutput(*soloedNodeId, *pinnedOutputId, *nodes, *orderedChainStrips);
}
