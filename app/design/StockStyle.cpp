#include "app/design/StockStyle.h"

#include <imgui.h>

#include "app/design/Theme.h"
#include "platform/ui/Context.h"

namespace ds {

namespace {

// A widget colour: a token at an opacity, or no colour at all (transparent).
struct Paint {
    ImGuiCol slot;
    Color ColorTokens::*token;  // null: transparent
    float opacity = 1.f;
};

// Every colour slot of Dear ImGui, in its order. The dims behind modal dialogs are black.
constexpr Paint Paints[] = {
    {ImGuiCol_Text, &ColorTokens::textPrimary},
    // Shortcut hints and secondary lines: readable secondary text (disabled widgets fade instead).
    {ImGuiCol_TextDisabled, &ColorTokens::textSecondary},
    {ImGuiCol_WindowBg, &ColorTokens::background},
    {ImGuiCol_ChildBg, nullptr},
    {ImGuiCol_PopupBg, &ColorTokens::surface},
    // The outline of frames (fields, check boxes, slider tracks, combo boxes, buttons) and of popups:
    // the tertiary text's colour stands out from every background at 3:1, the fills do not.
    {ImGuiCol_Border, &ColorTokens::textTertiary},
    {ImGuiCol_BorderShadow, nullptr},
    {ImGuiCol_FrameBg, &ColorTokens::backgroundTertiary},
    {ImGuiCol_FrameBgHovered, &ColorTokens::surfaceHover},
    {ImGuiCol_FrameBgActive, &ColorTokens::surfacePressed},
    {ImGuiCol_TitleBg, &ColorTokens::backgroundSecondary},
    {ImGuiCol_TitleBgActive, &ColorTokens::backgroundSecondary},
    {ImGuiCol_TitleBgCollapsed, &ColorTokens::backgroundSecondary},
    {ImGuiCol_MenuBarBg, &ColorTokens::backgroundSecondary},
    {ImGuiCol_ScrollbarBg, nullptr},
    {ImGuiCol_ScrollbarGrab, &ColorTokens::border},
    {ImGuiCol_ScrollbarGrabHovered, &ColorTokens::textTertiary},
    {ImGuiCol_ScrollbarGrabActive, &ColorTokens::textSecondary},
    {ImGuiCol_CheckMark, &ColorTokens::accent},
    {ImGuiCol_SliderGrab, &ColorTokens::accent},
    {ImGuiCol_SliderGrabActive, &ColorTokens::accentHover},
    {ImGuiCol_Button, &ColorTokens::surface},
    {ImGuiCol_ButtonHovered, &ColorTokens::surfaceHover},
    {ImGuiCol_ButtonActive, &ColorTokens::surfacePressed},
    // Selected rows and menu entries: the accent, faint enough for primary text on it.
    {ImGuiCol_Header, &ColorTokens::accent, 0.28f},
    {ImGuiCol_HeaderHovered, &ColorTokens::surfacePressed},
    {ImGuiCol_HeaderActive, &ColorTokens::accent, 0.4f},
    {ImGuiCol_Separator, &ColorTokens::border},
    {ImGuiCol_SeparatorHovered, &ColorTokens::accentHover},
    {ImGuiCol_SeparatorActive, &ColorTokens::accent},
    {ImGuiCol_ResizeGrip, nullptr},
    {ImGuiCol_ResizeGripHovered, &ColorTokens::accent, 0.5f},
    {ImGuiCol_ResizeGripActive, &ColorTokens::accent},
    {ImGuiCol_Tab, &ColorTokens::backgroundSecondary},
    {ImGuiCol_TabHovered, &ColorTokens::surfaceHover},
    {ImGuiCol_TabActive, &ColorTokens::surface},
    {ImGuiCol_TabUnfocused, &ColorTokens::backgroundSecondary},
    {ImGuiCol_TabUnfocusedActive, &ColorTokens::surface},
    {ImGuiCol_PlotLines, &ColorTokens::accent},
    {ImGuiCol_PlotLinesHovered, &ColorTokens::accentHover},
    {ImGuiCol_PlotHistogram, &ColorTokens::accent},
    {ImGuiCol_PlotHistogramHovered, &ColorTokens::accentHover},
    {ImGuiCol_TableHeaderBg, &ColorTokens::backgroundSecondary},
    {ImGuiCol_TableBorderStrong, &ColorTokens::border},
    {ImGuiCol_TableBorderLight, &ColorTokens::borderSubtle},
    {ImGuiCol_TableRowBg, nullptr},
    {ImGuiCol_TableRowBgAlt, &ColorTokens::surfaceHover, 0.5f},
    {ImGuiCol_TextSelectedBg, &ColorTokens::accent, 0.35f},
    {ImGuiCol_DragDropTarget, &ColorTokens::accent},
    {ImGuiCol_NavHighlight, &ColorTokens::accent},
    {ImGuiCol_NavWindowingHighlight, &ColorTokens::accent, 0.7f},
    {ImGuiCol_NavWindowingDimBg, nullptr},
    {ImGuiCol_ModalWindowDimBg, nullptr},
};
static_assert(std::size(Paints) == ImGuiCol_COUNT, "every colour slot is painted");

constexpr float DimOpacity = 0.35f;

ImVec4 vec(const Color& c, float opacity) {
    return ImVec4(float(c.red), float(c.green), float(c.blue), float(c.opacity) * opacity);
}

}  // namespace

void buildStockStyle(const ThemeManager& theme, ImGuiStyle& style) {
    const ColorTokens& colors = theme.colors();
    for (const Paint& paint : Paints)
        style.Colors[paint.slot] = paint.token ? vec(colors.*paint.token, paint.opacity) : ImVec4(0, 0, 0, 0);
    style.Colors[ImGuiCol_NavWindowingDimBg] = style.Colors[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, DimOpacity);

    const SpacingTokens& spacing = theme.spacing();
    const RadiiTokens& radii = theme.radii();
    auto f = [](double v) { return float(v); };
    style.WindowPadding = ImVec2(f(spacing.md), f(spacing.sm));
    style.FramePadding = ImVec2(f(spacing.sm), f(spacing.xs));
    style.ItemSpacing = ImVec2(f(spacing.sm), f(spacing.xs));
    style.ItemInnerSpacing = ImVec2(f(spacing.xs), f(spacing.xs));
    style.CellPadding = ImVec2(f(spacing.xs), f(spacing.xxs));
    style.IndentSpacing = f(spacing.lg);
    style.ScrollbarSize = f(spacing.md);
    style.GrabMinSize = f(spacing.md);
    style.FrameRounding = f(radii.sm);
    style.PopupRounding = f(radii.md);
    style.ChildRounding = f(radii.sm);
    style.GrabRounding = f(radii.sm);
    style.ScrollbarRounding = f(radii.lg);
    style.TabRounding = f(radii.sm);
    style.PopupBorderSize = 1.f;
    style.FrameBorderSize = 1.f;
    style.ChildBorderSize = 1.f;
    // Disabled widgets fade to about the tertiary text's strength.
    style.DisabledAlpha = 0.5f;
}

std::shared_ptr<void> followThemeInStockControls(ThemeManager& theme) {
    ui::setStyleBuilder([&theme](ImGuiStyle& style) { buildStockStyle(theme, style); });
    auto watch = theme.observe([] { ui::restyleContexts(); });
    // Dropping the token stops reading the manager; the contexts go back to the plain look.
    return std::shared_ptr<void>(new int(0), [watch](int* p) {
        ui::setStyleBuilder(nullptr);
        delete p;
    });
}

}  // namespace ds
