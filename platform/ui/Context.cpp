#include "platform/ui/Context.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <set>

#include "platform/ui/Fonts.h"
#include "platform/ui/MainQueue.h"

namespace ui {

namespace {

StyleBuilder& builder() {
    static StyleBuilder installed;
    return installed;
}
std::set<Context*>& liveContexts() {
    static std::set<Context*> contexts;
    return contexts;
}
// Without a builder, popups get a padding that keeps text off their edges.
Vec2 popupPaddingNow{8, 6};
// Counts the looks asked for; a context styled with an older one takes the new one before its
// next frame (never during one: a style popped at the end of a frame would bring back the old look).
uint64_t wantedLook = 0;

}  // namespace

void setStyleBuilder(StyleBuilder next) {
    builder() = std::move(next);
    ++wantedLook;
}

void restyleContexts() { ++wantedLook; }

Vec2 popupPadding() { return popupPaddingNow; }

PopupPaddingScope::PopupPaddingScope() {
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(popupPaddingNow.x, popupPaddingNow.y));
}
PopupPaddingScope::~PopupPaddingScope() { ImGui::PopStyleVar(); }

void Context::restyle() {
    look_ = wantedLook;
    Scope scope(*this);
    ImGuiStyle style;
    ImGui::StyleColorsDark(&style);
    style.AntiAliasedFill = true;
    style.AntiAliasedLines = true;
    style.WindowPadding = ImVec2(8, 6);
    if (builder()) builder()(style);
    popupPaddingNow = Vec2{style.WindowPadding.x, style.WindowPadding.y};
    // The windows of content have no padding and no frame of their own.
    style.WindowPadding = ImVec2(0, 0);
    style.WindowBorderSize = 0;
    style.WindowRounding = 0;
    ImGui::GetStyle() = style;
}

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
    ImGui::SetCurrentContext(previous);
    restyle();
    liveContexts().insert(this);
}

Context::~Context() {
    liveContexts().erase(this);
    if (ImGui::GetCurrentContext() == context_) ImGui::SetCurrentContext(nullptr);
    ImGui::DestroyContext(context_);
}

Context::Scope::Scope(const Context& context) : Scope(context.imgui()) {}

Context::Scope::Scope(ImGuiContext* context) : previous_(ImGui::GetCurrentContext()) {
    ImGui::SetCurrentContext(context);
}

Context::Scope::~Scope() { ImGui::SetCurrentContext(previous_); }

// The keyboard moves in a menu or a list that is open (arrows, Enter, Escape closes it) and along
// a menu bar it stands on, and is the views' own otherwise; a dialog handles its keys itself.
static void keysToOpenPopup() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    const bool popup = !g.OpenPopupStack.empty() &&
                       !(g.OpenPopupStack.back().Window && (g.OpenPopupStack.back().Window->Flags & ImGuiWindowFlags_Modal));
    // Between two menus of a menu bar the keyboard stands on the bar itself.
    const bool menuBar = g.NavWindow && g.NavLayer == ImGuiNavLayer_Menu;
    ImGuiIO& io = ImGui::GetIO();
    if (popup || menuBar)
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    else
        io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableKeyboard;
}

void prepareFrame(double& lastTime) {
    for (Context* context : liveContexts())
        if (context->imgui() == ImGui::GetCurrentContext() && context->look() != wantedLook) context->restyle();
    keysToOpenPopup();
    FontAtlas::shared().rebuildIfNeeded();
    ImGuiIO& io = ImGui::GetIO();
    const double now = UiClock::now();
    const double step = now - lastTime;
    io.DeltaTime = step > 1e-6 ? float(step) : 1.0f / 60.0f;
    lastTime = now;
    io.FontDefault = FontAtlas::shared().defaultFont();
}

}  // namespace ui
