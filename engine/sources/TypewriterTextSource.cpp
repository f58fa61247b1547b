/*
 * Reveals a text one UTF-8 character at a time and draws the revealed part each tick. update()
 * compares the clock with the last step or the start of the hold, changes the typing state at most
 * one step, then hands revealedText to the drawing helpers of TextSource. revealedCount and
 * revealedText advance together, and restart() resets both after a setup, a finished hold or a
 * changed text.
 */
#include "engine/sources/TypewriterTextSource.h"

#include <algorithm>

#include <imgui.h>
#include <nlohmann/json.hpp>

#include "engine/sources/TextEditorPanel.h"
#include "engine/tilebrowser/CommonViews.h"
#include "platform/kit/ofGraphics.h"

size_t utf8CharacterLength(const std::string& text, size_t offset) {
    if (offset >= text.size()) return 0;
    // The lead byte gives the expected length: 0xC3 falls in the 0xC0 range, so "é" (0xC3 0xA9)
    // takes 2 bytes. A stray continuation byte such as 0xA9 counts as 1, so typing still moves
    // forward.
    const auto lead = static_cast<unsigned char>(text[offset]);
    size_t length = 1;
    if (lead >= 0xF0 && lead < 0xF8)
        length = 4;
    else if (lead >= 0xE0)
        length = lead < 0xF0 ? 3 : 1;
    else if (lead >= 0xC0)
        length = 2;
    length = std::min(length, text.size() - offset);
    // Stop early at a byte that does not continue the character.
    for (size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[offset + i]) & 0xC0) != 0x80) return i;
    return length;
}

TypewriterTextSource::TypewriterTextSource(std::string id, std::string name, std::shared_ptr<DisplayText> displayText)
    : TextSource(std::move(id), std::move(name), std::move(displayText)),
      speed(std::make_shared<Parameter>("Speed", 20.0f, 1.0f, 100.0f)),
      hold(std::make_shared<Parameter>("Hold", 1.0f, 0.0f, 5.0f)) {
    type = VideoSource_Typewriter;
}

void TypewriterTextSource::drawSettings() {
    drawTextEditorPanel("Typewriter Text Editor", editorView, [this] {
        CommonViews::ParameterSlider(speed, nullptr);
        CommonViews::ParameterSlider(hold, nullptr);
        ImGui::NewLine();
    });
}

void TypewriterTextSource::restart() {
    revealedCount = 0;
    revealedText.clear();
    holding = false;
    lastStepTime = clock();
}

void TypewriterTextSource::setup() {
    TextSource::setup();
    restart();
}

void TypewriterTextSource::update() {
    if (static_cast<int>(outputFbo->getWidth()) != outputPixelSize().first) setup();
    DisplayText& d = *displayText;
    const DisplayText::TextState state = d.state();

    textFbo.begin();
    ofClear(0, 0, 0, 0);
    textFbo.end();
    ensureFont(state, false);

    const double now = clock();
    if (holding) {
        if (now - holdStartTime >= hold->value) restart();
    } else if (now - lastStepTime >= 1.0 / speed->value) {
        // At speed 20 a step is due after 0.05 seconds. The hold begins one such interval after
        // the last character, not together with it.
        if (revealedCount < state.text.size()) {
            const size_t length = utf8CharacterLength(state.text, revealedCount);
            revealedText.append(state.text, revealedCount, length);
            revealedCount += length;
            lastStepTime = now;
        } else {
            holding = true;
            holdStartTime = now;
        }
    }
    // This check follows the step above, which may have applied the old byte count to the new
    // text. restart() discards that result before anything is drawn.
    if (state.text != lastText) {
        lastText = state.text;
        restart();
    }

    drawPosition = {outputFbo->getWidth() * d.xPosition->value, outputFbo->getHeight() * d.yPosition->value};
    drawTextFrame(revealedText, false);
    compositeOutput(d.stroke->boolValue, false);
}

nlohmann::json TypewriterTextSource::serialize() {
    nlohmann::json j = TextSource::serialize();
    j["videoSourceType"] = static_cast<int>(VideoSource_Typewriter);
    j["speed"] = speed->value.load();
    j["hold"] = hold->value.load();
    return j;
}

void TypewriterTextSource::deserialize(const nlohmann::json& j) {
    TextSource::deserialize(j);
    if (!j.is_object()) return;
    if (auto it = j.find("speed"); it != j.end()) readFinite(*it, speed->value);
    if (auto it = j.find("hold"); it != j.end()) readFinite(*it, hold->value);
}
