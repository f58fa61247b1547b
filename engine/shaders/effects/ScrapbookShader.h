#pragma once
// Scrapbook (162): every "Interval" seconds pastes a snapshot of each input (slot 0 and slots 1 to
// 8) at a random size and place onto a page it keeps, and shows the page. "Accumulate" off clears
// the page before each paste. Drawn with the kit, no program.
#include <memory>
#include <string>

#include "engine/shaders/Shader.h"
#include "platform/kit/ofFbo.h"

class Parameter;

class ScrapbookShader : public Shader {
public:
    // The input slots that are pasted besides slot 0; later slots can be connected but are not read.
    static constexpr int LastPastedSlot = 8;

    explicit ScrapbookShader(ShaderSettings* settings);
    ~ScrapbookShader() override;
    int type() override { return 162; }
    bool carriesState() override { return true; }
    // One free pin after the connected ones.
    int inputCount() override { return inputCountWith(connectedSlots()); }
    int inputCountWith(const std::set<int>& slots) override { return static_cast<int>(slots.size()) + 1; }
    bool drawsWithoutProgram() override { return true; }
    void shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) override;
    // Blackens the page at once; the next shade restarts the interval.
    void clear() override;
    void drawSettings() override;

    ofFbo pageFbo;
    float lastCaptureTime = 0;
    bool needsClear = true;

private:
    void paste(const ofFbo& picture, float w, float h, float lo, float hi);
    std::shared_ptr<Parameter> interval, minSize, maxSize, accumulate;
};
