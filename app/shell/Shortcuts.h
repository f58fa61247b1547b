#pragma once
// The editor's keyboard shortcuts and the stepping of the selected parameter with the arrow keys.
// A key monitor of the window loop sees each key before the windows do; the editor's handler
// acts only on keys typed in the main window or a preview window while no dialog or popup is
// open, and consumes the keys it handles. Ctrl stands for Command, Alt for Option.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/client/ParameterEditing.h"
#include "platform/ui/Window.h"

class NodeEditorViewModel;
struct ParameterInfo;

struct KeyModifiers {
    bool shift = false, control = false, alt = false, command = false, capsLock = false;
};

// What one arrow press makes of a parameter: none for colour, hidden and text parameters.
// Integer steps are taken in wide arithmetic and clamped to the bounds that are finite; a bound
// that is not finite limits nothing, and the result always fits in 64 bits. A zero-width float
// range steps by the smallest float step and is clamped back.
std::optional<ParameterStepAnimated> steppedParameter(const ParameterInfo& parameter, KeyModifiers modifiers,
                                                      float direction);

// The modifier bits of a key (platform/ui/Keys.h): Ctrl is both Command and Control.
KeyModifiers keyModifiersOf(int mods);

class EditorShortcuts {
public:
    explicit EditorShortcuts(std::shared_ptr<NodeEditorViewModel> viewModel);

    // True when the key (a key code of platform/ui/Keys.h) was handled and is consumed.
    bool handleKeyDown(int key, KeyModifiers modifiers, const ui::KeyContext& context);
    // Writes the step to the engine and posts "parameterStepAnimated".
    void stepSelectedParameter(const ParameterInfo& parameter, KeyModifiers modifiers, float direction);

    static bool isEditorWindow(const std::string& window);
    static bool isPreviewWindow(const std::string& window);

private:
    bool handleCommandKey(int key, KeyModifiers modifiers, const ui::KeyContext& context);
    bool cycleParameters(bool backwards);
    bool cycleNodes(bool forwards);
    std::shared_ptr<NodeEditorViewModel> viewModel_;
};
