/*
 * Checks the hex colour rule, a sample of tokens from each set, and how a theme manager turns a
 * preset and an appearance into colours and the remaining tokens. Colours depend on both choices,
 * while typography, spacing, radii and sizing follow the preset alone. The manager also notifies
 * its observers and raises its revision, but only when a setter changes something.
 */
#include <gtest/gtest.h>

#include "app/design/Theme.h"

TEST(TokensTest, HexColoursFollowTheRule) {
    EXPECT_EQ(Color::hex(0xFFFFFF), (Color{1, 1, 1, 1}));
    EXPECT_EQ(Color::hex(0x000000), (Color{0, 0, 0, 1}));
    // Each channel is its byte divided by 255: 0xF0 is 240 and 0x8C is 140. The comparison is
    // exact, so the expected side uses the same division.
    EXPECT_EQ(Color::hex(0xF08C00), (Color{240 / 255.0, 140 / 255.0, 0, 1}));
    // Only the low 24 bits count. The literal has 36 bits, hence the ull, and its last six digits
    // are F08C00.
    EXPECT_EQ(Color::hex(0xAB0F08C00ull), Color::hex(0xF08C00));
    EXPECT_EQ(Color::hex(0x123456, 0.4).opacity, 0.4);
}

TEST(TokensTest, SetsCarryTheirTablesValues) {
    struct Case {
        // A reference, so the case reads the shared set itself and not a copy.
        const DesignTokens& set;
        const char* name;
        uint32_t background, accent, textOnAccent;
        FontDesign design;
        double h1;
        FontWeight h1Weight, captionWeight;
        double md, radiusMd, buttonSm, thumb;
    };
    using W = FontWeight;
    // Values that tend to differ between sets, so that two sets swapped by mistake show up.
    // Midnight and Ember share accent, thumb size and more, but differ in background, h1 size and
    // md spacing.
    const Case cases[] = {
        {DesignTokens::midnight(), "Midnight", 0x0B0E14, 0xF08C00, 0x0B0E14, FontDesign::default_, 30, W::bold, W::regular, 12, 6, 28, 14},
        {DesignTokens::daylight(), "Daylight", 0xFFFFFF, 0x884400, 0xFFFFFF, FontDesign::rounded, 32, W::bold, W::regular, 14, 10, 30, 18},
        {DesignTokens::ember(), "Ember", 0x151010, 0xF08C00, 0x151010, FontDesign::default_, 28, W::heavy, W::medium, 10, 6, 28, 14},
        {DesignTokens::arctic(), "Arctic", 0xF0F4F8, 0x0B4F7A, 0xFFFFFF, FontDesign::default_, 30, W::light, W::regular, 16, 12, 32, 20},
        {DesignTokens::forest(), "Forest", 0x0C1510, 0x34D399, 0x0C1510, FontDesign::rounded, 30, W::medium, W::regular, 12, 10, 28, 16},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.set.name, c.name);
        EXPECT_EQ(c.set.colors.background, Color::hex(c.background)) << c.name;
        EXPECT_EQ(c.set.colors.accent, Color::hex(c.accent)) << c.name;
        EXPECT_EQ(c.set.colors.textOnAccent, Color::hex(c.textOnAccent)) << c.name;
        EXPECT_EQ(c.set.typography.fontDesign, c.design) << c.name;
        // Comparing the whole font covers size, weight and design at once, so the design must also
        // reach the derived font.
        EXPECT_EQ(c.set.typography.h1Font(), (Font{c.h1, c.h1Weight, c.design})) << c.name;
        EXPECT_EQ(c.set.typography.captionFont().weight, c.captionWeight) << c.name;
        EXPECT_EQ(c.set.spacing.md, c.md) << c.name;
        EXPECT_EQ(c.set.radii.md, c.radiusMd) << c.name;
        EXPECT_EQ(c.set.radii.full, 999) << c.name;
        EXPECT_EQ(c.set.sizing.buttonHeightSm, c.buttonSm) << c.name;
        EXPECT_EQ(c.set.sizing.sliderThumbSize, c.thumb) << c.name;
    }
}

TEST(ThemeTest, PresetAndAppearanceSelectColoursButNotTheRest) {
    struct Case {
        ThemePreset preset;
        ColorScheme scheme;
        uint32_t background;
        const DesignTokens& rest;
    };
    // Only the default preset changes its background with the appearance. Ember in light still
    // expects 0x151010, its dark background.
    const Case cases[] = {
        {ThemePreset::default_, ColorScheme::dark, 0x0B0E14, DesignTokens::midnight()},
        {ThemePreset::default_, ColorScheme::light, 0xFFFFFF, DesignTokens::midnight()},
        {ThemePreset::ember, ColorScheme::light, 0x151010, DesignTokens::ember()},
        {ThemePreset::arctic, ColorScheme::dark, 0xF0F4F8, DesignTokens::arctic()},
        {ThemePreset::forest, ColorScheme::light, 0x0C1510, DesignTokens::forest()},
    };
    for (const Case& c : cases) {
        ThemeManager theme;
        theme.setPreset(c.preset);
        theme.setColorScheme(c.scheme);
        EXPECT_EQ(theme.colors().background, Color::hex(c.background));
        // Whole groups are compared, so a single token taken from another set is enough to fail.
        EXPECT_EQ(theme.typography(), c.rest.typography);
        EXPECT_EQ(theme.spacing(), c.rest.spacing);
        EXPECT_EQ(theme.radii(), c.rest.radii);
        EXPECT_EQ(theme.sizing(), c.rest.sizing);
    }
    // No preset is set here: a new manager starts with the default one, whose light text colour is
    // Daylight's 0x1A1A2E.
    ThemeManager light;
    light.setColorScheme(ColorScheme::light);
    EXPECT_EQ(light.colors().textPrimary, Color::hex(0x1A1A2E));
}

TEST(ThemeTest, OnlyRealChangesNotify) {
    ThemeManager theme;
    int notified = 0;
    auto token = theme.observe([&] { ++notified; });
    // A new manager already has this preset and the dark appearance, so neither call is a change.
    theme.setPreset(ThemePreset::default_);
    theme.setColorScheme(ColorScheme::dark);
    EXPECT_EQ(notified, 0);
    theme.setPreset(ThemePreset::forest);
    theme.setPreset(ThemePreset::forest);
    theme.setColorScheme(ColorScheme::light);
    // One for the first switch to Forest, none for repeating it, and one for the appearance. That
    // last one counts even though Forest's colours are the same in light and dark.
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(theme.revision(), 2u);
}

TEST(ThemeTest, PresetsAndTheirRawValues) {
    std::vector<std::string> names;
    for (ThemePreset p : ThemePresets::allCases()) names.push_back(ThemePresets::displayName(p));
    EXPECT_EQ(names, (std::vector<std::string>{"Default", "Ember", "Arctic", "Forest"}));
    // Raw values are matched with their case. Midnight is the name of a token set, not of a
    // preset, so it is refused as well.
    EXPECT_EQ(ThemePresets::fromRawValue("Forest"), ThemePreset::forest);
    EXPECT_FALSE(ThemePresets::fromRawValue("forest"));
    EXPECT_FALSE(ThemePresets::fromRawValue("Midnight"));
    // Null means that the preset has no separate light colours and uses its own in both
    // appearances.
    EXPECT_EQ(ThemePresets::lightColors(ThemePreset::ember), nullptr);
}
