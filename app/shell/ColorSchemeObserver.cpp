/*
 * Holds the desktop's latest reported scheme and passes it to the theme, starting with the first
 * contentAppeared.
 */
#include "app/shell/ColorSchemeObserver.h"

ColorScheme ColorSchemeObserver::schemeFor(ui::ColorPreference preference) {
    return preference == ui::ColorPreference::light ? ColorScheme::light : ColorScheme::dark;
}

void ColorSchemeObserver::contentAppeared() {
    // Repeated calls, such as one per frame, leave a scheme set on the theme since then alone.
    if (appeared_) return;
    appeared_ = true;
    themeManager.setColorScheme(colorScheme);
}

void ColorSchemeObserver::systemChanged(ui::ColorPreference preference) {
    colorScheme = schemeFor(preference);
    if (appeared_) themeManager.setColorScheme(colorScheme);
}
