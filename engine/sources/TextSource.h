#pragma once
// A text drawn with a TrueType font into the output frame every tick: placed at a fractional
// position or cropped to its own size, with an optional background, outline (stroke) and soft
// edge. Its look lives in a DisplayText, which is the node's settings. The typewriter and scrolling
// kinds derive from it and replace the per-tick drawing.
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/sources/DisplayText.h"
#include "engine/sources/VideoSource.h"
#include "engine/tilebrowser/TextEditorView.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofShader.h"
#include "platform/kit/ofTrueTypeFont.h"

class TextSource : public VideoSource {
public:
    TextSource(std::string id, std::string name, std::shared_ptr<DisplayText> displayText);
    ~TextSource() override;

    // The DisplayText.
    std::shared_ptr<Settings> settings() override;
    void drawSettings() override;
    // Allocates the output and text frames at the output size, loads the font and the
    // stroke program, then applies the "Font" selection.
    void setup() override;
    // Draws the text (cropped when asked) and runs the stroke program over it into the output.
    void update() override;
    nlohmann::json serialize() override;
    // Reads each key that is present; anything but an object is ignored. A key of the wrong JSON
    // type raises the JSON library's error after the keys before it were applied.
    void deserialize(const nlohmann::json& j) override;

    // Sets "X" and "Y" so that the text's box is centred in the output frame.
    void centerText();

    std::shared_ptr<DisplayText> displayText;
    TextEditorView editorView;
    ofTrueTypeFont font;
    std::string loadedFontPath;
    std::string lastText;
    ofShader strokeShader;
    ofFbo textFbo;
    std::pair<float, float> drawPosition{0.0f, 0.0f};
    float appliedAntialiasing = 8.0f;
    // Seconds since start; the typewriter and scrolling kinds read their timing from it.
    std::function<double()> clock;

protected:
    // Allocates the three frames at the size with the text frame settings.
    void allocateFrames(int width, int height);
    // Loads the font when it is not loaded or its path or size changed. A font that failed to load
    // is tried again only once its path or size changes.
    void ensureFont(const DisplayText::TextState& state, bool contours);
    // Loads the font now, whatever was tried before.
    void loadFont(const DisplayText::TextState& state, bool contours);
    // Draws the text in "Color" at `drawPosition` into the text frame, over the background colour
    // when `withBackground` is set and "Background" is on, else over transparent black.
    void drawTextFrame(const std::string& text, bool withBackground);
    // Draws the text frame into the output: through the stroke program when `throughProgram`, with
    // the uniforms of the plain kind when `plainUniforms`, else as it is.
    void compositeOutput(bool throughProgram, bool plainUniforms);
    // The bounding box of the text drawn at (0, 0).
    ofRectangle textBox(const std::string& text) const;

private:
    std::string failedFontPath;
    int failedFontSize = -1;
    bool fontFailed = false;
    lifecycle::Tracker tracker{"TextSource"};
};

// Samples of a text frame buffer for a "Text Antialiasing" value: the value when it is 5 or more,
// else 4, never more than the driver allows.
int textSampleCount(float antialiasing);
