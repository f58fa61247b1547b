#pragma once
// A Dear ImGui context of the front end: one per window (and one per test harness), all over the
// shared font atlas (Fonts.h), with the front end's input defaults and the look of Dear ImGui's
// own widgets (see setStyleBuilder). Make it current for a scope with Context::Scope.
#include <cstdint>
#include <functional>

#include "platform/ui/Geometry.h"

struct ImGuiContext;
struct ImGuiStyle;

namespace ui {

class Context {
public:
    Context();
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    ImGuiContext* imgui() const { return context_; }

    class Scope {
    public:
        explicit Scope(const Context& context);
        explicit Scope(ImGuiContext* context);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ImGuiContext* previous_;
    };

    // Styles this context with the installed builder (or the plain dark look without one).
    void restyle();
    uint64_t look() const { return look_; }

private:
    ImGuiContext* context_ = nullptr;
    uint64_t look_ = 0;
};

// The look of Dear ImGui's own widgets (menus, popups, tooltips, combos, scrollbars, the file
// dialog) in every context: the builder fills a style's colours and metrics from the current
// theme. Every new context takes it, and after restyleContexts() (a change of theme) every live
// context takes it again before its next frame (prepareFrame). The WindowPadding the builder sets is the inner padding of popups,
// menus, tooltips and dialogs (popupPadding(), pushed by PopupPaddingScope around them); the
// windows themselves keep none, so a view lays out from its area's corner.
using StyleBuilder = std::function<void(ImGuiStyle&)>;
void setStyleBuilder(StyleBuilder builder);
void restyleContexts();
Vec2 popupPadding();

// Gives the popup, menu, tooltip or dialog begun inside the scope the popup padding.
class PopupPaddingScope {
public:
    PopupPaddingScope();
    ~PopupPaddingScope();
    PopupPaddingScope(const PopupPaddingScope&) = delete;
    PopupPaddingScope& operator=(const PopupPaddingScope&) = delete;
};

// Bakes requested fonts between frames, gives the context a new look when one was asked for, lets
// the keyboard move in an open menu or list (not in a dialog), and sets the new frame's time step
// from the UI clock; call with the context current, right before ImGui::NewFrame.
void prepareFrame(double& lastTime);

}  // namespace ui
