#include "app/shell/Toast.h"

#include <imgui.h>

#include "app/client/EditorPanels.h"
#include "app/design/DSSupport.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Tween.h"

namespace {
constexpr float PadX = 16, PadY = 10, Bottom = 32, Travel = 24;
}

struct ToastView::State {
    ui::Animated<float> presence{0.f};  // 0 gone, 1 shown
    std::string shownText;              // kept while the pill leaves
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
    if (presence <= 0.001f || state.shownText.empty()) return;
    const ColorTokens& colors = context.theme.colors();
    ImFont* font = ds::font(Font::system(12, FontWeight::regular));
    const ImVec2 text = ds::textSize(font, state.shownText);
    const ImVec2 size(text.x + 2 * PadX, text.y + 2 * PadY);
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
    // Recorded for tests and checks; it takes no input.
    if (message) {
        ui::setNextControlId("toast-message");
        ds::recordControl(min, max, *message, true);
    }
}
