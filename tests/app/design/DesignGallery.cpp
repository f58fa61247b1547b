#include "tests/app/design/DesignGallery.h"

#include <imgui.h>

#include "app/design/Layout.h"

namespace {
constexpr float Left = 24, Top = 24;
}

ui::Vec2 galleryAccentProbe() { return {Left + 6, Top + 20}; }

void drawDesignGallery(GalleryState& s) {
    const ThemeManager& theme = DSEnvironment::theme();
    const float gap = float(theme.spacing().md);
    ImGui::SetCursorScreenPos(ImVec2(Left, Top));
    ImGui::BeginGroup();
    const DSButtonVariant variants[] = {DSButtonVariant::primary, DSButtonVariant::secondary, DSButtonVariant::ghost,
                                        DSButtonVariant::destructive};
    const char* names[] = {"Primary", "Secondary", "Ghost", "Delete"};
    for (bool enabled : {true, false}) {
        DSEnabledScope scope(enabled);
        DSStack row(DSAxis::horizontal, gap);
        for (int v = 0; v < 4; ++v)
            row.item([&] { DSButton(names[v], variants[v], DSButtonSize::md, v == 0 ? std::optional<std::string>("play.fill") : std::nullopt); });
        row.item([&] { DSButton("Small", DSButtonVariant::primary, DSButtonSize::sm); });
        row.item([&] { DSButton("Large", DSButtonVariant::secondary, DSButtonSize::lg); });
    }
    ImGui::Dummy(ImVec2(0, gap));
    {
        DSStack row(DSAxis::horizontal, gap);
        const DSIconButtonVariant iv[] = {DSIconButtonVariant::standard, DSIconButtonVariant::accent, DSIconButtonVariant::destructive};
        const char* icons[] = {"slider.horizontal.3", "wand.and.stars", "trash"};
        for (int i = 0; i < 3; ++i) {
            row.item([&] { DSIconButton(icons[i], iv[i], DSIconButtonSize::sm, false, std::string("Tool")); });
            row.item([&] { DSIconButton(icons[i], iv[i], DSIconButtonSize::md, true, std::nullopt); });
            row.item([&] { DSIconButton(icons[i], iv[i], DSIconButtonSize::lg, false, std::nullopt); });
        }
        row.item([&] {
            DSEnabledScope disabled(false);
            DSIconButton("star.fill", DSIconButtonVariant::accent, DSIconButtonSize::md, true, std::nullopt);
        });
    }
    ImGui::Dummy(ImVec2(0, gap));
    {
        DSStack row(DSAxis::horizontal, gap * 2);
        row.item([&] { DSToggle(s.on, std::string("On"), DSToggleStyle::switch_, DSToggleSize::md); });
        row.item([&] { DSToggle(s.off, std::string("Off"), DSToggleStyle::switch_, DSToggleSize::sm); });
        row.item([&] { DSToggle(s.on, std::string("Checked"), DSToggleStyle::checkbox, DSToggleSize::md); });
        row.item([&] { DSToggle(s.off, std::string("Unchecked"), DSToggleStyle::checkbox, DSToggleSize::sm); });
        row.item([&] {
            DSEnabledScope disabled(false);
            DSToggle(s.on, std::string("Disabled"), DSToggleStyle::checkbox, DSToggleSize::md);
        });
        row.item([&] { DSColorPicker(s.color); });
    }
    ImGui::Dummy(ImVec2(0, gap));
    DSFrame(520, 0, [&] {
        DSSlider(s.slider, 0, 1, std::nullopt, std::string("Opacity"), true);
        ImGui::Dummy(ImVec2(0, gap));
        DSSlider(s.stepped, 0, 10, 1.f, std::string("Steps"), true, "%.0f");
        ImGui::Dummy(ImVec2(0, gap));
        std::vector<DSPickerOption<int>> options = {{0, "Sine"}, {1, "Square"}, {2, "Saw"}};
        DSPicker(s.segment, options, std::nullopt, DSPickerStyle::segmented, DSPickerSize::sm);
        ImGui::Dummy(ImVec2(0, gap));
        DSPicker(s.menu, options, std::string("Resolution"), DSPickerStyle::menu, DSPickerSize::md);
        ImGui::Dummy(ImVec2(0, gap));
        DSCard([&] {
            DSText("Heading one", DSTextStyle::h1);
            DSText("Heading two", DSTextStyle::h2);
            DSText("Heading three", DSTextStyle::h3);
            DSText("Heading four", DSTextStyle::h4);
            DSText("Large body text \xE2\x80\x94 with signs \xE2\x80\xA6 \xE2\x86\x92 \xE2\x8C\x98 \xE2\x8F\x8E", DSTextStyle::bodyLarge);
            DSText("Body text of the card", DSTextStyle::body);
            DSText("A caption", DSTextStyle::caption);
        });
    });
    ImGui::EndGroup();

    // Pins, a node card and cables on the right.
    const float x0 = 620, y0 = 200;
    const DSPinState pins[] = {DSPinState::disconnected, DSPinState::connected, DSPinState::snapped,
                               DSPinState::validTarget, DSPinState::dimmed};
    for (int i = 0; i < 5; ++i) DSPin(ui::Vec2{x0 + 30.f * float(i), y0}, pins[i], std::nullopt, std::nullopt);
    DSNodeView node;
    node.title = "Kaleidoscope";
    node.nodeId = "node";
    node.isSelected = true;
    node.inputPins = {DSPinState::connected, DSPinState::disconnected};
    node.outputPins = {DSPinState::connected};
    node.auxiliaryLabel = "A";
    node.previewColors = {Color::hex(0x7C3AED), Color::hex(0xF08C00), Color::hex(0x0EA5E9)};
    node.draw(ui::Vec2{x0, y0 + 40});
    DSNodeView empty = node;
    empty.title = "Camera";
    empty.isEmpty = true;
    empty.isSelected = false;
    empty.nodeType = DSNodeType::source;
    empty.draw(ui::Vec2{x0 + 220, y0 + 40});
    DSNodeView paused = node;
    paused.title = "Paused";
    paused.isActive = false;
    paused.isSelected = false;
    paused.draw(ui::Vec2{x0 + 440, y0 + 40});
    DSCableView(ui::Vec2{x0 + 160, y0 + 95}, ui::Vec2{x0 + 220, y0 + 210}, DSCableStyle::established);
    DSCableView(ui::Vec2{x0, y0 + 260}, ui::Vec2{x0 + 300, y0 + 330}, DSCableStyle::dimmed);
    DSCableView(ui::Vec2{x0 + 40, y0 + 360}, ui::Vec2{x0 + 420, y0 + 300}, DSCableStyle::dragging);
}
