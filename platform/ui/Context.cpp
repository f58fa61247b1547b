#include "platform/ui/Context.h"

#include <imgui.h>

#include "platform/ui/Fonts.h"
#include "platform/ui/MainQueue.h"

namespace ui {

Context::Context() {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    FontAtlas& fonts = FontAtlas::shared();
    context_ = ImGui::CreateContext(fonts.atlas());
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.FontDefault = fonts.defaultFont();
    io.ConfigInputTextCursorBlink = true;
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowPadding = ImVec2(0, 0);
    style.WindowBorderSize = 0;
    style.WindowRounding = 0;
    style.AntiAliasedFill = true;
    style.AntiAliasedLines = true;
    ImGui::SetCurrentContext(previous);
}

Context::~Context() {
    if (ImGui::GetCurrentContext() == context_) ImGui::SetCurrentContext(nullptr);
    ImGui::DestroyContext(context_);
}

Context::Scope::Scope(const Context& context) : Scope(context.imgui()) {}

Context::Scope::Scope(ImGuiContext* context) : previous_(ImGui::GetCurrentContext()) {
    ImGui::SetCurrentContext(context);
}

Context::Scope::~Scope() { ImGui::SetCurrentContext(previous_); }

void prepareFrame(double& lastTime) {
    FontAtlas::shared().rebuildIfNeeded();
    ImGuiIO& io = ImGui::GetIO();
    const double now = UiClock::now();
    const double step = now - lastTime;
    io.DeltaTime = step > 1e-6 ? float(step) : 1.0f / 60.0f;
    lastTime = now;
    io.FontDefault = FontAtlas::shared().defaultFont();
}

}  // namespace ui
