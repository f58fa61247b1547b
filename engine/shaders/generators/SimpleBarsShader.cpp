/*
 * Paints a row of filled rectangles straight into the canvas, laid out from the current settings
 * on each shade call. The input frame supplies only its size; its picture is never drawn. The
 * panel's buttons write new values into the same parameters that shade reads, so a randomised
 * layout appears the next time the node is drawn.
 */
#include "engine/shaders/generators/SimpleBarsShader.h"

#include <imgui.h>

#include "engine/shaders/ShaderKind.h"
#include "engine/shaders/generators/DrawnGeneratorSupport.h"
#include "engine/tilebrowser/CommonViews.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofUtils.h"

void SimpleBarsShader::setup() { shader.load("shaders/SimpleBars"); }

void SimpleBarsShader::shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) {
    if (!frame || !canvas) return;
    const auto& s = *typedSettings;
    const int count = countFrom(*s.barCount);
    const float barWidth = s.barWidth->value;
    const float step = barWidth + s.barSpacing->value;
    const bool vertical = s.vertical->boolValue;
    const float width = frame->getWidth();
    const float height = frame->getHeight();
    // The row runs along the width for vertical bars and along the height for horizontal ones, so
    // the centre comes from that axis.
    const float centre = (vertical ? width : height) * 0.5f;

    canvas->begin();
    ofPushStyle();
    // The canvas keeps its earlier contents, so without this clear the old bars would show between
    // the new ones.
    ofClear(0.0f, 0.0f, 0.0f, 0.0f);
    ofSetColor(byteColor(s.fillColor->getColor()));
    for (int i = 0; i < count; ++i) {
        // The integer division puts bar count / 2 at the centre line. With 10 bars, width 25,
        // spacing 20 and a centre of 960, the step is 45: bar 0 starts at 960 - 5 x 45 = 735 and
        // bar 9 at 960 + 4 x 45 = 1140.
        const float start = centre + static_cast<float>(i - count / 2) * step;
        if (vertical) {
            ofDrawRectangle(start, 0.0f, barWidth, height);
        } else {
            ofDrawRectangle(0.0f, start, width, barWidth);
        }
    }
    ofPopStyle();
    canvas->end();
}

void SimpleBarsShader::randomizeBars() {
    auto& s = *typedSettings;
    // An even coin flip, stored as 1 or 0 because setValue is given a number.
    s.vertical->setValue(ofRandom(0.0f, 1.0f) > 0.5f ? 1.0f : 0.0f);
    s.barCount->setValue(ofRandom(1.0f, 100.0f));
    // Width and spacing are drawn from narrower ranges than the record allows: up to 50 of 500 and
    // up to 20 of 200.
    s.barWidth->setValue(ofRandom(1.0f, 50.0f));
    s.barSpacing->setValue(ofRandom(0.0f, 20.0f));
    setRandomColor(*s.fillColor);
}

// The leading :: is needed: inside the class the plain name finds this member, which takes no
// arguments, and hides the free function.
void SimpleBarsShader::randomizeOscillators() { ::randomizeOscillators(typedSettings->oscillators); }

void SimpleBarsShader::drawSettings() {
    auto& s = *typedSettings;
    if (ImGui::Button("Randomize Bars")) randomizeBars();
    ImGui::SameLine();
    if (ImGui::Button("Randomize Oscillators")) randomizeOscillators();
    CommonViews::Checkbox(s.vertical);
    CommonViews::IntParameterSlider(s.barCount);
    CommonViews::ParameterSlider(s.barWidth, s.barWidthOscillator);
    CommonViews::ParameterSlider(s.barSpacing, s.barSpacingOscillator);
    CommonViews::ColorPicker(s.fillColor);
}

// ---- The records ----------------------------------------------------------------------------------

std::span<const ShaderKind> simpleBarsKinds() {
    using enum ParameterType;
    // Built once and kept, since the returned span does not own the records. The parameter names
    // must match the strings SimpleBarsSettings looks up.
    static const std::vector<ShaderKind> kinds = {
        {.id = 126, .name = "Simple Bars", .className = "SimpleBars", .ownName = "SimpleBars",
         .source = {.type = 65, .category = "Shapes & Solids", .offered = true},
         .parameters = {P("Vertical", bool_, 0, 0, 1), P("Bar Count", int_, 10, 1, 100).osc(),
                        P("Bar Width", 25, 1, 500).osc(), P("Bar Spacing", 20, 0, 200).osc(),
                        P("FillColor", color, 0, 0, 1).color(0.1, 0.5, 0.2, 1)},
         .classes = classesOf<SimpleBarsShader, SimpleBarsSettings>()},
    };
    return kinds;
}
