#pragma once
// Keeps ThemeManager.colorScheme in step with the system's appearance, in one direction only:
// from the desktop into the theme. The value in force is copied when the main content first
// shows; every change of the system's appearance after that is copied at once.
#include "app/design/Theme.h"
#include "platform/ui/Appearance.h"

class ColorSchemeObserver {
public:
    explicit ColorSchemeObserver(ThemeManager& themeManager) : themeManager(themeManager) {}

    // The scheme the desktop's preference stands for: light only when it prefers light; dark
    // when it prefers dark or states no preference.
    static ColorScheme schemeFor(ui::ColorPreference preference);

    // The main content is on screen: the first call copies the system's scheme into the theme.
    void contentAppeared();
    // The system's appearance now; copied into the theme once the content has appeared.
    void systemChanged(ui::ColorPreference preference);

    ThemeManager& themeManager;
    // The system's scheme as last reported (dark until the desktop says otherwise).
    ColorScheme colorScheme = ColorScheme::dark;

private:
    bool appeared_ = false;
};
