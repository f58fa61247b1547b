#pragma once
// The desktop's named text styles that views use beside the theme's type scale (a title over a
// browser, a headline over a panel, a caption under a control, the smaller caption 2 of icons and
// badges): one row each with its size and weight. A view may ask for a style in another weight, or with digits of equal width
// (set in the monospaced face, so that changing numbers do not shift the text around them).
#include "app/design/Tokens.h"

enum class SystemTextStyle { title2, headline, subheadline, body, callout, caption, caption2 };

Font systemTextFont(SystemTextStyle style);
Font systemTextFont(SystemTextStyle style, FontWeight weight, bool equalWidthDigits = false);
