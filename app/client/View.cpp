/*
 * Builds the context a view draws with, joining the editor model's parts, the process-wide
 * services and the current UI clock time in one object, and passes toasts on to the panels.
 */
#include "app/client/View.h"

#include "app/client/BrowserPreviewManager.h"
#include "app/client/NodeEditorViewModel.h"
#include "app/client/TextureProvider.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/MainQueue.h"

void ViewContext::toast(const std::string& message, double seconds) const { panels.showToast(message, seconds); }

ViewContext ViewContext::of(NodeEditorViewModel& model, ThemeManager& theme, HelpGuideViewModel* tour,
                            ui::KeyContext keys) {
    // The values are matched to the fields by position, so their order must follow the
    // declarations in ViewContext. `covered` comes last and is left out, so it starts false. The
    // model and theme are held by reference and must outlive the context.
    return ViewContext{model.graph,
                       model.canvas,
                       model.stage,
                       model.browsers,
                       model.community,
                       model.panels,
                       model.edits,
                       model.audio,
                       tour,
                       theme,
                       TextureProvider::shared(),
                       BrowserPreviewManager::shared(),
                       ui::UserDefaults::standard(),
                       ui::UiClock::now(),
                       std::move(keys)};
}
