/*
 * Keeps the controls' surroundings in three file-wide variables that scope objects change when
 * constructed and put back when destroyed, so scopes must nest and end in reverse order.
 */
#include "app/design/Environment.h"

namespace {
ThemeManager* installed = nullptr;
int disabledDepth = 0;
DSInteraction current = DSInteraction::live;
}  // namespace

ThemeManager& DSEnvironment::theme() {
    static ThemeManager fallback;
    return installed ? *installed : fallback;
}

bool DSEnvironment::isEnabled() { return disabledDepth == 0; }

DSThemeScope::DSThemeScope(ThemeManager& theme) : previous_(installed) { installed = &theme; }
DSThemeScope::~DSThemeScope() { installed = previous_; }

// previous_ holds this scope's own argument, so the destructor undoes exactly the increment made
// here.
DSEnabledScope::DSEnabledScope(bool enabled) : previous_(enabled) {
    if (!enabled) ++disabledDepth;
}
DSEnabledScope::~DSEnabledScope() {
    if (!previous_) --disabledDepth;
}

DSInteraction DSEnvironment::interaction() { return current; }

DSInteractionScope::DSInteractionScope(DSInteraction interaction) : previous_(current) { current = interaction; }
DSInteractionScope::~DSInteractionScope() { current = previous_; }
