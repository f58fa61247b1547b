/*
 * Supplies the controls' shared ImGui plumbing: fonts, text measuring, drawing and shortening,
 * click areas, and the scoped look of text fields. hitArea passes its result through applyPreview,
 * so a preview state overrides the real pointer before a control sees it. cameOnScreen keeps a
 * frame record per item id and relies on being called every frame the item is drawn.
 */
#include "app/design/DSSupport.h"

#include <imgui_internal.h>

#include <cfloat>

#include "platform/ui/ControlTable.h"
#include "platform/ui/Fonts.h"

namespace ds {

ImFont* font(const Font& font) { return ui::FontAtlas::shared().font(font.spec()); }

ImFont* symbols(double size) {
    return ui::FontAtlas::shared().font(ui::FontSpec{ui::FontFamily::symbols, ui::FontWeight::regular, float(size)});
}

float pointSize(const ImFont* font) { return ui::FontAtlas::pointSize(font); }

ImVec2 textSize(ImFont* font, const std::string& text) {
    // Empty text has no width but keeps the line height, so a row laid out from it doesn't
    // collapse.
    if (!font || text.empty()) return ImVec2(0, pointSize(font));
    return font->CalcTextSizeA(pointSize(font), FLT_MAX, 0.f, text.c_str(), text.c_str() + text.size());
}

void drawText(ImDrawList* list, ImFont* font, ImVec2 at, ImU32 color, const std::string& text) {
    if (!font || text.empty()) return;
    // On the pixel grid of the screen the fonts were baked for, so glyphs map texel to pixel.
    const float pixels = ui::FontAtlas::shared().rasterScale();
    // At a raster scale of 2, x = 10.3 becomes 20.6 pixels, rounds to 21 and is drawn at 10.5.
    const ImVec2 snapped(std::round(at.x * pixels) / pixels, std::round(at.y * pixels) / pixels);
    list->AddText(font, pointSize(font), snapped, color, text.c_str(), text.c_str() + text.size());
}

// Returns the text unchanged when it fits; otherwise reserves the ellipsis width first and fills
// the remaining room from the side or sides that cut keeps. A size of 0 or less means the font's
// own size.
std::string fittedText(ImFont* font, const std::string& text, float width, TextCut cut, float size) {
    if (!font || text.empty()) return text;
    const float points = size > 0 ? size : pointSize(font);
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    // Where the run from `from` grows wider than `room` (`end` when it all fits): the measure stops
    // there, on a character boundary.
    const auto fitsUpTo = [&](const char* from, float room) {
        const char* stop = end;
        // CalcTextSizeA stops a run that reaches its limit, so the small slack lets text measuring
        // exactly the room count as fitting.
        font->CalcTextSizeA(points, room + 1e-3f, 0.f, from, end, &stop);
        return stop;
    };
    const auto widthOf = [&](const char* from, const char* to) {
        return font->CalcTextSizeA(points, FLT_MAX, 0.f, from, to).x;
    };
    if (fitsUpTo(begin, width) == end) return text;
    static const std::string ellipsis = "\u2026";
    const float room = width - widthOf(ellipsis.data(), ellipsis.data() + ellipsis.size());
    // When not even the ellipsis fits, the result is empty.
    if (room < 0) return {};
    // UTF-8 continuation bytes have the top bits 10; skipping them keeps a cut from splitting a
    // character.
    const auto boundaryFrom = [&](const char* p) {
        while (p < end && (static_cast<unsigned char>(*p) & 0xC0) == 0x80) ++p;
        return p;
    };
    // The first character boundary at or after `from` whose rest of the text fits the room: found by
    // halving, each try measuring no more than the room holds.
    const auto tailFrom = [&](const char* from, float tailRoom) {
        const char *lo = from, *hi = end;  // the rest from lo does not fit, from hi it does
        if (fitsUpTo(lo, tailRoom) == end) return lo;
        for (;;) {
            const char* mid = boundaryFrom(lo + (hi - lo) / 2);
            // With lo and hi one byte apart the midpoint is lo itself, so step on by a character;
            // otherwise the search would not advance.
            if (mid == lo) mid = boundaryFrom(lo + 1);
            if (mid >= hi) return hi;
            (fitsUpTo(mid, tailRoom) == end ? hi : lo) = mid;
        }
    };
    switch (cut) {
    case TextCut::end: return std::string(begin, fitsUpTo(begin, room)) + ellipsis;
    case TextCut::start: return ellipsis + std::string(tailFrom(begin, room), end);
    case TextCut::middle: {
        // The head gets at most half the room and the tail gets whatever the head left: with room
        // 100 and a head measuring 46, the tail has 54.
        const char* head = fitsUpTo(begin, room / 2);
        return std::string(begin, head) + ellipsis + std::string(tailFrom(head, room - widthOf(begin, head)), end);
    }
    }
    return text;
}

bool cameOnScreen(ImGuiID id) {
    struct Seen {
        // Far enough back that an item's first call counts as fresh, even at frame 0.
        int frame = -10;
    };
    Seen& seen = stateFor<Seen>(id);
    const int now = ImGui::GetFrameCount();
    // Last seen at 41, an item is not fresh at 42 (41 < 41 fails) but is at 44 (41 < 43). A second
    // call in the same frame returns false.
    const bool fresh = seen.frame < now - 1;
    seen.frame = now;
    return fresh;
}

void recordControl(ImVec2 min, ImVec2 max, const std::string& text, bool enabled, bool selected) {
    const std::string id = ui::takeNextControlId();
    // With neither an id nor text, nothing would identify the control, so no entry is made.
    if (id.empty() && text.empty()) return;
    ui::ControlTable::shared().record(id, ui::Rect{min.x, min.y, max.x - min.x, max.y - min.y}, text, enabled, selected);
}

bool hitArea(const char* id, ImVec2 min, ImVec2 max, bool enabled, bool* hovered, bool* held) {
    ImGui::SetCursorScreenPos(min);
    const ImVec2 size(std::fmax(1.f, max.x - min.x), std::fmax(1.f, max.y - min.y));
    bool clicked = false;
    if (enabled) {
        clicked = ImGui::InvisibleButton(id, size);
        *hovered = ImGui::IsItemHovered();
        *held = ImGui::IsItemActive() && ImGui::IsMouseDown(0);
    } else {
        // A disabled area takes the same space and still reports hovering, but can't be clicked or
        // held.
        ImGui::Dummy(size);
        *hovered = ImGui::IsItemHovered();
        *held = false;
    }
    // Runs last, so the preview replaces the real pointer's results.
    applyPreview(hovered, held, &clicked);
    return clicked;
}

// Outside live interaction, hover is forced on, held follows the pressed preview only while
// enabled, and clicks are dropped so a preview never triggers an action.
void applyPreview(bool* hovered, bool* held, bool* clicked) {
    const DSInteraction preview = DSEnvironment::interaction();
    if (preview == DSInteraction::live) return;
    *hovered = true;
    *held = preview == DSInteraction::pressed && DSEnvironment::isEnabled();
    *clicked = false;
}

// The styling lasts as long as this object, so it must outlive the field it styles and be
// destroyed before any enclosing style scope is popped.
TextFieldStyle::TextFieldStyle(const ColorTokens& colors, ImFont* fieldFont, float rounding, ImVec2 padding) {
    ImGui::PushFont(fieldFont);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, rounding);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, padding);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, u32(colors.backgroundTertiary));
    ImGui::PushStyleColor(ImGuiCol_Border, u32(colors.border));
    ImGui::PushStyleColor(ImGuiCol_Text, u32(colors.textPrimary));
    ImGui::PushStyleColor(ImGuiCol_TextDisabled, u32(colors.textTertiary));
}

TextFieldStyle::~TextFieldStyle() {
    // These counts must match the constructor's pushes, four colours and three variables; a push
    // added there needs its count raised here, or ImGui's style stacks go out of balance.
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar(3);
    ImGui::PopFont();
}

}  // namespace ds
