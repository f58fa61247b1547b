#pragma once
// The desktop's text styles the browsers and their tiles name (title 2, headline, body, caption,
// caption 2), as fonts of the system face.
#include "app/design/Tokens.h"

enum class TextStyle { title2, headline, body, caption, caption2 };

inline Font textStyleFont(TextStyle style) {
    switch (style) {
        case TextStyle::title2: return Font::system(17, FontWeight::regular);
        case TextStyle::headline: return Font::system(13, FontWeight::bold);
        case TextStyle::body: return Font::system(13, FontWeight::regular);
        case TextStyle::caption: return Font::system(10, FontWeight::regular);
        case TextStyle::caption2: return Font::system(10, FontWeight::regular);
    }
    return Font::system(13, FontWeight::regular);
}
