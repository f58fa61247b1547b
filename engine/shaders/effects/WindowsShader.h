#pragma once
// Windows (159): frames the input in a drawing of a classic desktop dialog window: a grey bevelled
// box, a navy-to-blue title bar with an icon, a title and three buttons, the picture in a sunken
// frame, an etched separator and up to three push buttons. All drawn with the kit, no program.
#include <memory>
#include <string>

#include "engine/shaders/Shader.h"
#include "platform/kit/ofTrueTypeFont.h"

class Parameter;

class WindowsShader : public Shader {
public:
    explicit WindowsShader(ShaderSettings* settings);
    ~WindowsShader() override;
    int type() override { return 159; }
    int inputCount() override { return 1; }
    bool drawsWithoutProgram() override { return true; }
    // Loads the title and button fonts from the editor font named "windows"; none when it is missing.
    void setup() override;
    void shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) override;
    void drawSettings() override;

    // The window's rectangle and its picture's size on a canvas of (cw, ch) for a frame of (fw, fh).
    struct Layout {
        float x, y, width, height;  // the window
        float contentWidth, contentHeight;
    };
    Layout layout(float cw, float ch, float fw, float fh) const;

    // The raised box, the sunken frame and the dotted focus rectangle, with r = x + w, b = y + h.
    static void drawBevel(float x, float y, float w, float h);
    static void drawSunkenFrame(float x, float y, float w, float h);
    static void drawFocusRect(float x, float y, float w, float h);

    ofTrueTypeFont titleFont;
    ofTrueTypeFont buttonFont;

private:
    void drawCentredText(const std::string& text, float x, float y, float w, float h) const;
    std::shared_ptr<Parameter> title, button1, button2, button3, floating, scale, xPosition, yPosition;
};
