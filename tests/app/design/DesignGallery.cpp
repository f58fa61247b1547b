/*
 * Draws one page of design system controls in fixed looks, so that their states can be seen side
 * by side. The left column stacks rows of buttons, icon buttons and toggles, then sliders and
 * pickers; the right one holds a card, pins, nodes, cables and a hovered picker. Interaction and
 * enabled scopes force a look on whatever is drawn while they live, so no real pointer is needed.
 * Controls edit the caller's GalleryState, which has to be kept between frames for a change to
 * last.
 */
#include "tests/app/design/DesignGallery.h"

#include <imgui.h>

#include "app/design/Layout.h"

namespace {
// Shared by the drawing code and the probe, so moving the gallery moves the probed point with it.
constexpr float Left = 24, Top = 24;
}

// Gives {30, 44}, a point near the left end of the first row, where the primary button is drawn at
// rest. Changing what comes first in the gallery changes what this point hits.
ui::Vec2 galleryAccentProbe() { return {Left + 6, Top + 20}; }

// Has to run inside an ImGui frame, as it places items through the current window's cursor.
void drawDesignGallery(GalleryState& s) {
    const ThemeManager& theme = DSEnvironment::theme();
    const float gap = float(theme.spacing().md);
    ImGui::SetCursorScreenPos(ImVec2(Left, Top));
    // The group makes Left the start of each new line; without it, the rows after the first would
    // fall back to the window's own left edge.
    ImGui::BeginGroup();
    const DSButtonVariant variants[] = {DSButtonVariant::primary, DSButtonVariant::secondary, DSButtonVariant::ghost,
                                        DSButtonVariant::destructive};
    const char* names[] = {"Primary", "Secondary", "Ghost", "Delete"};
    // Buttons at rest, hovered, pressed and disabled, one row each.
    const struct {
        DSInteraction interaction;
        bool enabled;
    } buttonRows[] = {{DSInteraction::live, true},
                      {DSInteraction::hovered, true},
                      {DSInteraction::pressed, true},
                      {DSInteraction::live, false}};
    // Keeps counting through all three loops: buttons get ids 0 to 3, icon buttons 4 to 6, toggles
    // 7 and 8. The same labels recur in several rows, and these ids keep their controls apart.
    int rowIndex = 0;
    for (const auto& look : buttonRows) {
        ImGui::PushID(rowIndex++);
        // Both scopes are locals of the loop body, so the forced look ends with its row and can't
        // leak into the next one.
        DSInteractionScope interaction(look.interaction);
        DSEnabledScope scope(look.enabled);
        DSStack row(DSAxis::horizontal, gap);
        // The lambda captures v by reference, so it has to run before the loop moves on. Only the
        // first variant gets an icon.
        for (int v = 0; v < 4; ++v)
            row.item([&] { DSButton(names[v], variants[v], DSButtonSize::md, v == 0 ? std::optional<std::string>("play.fill") : std::nullopt); });
        row.item([&] { DSButton("Small", DSButtonVariant::primary, DSButtonSize::sm); });
        row.item([&] { DSButton("Large", DSButtonVariant::secondary, DSButtonSize::lg); });
        ImGui::PopID();
    }
    ImGui::Dummy(ImVec2(0, gap));
    // Icon buttons at rest, hovered and pressed.
    for (DSInteraction look : {DSInteraction::live, DSInteraction::hovered, DSInteraction::pressed}) {
        ImGui::PushID(rowIndex++);
        DSInteractionScope interaction(look);
        DSStack row(DSAxis::horizontal, gap);
        const DSIconButtonVariant iv[] = {DSIconButtonVariant::standard, DSIconButtonVariant::accent, DSIconButtonVariant::destructive};
        const char* icons[] = {"slider.horizontal.3", "wand.and.stars", "trash"};
        // Variants and icons are matched by index. Each pair appears in three sizes, with md drawn
        // active, which makes nine buttons before the disabled one.
        for (int i = 0; i < 3; ++i) {
            row.item([&] { DSIconButton(icons[i], iv[i], DSIconButtonSize::sm, false, std::string("Tool")); });
            row.item([&] { DSIconButton(icons[i], iv[i], DSIconButtonSize::md, true, std::nullopt); });
            row.item([&] { DSIconButton(icons[i], iv[i], DSIconButtonSize::lg, false, std::nullopt); });
        }
        row.item([&] {
            // Declared inside the item's lambda so that it disables this button and nothing else
            // in the row.
            DSEnabledScope disabled(false);
            DSIconButton("star.fill", DSIconButtonVariant::accent, DSIconButtonSize::md, true, std::nullopt);
        });
        ImGui::PopID();
    }
    ImGui::Dummy(ImVec2(0, gap));
    // Toggles at rest and hovered.
    for (DSInteraction look : {DSInteraction::live, DSInteraction::hovered}) {
        ImGui::PushID(rowIndex++);
        DSInteractionScope interaction(look);
        DSStack row(DSAxis::horizontal, gap * 2);
        // Several toggles are bound to the same two flags, here and in the hovered row, so
        // flipping one changes the others tied to that flag.
        row.item([&] { DSToggle(s.on, std::string("On"), DSToggleStyle::switch_, DSToggleSize::md); });
        row.item([&] { DSToggle(s.off, std::string("Off"), DSToggleStyle::switch_, DSToggleSize::sm); });
        row.item([&] { DSToggle(s.on, std::string("Checked"), DSToggleStyle::checkbox, DSToggleSize::md); });
        row.item([&] { DSToggle(s.off, std::string("Unchecked"), DSToggleStyle::checkbox, DSToggleSize::sm); });
        row.item([&] {
            DSEnabledScope disabled(false);
            DSToggle(s.on, std::string("Disabled"), DSToggleStyle::checkbox, DSToggleSize::md);
        });
        // Drawn in the first of the two rows only, so the page has a single colour picker and it
        // isn't forced to look hovered.
        if (look == DSInteraction::live) row.item([&] { DSColorPicker(s.color); });
        ImGui::PopID();
    }
    ImGui::Dummy(ImVec2(0, gap));
    DSFrame(520, 0, [&] {
        DSSlider(s.slider, 0, 1, std::nullopt, std::string("Opacity"), true);
        ImGui::Dummy(ImVec2(0, gap));
        {
            // The braces end the pressed look after this slider; without them the pickers below
            // would be drawn pressed too.
            DSInteractionScope pressed(DSInteraction::pressed);
            DSSlider(s.stepped, 0, 10, 1.f, std::string("Dragging"), true, "%.0f");
        }
        ImGui::Dummy(ImVec2(0, gap));
        // Both pickers share these options but keep separate selections: a value of 1 in s.segment
        // selects "Square" there and leaves s.menu alone.
        std::vector<DSPickerOption<int>> options = {{0, "Sine"}, {1, "Square"}, {2, "Saw"}};
        DSPicker(s.segment, options, std::nullopt, DSPickerStyle::segmented, DSPickerSize::sm);
        ImGui::Dummy(ImVec2(0, gap));
        DSPicker(s.menu, options, std::string("Resolution"), DSPickerStyle::menu, DSPickerSize::md);
    });
    ImGui::EndGroup();

    // The card, pins, node cards and cables on the right.
    const float x0 = 640;
    // Placed by absolute position, so the right column doesn't move when the left one grows or
    // shrinks.
    ImGui::SetCursorScreenPos(ImVec2(x0, Top));
    DSFrame(600, 0, [&] {
        DSCard([&] {
            DSText("Heading one", DSTextStyle::h1);
            DSText("Heading two", DSTextStyle::h2);
            DSText("Heading three", DSTextStyle::h3);
            DSText("Heading four", DSTextStyle::h4);
            // The escapes are UTF-8 bytes, three to a sign, and show whether the font covers
            // characters beyond ASCII.
            DSText("Large body text \xE2\x80\x94 with signs \xE2\x80\xA6 \xE2\x86\x92 \xE2\x8C\x98 \xE2\x8F\x8E", DSTextStyle::bodyLarge);
            DSText("Body text of the card", DSTextStyle::body);
            DSText("A caption", DSTextStyle::caption);
        });
    });
    // A fixed height rather than one measured from the card, so a taller card could run into the
    // pins.
    const float y0 = 330;
    const DSPinState pins[] = {DSPinState::disconnected, DSPinState::connected, DSPinState::snapped,
                               DSPinState::validTarget, DSPinState::dimmed};
    // Pins sit 30 apart, at x 650, 680, 710, 740 and 770. The count of 5 must match the array
    // above.
    for (int i = 0; i < 5; ++i) DSPin(ui::Vec2{x0 + 10 + 30.f * float(i), y0}, pins[i], std::nullopt, std::nullopt);
    DSNodeView node;
    node.title = "Kaleidoscope";
    node.nodeId = "node";
    node.isSelected = true;
    node.inputPins = {DSPinState::connected, DSPinState::snapped};
    node.outputPins = {DSPinState::connected};
    node.auxiliaryLabel = "A";
    node.previewColors = {Color::hex(0x7C3AED), Color::hex(0xF08C00), Color::hex(0x0EA5E9)};
    node.draw(ui::Vec2{x0 + 10, y0 + 40});
    // Copying keeps the preview colours, output pin and auxiliary label. Whatever should differ
    // has to be set again, including isSelected, which is true in the source.
    DSNodeView empty = node;
    empty.title = "Camera";
    empty.nodeId = "camera";
    empty.inputPins = {DSPinState::validTarget, DSPinState::dimmed};
    empty.isEmpty = true;
    empty.isSelected = false;
    empty.nodeType = DSNodeType::source;
    empty.draw(ui::Vec2{x0 + 220, y0 + 40});
    // Copied from the first node, not from the empty one, so it keeps the full content and differs
    // by being inactive and unselected.
    DSNodeView paused = node;
    paused.title = "Paused";
    paused.nodeId = "paused";
    paused.isActive = false;
    paused.isSelected = false;
    paused.draw(ui::Vec2{x0 + 430, y0 + 40});
    // End points are set by hand, not taken from the nodes: this cable runs from (815, 425) to
    // (857, 416), just short of the second node at x 860. Moving a node means changing these
    // numbers too.
    DSCableView(ui::Vec2{x0 + 175, y0 + 95}, ui::Vec2{x0 + 217, y0 + 86}, DSCableStyle::established);
    DSCableView(ui::Vec2{x0 + 20, y0 + 200}, ui::Vec2{x0 + 320, y0 + 290}, DSCableStyle::dimmed);
    DSCableView(ui::Vec2{x0 + 40, y0 + 330}, ui::Vec2{x0 + 420, y0 + 230}, DSCableStyle::dragging);

    // A menu picker under the pointer.
    ImGui::SetCursorScreenPos(ImVec2(x0, y0 + 370));
    DSFrame(300, 0, [&] {
        DSInteractionScope hovered(DSInteraction::hovered);
        const std::vector<DSPickerOption<int>> options = {{0, "Sine"}, {1, "Square"}, {2, "Saw"}};
        // Bound to the same s.menu as the "Resolution" picker on the left, so both show the same
        // choice.
        DSPicker(s.menu, options, std::string("Hovered"), DSPickerStyle::menu, DSPickerSize::sm);
    });
}
