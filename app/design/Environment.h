#pragma once
// What the design system's controls read from their surroundings: the one ThemeManager and the
// enabled state of the view hierarchy. A container installs them for its content with scopes:
//
//   DSThemeScope theme(themeManager);      // the application, around each window's content
//   DSEnabledScope enabled(canEdit);        // disables everything drawn inside when false
#include "app/design/Theme.h"

// How the controls drawn inside show the pointer: as it is (live), or as if it rested on them
// (hovered) or held them pressed (pressed). A previewed control takes no input; galleries use
// it to show the states of a control side by side.
enum class DSInteraction { live, hovered, pressed };

class DSEnvironment {
public:
    // The installed manager (a shared default one when none is installed).
    static ThemeManager& theme();
    // False inside any disabled scope.
    static bool isEnabled();
    static DSInteraction interaction();
};

class DSThemeScope {
public:
    explicit DSThemeScope(ThemeManager& theme);
    ~DSThemeScope();
    DSThemeScope(const DSThemeScope&) = delete;
    DSThemeScope& operator=(const DSThemeScope&) = delete;

private:
    ThemeManager* previous_;
};

class DSEnabledScope {
public:
    explicit DSEnabledScope(bool enabled);
    ~DSEnabledScope();
    DSEnabledScope(const DSEnabledScope&) = delete;
    DSEnabledScope& operator=(const DSEnabledScope&) = delete;

private:
    bool previous_;
};

class DSInteractionScope {
public:
    explicit DSInteractionScope(DSInteraction interaction);
    ~DSInteractionScope();
    DSInteractionScope(const DSInteractionScope&) = delete;
    DSInteractionScope& operator=(const DSInteractionScope&) = delete;

private:
    DSInteraction previous_;
};
