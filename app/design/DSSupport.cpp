#include "app/design/DSSupport.h"

#include <imgui_internal.h>

#include <set>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/Fonts.h"

namespace ds {

ImFont* font(const Font& font) { return ui::FontAtlas::shared().font(font.spec()); }

ImFont* symbols(double size) {
    return ui::FontAtlas::shared().font(ui::FontSpec{ui::FontFamily::symbols, ui::FontWeight::regular, float(size)});
}

float pointSize(const ImFont* font) { return ui::FontAtlas::pointSize(font); }

ImVec2 textSize(ImFont* font, const std::string& text) {
    if (!font || text.empty()) return ImVec2(0, pointSize(font));
    return font->CalcTextSizeA(pointSize(font), FLT_MAX, 0.f, text.c_str(), text.c_str() + text.size());
}

void drawText(ImDrawList* list, ImFont* font, ImVec2 at, ImU32 color, const std::string& text) {
    if (!font || text.empty()) return;
    // On the pixel grid of the screen the fonts were baked for, so glyphs map texel to pixel.
    const float pixels = ui::FontAtlas::shared().rasterScale();
    const ImVec2 snapped(std::round(at.x * pixels) / pixels, std::round(at.y * pixels) / pixels);
    list->AddText(font, pointSize(font), snapped, color, text.c_str(), text.c_str() + text.size());
}

std::string fittedText(ImFont* font, const std::string& text, float width, bool keepEnd) {
    if (textSize(font, text).x <= width) return text;
    static const std::string ellipsis = "\u2026";
    if (textSize(font, ellipsis).x > width) return {};
    // Character boundaries, then the most characters that fit beside the ellipsis.
    std::vector<size_t> cuts;
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) cuts.push_back(i);
    const auto shown = [&](size_t kept) {
        return keepEnd ? ellipsis + text.substr(cuts[cuts.size() - 1 - kept]) : text.substr(0, cuts[kept]) + ellipsis;
    };
    size_t lo = 0, hi = cuts.size() - 1;  // lo characters fit
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        if (textSize(font, shown(mid)).x <= width) lo = mid;
        else hi = mid - 1;
    }
    return shown(lo);
}

bool cameOnScreen(ImGuiID id) {
    struct Seen {
        int frame = -10;
    };
    Seen& seen = stateFor<Seen>(id);
    const int now = ImGui::GetFrameCount();
    const bool fresh = seen.frame < now - 1;
    seen.frame = now;
    return fresh;
}

void recordControl(ImVec2 min, ImVec2 max, const std::string& text, bool enabled, bool selected) {
    const std::string id = ui::takeNextControlId();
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
        ImGui::Dummy(size);
        *hovered = ImGui::IsItemHovered();
        *held = false;
    }
    applyPreview(hovered, held, &clicked);
    return clicked;
}

void applyPreview(bool* hovered, bool* held, bool* clicked) {
    const DSInteraction preview = DSEnvironment::interaction();
    if (preview == DSInteraction::live) return;
    *hovered = true;
    *held = preview == DSInteraction::pressed && DSEnvironment::isEnabled();
    *clicked = false;
}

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
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar(3);
    ImGui::PopFont();
}

}  // namespace ds
