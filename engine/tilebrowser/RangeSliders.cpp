// Range sliders over two parameters and the time sliders of movie sources.
#include <imgui.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/model/Identifiers.h"
#include "engine/model/Parameter.h"
#include "engine/tilebrowser/CommonViews.h"
#include "engine/tilebrowser/DualHandleSlider.h"

namespace CommonViews {

namespace {

const ImVec4& highlightColor() {
    static const ImVec4 colour(233 / 255.0f, 196 / 255.0f, 106 / 255.0f, 1.0f);
    return colour;
}

// The slider shows its text through printf; a '%' in a ready-made text must show as itself.
std::string asLiteralFormat(const std::string& text) {
    std::string format;
    format.reserve(text.size());
    for (char c : text) {
        format += c;
        if (c == '%') format += '%';
    }
    return format;
}

}  // namespace

std::string formatTime(float seconds) {
    // Negative, not-a-number and out-of-range times show as their nearest representable value.
    int s = 0;
    if (seconds >= static_cast<float>(INT_MAX))
        s = INT_MAX;
    else if (seconds > 0.0f)
        s = static_cast<int>(seconds);
    std::string text;
    if (s > 3599) text = std::to_string(s / 3600) + ":";
    return text + formatString("%02d:%02d", (s % 3600) / 60, s % 60);
}

bool RangeSlider(const std::shared_ptr<Parameter>& low, const std::shared_ptr<Parameter>& high,
                 const std::string& text, bool highlight) {
    if (highlight) ImGui::PushStyleColor(ImGuiCol_SliderGrab, highlightColor());
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - 10);
    float first = low->value;
    float second = high->value;
    // Scoped by the low parameter so that several range sliders can share a window.
    ImGui::PushID(low->paramId.c_str());
    const bool changed = DualHandleSlider("##rangeSlider", &first, &second, asLiteralFormat(text).c_str(),
                                          std::min(low->min, high->min), std::max(low->max, high->max), 1.0f);
    ImGui::PopID();
    if (changed) {
        low->value = first;
        high->value = second;
    }
    if (highlight) ImGui::PopStyleColor();
    return changed;
}

bool TimeRangeSlider(const std::shared_ptr<Parameter>& low, const std::shared_ptr<Parameter>& high,
                     bool highlight, float duration) {
    const std::string text =
        formatString("%s : %s", formatTime(low->value * duration).c_str(), formatTime(duration * high->value).c_str());
    return RangeSlider(low, high, text, highlight);
}

bool TimeSlider(const std::shared_ptr<Parameter>& parameter, float duration, float width) {
    ImGui::SetNextItemWidth(width);
    const std::string text =
        formatString("%s : %s", formatTime(parameter->value * duration).c_str(), formatTime(duration).c_str());
    float value = parameter->value;
    const bool changed =
        ImGui::SliderFloat(("##" + parameter->paramId).c_str(), &value, 0.0f, 1.0f, text.c_str(), 0);
    ImGui::SameLine(0, 20);
    if (changed) {
        parameter->value = value;
        return true;
    }
    return ResetButton(parameter->paramId, parameter, ImVec2(25, 25), ImVec2(5, 5));
}

}  // namespace CommonViews
