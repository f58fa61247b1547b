#pragma once
// A Dear ImGui context of the front end: one per window (and one per test harness), all over the
// shared font atlas (Fonts.h), with the front end's input defaults. Make it current for a scope
// with Context::Scope.
struct ImGuiContext;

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

private:
    ImGuiContext* context_ = nullptr;
};

// Bakes requested fonts between frames and sets the new frame's time step from the UI clock;
// call with the context current, right before ImGui::NewFrame.
void prepareFrame(double& lastTime);

}  // namespace ui
