#pragma once
// The look of Dear ImGui's own widgets (text, frames, popups, menus, tooltips, scrollbars,
// headers, selection, the file dialog) built from the design tokens of the current theme, for
// every window: colours from ThemeManager.colors, padding, gaps and corners from the preset's
// spacing and radii. No colour of Dear ImGui's stock look is left.
#include <memory>

struct ImGuiStyle;
class ThemeManager;

namespace ds {

// Fills the style's colours and metrics for the theme as it is now. Its WindowPadding is the
// inner padding of popups, menus, tooltips and dialogs (platform/ui's popupPadding()).
void buildStockStyle(const ThemeManager& theme, ImGuiStyle& style);

// Installs the theme's look for every ImGui context, now and again after every change of the
// theme (preset or appearance); the returned token keeps it following.
[[nodiscard]] std::shared_ptr<void> followThemeInStockControls(ThemeManager& theme);

}  // namespace ds
