#pragma once
// The in-engine interface's own Dear ImGui context. The front end runs a context of its own on the
// main thread; the engine's widgets keep their state here and switch to it only around their use.
// No frame is begun by the engine itself: a host makes the context current (UiContext::Scope),
// begins a frame and a window, and calls the panels.
#include "engine/tilebrowser/UiInputs.h"

struct ImGuiContext;
struct ImFont;

// The interface's fonts by role. A role whose font could not be loaded is null, which makes
// Dear ImGui use its default font when it is pushed.
struct UiFonts {
    ImFont* title = nullptr;
    ImFont* subtitle = nullptr;
    ImFont* caption = nullptr;
    ImFont* small = nullptr;  // long tile titles, picker labels
    ImFont* tile = nullptr;   // labels of tiles with a picture
    ImFont* icon = nullptr;   // glyphs of the Material Design Icons font (private-use area)

    // The fonts of the current context when it belongs to a UiContext; all null otherwise.
    static const UiFonts& current();
};

class UiContext {
public:
    UiContext();
    ~UiContext();
    UiContext(const UiContext&) = delete;
    UiContext& operator=(const UiContext&) = delete;

    // The UiContext whose Dear ImGui context is current; null when the current one is not ours.
    static UiContext* current();
    // The inputs of the current UiContext; all empty when the current context is not ours.
    static const UiInputs& currentInputs();

    ImGuiContext* context() const { return context_; }
    const UiFonts& fonts() const { return fonts_; }
    UiInputs& inputs() { return inputs_; }

    // The font atlas, built once and shared by every UiContext, as RGBA pixels for the host to upload
    // once; the texture it made is then handed back with setFontTexture (any non-null handle will do
    // where nothing is drawn on screen).
    void fontAtlasPixels(unsigned char** pixels, int* width, int* height) const;
    void setFontTexture(void* textureId);

    // Makes the context current for the lifetime of the scope and restores the previous one after.
    class Scope {
    public:
        explicit Scope(const UiContext& ui);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ImGuiContext* previous_;
    };

private:
    ImGuiContext* context_ = nullptr;
    UiFonts fonts_;
    UiInputs inputs_;
};
