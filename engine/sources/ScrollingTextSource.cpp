/*
 * Moves a text across the frame, pauses, and starts over. Each update advances scrollOffset by
 * speed times elapsed clock time, turns it into a position and lets TextSource's helpers draw and
 * composite the text. scrollOffset is a distance travelled, not a coordinate; textPosition alone
 * applies axis and direction. `holding` marks the pause between passes, and setup resets the whole
 * motion.
 */
#include "engine/sources/ScrollingTextSource.h"

#include <imgui.h>
#include <nlohmann/json.hpp>

#include "engine/sources/TextEditorPanel.h"
#include "engine/tilebrowser/CommonViews.h"
#include "platform/kit/ofGraphics.h"

ScrollingTextSource::ScrollingTextSource(std::string id, std::string name, std::shared_ptr<DisplayText> displayText)
    : TextSource(std::move(id), std::move(name), std::move(displayText)),
      speed(std::make_shared<Parameter>("Speed", 100.0f, 10.0f, 500.0f)),
      vertical(std::make_shared<Parameter>("Vertical", ParameterType::bool_)),
      delay(std::make_shared<Parameter>("Delay", 1.0f, 0.0f, 5.0f)),
      reverse(std::make_shared<Parameter>("Reverse", ParameterType::bool_)) {
    // The base constructor is given no type, so the source's own is set here.
    type = VideoSource_ScrollingText;
}

void ScrollingTextSource::drawSettings() {
    drawTextEditorPanel("Scrolling Text Editor", editorView, [this] {
        CommonViews::ParameterSlider(speed, nullptr);
        CommonViews::Checkbox(vertical);
        CommonViews::Checkbox(reverse);
        CommonViews::ParameterSlider(delay, nullptr);
        ImGui::NewLine();
    });
}

void ScrollingTextSource::setup() {
    TextSource::setup();
    scrollOffset = 0.0f;
    holding = false;
    // Restarts the time base, so the time before this setup is not counted as movement in the next
    // update.
    lastTime = clock();
}

std::pair<float, float> ScrollingTextSource::textPosition(float w, float h, float frameWidth, float frameHeight) const {
    const DisplayText& d = *displayText;
    if (vertical->boolValue) {
        const float x = frameWidth * d.xPosition->value;
        return {x, reverse->boolValue ? frameHeight + h - scrollOffset : scrollOffset - h};
    }
    const float y = frameHeight * d.yPosition->value;
    // Forward, a 200 wide text in a 1920 wide frame goes from x = -200 at offset 0 to x = 1920 at
    // offset 2120. The other axis stays at its fraction of the frame.
    return {reverse->boolValue ? frameWidth + w - scrollOffset : scrollOffset - w, y};
}

void ScrollingTextSource::update() {
    if (static_cast<int>(outputFbo->getWidth()) != outputPixelSize().first) setup();
    DisplayText& d = *displayText;
    const DisplayText::TextState state = d.state();

    textFbo.begin();
    ofClear(0, 0, 0, 255);
    ofClear(0, 0, 0, 0);
    textFbo.end();
    ensureFont(state, true);

    const double now = clock();
    const double previous = lastTime;
    // Updated during a pause as well; otherwise the whole pause would count as travel and the text
    // would jump when it starts again.
    lastTime = now;
    const float frameWidth = outputFbo->getWidth();
    const float frameHeight = outputFbo->getHeight();
    if (holding) {
        if (now - holdStart >= delay->value) {
            scrollOffset = 0.0f;
            holding = false;
        }
    } else {
        // At speed 100 and 0.02 elapsed, the text moves 2 pixels. The difference is taken in
        // double because clock values can be too large for a float to keep small steps.
        scrollOffset += static_cast<float>(static_cast<double>(speed->value) * (now - previous));
        const ofRectangle box = textBox(state.text);
        // A pass is as long as the frame plus the text: 1920 + 200 = 2120. The offset is not reset
        // on arrival but only when the delay has passed.
        const float course = vertical->boolValue ? frameHeight + box.height : frameWidth + box.width;
        if (scrollOffset >= course) {
            holding = true;
            holdStart = now;
        }
    }
    // A new text starts its pass at once, even during a pause. The check follows the advance, so
    // the first frame is drawn at offset 0.
    if (state.text != lastText) {
        lastText = state.text;
        scrollOffset = 0.0f;
        holding = false;
    }

    const ofRectangle box = textBox(state.text);
    const auto [x, y] = textPosition(box.width, box.height, frameWidth, frameHeight);
    // Stored before drawTextFrame, which takes no position argument.
    drawPosition = {x, y};
    drawTextFrame(state.text, false);
    compositeOutput(d.stroke->boolValue, false);
}

nlohmann::json ScrollingTextSource::serialize() {
    nlohmann::json j = TextSource::serialize();
    j["videoSourceType"] = static_cast<int>(VideoSource_ScrollingText);
    j["speed"] = speed->value.load();
    j["vertical"] = vertical->boolValue.load();
    j["delay"] = delay->value.load();
    j["reverse"] = reverse->boolValue.load();
    return j;
}

void ScrollingTextSource::deserialize(const nlohmann::json& j) {
    TextSource::deserialize(j);
    // The base class has already handled a document that is not an object; this keeps the lookups
    // below from running on it.
    if (!j.is_object()) return;
    if (auto it = j.find("speed"); it != j.end()) readFinite(*it, speed->value);
    if (auto it = j.find("vertical"); it != j.end()) vertical->boolValue = it->get<bool>();
    if (auto it = j.find("delay"); it != j.end()) readFinite(*it, delay->value);
    if (auto it = j.find("reverse"); it != j.end()) reverse->boolValue = it->get<bool>();
}
