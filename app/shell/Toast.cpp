/*
 * Draws the message pill frame by frame from the panels' current message and one spring-driven
 * presence value. Each draw first retargets the spring, then measures the text and the optional
 * button, derives size, position and opacity from them, and paints on the foreground list. The
 * texts copied into State outlive the message, so the pill can still be drawn while it leaves; the
 * pointer cover and the button's hit area exist only while the message does.
 */
#include "app/shell/Toast.h"

#include <imgui.h>

#include "app/client/EditorPanels.h"
#include "app/design/DSSupport.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Tween.h"

namespace {
constexpr float PadX = 16, PadY = 10, Bottom = 32, Travel = 24, ActionGap = 8, ActionPad = 6;
}

struct ToastView::State {
    ui::Animated<float> presence{0.f};  // 0 gone, 1 shown
    std::string shownText;              // kept while the pill leaves
    std::string actionTitle;            // the button's, kept the same way
};

ToastView::ToastView() : state_(std::make_unique<State>()) {}
ToastView::~ToastView() = default;

void ToastView::draw(ui::Rect area, ViewContext& context) {
    const auto& message = *context.panels.toastMessage;
    State& state = *state_;
    const auto spring = ui::Animation::spring(0.35);
    if (message) {
        state.shownText = *message;
        state.presence.animateTo(1.f, spring);
    } else {
        state.presence.animateTo(0.f, spring);
    }
    const float presence = state.presence.value();
    // Tested after the spring got its target, so a new message starts its entrance even when this
    // frame draws nothing. An empty text ends here too, with neither pill nor cover.
    if (presence <= 0.001f || state.shownText.empty()) return;
    const ColorTokens& colors = context.theme.colors();
    ImFont* font = ds::font(Font::system(12, FontWeight::regular));
    ImFont* actionFont = ds::font(Font::system(12, FontWeight::semibold));
    const ImVec2 text = ds::textSize(font, state.shownText);
    // The button of the message, after it.
    const EditorPanels::ToastAction* action = message ? context.panels.toastAction() : nullptr;
    // Changed only while a message stands: a message without an action clears the old title, and a
    // leaving pill keeps its title and so its width.
    if (message) state.actionTitle = action ? action->title : std::string();
    const ImVec2 actionSize = state.actionTitle.empty() ? ImVec2(0, 0) : ds::textSize(actionFont, state.actionTitle);
    // A title 30 wide needs 8 + 30 + 12 = 50; with a message measuring 100 by 14 the pill becomes
    // 182 by 34.
    const float actionRoom = state.actionTitle.empty() ? 0.f : ActionGap + actionSize.x + 2 * ActionPad;
    const ImVec2 size(text.x + actionRoom + 2 * PadX, text.y + 2 * PadY);
    // Capped at 1 so that a spring overshoot cannot lift the pill above its resting place, 32
    // above the area's bottom edge. At presence 0.25 the drop is 18.
    const float drop = (1.f - std::min(presence, 1.f)) * Travel;
    const ImVec2 min(area.x + (area.w - size.x) / 2, area.y + area.h - Bottom - size.y + drop);
    const ImVec2 max(min.x + size.x, min.y + size.y);
    const float opacity = std::clamp(presence, 0.f, 1.f);
    ImDrawList* list = ImGui::GetForegroundDrawList();
    const float radius = size.y / 2;
    ui::draw::softShadow(list, min, max, radius, IM_COL32(0, 0, 0, int(64 * opacity)), 12, ImVec2(0, 4));
    ui::draw::fillRoundedRect(list, min, max, radius, ds::u32(colors.backgroundSecondary.withOpacity(opacity)));
    ui::draw::strokeRoundedRectInside(list, min, max, radius, ds::u32(colors.border.withOpacity(opacity)), 1);
    ds::drawText(list, font, ImVec2(min.x + PadX, min.y + PadY), ds::u32(colors.textPrimary.withOpacity(opacity)),
                 state.shownText);
    // The pill's face takes the pointer from what lies beneath while it carries a message; its
    // button takes the clicks over it.
    const bool covering = message.has_value();  // its action may take the message away
    if (covering) {
        ui::draw::beginCover("##toast", min, max);
        ui::setNextControlId("toast-message");
        ds::recordControl(min, max, *message, true);
    }
    if (!state.actionTitle.empty()) {
        const ImVec2 buttonMin(min.x + PadX + text.x + ActionGap, min.y + PadY / 2);
        const ImVec2 buttonMax(buttonMin.x + actionSize.x + 2 * ActionPad, max.y - PadY / 2);
        bool hovered = false, held = false;
        ui::setNextControlId("toast-action");
        // With no action, as during the whole leave, no hit area is made: the title fades with the
        // pill but takes no clicks.
        const bool clicked = action && ds::hitArea("##toast-action", buttonMin, buttonMax, true, &hovered, &held);
        if (action) ds::recordControl(buttonMin, buttonMax, state.actionTitle, true);
        if (hovered || held)
            ui::draw::fillRoundedRect(list, buttonMin, buttonMax, 6,
                                      ds::u32((held ? colors.surfacePressed : colors.surfaceHover).withOpacity(opacity)));
        ds::drawText(list, actionFont, ImVec2(buttonMin.x + ActionPad, min.y + PadY),
                     ds::u32(colors.accent.withOpacity(opacity)), state.actionTitle);
        // Runs once everything is drawn, because nothing after it reads the message or the action
        // that it may change.
        if (clicked) context.panels.performToastAction();
    }
    if (covering) ui::draw::endCover();
}
