/*
 * Plots the current audio source's waveform as a line on a freshly cleared canvas. shade takes one
 * analysis snapshot, turns its samples into points, smooths them and strokes the result once, or
 * twice with an outline. The look comes from typedSettings, the same object whose parameters
 * drawSettings puts on the panel.
 */
#include "engine/shaders/generators/AudioGraphShader.h"

#include <array>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSourceService.h"
#include "engine/shaders/ShaderKind.h"
#include "engine/tilebrowser/CommonViews.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofPolyline.h"

namespace {

ofFloatColor floatColor(const std::array<float, 4>& rgba) { return ofFloatColor(rgba[0], rgba[1], rgba[2], rgba[3]); }

}  // namespace

void AudioGraphShader::shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) {
    if (!canvas) return;
    const auto source = AudioSourceService::getInstance()->currentSource();
    // Held for the whole call, so the size check and the samples refer to the same analysis. With
    // no source it is null and the canvas is only cleared.
    const auto analysis = source ? source->snapshot() : nullptr;

    canvas->begin();
    ofClear(0.0f, 0.0f, 0.0f, 255.0f);
    // Guards the indexing below; samples beyond the first 256 are not drawn.
    if (analysis && analysis->waveformValues.size() >= PointCount) {
        const auto& samples = analysis->waveformValues;
        const auto& s = *typedSettings;
        const float width = canvas->getWidth();
        const float height = canvas->getHeight();
        // A sample of 1 at amplitude 1 reaches half the canvas height. With a height of 1080 and
        // the zero line at 540, a sample of 0.5 lands at 540 - 270 = 270.
        const float amplitude = s.amplitude->value * height * 0.5f;
        // Vertical positions grow downwards, so the value is taken from 1 to make a larger "Y
        // Translate" raise the line.
        const float zeroLine = static_cast<float>((1.0 - static_cast<double>(s.yTranslate->value)) * height);
        const float thickness = s.thickness->value;
        const float strokeThickness = s.strokeThickness->value;

        ofPolyline line;
        // Dividing by 255, not 256, puts the first point on the left edge and the last on the
        // right.
        for (int i = 0; i < PointCount; ++i)
            line.addVertex(static_cast<float>(i) / (PointCount - 1) * width, zeroLine - samples[i] * amplitude, 0.0f);
        const ofPolyline smoothed = line.getSmoothed(8, 0.0f);

        ofPushStyle();
        // The outline goes first so that the main line covers its middle. Its width counts the
        // stroke on both sides: a thickness of 2 and a stroke of 3 give 8, leaving 3 visible on
        // each side.
        if (s.stroke->boolValue && strokeThickness > 0.0f) {
            ofSetColor(floatColor(s.strokeColor->getColor()));
            ofSetLineWidth(2.0f * strokeThickness + thickness);
            smoothed.draw();
        }
        ofSetColor(floatColor(s.color->getColor()));
        ofSetLineWidth(thickness);
        smoothed.draw();
        ofPopStyle();
    }
    canvas->end();
}

void AudioGraphShader::drawSettings() {
    auto& s = *typedSettings;
    CommonViews::Title("AudioGraph", true);
    CommonViews::ParameterSlider(s.amplitude, s.amplitudeOscillator);
    CommonViews::ParameterSlider(s.thickness, s.thicknessOscillator);
    CommonViews::ParameterSlider(s.yTranslate, s.yTranslateOscillator);
    CommonViews::Checkbox(s.stroke);
    if (s.stroke->boolValue) {
        CommonViews::Slider("strokeThickness", s.strokeThickness, 200.0f);
        CommonViews::ColorPicker(s.strokeColor);
    }
    CommonViews::ColorPicker(s.color);
}

// ---- The records ----------------------------------------------------------------------------------

std::span<const ShaderKind> audioGraphKinds() {
    using enum ParameterType;
    // AudioGraphSettings finds its members by these names, and the parameters it also asks an
    // oscillator for are those marked osc().
    static const std::vector<ShaderKind> kinds = {
        {.id = 155, .name = "AudioGraph", .className = "AudioGraph", .ownName = "AudioGraph",
         .source = {.type = 84, .category = "Audio Reactive", .offered = true},
         .parameters = {P("Thickness", 2, 0.1, 20).osc(), P("Amplitude", 1, 0, 5).osc(),
                        P("Y Translate", 0.5, 0, 1).osc(), P("Stroke", bool_, 0, 0, 1),
                        P("Stroke Thickness", 1, 0.1, 10), P("Color", color, 0, 0, 1).color(0.39, 0.78, 1, 1),
                        P("Stroke Color", color, 0, 0, 1).color(1, 1, 1, 1)},
         .classes = classesOf<AudioGraphShader, AudioGraphSettings>()},
    };
    return kinds;
}
