/*
 * Describes a theme as plain values: colours, fonts, spacing, radii and control sizes, gathered in
 * DesignTokens. The token structs are aggregates filled by position from the tables in Tokens.cpp,
 * so the order of their fields is part of the contract. TypographyTokens joins its sizes and
 * weights with the set's one design into Font values, and Font::spec() carries these on to the
 * platform's fonts. The set accessors return references to shared constant objects, and the
 * defaulted comparisons compare field by field.
 */
#pragma once
// The design tokens: a token set's colours, type, spacing, corner radii and control sizes. Token
// sets are immutable values built once; views read them through the ThemeManager (Theme.h).
#include <cstdint>
#include <string>

#include "platform/ui/Fonts.h"

// A colour: sRGB-encoded components in 0..1 and an opacity; never gamma-converted.
struct Color {
    // The default is opaque black, not transparent; use clear() for nothing visible.
    double red = 0, green = 0, blue = 0, opacity = 1;

    // 0xRRGGBB; bits above the low 24 are ignored.
    static Color hex(uint64_t value, double opacity = 1.0) {
        // Each byte is shifted down, masked and divided by 255, so 0xFF becomes exactly 1. For
        // 0xF08C00 that gives 240/255 (0.94), 140/255 (0.55) and 0.
        return Color{double((value >> 16) & 0xFF) / 255.0, double((value >> 8) & 0xFF) / 255.0,
                     double(value & 0xFF) / 255.0, opacity};
    }
    // Replaces the opacity instead of multiplying it: a colour at 0.5 given 0.3 ends at 0.3, not
    // 0.15. The value is not clamped.
    Color withOpacity(double o) const { return Color{red, green, blue, o}; }
    static Color clear() { return Color{0, 0, 0, 0}; }
    static Color white(double opacity = 1.0) { return Color{1, 1, 1, opacity}; }
    static Color black(double opacity = 1.0) { return Color{0, 0, 0, opacity}; }
    // Compares the components exactly, opacity included, so clear() and white(0) differ although
    // neither shows.
    bool operator==(const Color&) const = default;
};

// A new field here also needs a row in ColorRows in Tokens.cpp, because build() fills the colours
// from that table alone.
struct ColorTokens {
    Color background, backgroundSecondary, backgroundTertiary, surface, surfaceHover, surfacePressed, border,
        borderSubtle, textPrimary, textSecondary, textTertiary, textOnAccent, accent, accentHover, accentSubtle,
        destructive, destructiveSubtle, success, successSubtle, warning, warningSubtle;
    bool operator==(const ColorTokens&) const = default;
};

// The trailing underscore is needed because `default` is a C++ keyword.
enum class FontDesign { default_, rounded };
using FontWeight = ui::FontWeight;

// A font of the system face: size, weight and design.
struct Font {
    double size = 13;
    FontWeight weight = FontWeight::regular;
    FontDesign design = FontDesign::default_;
    bool monospaced = false;
    bool operator==(const Font&) const = default;
    ui::FontSpec spec() const;

    static Font system(double size, FontWeight weight, FontDesign design = FontDesign::default_) {
        return Font{size, weight, design, false};
    }
    // Leaves the design at its default, since spec() does not look at it for a monospaced font.
    static Font mono(double size, FontWeight weight) { return Font{size, weight, FontDesign::default_, true}; }
};

// Sizes and weights alternate, and the table rows rely on this order. One design serves all the
// text styles, so a set is rounded throughout or not at all.
struct TypographyTokens {
    FontDesign fontDesign;
    double h1Size;
    FontWeight h1Weight;
    double h2Size;
    FontWeight h2Weight;
    double h3Size;
    FontWeight h3Weight;
    double h4Size;
    FontWeight h4Weight;
    double bodyLargeSize;
    FontWeight bodyLargeWeight;
    double bodySize;
    FontWeight bodyWeight;
    double captionSize;
    FontWeight captionWeight;
    // The line spacings are not part of Font, so code that lays out several lines has to read them
    // here as well.
    double bodyLineSpacing;
    double captionLineSpacing;

    Font h1Font() const { return Font::system(h1Size, h1Weight, fontDesign); }
    Font h2Font() const { return Font::system(h2Size, h2Weight, fontDesign); }
    Font h3Font() const { return Font::system(h3Size, h3Weight, fontDesign); }
    Font h4Font() const { return Font::system(h4Size, h4Weight, fontDesign); }
    Font bodyLargeFont() const { return Font::system(bodyLargeSize, bodyLargeWeight, fontDesign); }
    Font bodyFont() const { return Font::system(bodySize, bodyWeight, fontDesign); }
    Font captionFont() const { return Font::system(captionSize, captionWeight, fontDesign); }
    bool operator==(const TypographyTokens&) const = default;
};

struct SpacingTokens {
    double xxs, xs, sm, md, lg, xl, xxl, xxxl;
    bool operator==(const SpacingTokens&) const = default;
};

struct RadiiTokens {
    double sm, md, lg, xl, full;
    bool operator==(const RadiiTokens&) const = default;
};

// All fields are doubles filled by position: inserting one in the middle shifts the later values
// of each table row without a type error.
struct SizingTokens {
    double buttonHeightSm, buttonHeightMd, buttonHeightLg, sliderTrackHeight, sliderThumbSize, iconSm, iconMd, iconLg,
        toggleTrackWidth, toggleTrackHeight, toggleThumbSize, checkboxSize;
    bool operator==(const SizingTokens&) const = default;
};

// The order of the fields is the order in which build() lists them.
struct DesignTokens {
    std::string name;
    std::string description;
    ColorTokens colors;
    TypographyTokens typography;
    SpacingTokens spacing;
    RadiiTokens radii;
    SizingTokens sizing;

    // Each call returns the same object, which lives until the program exits, so the reference may
    // be kept.
    static const DesignTokens& midnight();
    static const DesignTokens& daylight();
    static const DesignTokens& ember();
    static const DesignTokens& arctic();
    static const DesignTokens& forest();
};
