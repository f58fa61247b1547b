/*
 * Draws one shape twice around a moved and turned origin: a larger copy in the stroke colour, then
 * a smaller one in the fill colour on top, so the rim left showing forms the outline. The input
 * frame gives only the size that the position is scaled by. The spin is worked out from the
 * elapsed time on each call, so no angle is stored between pictures. The panel edits or randomises
 * the parameters that shade reads.
 */
#include "engine/shaders/generators/SimpleShapeShader.h"

#include <imgui.h>

#include "engine/shaders/ShaderKind.h"
#include "engine/shaders/generators/DrawnGeneratorSupport.h"
#include "engine/tilebrowser/CommonViews.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofUtils.h"

namespace {

// These values are what the "Shape" parameter holds. They must stay in step with its range of 0 to
// 2 and with the order of the dropdown labels in drawSettings.
enum ShapeCode { Square = 0, Triangle = 1, Circle = 2 };

// Draws around the origin, so the caller's translation sets the centre and its rotation turns the
// shape in place. The size is the side of the square, the diameter of the circle, or both the base
// and the height of the triangle. An unknown code draws nothing.
void drawShape(int shape, float size, bool outline) {
    const float half = size / 2.0f;
    switch (shape) {
    case Square:
        ofDrawRectangle(-half, -half, size, size);
        break;
    case Triangle:
        ofDrawTriangle(0.0f, -half, -half, half, half, half);
        break;
    case Circle:
        // The fill is drawn at the resolution the outline set.
        if (outline) ofSetCircleResolution(100);
        ofDrawCircle(0.0f, 0.0f, half);
        break;
    default:
        break;
    }
}

}  // namespace

void SimpleShapeShader::shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) {
    if (!frame || !canvas) return;
    const auto& s = *typedSettings;
    const auto background = s.backgroundColor->getColor();
    const float centreX = s.xPosition->value * frame->getWidth();
    const float centreY = s.yPosition->value * frame->getHeight();
    const float fillSize = s.scale->value * 50.0f;
    // The stroke width is added to the whole size, so half of it shows on each side. At scale 3
    // and stroke width 10 the fill is 150 across and the outline 160, which leaves a rim of 5
    // around a square or circle.
    const float outlineSize = fillSize + s.strokeWidth->value;
    // With "Rotate" 90 and "Auto-Rotate" 0.5, four seconds give 90 + 4 x 0.5 x 50 = 190 degrees.
    const float angle = s.rotate->value + ofGetElapsedTimef() * s.autoRotate->value * 50.0f;
    const int shape = s.shape->intValue;

    canvas->begin();
    ofPushStyle();
    // The colour's parts run from 0 to 1, while ofClear takes 0 to 255.
    ofClear(background[0] * 255.0f, background[1] * 255.0f, background[2] * 255.0f, background[3] * 255.0f);
    ofPushMatrix();
    // Translating before rotating spins the shape about its own centre; the other order would
    // swing it around the canvas's corner.
    ofTranslate(centreX, centreY, 0.0f);
    ofRotateDeg(angle);
    ofSetColor(byteColor(s.strokeColor->getColor()));
    // The outline has to come first, because the fill is painted over its middle.
    drawShape(shape, outlineSize, true);
    ofSetColor(byteColor(s.fillColor->getColor()));
    drawShape(shape, fillSize, false);
    ofPopMatrix();
    ofPopStyle();
    canvas->end();
}

void SimpleShapeShader::randomizeShape() {
    auto& s = *typedSettings;
    s.shape->setValue(ofRandom(0.0f, 3.0f));
    s.scale->setValue(ofRandom(0.1f, 5.0f));
    s.xPosition->setValue(ofRandom(0.0f, 1.0f));
    s.yPosition->setValue(ofRandom(0.0f, 1.0f));
    setRandomColor(*s.fillColor);
    setRandomColor(*s.strokeColor);
    s.strokeWidth->setValue(ofRandom(0.0f, 50.0f));
    s.rotate->setValue(ofRandom(0.0f, 360.0f));
    s.autoRotate->setValue(ofRandom(0.0f, 2.0f));
}

void SimpleShapeShader::randomizeOscillators() { ::randomizeOscillators(typedSettings->oscillators); }

void SimpleShapeShader::drawSettings() {
    auto& s = *typedSettings;
    if (ImGui::Button("Randomize Shape")) randomizeShape();
    ImGui::SameLine();
    if (ImGui::Button("Randomize Oscillators")) randomizeOscillators();
    CommonViews::LabeledDropdown(s.shape, {"Square", "Triangle", "Circle"}, 200.0f);
    // Scale has no oscillator in the record or in the settings, hence the null.
    CommonViews::ParameterSlider(s.scale, nullptr);
    // The id includes shaderId so that the position controls of different nodes stay apart.
    CommonViews::Position2D("Position", shaderId + "_position", s.xPosition, s.yPosition, s.xPositionOscillator,
                            s.yPositionOscillator, 0.5625f);
    CommonViews::ColorPicker(s.fillColor);
    CommonViews::ColorPicker(s.strokeColor);
    CommonViews::ColorPicker(s.backgroundColor);
    CommonViews::ParameterSlider(s.strokeWidth, s.strokeWidthOscillator);
    CommonViews::ParameterSlider(s.rotate, s.rotateOscillator);
    CommonViews::ParameterSlider(s.autoRotate, s.autoRotateOscillator);
}

// ---- The records ----------------------------------------------------------------------------------

std::span<const ShaderKind> simpleShapeKinds() {
    using enum ParameterType;
    // Static so that the returned span stays valid after the call. The names must match those
    // SimpleShapeSettings looks up, and the id must equal type(). The oscillator order is given
    // separately because it puts Y before X, unlike the parameters.
    static const std::vector<ShaderKind> kinds = {
        {.id = 123, .name = "Simple Shape", .className = "SimpleShape", .ownName = "SimpleShape",
         .source = {.type = 64, .category = "Shapes & Solids", .offered = true},
         .parameters = {P("Shape", 0, 0, 2), P("Scale", 3, 0.1, 100), P("X Position", 0.5, 0, 1).osc(),
                        P("Y Position", 0.5, 0, 1).osc(), P("FillColor", color, 0, 0, 1),
                        P("Background Color", color, 0, 0, 1), P("StrokeColor", color, 0, 0, 1).color(1, 0.5, 0, 1),
                        P("Stroke Width", 10, 0, 50).osc(), P("Rotate", 0, 0, 360).osc(), P("Auto-Rotate", 0, 0, 2).osc()},
         .oscillatorOrder = {"Y Position", "X Position", "Stroke Width", "Rotate", "Auto-Rotate"},
         .classes = classesOf<SimpleShapeShader, SimpleShapeSettings>()},
    };
    return kinds;
}
