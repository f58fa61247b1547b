#pragma once
// Every design-system control in its states, laid out on one page (the design screenshots and the
// gallery benchmark draw it). The primary button's rest fill covers (24..104, 24+..) — see
// galleryAccentProbe().
#include "app/design/DSControls.h"

struct GalleryState {
    float slider = 0.4f;
    float stepped = 5.f;
    bool on = true, off = false;
    Color color = Color::hex(0x3FB9A0);
    int segment = 1;
    int menu = 0;
};

void drawDesignGallery(GalleryState& state);
// A point inside the first primary button's fill.
ui::Vec2 galleryAccentProbe();
