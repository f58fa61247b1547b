/*
 * Draws the canvas's layers into an ImGui draw list: the dot grid, the cables, the gesture
 * overlay, the drop outline and the download progress. Each function takes a Paint, whose `at`
 * maps canvas points to the screen, plus data laid out beforehand, and changes no editor state.
 * Stroke widths, dash lengths and marker sizes are plain pixels, so they stay the same at any
 * zoom. Within a function the order of calls is the stacking order, later shapes covering earlier
 * ones. Text takes its font from a small set of baked sizes, and cables share helpers that pick
 * how finely to cut the curve.
 */
#include "app/canvas/CanvasPaint.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "app/design/DSSupport.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Symbols.h"

namespace canvas {

namespace {

constexpr float Pi = 3.14159265358979f;

// One entry per CanvasText value, found by position, so the table and the enum must change
// together.
struct TextStyle {
    ui::FontFamily family;
    ui::FontWeight weight;
    float size;  // at scale 1
};
// In the order of CanvasText.
constexpr TextStyle TextStyles[] = {
    {ui::FontFamily::system, ui::FontWeight::bold, 11},     // nodeName
    {ui::FontFamily::system, ui::FontWeight::medium, 10},   // connectCaption
    {ui::FontFamily::system, ui::FontWeight::medium, 9},    // audioCaption
    {ui::FontFamily::symbols, ui::FontWeight::regular, 20}, // hintIcon
    {ui::FontFamily::symbols, ui::FontWeight::regular, 10}, // buttonIcon
    {ui::FontFamily::system, ui::FontWeight::bold, 5},      // pinLabel
};
// Multiples of a style's size that are baked into the atlas: size 11 gives 5.5, 11, 22 and 33.
constexpr float Ladder[] = {0.5f, 1.f, 2.f, 3.f};
// Lower limit for a baked size: the 5-point pin label at factor 0.5 would be 2.5 and is baked at
// 4.
constexpr float SmallestBaked = 4.f;

// Used both to request fonts and to look them up, so the two always agree on the exact size.
ui::FontSpec ladderSpec(const TextStyle& style, float factor) {
    return ui::FontSpec{style.family, style.weight, std::max(SmallestBaked, style.size * factor)};
}

}  // namespace

ImU32 ink(const Color& color, double opacity) { return ds::u32(color.withOpacity(opacity)); }

// ---------------------------------------------------------------------------------------------
// Text

ScaledFont scaledFont(CanvasText text, double scale) {
    auto& atlas = ui::FontAtlas::shared();
    // The first call requests every style at every step, whichever text it was asked for, so later
    // zooming needs no new sizes.
    static bool requested = false;
    if (!requested) {
        requested = true;
        for (const TextStyle& style : TextStyles)
            for (float factor : Ladder) atlas.request(ladderSpec(style, factor));
    }
    const TextStyle& style = TextStyles[int(text)];
    const float wanted = float(style.size * scale);
    // Used when no step is large enough: beyond three times the base size the largest font is
    // stretched.
    ui::FontSpec chosen = ladderSpec(style, Ladder[std::size(Ladder) - 1]);
    // Picks the first step not smaller than the wanted size, so glyphs are shrunk and not enlarged
    // where possible. Node names at scale 1.5 want 16.5: 5.5 and 11 are too small, so 22 is taken
    // and drawn at 16.5.
    for (float factor : Ladder) {
        const ui::FontSpec spec = ladderSpec(style, factor);
        if (spec.size >= wanted) {
            chosen = spec;
            break;
        }
    }
    // Carries the wanted size, not the baked one, since measuring and drawing scale the font to
    // it. A size of zero makes both do nothing.
    return ScaledFont{atlas.font(chosen), std::max(0.f, wanted)};
}

ImVec2 ScaledFont::measure(const std::string& text) const {
    // Empty text still reports the line height, with no width, so a layout does not collapse.
    if (!font || text.empty() || size <= 0) return ImVec2(0, size);
    // FLT_MAX and a wrap width of 0 mean a single line that is never cut or wrapped.
    return font->CalcTextSizeA(size, FLT_MAX, 0.f, text.c_str(), text.c_str() + text.size());
}

void ScaledFont::draw(ImDrawList* list, ImVec2 at, ImU32 color, const std::string& text, const ImVec4* clip) const {
    if (!font || text.empty() || size <= 0) return;
    list->AddText(font, size, at, color, text.c_str(), text.c_str() + text.size(), 0.f, clip);
}

// ---------------------------------------------------------------------------------------------
// Paths

std::vector<ImVec2> roundedRectPoints(ImDrawList* list, ImVec2 min, ImVec2 max, float radius) {
    // A radius above half the shorter side would make the corners overlap: a 20 by 6 box asked for
    // 4 gets 3.
    radius = std::min(radius, std::min(max.x - min.x, max.y - min.y) * 0.5f);
    // Borrows the list's own path as scratch space. A path the caller had begun is lost, so call
    // this only between shapes; the clear after the copy keeps these points out of the next
    // stroke.
    list->PathClear();
    // A box with negative width or height gives a negative radius above, which is raised to zero
    // here.
    list->PathRect(min, max, std::max(0.f, radius));
    std::vector<ImVec2> points(list->_Path.Data, list->_Path.Data + list->_Path.Size);
    list->PathClear();
    return points;
}

std::vector<ImVec2> cablePoints(const Paint& paint, const Cable& cable, int segments) {
    std::vector<ImVec2> points;
    // A curve in n pieces has n + 1 points, both ends included.
    points.reserve(size_t(segments) + 1);
    for (const EditorPoint& p : cable.samples(segments)) points.push_back(paint.at(p));
    return points;
}

// ---------------------------------------------------------------------------------------------
// Grid: one quad per dot, cut from the disc glyph of the symbols font in the font atlas; zoomed
// out, one shaded rectangle for them all.

void drawGrid(const Paint& paint, const GridLayout& grid, ImVec2 size) {
    // Without a positive cell size the dots have no spacing to be placed by.
    if (grid.cell <= 0) return;
    ImFont* symbols = ui::FontAtlas::shared().font(ui::FontSpec{ui::FontFamily::symbols, ui::FontWeight::regular, 16});
    // The lookup without fallback gives null for a missing glyph, where the ordinary one would
    // return a substitute shape and stamp it at every dot.
    const ImFontGlyph* disc = symbols ? symbols->FindGlyphNoFallback(ImWchar(ui::symbolCodepoint("circle.fill"))) : nullptr;
    if (!disc) return;
    const ImU32 color = ink(paint.colors->textTertiary, 0.3);
    constexpr float Radius = 1.5f;
    // Zoomed out, thousands of dots: drawn as one rectangle that shades each dot where it falls.
    constexpr int ManyDots = 1500;
    // 50 columns by 30 rows make exactly 1500 and are still drawn one by one; 51 by 30 go to the
    // single rectangle.
    if (grid.columns * grid.rows > ManyDots) {
        ui::draw::dotGrid(paint.list, paint.origin, ImVec2(paint.origin.x + size.x, paint.origin.y + size.y),
                          ImVec2(paint.origin.x + float(grid.x0), paint.origin.y + float(grid.y0)), float(grid.cell),
                          Radius, color);
        return;
    }
    // Every dot shows the same piece of the font texture, so the grid needs no texture of its own.
    const ImVec2 uvMin(disc->U0, disc->V0), uvMax(disc->U1, disc->V1);
    ImDrawList* list = paint.list;
    // Dots wholly outside the area are clipped anyway; they are left out.
    for (int i = 0; i < grid.columns; ++i) {
        // Multiplied from the first column each time and not summed, so rounding does not build up
        // across the grid.
        const float x = paint.origin.x + float(grid.x0 + i * grid.cell);
        // Comes before the reservation, so a skipped column has nothing to give back.
        if (x + Radius < paint.origin.x || x - Radius > paint.origin.x + size.x) continue;
        // Room for a whole column at once, 6 indices and 4 vertices per quad; PrimRectUV writes
        // into it without checking or growing.
        list->PrimReserve(grid.rows * 6, grid.rows * 4);
        int drawn = 0;
        for (int j = 0; j < grid.rows; ++j) {
            const float y = paint.origin.y + float(grid.y0 + j * grid.cell);
            if (y + Radius < paint.origin.y || y - Radius > paint.origin.y + size.y) continue;
            list->PrimRectUV(ImVec2(x - Radius, y - Radius), ImVec2(x + Radius, y + Radius), uvMin, uvMax, color);
            ++drawn;
        }
        // Gives back the room of the skipped rows, or the list would draw indices never written.
        // With 30 rows and 4 skipped, 180 indices and 120 vertices were reserved, and 24 and 16 go
        // back.
        list->PrimUnreserve((grid.rows - drawn) * 6, (grid.rows - drawn) * 4);
    }
}

// ---------------------------------------------------------------------------------------------
// Cables

namespace {
// A cable's curve in 32 straight pieces, fewer when it is short on screen (a zoomed-out canvas):
// a piece of about six pixels still looks curved.
int cableSegments(const Paint& paint, const Cable& cable) {
    // The straight distances between nine points add up to slightly less than the true length,
    // which is enough to choose a number of pieces.
    const std::vector<ImVec2> points = cablePoints(paint, cable, 8);  // the curve's length, near enough
    float length = 0;
    for (size_t i = 1; i < points.size(); ++i)
        length += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    // 90 pixels give 15 pieces; 12 pixels would give 2 and are raised to 4; 600 would give 100 and
    // are held at 32.
    return std::clamp(int(length / 6.f), 4, 32);
}

// The width is in pixels, so cables do not get thicker when the canvas is zoomed in.
void strokeCable(const Paint& paint, const Cable& cable, ImU32 color, float width) {
    paint.list->AddBezierCubic(paint.at(cable.p0), paint.at(cable.p1), paint.at(cable.p2), paint.at(cable.p3), color,
                               width, cableSegments(paint, cable));
}
}  // namespace

// Draws in three passes: every cable in list order, then the insertion marker, then the
// highlighted cable once more on top. A cable for which cableOf yields no path is left out of all
// of them.
void drawCables(const Paint& paint, const CableLayer& layer) {
    const ColorTokens& colors = *paint.colors;
    for (const auto& connection : *layer.connections) {
        const auto cable = cableOf(connection, *layer.pins);
        if (!cable) continue;
        // The hovered cable gets its own colours in place of the usual ones, so the lit and
        // auxiliary rules below do not apply to it.
        if (layer.dropHoverCableId && *layer.dropHoverCableId == connection.id) {
            strokeCable(paint, *cable, ink(colors.warning, 0.25), 10);
            strokeCable(paint, *cable, ink(colors.warning, 0.9), 3);
            continue;
        }
        const auto valid = [&](const PinKey& key) { return layer.validPins && layer.validPins->count(key) > 0; };
        // With no drag every cable is lit. During one, a cable keeps full strength only if the pin
        // at either end is a valid target; the others fade back.
        const bool lit = !layer.dragging || valid(PinKey{connection.startNodeId, connection.outputSlot, true}) ||
                         valid(PinKey{connection.endNodeId, connection.inputSlot, false});
        // Each cable is stroked twice: a wide faint glow first, then a narrow strong core over it.
        const double glow = lit ? 0.12 : 0.05, core = lit ? 0.8 : 0.3;
        if (connection.outputSlot == AuxOutputSlot) {
            strokeCable(paint, *cable, ink(colors.warning, glow), 8);
            // Dashes need explicit points, so the curve is cut into a fixed 96 pieces here, while
            // the glow under it remains a solid Bezier stroke.
            ui::draw::dashedPolyline(paint.list, cablePoints(paint, *cable, 96), false, ink(colors.warning, core), 2.5f, 6, 4);
        } else {
            strokeCable(paint, *cable, ink(colors.accent, glow), 8);
            strokeCable(paint, *cable, ink(colors.accent, core), 2.5f);
        }
    }
    // Where a dropped effect would go into the hovered cable.
    if (layer.dropHoverCableId && layer.insertionPoint) {
        const ImVec2 c = paint.at(*layer.insertionPoint);
        // Ten pixels from the centre each way, listed clockwise on screen (top, right, bottom,
        // left), the order ImGui's filled polygons expect for smooth edges.
        const ImVec2 diamond[] = {{c.x, c.y - 10}, {c.x + 10, c.y}, {c.x, c.y + 10}, {c.x - 10, c.y}};
        paint.list->AddConvexPolyFilled(diamond, 4, ink(colors.warning));
        paint.list->AddPolyline(diamond, 4, ink(Color::white(), 0.8), ImDrawFlags_Closed, 1.5f);
    }
    // The selected cable over the others.
    if (layer.highlightedCableId && layer.highlight > 0) {
        for (const auto& connection : *layer.connections) {
            // Stops at the first match, so ids are taken to be unique.
            if (connection.id != *layer.highlightedCableId) continue;
            if (const auto cable = cableOf(connection, *layer.pins)) {
                // The highlight value scales both opacities, so the cable can fade in and out: at
                // 0.5 the glow gets 0.2 and the core 0.5.
                strokeCable(paint, *cable, ink(colors.accent, 0.4 * layer.highlight), 12);
                strokeCable(paint, *cable, ink(colors.accent, layer.highlight), 4);
            }
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The gestures' overlay

void drawOverlay(const Paint& paint, const OverlayState& overlay, const std::vector<Box>& marqueeRects,
                 const std::optional<EditorPoint>& snapPin) {
    // Each part is drawn only when its optionals are set, so an empty overlay leaves the list
    // untouched and the parts do not depend on one another.
    ImDrawList* list = paint.list;
    const Color controlAccent = paint.system(SystemColor::blue);
    const Color orange = paint.system(SystemColor::orange);
    if (overlay.marqueeRect) {
        const Box& r = *overlay.marqueeRect;
        const ImVec2 min = paint.at({r.x, r.y}), max = paint.at({r.maxX(), r.maxY()});
        // One outline serves both the fill and the dashed border, so the two match at the corners.
        const auto outline = roundedRectPoints(list, min, max, 4);
        if (outline.size() >= 3) list->AddConvexPolyFilled(outline.data(), int(outline.size()), ink(controlAccent, 0.08));
        ui::draw::dashedPolyline(list, outline, true, ink(controlAccent, 0.6), 1.5f, 6, 3);
        for (const Box& node : marqueeRects) {
            // The margin of 3 is added in canvas units before mapping, so it grows with the zoom
            // like the card itself; the corner radius and line width stay in pixels.
            const ImVec2 nmin = paint.at({node.x - 3, node.y - 3}), nmax = paint.at({node.maxX() + 3, node.maxY() + 3});
            list->AddRect(nmin, nmax, ink(controlAccent, 0.5), 10, 0, 2);
        }
    }
    if (overlay.cutLineStart && overlay.cutLineEnd) {
        const ImVec2 a = paint.at(*overlay.cutLineStart), b = paint.at(*overlay.cutLineEnd);
        ui::draw::dashedPolyline(list, {a, b}, false, ink(orange, 0.9), 2.5f, 6, 4);
        list->AddCircleFilled(a, 3, ink(orange, 1), 12);
        list->AddCircleFilled(b, 3, ink(orange, 1), 12);
    }
    if (overlay.cableFromPos && overlay.cableToPos) {
        // Drawn from the output side, so it bends like a finished cable.
        const EditorPoint s = overlay.cableFromIsOutput ? *overlay.cableFromPos : *overlay.cableToPos;
        // Pulled from an input, the pointer end plays the output: a drag from input B towards P is
        // drawn from P to B.
        const EditorPoint e = overlay.cableFromIsOutput ? *overlay.cableToPos : *overlay.cableFromPos;
        const Cable cable = cablePath(s, e);
        // Green and solid once the end has caught a pin, accent and dashed while it is loose.
        const Color k = overlay.cableSnapped ? paint.system(SystemColor::green).withOpacity(0.9)
                                             : paint.colors->accent.withOpacity(0.7);
        list->AddBezierCubic(paint.at(cable.p0), paint.at(cable.p1), paint.at(cable.p2), paint.at(cable.p3),
                             ink(k, 0.2), 8, cableSegments(paint, cable));
        if (overlay.cableSnapped)
            list->AddBezierCubic(paint.at(cable.p0), paint.at(cable.p1), paint.at(cable.p2), paint.at(cable.p3),
                                 ink(k), 3, cableSegments(paint, cable));
        else
            ui::draw::dashedPolyline(list, cablePoints(paint, cable, 96), false, ink(k), 3, 6, 4);
        if (overlay.cableSnapped && snapPin) {
            // Marks the caught pin with a faint disc under a smaller full one; the position comes
            // from the caller, not from the overlay.
            const ImVec2 m = paint.at(*snapPin);
            list->AddCircleFilled(m, 9, ink(k, 0.3), 24);
            list->AddCircleFilled(m, 6, ink(k), 20);
        }
        if (overlay.cableSnapped && overlay.cableIsBlendSnap) {
            ImFont* font = ds::font(Font::system(13, FontWeight::semibold));
            const std::string text = "Blend?";
            const ImVec2 size = ds::textSize(font, text);
            // Halfway between the two ends in canvas space; only the result is mapped to the
            // screen.
            const ImVec2 mid = paint.at({(s.x + e.x) / 2, (s.y + e.y) / 2});
            // Centred on that point, then raised 16 pixels to clear the cable. For text of 40 by
            // 16 around (200, 100) it starts at (180, 76), and the box below, 6 pixels wider on
            // each side, runs from (174, 70) to (226, 98).
            const ImVec2 t(mid.x - size.x / 2, mid.y - size.y / 2 - 16);
            const ImVec2 bmin(t.x - 6, t.y - 6), bmax(t.x + size.x + 6, t.y + size.y + 6);
            list->AddRectFilled(bmin, bmax, ink(paint.colors->surface, 0.95), 8);
            list->AddRect(bmin, bmax, ink(paint.colors->border), 8, 0, 1);
            ds::drawText(list, font, t, ink(paint.colors->textPrimary), text);
        }
    }
}

// Frames the whole canvas area from its origin and size, untouched by pan and zoom. The opacity
// scales the tint and the border together, so both fade as one.
void drawDropOutline(const Paint& paint, ImVec2 size, float opacity) {
    if (opacity <= 0) return;
    const ImVec2 min = paint.origin, max(min.x + size.x, min.y + size.y);
    ui::draw::fillRoundedRect(paint.list, min, max, 8, ink(paint.colors->accent, 0.05 * opacity));
    ui::draw::strokeRoundedRectInside(paint.list, min, max, 8, ink(paint.colors->accent, 0.6 * opacity), 2);
}

// ---------------------------------------------------------------------------------------------
// Download overlay: fixed sizes, only the fill follows the card.

void drawDownloadOverlay(const Paint& paint, const Box& card, float radius, float progress, bool paused) {
    const ColorTokens& colors = *paint.colors;
    ImDrawList* list = paint.list;
    // The card's corners go through the mapping, so the dimming fill follows pan and zoom while
    // the ring and the text keep their size.
    const ImVec2 min = paint.at({card.x, card.y}), max = paint.at({card.maxX(), card.maxY()});
    ui::draw::fillRoundedRect(list, min, max, radius, ink(colors.background, 0.8));

    ImFont* percentFont = ds::font(Font::mono(14, FontWeight::semibold));
    ImFont* statusFont = ds::font(Font::system(11, FontWeight::regular));
    const std::string percent = downloadPercentText(progress);
    const std::string status = paused ? "Paused" : "Downloading...";
    const ImVec2 statusSize = ds::textSize(statusFont, status);
    constexpr float Ring = 50, Line = 4, Spacing = 8;
    const float height = Ring + Spacing + statusSize.y;
    const ImVec2 centre((min.x + max.x) / 2, (min.y + max.y) / 2);
    const ImVec2 ringCentre(centre.x, centre.y - height / 2 + Ring / 2);
    list->AddCircle(ringCentre, Ring / 2, ink(colors.textTertiary, 0.3), 48, Line);
    const double fraction = downloadArcFraction(progress);
    // At zero the arc has no length, but its two round caps would still leave a dot at the top.
    if (fraction > 0) {
        const Color arc = paused ? paint.system(SystemColor::orange) : colors.accent;
        // From the top, clockwise (y grows downwards).
        const float start = -Pi / 2, end = start + float(fraction) * 2 * Pi;
        // Pieces follow the arc's share of the 48 used for the full ring: a quarter takes 12, and
        // very short arcs keep at least 4.
        list->PathArcTo(ringCentre, Ring / 2, start, end, std::max(4, int(48 * fraction)));
        // Left open, or a line would join the two ends; stroking also empties the path for the
        // next shape.
        list->PathStroke(ink(arc), ImDrawFlags_None, Line);
        // Round caps.
        for (float angle : {start, end})
            list->AddCircleFilled(ImVec2(ringCentre.x + std::cos(angle) * Ring / 2, ringCentre.y + std::sin(angle) * Ring / 2),
                                  Line / 2, ink(arc), 8);
    }
    const ImVec2 percentSize = ds::textSize(percentFont, percent);
    // Centred on the ring, not on the card, since the ring sits above the card's centre.
    ds::drawText(list, percentFont, ImVec2(ringCentre.x - percentSize.x / 2, ringCentre.y - percentSize.y / 2),
                 ink(colors.textPrimary), percent);
    ds::drawText(list, statusFont, ImVec2(centre.x - statusSize.x / 2, ringCentre.y + Ring / 2 + Spacing),
                 ink(colors.textSecondary), status);
}

}  // namespace canvas
