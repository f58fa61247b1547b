#pragma once
// The contract of the editor's views.
//
// A view is a class in the folder of the part of the editor it shows (app/browsers, app/canvas,
// app/inspector, app/stage, app/audiopanel; the shell's own views in app/shell). It has one entry
// point, draw(area, context), called every frame while it is on screen: it draws into the current
// ImGui window inside `area` (window points), records its controls and the texts it shows in the
// control table (ui::ControlTable, with ids that say what they are: a card by its node, a tile by
// its kind, a row by its parameter), and acts only through the editor model's operations, never
// by calling the engine client or the bridge. It keeps its own local state (what is hovered,
// dragged, typed, animating) and reads everything else from the context each frame: the theme,
// the node pictures, the browser previews and the stored preferences too, never the process-wide
// ones; a piece drawn without the context (a helper, a constructor) is handed the one it needs.
// What decides what it shows, and what a control does (`perform`), are plain functions a test can
// call without drawing; the draw only draws.
//
// The shell's editor layout (app/shell/EditorLayout.cpp) keeps the table of places to views.
#include <string>

#include "platform/ui/Geometry.h"
#include "platform/ui/Window.h"

class NodeEditorViewModel;
class EditorGraph;
class EditorCanvas;
class EditorStage;
class EditorBrowsers;
class EditorCommunity;
class EditorPanels;
class EditorEdits;
class EditorAudio;
class HelpGuideViewModel;
class ThemeManager;
class TextureProvider;
class BrowserPreviewManager;
namespace ui {
class UserDefaults;
}

// What a view may use while it draws.
struct ViewContext {
    // The editor model's parts (EditorCore.h); each view includes the headers of those it uses.
    EditorGraph& graph;
    EditorCanvas& canvas;
    EditorStage& stage;
    EditorBrowsers& browsers;
    EditorCommunity& community;
    EditorPanels& panels;
    EditorEdits& edits;
    EditorAudio& audio;
    // The guided tour (HelpGuideViewModel.h); null where there is none.
    HelpGuideViewModel* tour = nullptr;
    ThemeManager& theme;
    // Node pictures and stills (TextureProvider.h).
    TextureProvider& textures;
    // The browsers' counted live previews and stills of kinds (BrowserPreviewManager.h).
    BrowserPreviewManager& previews;
    // The user's stored preferences (platform/ui/Defaults.h).
    ui::UserDefaults& defaults;
    // The UI clock (ui::UiClock) when the frame began, in seconds.
    double now = 0;
    // The window being drawn and whether a text field or a popup has its keys.
    ui::KeyContext keys;
    // The view is drawn under a screen laid over the editor (the welcome screen's backdrop): what
    // it shows is not looked at, so it holds no live picture.
    bool covered = false;

    // Shows the message as the editor's toast for `seconds`.
    void toast(const std::string& message, double seconds = 3.0) const;

    // The context of the model's parts, for the window being drawn (the UI clock read now).
    static ViewContext of(NodeEditorViewModel& model, ThemeManager& theme, HelpGuideViewModel* tour = nullptr,
                          ui::KeyContext keys = {});
};

class View {
public:
    virtual ~View() = default;
    virtual void draw(ui::Rect area, ViewContext& context) = 0;
};
