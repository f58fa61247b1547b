// DSPicker: the menu and segmented styles.
#include <algorithm>

#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Symbols.h"

namespace {

// Shared by both styles: the menu eases `face`, the segmented control uses the other two.
struct PickerState {
    ui::Animated<ui::TweenColor> face;
    // Counted in segments, not points, so that a resize needs no new easing: 1.5 is halfway
    // between the second and the third.
    ui::Animated<float> highlight{0.f};
    int lastIndex = -1;
};

// Draws the face and, while it is open, the popup list. Returns the index picked in this frame,
// else -1. `matches` must be as long as `labels`, since both are read with the same index.
int menu(const std::vector<std::string>& labels, const std::vector<bool>& matches, DSPickerSize size, float height,
         bool enabled) {
    const ThemeManager& theme = DSEnvironment::theme();
    const ColorTokens& colors = theme.colors();
    const TypographyTokens& type = theme.typography();
    // With several matches the face shows the first; with none its text is empty.
    const auto first = std::find(matches.begin(), matches.end(), true);
    const std::string selected = first == matches.end() ? std::string() : labels[size_t(first - matches.begin())];
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const float width = std::max(1.f, ImGui::GetContentRegionAvail().x);
    const ImVec2 max(min.x + width, min.y + height);
    bool hovered = false, held = false;
    const bool clicked = ds::hitArea("##menu", min, max, enabled, &hovered, &held);
    // Takes the id of the hit area just submitted, so no other item may come between the two.
    const ImGuiID id = ImGui::GetItemID();
    PickerState& state = ds::stateFor<PickerState>(id);
    const Color face = hovered && enabled ? colors.surfaceHover : colors.surface;
    if (ds::cameOnScreen(id))
        state.face.set(ds::tween(face));
    else
        state.face.animateTo(ds::tween(face), ui::Animation::easeOut(0.12));

    ImDrawList* list = ImGui::GetWindowDrawList();
    const float radius = ds::f(theme.radii().md);
    ui::draw::fillRoundedRect(list, min, max, radius, ds::u32(state.face.value()));
    ui::draw::strokeRoundedRectInside(list, min, max, radius, ds::u32(colors.border), 1.f);
    ImFont* font = ds::font(size == DSPickerSize::md ? type.bodyFont() : type.captionFont());
    const float pad = ds::f(theme.spacing().md);
    const ImVec2 ts = ds::textSize(font, selected);
    ds::drawText(list, font, ImVec2(min.x + pad, min.y + (height - ts.y) * 0.5f),
                 ds::u32(enabled ? colors.textPrimary : colors.textTertiary), selected);
    ImFont* chevronFont = ds::symbols(10);
    const std::string chevron = ui::symbolText("chevron.up.chevron.down");
    const ImVec2 cs = ds::textSize(chevronFont, chevron);
    ds::drawText(list, chevronFont, ImVec2(max.x - pad - cs.x, min.y + (height - cs.y) * 0.5f),
                 ds::u32(enabled ? colors.textSecondary : colors.textTertiary), chevron);
    ds::recordControl(min, max, selected, enabled);

    // Opened in the frame of the click, so BeginPopup below can show the list at once. The popup's
    // name must be the same in both calls, under the same id stack.
    if (clicked && enabled) ImGui::OpenPopup("##menu-items");
    int chosen = -1;
    // The list opens below the face, or above it when the screen has no room for it below.
    const ImGuiViewport* screen = ImGui::GetMainViewport();
    // An estimate made before the popup exists: a row is the text size plus the item spacing, and
    // 12 is the window padding of 6 above and below. Five labels at size 13 with a spacing of 4
    // give 5 * 17 + 12 = 97.
    const float listHeight = float(labels.size()) * (ds::f(type.bodySize) + ImGui::GetStyle().ItemSpacing.y) + 12;
    // The list goes above only if it overflows below and fits above; if neither side has room it
    // stays below. The pivot (0, 1) anchors the popup by its bottom left corner, so it grows
    // upwards from the face.
    if (max.y + 2 + listHeight > screen->WorkPos.y + screen->WorkSize.y && min.y - 2 - listHeight >= screen->WorkPos.y)
        ImGui::SetNextWindowPos(ImVec2(min.x, min.y - 2), ImGuiCond_Always, ImVec2(0, 1));
    else
        ImGui::SetNextWindowPos(ImVec2(min.x, max.y + 2));
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0), ImVec2(FLT_MAX, FLT_MAX));
    // Pushed before BeginPopup because the window takes its padding and background when it begins.
    // The pops after the block run whether or not the list is open, so the counts must match these
    // pushes.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(6, 6));
    ImGui::PushStyleColor(ImGuiCol_PopupBg, ds::u32(colors.surface));
    ImGui::PushStyleColor(ImGuiCol_Text, ds::u32(colors.textPrimary));
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, ds::u32(colors.surfaceHover));
    if (ImGui::BeginPopup("##menu-items")) {
        ImGui::PushFont(ds::font(type.bodyFont()));
        ImFont* check = ds::symbols(type.bodySize);
        for (size_t i = 0; i < labels.size(); ++i) {
            // The index keeps rows with equal labels apart.
            ImGui::PushID(int(i));
            const ImVec2 at = ImGui::GetCursorScreenPos();
            // Room on the left for the check mark of matching items.
            if (ImGui::Selectable(("      " + labels[i]).c_str(), false)) chosen = int(i);
            if (matches[i])
                ds::drawText(ImGui::GetWindowDrawList(), check, at, ds::u32(colors.textPrimary),
                             ui::symbolText("checkmark"));
            ds::recordControl(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), labels[i], true, matches[i]);
            ImGui::PopID();
        }
        ImGui::PopFont();
        ImGui::EndPopup();
    }
    ImGui::PopStyleColor(3);
    ImGui::PopStyleVar();
    // Puts the cursor back and submits the face's rectangle as the last item, so the layout around
    // the picker advances by the face alone.
    ImGui::SetCursorScreenPos(min);
    ImGui::Dummy(ImVec2(width, height));
    return chosen;
}

// Draws the track, the sliding highlight and then the labels over it. Returns the segment clicked
// in this frame, else -1; the choice shows once the caller passes new `matches`.
int segmented(const std::vector<std::string>& labels, const std::vector<bool>& matches, DSPickerSize size, float height,
              bool enabled) {
    const ThemeManager& theme = DSEnvironment::theme();
    const ColorTokens& colors = theme.colors();
    const TypographyTokens& type = theme.typography();
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const float W = std::max(1.f, ImGui::GetContentRegionAvail().x);
    const ImVec2 max(min.x + W, min.y + height);
    const float radius = ds::f(theme.radii().md);
    ImDrawList* list = ImGui::GetWindowDrawList();
    ui::draw::fillRoundedRect(list, min, max, radius, ds::u32(colors.backgroundTertiary));
    const size_t n = labels.size();
    // No options: the track alone (there is no segment to divide the width by).
    if (n == 0) {
        ImGui::Dummy(ImVec2(W, height));
        return -1;
    }
    const float w = W / float(n);
    const auto first = std::find(matches.begin(), matches.end(), true);
    // Without a match the highlight rests on the first segment, and with several on the first of
    // them.
    const int index = first == matches.end() ? 0 : int(first - matches.begin());
    const ImGuiID id = ImGui::GetID("##segments");
    PickerState& state = ds::stateFor<PickerState>(id);
    // Placed without easing on the first draw, so the highlight does not slide in from the left
    // when the control appears.
    if (ds::cameOnScreen(id) || state.lastIndex < 0)
        state.highlight.set(float(index));
    else if (state.lastIndex != index)
        state.highlight.animateTo(float(index), ui::Animation::easeInOut(0.2));
    state.lastIndex = index;
    // The highlight is inset by 2 on either side. With a width of 300 and three segments, w is
    // 100; at 1.5 it starts 152 from the left and is 96 wide.
    const float hx = min.x + state.highlight.value() * w + 2;
    ui::draw::fillRoundedRect(list, ImVec2(hx, min.y), ImVec2(hx + w - 4, max.y), radius - 1,
                              ds::u32(enabled ? colors.accent : colors.backgroundTertiary));
    int chosen = -1;
    for (size_t i = 0; i < n; ++i) {
        ImGui::PushID(int(i));
        const ImVec2 smin(min.x + w * float(i), min.y), smax(smin.x + w, max.y);
        bool hovered = false, held = false;
        if (ds::hitArea("##segment", smin, smax, enabled, &hovered, &held)) chosen = int(i);
        // Taken from the caller's flags, not from the highlight, so the ink changes at once while
        // the highlight is still moving.
        const bool match = matches[i];
        ImFont* font = ds::font(Font::system(size == DSPickerSize::sm ? type.captionSize : type.bodySize,
                                             match ? FontWeight::medium : FontWeight::regular, type.fontDesign));
        const Color ink = !enabled ? colors.textTertiary : (match ? colors.textOnAccent : colors.textSecondary);
        const ImVec2 ts = ds::textSize(font, labels[i]);
        ds::drawText(list, font, ImVec2(smin.x + (w - ts.x) * 0.5f, smin.y + (height - ts.y) * 0.5f), ds::u32(ink),
                     labels[i]);
        ds::recordControl(smin, smax, labels[i], enabled, match);
        ImGui::PopID();
    }
    ImGui::SetCursorScreenPos(min);
    ImGui::Dummy(ImVec2(W, height));
    return chosen;
}

}  // namespace

// Draws the optional caption and the chosen style below it, and returns the index picked in this
// frame or -1. It keeps no selection itself.
int DSPickerControl(const std::vector<std::string>& labels, const std::vector<bool>& matches,
                    const std::optional<std::string>& label, DSPickerStyle style, DSPickerSize size) {
    const ThemeManager& theme = DSEnvironment::theme();
    const bool enabled = DSEnvironment::isEnabled();
    // The ids rest on the first label and the number of labels. Two pickers alike in both under
    // the same id stack need an outer PushID to stay apart, and adding an option starts with fresh
    // state.
    ImGui::PushID(labels.empty() ? "##empty" : labels.front().c_str());
    ImGui::PushID(int(labels.size()));
    if (label) {
        ImFont* caption = ds::font(theme.typography().captionFont());
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const ImVec2 ts = ds::textSize(caption, *label);
        ds::drawText(ImGui::GetWindowDrawList(), caption, at,
                     ds::u32(enabled ? theme.colors().textSecondary : theme.colors().textTertiary), *label);
        ImGui::Dummy(ImVec2(ts.x, ts.y));
        // Sets the gap from the caption's own bottom, so the theme's spacing replaces the item
        // spacing that the dummy added.
        ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + ts.y + ds::f(theme.spacing().xs)));
    }
    const float height = ds::f(size == DSPickerSize::sm ? theme.sizing().buttonHeightSm : theme.sizing().buttonHeightMd);
    const int chosen = style == DSPickerStyle::menu ? menu(labels, matches, size, height, enabled)
                                                    : segmented(labels, matches, size, height, enabled);
    ImGui::PopID();
    ImGui::PopID();
    // Covers a picker that is disabled while its list is still open: the rows there can be
    // clicked, but the choice is dropped.
    return enabled ? chosen : -1;
}
