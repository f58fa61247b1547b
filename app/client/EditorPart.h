#pragma once
// The editor model is one object made of parts, each in a header of its own: the graph and its
// selection (EditorGraph), the canvas (EditorCanvas), the stage (EditorStage), the browsers and
// sidebar (EditorBrowsers), the community feed (EditorCommunity), the editor's frame and open
// workspace (EditorPanels), the engine edits that are not graph gestures (EditorEdits) and what the
// engine hears (EditorAudio).
// NodeEditorViewModel derives from every part, so its state is the one source of truth; a view
// includes the parts it uses. A part's operations reach the others through the whole model.
// Main thread.
#include <functional>
#include <memory>

#include "app/client/EditorModels.h"

class NodeEditorViewModel;
namespace ui {
class Timer;
}

// A point in view points or canvas units.
using EditorPoint = CanvasPoint;
// A repeating timer of the main queue held by the model.
using EditorTimer = std::shared_ptr<ui::Timer>;
// The completion of an operation, run on the main thread while the model lives and is not cleaned
// up: whether the engine did what was asked (false also when the job did not run: the engine
// stopped).
using EditorDone = std::function<void(bool)>;

// The base of each part: the whole model the part belongs to.
template <class Part>
class EditorPart {
protected:
    EditorPart() = default;
    ~EditorPart() = default;
    NodeEditorViewModel& model() { return static_cast<NodeEditorViewModel&>(static_cast<Part&>(*this)); }
    const NodeEditorViewModel& model() const {
        return static_cast<const NodeEditorViewModel&>(static_cast<const Part&>(*this));
    }
};
