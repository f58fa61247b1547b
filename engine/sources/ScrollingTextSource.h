#pragma once
// A text source whose text travels across the output frame at "Speed" pixels per second, along the
// width or ("Vertical") the height, from the near edge or ("Reverse") the far one; after a whole
// course it rests for "Delay" seconds and starts over.
#include <memory>
#include <string>

#include "engine/sources/TextSource.h"

class ScrollingTextSource : public TextSource {
public:
    ScrollingTextSource(std::string id, std::string name, std::shared_ptr<DisplayText> displayText);

    void drawSettings() override;
    // The text source's setup, then the course starts over.
    void setup() override;
    // Moves the text, rests at the end of a course, restarts on a new text, and draws.
    void update() override;
    bool carriesState() override { return true; }
    // The text source's keys with "videoSourceType" 7, "speed", "vertical", "delay", "reverse".
    nlohmann::json serialize() override;
    // The text source's keys, then each of "speed", "vertical", "delay", "reverse" that is present
    // (one field of each parameter, unclamped).
    void deserialize(const nlohmann::json& j) override;

    // Where the text is drawn for the current offset, given its box size and the frame size.
    std::pair<float, float> textPosition(float textWidth, float textHeight, float frameWidth, float frameHeight) const;

    std::shared_ptr<Parameter> speed;     // "Speed", 100 in 10..500: pixels per second
    std::shared_ptr<Parameter> vertical;  // "Vertical", bool
    std::shared_ptr<Parameter> delay;     // "Delay", 1 in 0..5: seconds of rest after a course
    std::shared_ptr<Parameter> reverse;   // "Reverse", bool
    float scrollOffset = 0.0f;
    bool holding = false;
    double holdStart = 0.0;
    double lastTime = 0.0;
};
