/*
 * Holds the table of presets and tells observers when the theme changes. Lookups by preset or by
 * name go through the table, whose rows give functions returning the token sets. A setter that
 * stores a different value calls changed(), which raises the revision before running the
 * observers, so they already see the new state.
 */
#include "app/design/Theme.h"

#include <algorithm>

namespace {

// A null light means the preset has no light colours.
struct PresetRow {
    ThemePreset preset;
    const char* raw;
    const DesignTokens& (*tokens)();
    const DesignTokens& (*light)();
};

const PresetRow Presets[] = {
    {ThemePreset::default_, "Default", &DesignTokens::midnight, &DesignTokens::daylight},
    {ThemePreset::ember, "Ember", &DesignTokens::ember, nullptr},
    {ThemePreset::arctic, "Arctic", &DesignTokens::arctic, nullptr},
    {ThemePreset::forest, "Forest", &DesignTokens::forest, nullptr},
};

// A value without a row falls back to the first one, so callers always get a valid reference.
const PresetRow& rowOf(ThemePreset preset) {
    for (const PresetRow& row : Presets)
        if (row.preset == preset) return row;
    return Presets[0];
}

}  // namespace

const std::array<ThemePreset, 4>& ThemePresets::allCases() {
    static const std::array<ThemePreset, 4> cases = {ThemePreset::default_, ThemePreset::ember, ThemePreset::arctic,
                                                     ThemePreset::forest};
    return cases;
}

std::string ThemePresets::rawValue(ThemePreset preset) { return rowOf(preset).raw; }

std::optional<ThemePreset> ThemePresets::fromRawValue(const std::string& text) {
    for (const PresetRow& row : Presets)
        if (text == row.raw) return row.preset;
    return std::nullopt;
}

const DesignTokens& ThemePresets::tokens(ThemePreset preset) { return rowOf(preset).tokens(); }

const ColorTokens* ThemePresets::lightColors(ThemePreset preset) {
    const PresetRow& row = rowOf(preset);
    return row.light ? &row.light().colors : nullptr;
}

const ColorTokens& ThemeManager::colors() const {
    // A preset without light colours keeps its normal ones in the light scheme. Only colours
    // switch here; fonts, spacing, radii and sizes come from tokens() in both schemes.
    if (colorScheme_ == ColorScheme::light)
        if (const ColorTokens* light = ThemePresets::lightColors(preset_)) return *light;
    return tokens().colors;
}

void ThemeManager::setPreset(ThemePreset preset) {
    if (preset == preset_) return;
    preset_ = preset;
    changed();
}

void ThemeManager::setColorScheme(ColorScheme scheme) {
    if (scheme == colorScheme_) return;
    colorScheme_ = scheme;
    changed();
}

// The returned token is the sole owner of the callback, as the list keeps a weak pointer. Dropping
// the token ends the registration, and the dead entry is removed at the next change.
std::shared_ptr<void> ThemeManager::observe(Observer observer) {
    auto held = std::make_shared<Observer>(std::move(observer));
    observers_.push_back(held);
    return held;
}

void ThemeManager::changed() {
    ++revision_;
    observers_.erase(std::remove_if(observers_.begin(), observers_.end(), [](const auto& o) { return o.expired(); }),
                     observers_.end());
    // Iterating over a copy lets an observer register others without invalidating the loop; those
    // added here wait for the next change. The lock keeps each callback alive while it runs.
    auto observers = observers_;
    for (const auto& weak : observers)
        if (auto observer = weak.lock()) (*observer)();
}
