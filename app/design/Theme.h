#pragma once
// Theme presets and the one ThemeManager that every themed view reads while it draws.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/design/Tokens.h"

enum class ThemePreset { default_, ember, arctic, forest };

struct ThemePresets {
    static const std::array<ThemePreset, 4>& allCases();
    static std::string rawValue(ThemePreset preset);
    static std::string id(ThemePreset preset) { return rawValue(preset); }
    static std::string displayName(ThemePreset preset) { return rawValue(preset); }
    // Exact, case-sensitive match of the raw values; none for any other text.
    static std::optional<ThemePreset> fromRawValue(const std::string& text);
    static const DesignTokens& tokens(ThemePreset preset);
    // Only the Default preset has light colours (Daylight's).
    static const ColorTokens* lightColors(ThemePreset preset);
};

enum class ColorScheme { light, dark };

class ThemeManager {
public:
    ThemeManager() = default;

    ThemePreset preset() const { return preset_; }
    ColorScheme colorScheme() const { return colorScheme_; }
    // Storing the current value notifies nobody; a different value notifies every observer.
    void setPreset(ThemePreset preset);
    void setColorScheme(ColorScheme scheme);

    const DesignTokens& tokens() const { return ThemePresets::tokens(preset_); }
    const ColorTokens& colors() const;
    const TypographyTokens& typography() const { return tokens().typography; }
    const SpacingTokens& spacing() const { return tokens().spacing; }
    const RadiiTokens& radii() const { return tokens().radii; }
    const SizingTokens& sizing() const { return tokens().sizing; }

    // Called after every real change; keep the token to stay registered.
    using Observer = std::function<void()>;
    [[nodiscard]] std::shared_ptr<void> observe(Observer observer);
    // Counts real changes (views compare it with the last one they saw).
    uint64_t revision() const { return revision_; }

private:
    void changed();
    ThemePreset preset_ = ThemePreset::default_;
    ColorScheme colorScheme_ = ColorScheme::dark;
    uint64_t revision_ = 0;
    std::vector<std::weak_ptr<Observer>> observers_;
};
