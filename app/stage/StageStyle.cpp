/*
 * Turns the stage's text styles into fonts and draws its texts, symbols and bare buttons, naming
 * what was drawn in the control table. The font helpers feed the drawing ones, and the symbol
 * button is a plain button whose label callback draws the glyph. Nothing is kept between calls: a
 * caller draws each item afresh and gets its size or its click back at once.
 */
#include "app/stage/StageStyle.h"

#include <cmath>
#include <cstdio>

#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Symbols.h"

namespace stage {

namespace {
struct StyleRow {
    TextStyle style;
    double size;
    FontWeight weight;  // the style's own weight; a caller's heavier weight wins
};
// Indexed by the enum's value, so the rows must stand in the order of TextStyle: a row moved or
// left out gives other styles the wrong size and weight.
constexpr StyleRow Styles[] = {
    {TextStyle::body, 13, FontWeight::regular},  {TextStyle::headline, 13, FontWeight::bold},
    {TextStyle::callout, 12, FontWeight::regular}, {TextStyle::caption, 10, FontWeight::regular},
    {TextStyle::caption2, 10, FontWeight::regular},
};
}  // namespace

Font font(TextStyle style, FontWeight weight, bool monospaced) {
    const StyleRow& row = Styles[size_t(style)];
    // The comparison needs FontWeight's values to grow with heaviness. Headline asked for with
    // regular stays bold, while body asked for with bold becomes bold.
    const FontWeight w = int(weight) > int(row.weight) ? weight : row.weight;
    return monospaced ? Font::mono(row.size, w) : Font::system(row.size, w);
}

ImFont* imFont(TextStyle style, FontWeight weight, bool monospaced) { return ds::font(font(style, weight, monospaced)); }

ImVec2 text(ImDrawList* list, ImFont* font, ImVec2 at, const Color& color, const std::string& text, const std::string& id) {
    const ImVec2 size = ds::textSize(font, text);
    ds::drawText(list, font, at, ds::u32(color), text);
    if (!id.empty()) {
        ui::setNextControlId(id);
        ds::recordControl(at, ImVec2(at.x + size.x, at.y + size.y), text, true);
    }
    return size;
}

ImVec2 symbol(ImDrawList* list, const char* name, float size, ImVec2 at, const Color& color) {
    ImFont* font = ds::symbols(size);
    const std::string glyph = ui::symbolText(name);
    ds::drawText(list, font, at, ds::u32(color), glyph);
    return ds::textSize(font, glyph);
}

ImVec2 symbolSize(const char* name, float size) { return ds::textSize(ds::symbols(size), ui::symbolText(name)); }

bool plainButton(const std::string& id, ImVec2 labelSize, const std::function<void(ImVec2 origin)>& label,
                 const std::string& text, const std::string& help, bool selected) {
    const bool clicked = DSPlainHitAreaButton(id, ui::Vec2{labelSize.x, labelSize.y}, [&](ui::Vec2 origin) {
        if (label) label(ImVec2(origin.x, origin.y));
    });
    // Read straight after the button, because ImGui reports the rectangle of the last item
    // submitted.
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    if (!help.empty()) ui::draw::tooltip(help);
    ui::setNextControlId(id);
    ds::recordControl(min, max, text, DSEnvironment::isEnabled(), selected);
    return clicked;
}

bool symbolButton(const std::string& id, const char* symbolName, float size, const Color& color,
                  const std::string& help, bool selected) {
    // Measured first, since the button needs its label's size before the callback can draw it. The
    // help text also serves as the recorded text.
    const ImVec2 glyph = symbolSize(symbolName, size);
    return plainButton(
        id, glyph, [&](ImVec2 origin) { symbol(ImGui::GetWindowDrawList(), symbolName, size, origin, color); }, help, help,
        selected);
}

std::string wholeNumber(double value) {
    // Checked before the cast, which is undefined for a value out of range. The bound is 2 to the
    // 63rd, refused at the top and accepted at the bottom, as in a signed 64-bit integer. So 120.7
    // gives 120, and NaN gives the dashes.
    if (!std::isfinite(value) || value >= 9.2233720368547758e18 || value < -9.2233720368547758e18) return "--";
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(std::trunc(value)));
    return text;
}

}  // namespace stage
