#include "app/shell/Shortcuts.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/client/EditorServices.h"
#include "app/client/NodeEditorViewModel.h"
#include "platform/ui/Keys.h"
#include "platform/ui/Notifications.h"

namespace {

using Type = ParameterInfo::ParameterType;
using Wide = __int128;

constexpr Wide Int64Min = std::numeric_limits<int64_t>::min();
constexpr Wide Int64Max = std::numeric_limits<int64_t>::max();

}  // namespace

std::optional<ParameterStepAnimated> steppedParameter(const ParameterInfo& p, KeyModifiers modifiers, float d) {
    switch (p.parameterType) {
        case Type::bool_: return ParameterStepAnimated{p.id, std::nullopt, std::nullopt, d > 0};
        case Type::int_: {
            const Wide step = modifiers.shift ? 10 : 1;
            Wide v = Wide(p.intValue) + step * (d > 0 ? 1 : d < 0 ? -1 : 0);
            if (auto lo = integerBound(p.minValue)) v = std::max(v, Wide(*lo));
            if (auto hi = integerBound(p.maxValue)) v = std::min(v, Wide(*hi));
            v = std::clamp(v, Int64Min, Int64Max);
            return ParameterStepAnimated{p.id, std::nullopt, int64_t(v), std::nullopt};
        }
        case Type::standard: {
            const float fraction = modifiers.shift ? 0.1f : modifiers.alt ? 0.001f : 0.01f;
            const float range = p.maxValue - p.minValue;
            // An unbounded range steps by the fraction itself.
            const float width = std::isfinite(range) ? range : 1.f;
            const float step = std::max(width * fraction, 1.1920929e-7f);
            float v = p.value + step * d;
            if (std::isfinite(p.minValue)) v = std::max(v, p.minValue);
            if (std::isfinite(p.maxValue)) v = std::min(v, p.maxValue);
            return ParameterStepAnimated{p.id, v, std::nullopt, std::nullopt};
        }
        default: return std::nullopt;
    }
}

EditorShortcuts::EditorShortcuts(std::shared_ptr<NodeEditorViewModel> viewModel) : viewModel_(std::move(viewModel)) {}

bool EditorShortcuts::isPreviewWindow(const std::string& window) { return window.rfind("preview", 0) == 0; }

bool EditorShortcuts::isEditorWindow(const std::string& window) { return window == "main" || isPreviewWindow(window); }

void EditorShortcuts::stepSelectedParameter(const ParameterInfo& parameter, KeyModifiers modifiers, float direction) {
    const auto step = steppedParameter(parameter, modifiers, direction);
    if (!step) return;
    NodeEditorViewModel& model = *viewModel_;
    if (step->boolValue) {
        model.edits.edit(&VeloranEngine::setParameterBoolValue, parameter.id, *step->boolValue);
        // A switch may show or hide other parameters: read the graph once the engine has it.
        model.graph.syncFromEngine();
    } else if (step->intValue) {
        model.edits.edit(&VeloranEngine::setParameterIntValue, parameter.id, *step->intValue);
    } else {
        model.edits.edit(&VeloranEngine::setParameterValue, parameter.id, *step->value);
    }
    ui::NotificationCenter::shared().post(ParameterStepAnimated::Name, *step);
}

bool EditorShortcuts::handleCommandKey(int key, KeyModifiers m, const ui::KeyContext& context) {
    NodeEditorViewModel& model = *viewModel_;
    const bool text = context.textInputFocused;
    switch (key) {
        case ui::key::Z:
            if (text) return false;
            m.shift ? model.graph.redo() : model.graph.undo();
            return true;
        case ui::key::S:
            if (!m.shift) return false;  // the menus' Save takes it
            model.stage.toggleStageMode();
            return true;
        case ui::key::C:
        case ui::key::V:
        case ui::key::A:
            if (m.shift || text) return false;
            if (key == ui::key::C) model.graph.copySelected();
            if (key == ui::key::V) model.graph.pasteNodes();
            if (key == ui::key::A) model.graph.selectAll();
            return true;
        default: return false;
    }
}

bool EditorShortcuts::cycleNodes(bool forwards) {
    NodeEditorViewModel& model = *viewModel_;
    std::vector<NodeModel> nodes = *model.graph.nodes;
    if (nodes.empty()) return false;
    std::stable_sort(nodes.begin(), nodes.end(), [](const NodeModel& a, const NodeModel& b) {
        if (a.position.y != b.position.y) return a.position.y < b.position.y;
        return a.position.x < b.position.x;
    });
    const long n = long(nodes.size());
    long next = forwards ? 0 : n - 1;
    if (const auto selected = model.graph.selectedNodeId()) {
        const auto it = std::find_if(nodes.begin(), nodes.end(), [&](const NodeModel& node) { return node.id == *selected; });
        if (it != nodes.end()) next = (long(it - nodes.begin()) + (forwards ? 1 : -1) + n) % n;
    }
    model.graph.selectNode(nodes[size_t(next)].id);
    return true;
}

bool EditorShortcuts::cycleParameters(bool backwards) {
    NodeEditorViewModel& model = *viewModel_;
    std::vector<ParameterInfo> list;
    if (*model.stage.stageModeEnabled) {
        list = model.stage.stageParameters();
    } else {
        for (const ParameterInfo& p : *model.graph.inspectorParameters) {
            if (p.parameterType == Type::hidden) continue;
            if ((p.name == "Y Position" || p.name == "Y") && p.minValue >= 0 && p.maxValue <= 1) continue;
            list.push_back(p);
        }
    }
    if (list.empty()) return false;
    const long n = long(list.size());
    long next = backwards ? n - 1 : 0;
    if (const auto& selected = *model.graph.selectedParameterId) {
        const auto it = std::find_if(list.begin(), list.end(), [&](const ParameterInfo& p) { return p.id == *selected; });
        if (it != list.end()) next = (long(it - list.begin()) + (backwards ? -1 : 1) + n) % n;
    }
    model.graph.selectedParameterId.set(list[size_t(next)].id);
    return true;
}

bool EditorShortcuts::handleKeyDown(int key, KeyModifiers m, const ui::KeyContext& context) {
    // Keys typed in settings, in a dialog or in a popup belong there.
    if (!isEditorWindow(context.window) || context.modalOpen) return false;
    // Ctrl is both Command and Control here: Ctrl-Tab cycles the nodes, other Ctrl keys are the
    // Command shortcuts.
    if (m.command && key != ui::key::Tab) return handleCommandKey(key, m, context);
    if (context.textInputFocused) return false;
    NodeEditorViewModel& model = *viewModel_;
    // The welcome screen over the editor takes Escape itself.
    if (key == ui::key::Escape && *model.panels.showWelcomeScreen) return false;

    // The stage's screenshot keys: S saves the output (Shift-S asks for the folder first), C
    // copies it. A preview window handles these itself; any modifier but Shift leaves them.
    if (*model.stage.stageModeEnabled && !isPreviewWindow(context.window) && !m.control && !m.alt && !m.command &&
        !m.capsLock && (key == ui::key::S || (key == ui::key::C && !m.shift))) {
        if (const auto output = model.stage.effectiveOutputId()) {
            const ScreenshotMode mode = key == ui::key::C ? ScreenshotMode::clipboard
                                        : m.shift          ? ScreenshotMode::forcePicker
                                                           : ScreenshotMode::quickSave;
            ScreenshotService::shared().captureScreenshot(*output, mode, model.panels.screenshotFeedback());
            return true;
        }
    }

    if (m.control && key == ui::key::Tab && cycleNodes(m.shift)) return true;
    if (!m.control && key == ui::key::Tab && cycleParameters(m.shift)) return true;

    if (const auto& selectedId = *model.graph.selectedParameterId) {
        const std::vector<ParameterInfo> list = *model.stage.stageModeEnabled ? model.stage.stageParameters() : *model.graph.inspectorParameters;
        const auto it = std::find_if(list.begin(), list.end(), [&](const ParameterInfo& p) { return p.id == *selectedId; });
        if (it != list.end()) {
            const ParameterInfo p = *it;
            switch (key) {
                case ui::key::Escape: model.graph.selectedParameterId.set(std::nullopt); return true;
                case ui::key::Down: stepSelectedParameter(p, m, -1); return true;
                case ui::key::Up: stepSelectedParameter(p, m, +1); return true;
                default: break;
            }
            const bool digit = key >= ui::key::Digit0 && key <= ui::key::Digit9;
            const bool keypadDigit = key >= ui::key::Keypad0 && key <= ui::key::Keypad9;
            const bool numeric = digit || keypadDigit || key == ui::key::Minus || key == ui::key::KeypadSubtract ||
                                 key == ui::key::Period || key == ui::key::KeypadDecimal;
            if (!*model.stage.stageModeEnabled && p.parameterType == Type::standard && !m.control && !m.alt && !m.shift &&
                numeric) {
                std::string character;
                if (digit) character = std::string(1, char('0' + key - ui::key::Digit0));
                else if (keypadDigit) character = std::string(1, char('0' + key - ui::key::Keypad0));
                else if (key == ui::key::Minus || key == ui::key::KeypadSubtract) character = "-";
                else character = ".";
                ui::NotificationCenter::shared().post(ParameterBeginEdit::Name, ParameterBeginEdit{p.id, character});
                return true;
            }
        }
    }

    switch (key) {
        case ui::key::Space:
            if (const auto id = model.graph.selectedNodeId()) model.graph.toggleNodeActive(*id);
            return true;
        case ui::key::Backspace:
        case ui::key::Delete: model.graph.deleteSelected(); return true;
        case ui::key::Escape:
            if (isPreviewWindow(context.window)) return false;
            if (*model.browsers.showShaderBrowser || *model.browsers.showSourceBrowser) {
                model.browsers.closeBrowsers();
            } else {
                model.graph.clearSelection();
            }
            return true;
        default: return false;
    }
}

KeyModifiers keyModifiersOf(int mods) {
    KeyModifiers m;
    m.shift = (mods & ui::modifier::Shift) != 0;
    m.control = m.command = (mods & ui::modifier::Control) != 0;
    m.alt = (mods & ui::modifier::Alt) != 0;
    m.capsLock = (mods & ui::modifier::CapsLock) != 0;
    return m;
}
