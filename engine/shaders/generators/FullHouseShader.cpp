/*
 * Works out the trails from the seeds, the settings and the elapsed time, then draws them as
 * circles. Nothing but the seeds is kept between frames, so the same time and settings give the
 * same picture. The seeds come from setup; until it has run, circles returns an empty list and
 * shade draws nothing.
 */
#include "engine/shaders/generators/FullHouseShader.h"

#include <algorithm>
#include <cmath>

#include "engine/shaders/ShaderKind.h"
#include "engine/shaders/generators/DrawnGeneratorSupport.h"
#include "engine/tilebrowser/CommonViews.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofUtils.h"

void FullHouseShader::setup() {
    shader.load("shaders/FullHouse");
    // As many pairs as the maximum of "Count" in the record below; raising one without the other
    // leaves circles clamping to the seeds.
    for (int i = 0; i < 100; ++i) {
        // Separate statements fix the order of the two draws, which function arguments would not.
        const float a = ofRandom(1000.0f);
        const float b = ofRandom(1000.0f);
        seeds.emplace_back(a, b);
    }
}

std::vector<FullHouseShader::Circle> FullHouseShader::circles(float elapsed) const {
    const auto& s = *typedSettings;
    const int n = std::min(countFrom(*s.count), static_cast<int>(seeds.size()));
    // "Length" bounds the inner loop: at most its maximum, however large the value set from outside.
    const float length = std::min(s.length->value.load(), s.length->max);
    float speed = s.speed->value.load();
    // An infinite or NaN speed would reach every noise coordinate below; 0 makes the trails stand
    // still instead.
    if (!std::isfinite(speed)) speed = 0;
    std::vector<Circle> result;
    // The negated test also rejects NaN, before the conversion to an integer.
    if (n <= 0 || !(length > 0)) return result;
    // Computed in double and narrowed once. Speed 50 after 10 seconds gives 0.3.
    const float base = static_cast<float>(static_cast<double>(speed) * (static_cast<double>(elapsed) * 0.0006));
    const int perTrail = static_cast<int>(std::ceil(length));
    result.reserve(static_cast<size_t>(n) * static_cast<size_t>(perTrail));
    for (int i = 0; i < n; ++i) {
        const auto [a, b] = seeds[static_cast<size_t>(i)];
        // Whole-number division spreads the hues evenly below 255: trail 3 of 10 gets 76.
        const auto hue = static_cast<float>(255u * static_cast<unsigned>(i) / static_cast<unsigned>(n));
        for (int j = 0; j < perTrail; ++j) {
            const float jf = static_cast<float>(j);
            // Each circle reads the noise 0.01 further on, the place the head reaches later; at
            // speed 50 that is a third of a second per circle.
            const float m = static_cast<float>(static_cast<double>(j) * 0.01) + base;
            Circle c;
            c.x = ofMap(ofNoise(a, m), 0, 1, -450, 450);
            c.y = ofMap(ofNoise(b, m), 0, 1, -450, 450);
            // Alpha and radius both fall along the trail: with length 120, circle 0 has 255 and
            // 12, circle 60 has 132.5 and 7.5. j stays below length even when it is rounded up, so
            // neither leaves its range.
            c.color.setHsb(hue, 150, 255, ofMap(jf, 0, length, 255, 10));
            c.radius = ofMap(jf, length, 0, 3, 12);
            result.push_back(c);
        }
    }
    return result;
}

void FullHouseShader::shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) {
    if (!frame || !canvas) return;
    const auto trail = circles(ofGetElapsedTimef());
    canvas->begin();
    ofPushStyle();
    ofPushMatrix();
    // The origin moves to the middle of the input frame, not of the canvas. Nothing is cleared
    // here, so the circles go over what the canvas already holds.
    ofTranslate(frame->getWidth() * 0.5f, frame->getHeight() * 0.5f, 0);
    for (const Circle& c : trail) {
        ofSetColor(c.color);
        ofDrawCircle(c.x, c.y, c.radius);
    }
    ofPopMatrix();
    ofPopStyle();  // the draw colour is the last circle's no longer
    canvas->end();
}

void FullHouseShader::drawSettings() {
    auto& s = *typedSettings;
    CommonViews::ParameterSlider(s.speed, s.speedOscillator);
    CommonViews::IntParameterSlider(s.count);
    CommonViews::ParameterSlider(s.length, s.lengthOscillator);
}

// ---- The records ----------------------------------------------------------------------------------

std::span<const ShaderKind> fullHouseKinds() {
    using enum ParameterType;
    // The names must match those FullHouseSettings looks up. The vector is static because the
    // caller gets a span into it.
    static const std::vector<ShaderKind> kinds = {
        // "Count" is an int parameter that also has an oscillator.
        {.id = 79, .name = "Full House", .className = "FullHouse", .ownName = "FullHouse",
         .source = {.type = 32, .category = "Particles", .offered = true},
         .parameters = {P("Count", int_, 10, 0, 100).osc(), P("Length", 120, 10, 300).osc(), P("Speed", 50, 0, 500).osc()},
         .classes = classesOf<FullHouseShader, FullHouseSettings>()},
    };
    return kinds;
}
