/*
 * Holds the values of the five token sets as side-by-side tables and turns them into DesignTokens.
 * Colours are kept as one row per token with a column per set, while type, spacing, radii and
 * sizes have one row per set; both are indexed by the Set enum, so its order ties the tables
 * together. An accessor such as midnight() goes through cached(), which calls build() the first
 * time and afterwards hands out the same object. Font::spec() is separate from the tables: it
 * turns a font description into the family, weight and size that the platform layer takes.
 */
#include "app/design/Tokens.h"

namespace {

using W = FontWeight;
constexpr FontDesign Plain = FontDesign::default_;
constexpr FontDesign Rounded = FontDesign::rounded;

// The five sets side by side, column by column: Midnight, Daylight, Ember, Arctic, Forest.
enum Set { Midnight, Daylight, Ember, Arctic, Forest, SetCount };

// The member pointer says which colour a row fills, so rows may stand in any order, but the hex
// columns must follow Set. A row with too few values still compiles: the rest become 0, which is
// black.
struct ColorRow {
    Color ColorTokens::*field;
    uint32_t hex[SetCount];
};

// Every text colour (the accent and the status colours included) reads at 4.5:1 or more on each
// background of its set, small text too; the tertiary text's colour also draws the controls that
// must stand out from a panel (3:1), such as a switch that is off.
const ColorRow ColorRows[] = {
    {&ColorTokens::background, {0x0B0E14, 0xFFFFFF, 0x151010, 0xF0F4F8, 0x0C1510}},
    {&ColorTokens::backgroundSecondary, {0x131720, 0xF7F7F8, 0x1E1614, 0xE2E8F0, 0x121F18}},
    {&ColorTokens::backgroundTertiary, {0x1C2130, 0xEDEDF0, 0x2A201C, 0xCBD5E1, 0x1A2E22}},
    {&ColorTokens::surface, {0x1E2433, 0xFFFFFF, 0x2A201C, 0xFFFFFF, 0x1A2E22}},
    {&ColorTokens::surfaceHover, {0x262D3F, 0xF3F3F6, 0x352A25, 0xF1F5F9, 0x223B2C}},
    {&ColorTokens::surfacePressed, {0x2E3650, 0xE8E8EC, 0x40342E, 0xE2E8F0, 0x2A4836}},
    {&ColorTokens::border, {0x2D3548, 0xE0E0E5, 0x3D302A, 0xCBD5E1, 0x2D4A38}},
    {&ColorTokens::borderSubtle, {0x1E2433, 0xEDEDF0, 0x2A201C, 0xE2E8F0, 0x1A2E22}},
    {&ColorTokens::textPrimary, {0xE6EDF3, 0x1A1A2E, 0xF5EDE8, 0x0F172A, 0xD1E7DD}},
    {&ColorTokens::textSecondary, {0xA3ABB5, 0x4B4B60, 0xB8A69B, 0x334155, 0x9BB8A9}},
    {&ColorTokens::textTertiary, {0x939CA6, 0x5E5E73, 0xA08F85, 0x526175, 0x86A897}},
    {&ColorTokens::textOnAccent, {0x0B0E14, 0xFFFFFF, 0x151010, 0xFFFFFF, 0x0C1510}},
    {&ColorTokens::accent, {0xF08C00, 0x884400, 0xF08C00, 0x0B4F7A, 0x34D399}},
    {&ColorTokens::accentHover, {0xFFA033, 0xA35300, 0xFFA033, 0x075985, 0x6EE7B7}},
    {&ColorTokens::accentSubtle, {0x2D1E0A, 0xFFF3E0, 0x2D1E0A, 0xE0F2FE, 0x0A2618}},
    {&ColorTokens::destructive, {0xF85149, 0xB3261E, 0xFF6B6B, 0x991B1B, 0xFB7185}},
    {&ColorTokens::destructiveSubtle, {0x3D1214, 0xFDECED, 0x3D1A1A, 0xFEE2E2, 0x3D1520}},
    {&ColorTokens::success, {0x3FB950, 0x16702F, 0x69DB7C, 0x166534, 0x4ADE80}},
    {&ColorTokens::successSubtle, {0x0D2F18, 0xE6F6EB, 0x0D2F18, 0xDCFCE7, 0x0A2618}},
    {&ColorTokens::warning, {0xD29922, 0x8A6100, 0xFFD43B, 0x854D0E, 0xFBBF24}},
    {&ColorTokens::warningSubtle, {0x2D1F0A, 0xFFF8E1, 0x2D2A0A, 0xFEF9C3, 0x2D2A0A}},
};

// Values are matched to TypographyTokens by position: the design, a size and weight for h1, h2,
// h3, h4, large body, body and caption, then the two line spacings. The third row is Ember, so its
// h1 is 28 heavy and its caption 11 medium.
const TypographyTokens Typography[SetCount] = {
    {Plain, 30, W::bold, 22, W::semibold, 16, W::semibold, 13, W::medium, 15, W::regular, 13, W::regular, 11, W::regular, 4, 2},
    {Rounded, 32, W::bold, 24, W::semibold, 18, W::semibold, 14, W::medium, 16, W::regular, 14, W::regular, 12, W::regular, 5, 3},
    {Plain, 28, W::heavy, 21, W::bold, 16, W::bold, 13, W::semibold, 15, W::regular, 13, W::regular, 11, W::medium, 4, 2},
    {Plain, 30, W::light, 22, W::regular, 17, W::medium, 14, W::medium, 15, W::regular, 14, W::regular, 12, W::regular, 6, 3},
    {Rounded, 30, W::medium, 22, W::medium, 17, W::medium, 13, W::medium, 15, W::regular, 13, W::regular, 11, W::regular, 5, 3},
};

// Each row runs from xxs to xxxl and grows along the way. All values are doubles, so a swapped
// pair compiles silently; Ember's md, for example, is the fourth number of the third group, 10.
const SpacingTokens Spacing[SetCount] = {
    {2, 4, 8, 12, 16, 24, 32, 48}, {2, 4, 8, 14, 18, 28, 36, 52}, {2, 4, 6, 10, 14, 22, 30, 44},
    {2, 6, 10, 16, 20, 30, 40, 56}, {2, 4, 8, 12, 16, 24, 32, 48},
};

// In the order sm, md, lg, xl, full. The tour cards take lg: 8 in Midnight, 16 in Arctic.
const RadiiTokens Radii[SetCount] = {
    {4, 6, 8, 12, 999}, {6, 10, 14, 20, 999}, {3, 6, 8, 10, 999}, {8, 12, 16, 24, 999}, {6, 10, 14, 20, 999},
};

// Twelve values in the field order of SizingTokens. In each set the toggle's thumb is 4 smaller
// than its track is high (20 and 16 in Midnight), which leaves 2 on each side when it is centred.
const SizingTokens Sizing[SetCount] = {
    {28, 34, 42, 3, 14, 14, 18, 22, 36, 20, 16, 16}, {30, 38, 46, 5, 18, 16, 20, 24, 40, 22, 18, 18},
    {28, 34, 42, 4, 14, 14, 18, 22, 36, 20, 16, 16}, {32, 40, 48, 6, 20, 16, 22, 26, 42, 24, 20, 18},
    {28, 36, 44, 4, 16, 14, 20, 24, 38, 22, 18, 16},
};

DesignTokens build(Set set, const char* name, const char* description) {
    // A colour field without a row in ColorRows would keep Color's default, opaque black, with no
    // error.
    ColorTokens colors{};
    // The row picks the field and the set picks the column: for Ember (2) the accent row gives
    // 0xF08C00.
    for (const ColorRow& row : ColorRows) colors.*row.field = Color::hex(row.hex[set]);
    return DesignTokens{name, description, colors, Typography[set], Spacing[set], Radii[set], Sizing[set]};
}

}  // namespace

ui::FontSpec Font::spec() const {
    // Monospaced is tested first, so it wins over the design: a font that is both monospaced and
    // rounded comes out monospaced.
    const ui::FontFamily family = monospaced                        ? ui::FontFamily::monospaced
                                  : design == FontDesign::rounded ? ui::FontFamily::rounded
                                                                  : ui::FontFamily::system;
    return ui::FontSpec{family, weight, float(size)};
}

namespace {
// Each set is built on first use; C++ makes the first use safe across threads.
template <Set S>
const DesignTokens& cached(const char* name, const char* description) {
    // There is one static per template argument, not per name: the texts of the first call stay,
    // and later arguments are ignored. That works because each set is asked for in a single place
    // below.
    static const DesignTokens set = build(S, name, description);
    return set;
}
}  // namespace

// The template argument picks the values and the strings are only labels; nothing checks that they
// agree, so keep both in step when adding a set.
const DesignTokens& DesignTokens::midnight() { return cached<Midnight>("Midnight", "Deep, precise, and focused"); }
const DesignTokens& DesignTokens::daylight() { return cached<Daylight>("Daylight", "Clean, spacious, and approachable"); }
const DesignTokens& DesignTokens::ember() { return cached<Ember>("Ember", "Warm, bold, and expressive"); }
const DesignTokens& DesignTokens::arctic() { return cached<Arctic>("Arctic", "Airy, modern, and serene"); }
const DesignTokens& DesignTokens::forest() { return cached<Forest>("Forest", "Organic, calm, and grounded"); }
