/*
 * Lays the bubble out by hand as one row, a running x going from the left padding past the name to
 * the scissors button. Texts are measured before anything is drawn, since name and button are each
 * centred in a height set by the taller of the two. The full width is known only at the end, when
 * the size is both claimed in ImGui's layout and returned.
 */
#include "app/canvas/PinTooltip.h"

#include <imgui.h>

#include <algorithm>

#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "app/design/SystemColors.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Symbols.h"

ui::Vec2 PinTooltipView(const ThemeManager& theme, const std::string& connectedNodeName,
                        const std::function<void()>& onBreak) {
    constexpr float PadX = 10, PadY = 6, Spacing = 8, ButtonPad = 4;
    const TypographyTokens& type = theme.typography();
    ImFont* nameFont = ds::font(Font::system(type.captionSize, FontWeight::medium, type.fontDesign));
    ImFont* symbols = ds::symbols(type.captionSize);
    const std::string scissors = ui::symbolText("scissors");
    const ImVec2 nameSize = connectedNodeName.empty() ? ImVec2(0, 0) : ds::textSize(nameFont, connectedNodeName);
    const ImVec2 iconSize = ds::textSize(symbols, scissors);
    const float buttonHeight = iconSize.y + 2 * ButtonPad;
    const float height = std::max(nameSize.y, buttonHeight) + 2 * PadY;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImDrawList* list = ImGui::GetWindowDrawList();
    float x = origin.x + PadX;
    // Without a name the gap after it goes too, so the row starts with the button.
    if (!connectedNodeName.empty()) {
        const ImVec2 at(x, origin.y + (height - nameSize.y) / 2);
        ds::drawText(list, nameFont, at, ds::u32(theme.colors().textPrimary), connectedNodeName);
        ui::setNextControlId("pin-tooltip-name");
        ds::recordControl(at, ImVec2(at.x + nameSize.x, at.y + nameSize.y), connectedNodeName, true);
        x += nameSize.x + Spacing;
    }
    ImGui::SetCursorScreenPos(ImVec2(x, origin.y + (height - buttonHeight) / 2));
    const Color red = systemColor(SystemColor::red, theme.colorScheme());
    ui::setNextControlId("pin-tooltip-break");
    DSPlainHitAreaButton(
        "pin-tooltip-break", ui::Vec2{iconSize.x, iconSize.y},
        [&](ui::Vec2 at) { ds::drawText(list, symbols, ImVec2(at.x, at.y), ds::u32(red), scissors); },
        [&] {
            if (onBreak) onBreak();
        });
    ui::draw::tooltip("Break connection");
    // With a name 80 wide and an icon 12 wide the width is 10 + 80 + 8 + 12 + 8 + 10 = 128;
    // without a name it is 40.
    x += iconSize.x + 2 * ButtonPad + PadX;
    const ui::Vec2 size{x - origin.x, height};
    // Drawing moved the cursor, so it goes back to the corner and one dummy item takes up the
    // whole bubble.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(size.x, size.y));
    return size;
}
