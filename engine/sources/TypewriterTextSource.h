#pragma once
// A text source that types its text out: one character at a time at "Speed" characters per
// second, then the whole text for "Hold" seconds, then again from the start.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/sources/TextSource.h"

class TypewriterTextSource : public TextSource {
public:
    TypewriterTextSource(std::string id, std::string name, std::shared_ptr<DisplayText> displayText);

    void drawSettings() override;
    // The text source's setup, then the typing starts over.
    void setup() override;
    // At most one character more per tick; the revealed part is drawn at the text's position.
    void update() override;
    bool carriesState() override { return true; }
    // The text source's keys with "videoSourceType" 6, "speed" and "hold".
    nlohmann::json serialize() override;
    void deserialize(const nlohmann::json& j) override;

    // Empties the revealed text and starts timing from now.
    void restart();

    std::shared_ptr<Parameter> speed;  // "Speed", 20 in 1..100: characters per second
    std::shared_ptr<Parameter> hold;   // "Hold", 1 in 0..5: seconds the whole text stays
    size_t revealedCount = 0;          // bytes of the text revealed, always whole characters
    double lastStepTime = 0.0;
    bool holding = false;
    double holdStartTime = 0.0;
    std::string revealedText;
};

// The byte length of the UTF-8 character that starts at `offset` (1 for a byte that starts none),
// never past the end of the text.
size_t utf8CharacterLength(const std::string& text, size_t offset);
