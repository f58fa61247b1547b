/*
 * Puts one of the design system's controls into a rectangle and then records it in the control
 * table. Both functions let ItemArea set the cursor and the right edge, draw the control, and only
 * then read its rectangle back from ImGui.
 */
#include "app/audiopanel/Placement.h"

#include "app/design/DSControls.h"

namespace audiopanel {

int drawPicker(const char* id, ui::Rect rect, const std::vector<std::string>& labels, int selected, bool segmented) {
    std::vector<bool> matches(labels.size(), false);
    const bool valid = selected >= 0 && selected < int(labels.size());
    // An index outside the labels, such as -1, leaves all of them unmarked and records an empty
    // text.
    if (valid) matches[size_t(selected)] = true;
    int chosen;
    {
        ItemArea area(rect);
        ImGui::PushID(id);
        chosen = DSPickerControl(labels, matches, std::nullopt, segmented ? DSPickerStyle::segmented : DSPickerStyle::menu,
                                 DSPickerSize::sm);
        ImGui::PopID();
    }
    recordLastItem(id, valid ? labels[size_t(selected)] : std::string());
    return chosen;
}

void drawSlider(const ThemeManager& theme, const char* id, ui::Rect rect, float value, float lower, float upper,
                const std::optional<std::string>& label, const std::string& format, const std::string& valueText,
                const std::function<void(float)>& send, const void* identity) {
    {
        ItemArea area(rect);
        DSSlider(DSBinding<float>([value] { return value; }, [&](const float& next) { send(next); }, identity), lower,
                 upper, std::nullopt, label, label.has_value(), format);
    }
    // These are the bounds of the last item submitted, so no other item may come between the
    // slider and this line.
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    // The track is taken as the bottom strip of the item: for an item from y 20 to 60 and a thumb
    // of 16, the record covers 44 to 60.
    const float track = float(theme.sizing().sliderThumbSize);
    ui::setNextControlId(id);
    ds::recordControl(ImVec2(min.x, max.y - track), max, valueText, true);
}

}  // namespace audiopanel
