// The token sets value by value, and what the theme manager derives from them for every preset
// in both appearances.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <map>

#include "app/design/Theme.h"

namespace {

// The order is shared by the cells of the tables below, the array in setOf and the name lists in
// the tests, so a new set must take the same place in each. Columns stays last because its value,
// 5, is the number of sets.
enum Column { Midnight, Daylight, Ember, Arctic, Forest, Columns };

// One colour token as 24-bit RGB per set, turned into an opaque colour by Color::hex when
// compared. A row with too few cells still compiles, and the cells left out become 0, which reads
// as black.
struct HexRow {
    const char* name;
    uint32_t values[Columns];
};
// One numeric token per set. The values are compared exactly, which works because whole numbers of
// this size have an exact double.
struct NumberRow {
    const char* name;
    double values[Columns];
};
// One typography token per set, written as text so that sizes, weights and the font design fit in
// one table. The cells must be spelled just as typographyValue writes them.
struct TextRow {
    const char* name;
    const char* values[Columns];
};

// Colours: Midnight, Daylight, Ember, Arctic, Forest.
const HexRow ColorTable[] = {
    {"background", {0x0B0E14, 0xFFFFFF, 0x151010, 0xF0F4F8, 0x0C1510}},
    {"backgroundSecondary", {0x131720, 0xF7F7F8, 0x1E1614, 0xE2E8F0, 0x121F18}},
    {"backgroundTertiary", {0x1C2130, 0xEDEDF0, 0x2A201C, 0xCBD5E1, 0x1A2E22}},
    {"surface", {0x1E2433, 0xFFFFFF, 0x2A201C, 0xFFFFFF, 0x1A2E22}},
    {"surfaceHover", {0x262D3F, 0xF3F3F6, 0x352A25, 0xF1F5F9, 0x223B2C}},
    {"surfacePressed", {0x2E3650, 0xE8E8EC, 0x40342E, 0xE2E8F0, 0x2A4836}},
    {"border", {0x2D3548, 0xE0E0E5, 0x3D302A, 0xCBD5E1, 0x2D4A38}},
    {"borderSubtle", {0x1E2433, 0xEDEDF0, 0x2A201C, 0xE2E8F0, 0x1A2E22}},
    {"textPrimary", {0xE6EDF3, 0x1A1A2E, 0xF5EDE8, 0x0F172A, 0xD1E7DD}},
    {"textSecondary", {0xA3ABB5, 0x4B4B60, 0xB8A69B, 0x334155, 0x9BB8A9}},
    {"textTertiary", {0x939CA6, 0x5E5E73, 0xA08F85, 0x526175, 0x86A897}},
    {"textOnAccent", {0x0B0E14, 0xFFFFFF, 0x151010, 0xFFFFFF, 0x0C1510}},
    {"accent", {0xF08C00, 0x884400, 0xF08C00, 0x0B4F7A, 0x34D399}},
    {"accentHover", {0xFFA033, 0xA35300, 0xFFA033, 0x075985, 0x6EE7B7}},
    {"accentSubtle", {0x2D1E0A, 0xFFF3E0, 0x2D1E0A, 0xE0F2FE, 0x0A2618}},
    {"destructive", {0xF85149, 0xB3261E, 0xFF6B6B, 0x991B1B, 0xFB7185}},
    {"destructiveSubtle", {0x3D1214, 0xFDECED, 0x3D1A1A, 0xFEE2E2, 0x3D1520}},
    {"success", {0x3FB950, 0x16702F, 0x69DB7C, 0x166534, 0x4ADE80}},
    {"successSubtle", {0x0D2F18, 0xE6F6EB, 0x0D2F18, 0xDCFCE7, 0x0A2618}},
    {"warning", {0xD29922, 0x8A6100, 0xFFD43B, 0x854D0E, 0xFBBF24}},
    {"warningSubtle", {0x2D1F0A, 0xFFF8E1, 0x2D2A0A, 0xFEF9C3, 0x2D2A0A}},
};

// Typography: sizes and spacings as numbers, weights and designs by name.
const TextRow TypographyTable[] = {
    {"fontDesign", {"default", "rounded", "default", "default", "rounded"}},
    {"h1Size", {"30", "32", "28", "30", "30"}},
    {"h1Weight", {"bold", "bold", "heavy", "light", "medium"}},
    {"h2Size", {"22", "24", "21", "22", "22"}},
    {"h2Weight", {"semibold", "semibold", "bold", "regular", "medium"}},
    {"h3Size", {"16", "18", "16", "17", "17"}},
    {"h3Weight", {"semibold", "semibold", "bold", "medium", "medium"}},
    {"h4Size", {"13", "14", "13", "14", "13"}},
    {"h4Weight", {"medium", "medium", "semibold", "medium", "medium"}},
    {"bodyLargeSize", {"15", "16", "15", "15", "15"}},
    {"bodyLargeWeight", {"regular", "regular", "regular", "regular", "regular"}},
    {"bodySize", {"13", "14", "13", "14", "13"}},
    {"bodyWeight", {"regular", "regular", "regular", "regular", "regular"}},
    {"captionSize", {"11", "12", "11", "12", "11"}},
    {"captionWeight", {"regular", "regular", "medium", "regular", "regular"}},
    {"bodyLineSpacing", {"4", "5", "4", "6", "5"}},
    {"captionLineSpacing", {"2", "3", "2", "3", "3"}},
};

// Spacing: Midnight, Daylight, Ember, Arctic, Forest.
const NumberRow SpacingTable[] = {
    {"xxs", {2, 2, 2, 2, 2}},
    {"xs", {4, 4, 4, 6, 4}},
    {"sm", {8, 8, 6, 10, 8}},
    {"md", {12, 14, 10, 16, 12}},
    {"lg", {16, 18, 14, 20, 16}},
    {"xl", {24, 28, 22, 30, 24}},
    {"xxl", {32, 36, 30, 40, 32}},
    {"xxxl", {48, 52, 44, 56, 48}},
};

// Radii: Midnight, Daylight, Ember, Arctic, Forest.
const NumberRow RadiiTable[] = {
    {"sm", {4, 6, 3, 8, 6}},
    {"md", {6, 10, 6, 12, 10}},
    {"lg", {8, 14, 8, 16, 14}},
    {"xl", {12, 20, 10, 24, 20}},
    {"full", {999, 999, 999, 999, 999}},
};

// Sizing: Midnight, Daylight, Ember, Arctic, Forest.
const NumberRow SizingTable[] = {
    {"buttonHeightSm", {28, 30, 28, 32, 28}},
    {"buttonHeightMd", {34, 38, 34, 40, 36}},
    {"buttonHeightLg", {42, 46, 42, 48, 44}},
    {"sliderTrackHeight", {3, 5, 4, 6, 4}},
    {"sliderThumbSize", {14, 18, 14, 20, 16}},
    {"iconSm", {14, 16, 14, 16, 14}},
    {"iconMd", {18, 20, 18, 22, 20}},
    {"iconLg", {22, 24, 22, 26, 24}},
    {"toggleTrackWidth", {36, 40, 36, 42, 38}},
    {"toggleTrackHeight", {20, 22, 20, 24, 22}},
    {"toggleThumbSize", {16, 18, 16, 20, 18}},
    {"checkboxSize", {16, 18, 16, 18, 16}},
};

// Gives the token set for a column. Columns itself is a count and not a valid argument, as it
// would index one past the end.
const DesignTokens& setOf(Column column) {
    // Holds addresses, not copies, in the order of the enum. Being local, the array is filled on
    // the first call, after which each call only indexes it.
    static const DesignTokens* sets[Columns] = {&DesignTokens::midnight(), &DesignTokens::daylight(),
                                                &DesignTokens::ember(), &DesignTokens::arctic(),
                                                &DesignTokens::forest()};
    return *sets[column];
}

// Each token by the name its table row carries.
const std::map<std::string, Color ColorTokens::*>& colorFields() {
    // Pointers to members let a row pick its field at run time by name. A name missing here makes
    // at() throw, which fails the test, so a new colour row needs an entry here as well.
    static const std::map<std::string, Color ColorTokens::*> fields = {
        {"background", &ColorTokens::background},
        {"backgroundSecondary", &ColorTokens::backgroundSecondary},
        {"backgroundTertiary", &ColorTokens::backgroundTertiary},
        {"surface", &ColorTokens::surface},
        {"surfaceHover", &ColorTokens::surfaceHover},
        {"surfacePressed", &ColorTokens::surfacePressed},
        {"border", &ColorTokens::border},
        {"borderSubtle", &ColorTokens::borderSubtle},
        {"textPrimary", &ColorTokens::textPrimary},
        {"textSecondary", &ColorTokens::textSecondary},
        {"textTertiary", &ColorTokens::textTertiary},
        {"textOnAccent", &ColorTokens::textOnAccent},
        {"accent", &ColorTokens::accent},
        {"accentHover", &ColorTokens::accentHover},
        {"accentSubtle", &ColorTokens::accentSubtle},
        {"destructive", &ColorTokens::destructive},
        {"destructiveSubtle", &ColorTokens::destructiveSubtle},
        {"success", &ColorTokens::success},
        {"successSubtle", &ColorTokens::successSubtle},
        {"warning", &ColorTokens::warning},
        {"warningSubtle", &ColorTokens::warningSubtle},
    };
    return fields;
}

// Spacing and radii both have rows called sm, md, lg and xl, so each group keeps a map of its own,
// and a table must be read with the map of its group.
const std::map<std::string, double SpacingTokens::*> SpacingFields = {
    {"xxs", &SpacingTokens::xxs}, {"xs", &SpacingTokens::xs}, {"sm", &SpacingTokens::sm},
    {"md", &SpacingTokens::md},   {"lg", &SpacingTokens::lg}, {"xl", &SpacingTokens::xl},
    {"xxl", &SpacingTokens::xxl}, {"xxxl", &SpacingTokens::xxxl},
};
const std::map<std::string, double RadiiTokens::*> RadiiFields = {
    {"sm", &RadiiTokens::sm}, {"md", &RadiiTokens::md}, {"lg", &RadiiTokens::lg},
    {"xl", &RadiiTokens::xl}, {"full", &RadiiTokens::full},
};
// These keys must match the names in SizingTable letter for letter, because the lookup goes by the
// text alone.
const std::map<std::string, double SizingTokens::*> SizingFields = {
    {"buttonHeightSm", &SizingTokens::buttonHeightSm},       {"buttonHeightMd", &SizingTokens::buttonHeightMd},
    {"buttonHeightLg", &SizingTokens::buttonHeightLg},       {"sliderTrackHeight", &SizingTokens::sliderTrackHeight},
    {"sliderThumbSize", &SizingTokens::sliderThumbSize},     {"iconSm", &SizingTokens::iconSm},
    {"iconMd", &SizingTokens::iconMd},                       {"iconLg", &SizingTokens::iconLg},
    {"toggleTrackWidth", &SizingTokens::toggleTrackWidth},   {"toggleTrackHeight", &SizingTokens::toggleTrackHeight},
    {"toggleThumbSize", &SizingTokens::toggleThumbSize},     {"checkboxSize", &SizingTokens::checkboxSize},
};

// A typography row's value as text: sizes as integers, weights and the design by name.
std::string typographyValue(const TypographyTokens& t, const std::string& row) {
    // Indexed by the numeric value of FontWeight, so this relies on the enumerators counting from
    // 0 in this order, lightest first. A weight inserted in the enum needs its name at the same
    // position here.
    static const char* Weights[] = {"light", "regular", "medium", "semibold", "bold", "heavy"};
    auto weight = [](FontWeight w) { return std::string(Weights[int(w)]); };
    // A fraction must not vanish in the cast to int: 13 gives "13", but 13.5 gives "13+", which
    // matches no cell and so fails the comparison.
    auto number = [](double v) { return std::to_string(int(v)) + (v == int(v) ? "" : "+"); };
    // Each entry is a function, so only the row asked for is evaluated. The functions capture t
    // and the helpers by reference, which is why the map is built anew on each call and must not
    // be made static. A design other than rounded reads as "default".
    const std::map<std::string, std::function<std::string()>> rows = {
        {"fontDesign", [&] { return std::string(t.fontDesign == FontDesign::rounded ? "rounded" : "default"); }},
        {"h1Size", [&] { return number(t.h1Size); }},
        {"h1Weight", [&] { return weight(t.h1Weight); }},
        {"h2Size", [&] { return number(t.h2Size); }},
        {"h2Weight", [&] { return weight(t.h2Weight); }},
        {"h3Size", [&] { return number(t.h3Size); }},
        {"h3Weight", [&] { return weight(t.h3Weight); }},
        {"h4Size", [&] { return number(t.h4Size); }},
        {"h4Weight", [&] { return weight(t.h4Weight); }},
        {"bodyLargeSize", [&] { return number(t.bodyLargeSize); }},
        {"bodyLargeWeight", [&] { return weight(t.bodyLargeWeight); }},
        {"bodySize", [&] { return number(t.bodySize); }},
        {"bodyWeight", [&] { return weight(t.bodyWeight); }},
        {"captionSize", [&] { return number(t.captionSize); }},
        {"captionWeight", [&] { return weight(t.captionWeight); }},
        {"bodyLineSpacing", [&] { return number(t.bodyLineSpacing); }},
        {"captionLineSpacing", [&] { return number(t.captionLineSpacing); }},
    };
    // An unknown row name yields a text that no cell holds, so the comparison fails with the row's
    // name in its message instead of an exception from at().
    auto found = rows.find(row);
    return found == rows.end() ? "no such row" : found->second();
}

// Compares one group of numeric tokens for the five sets. Record is deduced from both the field
// map and the record pointer, so pairing the map of one group with the record of another does not
// compile.
template <class Record>
void expectNumbers(const NumberRow* begin, const NumberRow* end, const std::map<std::string, double Record::*>& fields,
                   Record DesignTokens::*record) {
    // Equal counts, with a lookup for each row below, mean that no map entry lacks a row, as long
    // as the row names differ. The struct itself is not counted, so a new token needs both a row
    // and a map entry to be covered.
    EXPECT_EQ(size_t(end - begin), fields.size());
    for (const NumberRow* row = begin; row != end; ++row)
        for (int c = 0; c < Columns; ++c) {
            const DesignTokens& set = setOf(Column(c));
            // Reads from left to right: first the group within the set, then the field within the
            // group. For the row md of SpacingTable and the column Daylight this is
            // daylight().spacing.md, expected to be 14.
            EXPECT_EQ(set.*record.*fields.at(row->name), row->values[c]) << set.name << " " << row->name;
        }
}

}  // namespace

// Reads the sets directly, without a theme manager, so a failure here points at the token values
// and not at how a preset chooses among them.
TEST(TokenTablesTest, EverySetHoldsEveryValueOfItsColumn) {
    const char* names[Columns] = {"Midnight", "Daylight", "Ember", "Arctic", "Forest"};
    const char* descriptions[Columns] = {"Deep, precise, and focused", "Clean, spacious, and approachable",
                                         "Warm, bold, and expressive", "Airy, modern, and serene",
                                         "Organic, calm, and grounded"};
    for (int c = 0; c < Columns; ++c) {
        EXPECT_EQ(setOf(Column(c)).name, names[c]);
        EXPECT_EQ(setOf(Column(c)).description, descriptions[c]);
    }
    // The loop below only visits rows, so a colour that is in the map but has no row would go
    // unchecked without this count.
    EXPECT_EQ(std::size(ColorTable), colorFields().size());
    for (const HexRow& row : ColorTable)
        for (int c = 0; c < Columns; ++c)
            EXPECT_EQ(setOf(Column(c)).colors.*colorFields().at(row.name), Color::hex(row.values[c]))
                << names[c] << " " << row.name;
    // Both sides are text here, so a wrong weight shows up by name, such as "bold" against
    // "heavy".
    for (const TextRow& row : TypographyTable)
        for (int c = 0; c < Columns; ++c)
            EXPECT_EQ(typographyValue(setOf(Column(c)).typography, row.name), row.values[c]) << names[c] << " " << row.name;
    // The last argument selects the group inside the set. expectNumbers also makes the count check
    // for these three tables.
    expectNumbers(std::begin(SpacingTable), std::end(SpacingTable), SpacingFields, &DesignTokens::spacing);
    expectNumbers(std::begin(RadiiTable), std::end(RadiiTable), RadiiFields, &DesignTokens::radii);
    expectNumbers(std::begin(SizingTable), std::end(SizingTable), SizingFields, &DesignTokens::sizing);
}

// Guards against a font built from another style's tokens. Midnight's h4 and body are both 13 in
// size, and only the weights, medium and regular, tell them apart.
TEST(TokenTablesTest, DerivedFontsTakeTheirOwnSizeWeightAndTheSetsDesign) {
    for (int c = 0; c < Columns; ++c) {
        const TypographyTokens& t = setOf(Column(c)).typography;
        // Pairs each font with the tokens it has to come from. The design is left out because it
        // belongs to the whole set and is the same for its seven fonts.
        const struct {
            Font font;
            double size;
            FontWeight weight;
        } fonts[] = {
            {t.h1Font(), t.h1Size, t.h1Weight},           {t.h2Font(), t.h2Size, t.h2Weight},
            {t.h3Font(), t.h3Size, t.h3Weight},           {t.h4Font(), t.h4Size, t.h4Weight},
            {t.bodyLargeFont(), t.bodyLargeSize, t.bodyLargeWeight}, {t.bodyFont(), t.bodySize, t.bodyWeight},
            {t.captionFont(), t.captionSize, t.captionWeight},
        };
        // The message is the column's number, so 0 means Midnight and 4 means Forest.
        for (const auto& f : fonts) EXPECT_EQ(f.font, Font::system(f.size, f.weight, t.fontDesign)) << c;
    }
}

TEST(TokenTablesTest, EveryPresetInEitherAppearanceDerivesItsColoursAndTheRestOfItsOwnSet) {
    struct Case {
        ThemePreset preset;
        ColorScheme scheme;
        // The column expected for the colours, and the one expected for typography, spacing, radii
        // and sizing. They differ in a single case, the default preset in light appearance.
        Column colors, rest;
    };
    // Four presets in two appearances. The default preset in light has Daylight's white background
    // but keeps Midnight's md spacing of 12, not Daylight's 14. The other presets look the same in
    // both appearances, so their two rows expect the same columns.
    const Case cases[] = {
        {ThemePreset::default_, ColorScheme::dark, Midnight, Midnight},
        {ThemePreset::default_, ColorScheme::light, Daylight, Midnight},
        {ThemePreset::ember, ColorScheme::dark, Ember, Ember},
        {ThemePreset::ember, ColorScheme::light, Ember, Ember},
        {ThemePreset::arctic, ColorScheme::dark, Arctic, Arctic},
        {ThemePreset::arctic, ColorScheme::light, Arctic, Arctic},
        {ThemePreset::forest, ColorScheme::dark, Forest, Forest},
        {ThemePreset::forest, ColorScheme::light, Forest, Forest},
    };
    for (const Case& c : cases) {
        // A new manager for each case, so that no preset or appearance carries over from the one
        // before.
        ThemeManager theme;
        theme.setPreset(c.preset);
        theme.setColorScheme(c.scheme);
        // Names the case in each message, since the same row is checked in eight cases and its
        // name alone would not tell which one failed.
        const std::string what = ThemePresets::rawValue(c.preset) + (c.scheme == ColorScheme::light ? " light" : " dark");
        // Every colour against its table cell, so a swapped column shows by name.
        for (const HexRow& row : ColorTable)
            EXPECT_EQ(theme.colors().*colorFields().at(row.name), Color::hex(row.values[c.colors])) << what << " " << row.name;
        // From here on the expected column is c.rest: the appearance must not reach anything but
        // the colours.
        for (const TextRow& row : TypographyTable)
            EXPECT_EQ(typographyValue(theme.typography(), row.name), row.values[c.rest]) << what << " " << row.name;
        for (const NumberRow& row : SpacingTable)
            EXPECT_EQ(theme.spacing().*SpacingFields.at(row.name), row.values[c.rest]) << what << " " << row.name;
        for (const NumberRow& row : RadiiTable)
            EXPECT_EQ(theme.radii().*RadiiFields.at(row.name), row.values[c.rest]) << what << " " << row.name;
        for (const NumberRow& row : SizingTable)
            EXPECT_EQ(theme.sizing().*SizingFields.at(row.name), row.values[c.rest]) << what << " " << row.name;
        // The token set stays that of the preset, so the default preset in light still reports
        // Midnight here although its colours are Daylight's.
        EXPECT_EQ(theme.tokens().name, setOf(c.rest).name) << what;
        // The same answer without a manager: the preset alone determines the set.
        EXPECT_EQ(ThemePresets::tokens(c.preset).name, setOf(c.rest).name) << what;
    }
}
