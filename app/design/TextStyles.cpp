/*
 * Turns a named text style into a font by indexing a table of sizes and weights with the enum's
 * number. The short overload takes the weight from the row and passes it to the longer one, which
 * always reads the size there.
 */
#include "app/design/TextStyles.h"

namespace {

struct StyleRow {
    SystemTextStyle style;
    double size;
    FontWeight weight;
};

// In the order of SystemTextStyle.
const StyleRow Styles[] = {
    {SystemTextStyle::title2, 17, FontWeight::regular},
    {SystemTextStyle::headline, 13, FontWeight::semibold}, {SystemTextStyle::subheadline, 12, FontWeight::regular},
    {SystemTextStyle::body, 13, FontWeight::regular},      {SystemTextStyle::callout, 12, FontWeight::regular},
    {SystemTextStyle::caption, 11, FontWeight::regular},   {SystemTextStyle::caption2, 10, FontWeight::regular},
};

// There is no bounds check: each style needs a row at its own position.
const StyleRow& rowOf(SystemTextStyle style) { return Styles[size_t(style)]; }

}  // namespace

Font systemTextFont(SystemTextStyle style) { return systemTextFont(style, rowOf(style).weight); }

Font systemTextFont(SystemTextStyle style, FontWeight weight, bool equalWidthDigits) {
    const double size = rowOf(style).size;
    return equalWidthDigits ? Font::mono(size, weight) : Font::system(size, weight);
}
