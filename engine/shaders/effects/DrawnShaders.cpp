/*
 * Draws input frames into a canvas with the kit's own drawing calls and supplies the records that
 * tie these kinds to their numbers, parameters and classes. Constructors look parameters up by
 * name; each pass then loads their current values, so a panel edit shows in the next pass. The
 * placing kinds work out their result afresh from parameters and, for the spinning one, the clock.
 * The moving kinds keep an angle, a position or a list of flakes between passes and advance it
 * inside the shading call, so their basic speed follows the number of passes, not elapsed time.
 */
#include "engine/shaders/effects/DrawnShaders.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <imgui.h>

#include "engine/model/Constants.h"
#include "engine/model/Parameter.h"
#include "engine/shaders/KindSupport.h"
#include "engine/shaders/ShaderKind.h"
#include "engine/shaders/settings/TransformSettings.h"
#include "engine/tilebrowser/CommonViews.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofTexture.h"
#include "platform/kit/ofUtils.h"

namespace {

// One full turn in radians: the wrap limit of Circle Path's angle and the upper bound of a
// snowflake's random wobble.
constexpr float Turn = 2.0f * std::numbers::pi_v<float>;

}  // namespace

// ---- Transform -----------------------------------------------------------------------------------

TransformShader::TransformShader(ShaderSettings* settings)
    : Shader(settings), settings(dynamic_cast<TransformSettings*>(settings)) {}

void TransformShader::shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) {
    // `settings` is null when the object given to the constructor is not a TransformSettings,
    // because the constructor uses dynamic_cast; the other methods here test it for the same
    // reason.
    if (!frame || !settings) return;
    const ofTexture input = frame->getTexture();  // shares the GL texture
    settings->transformParameters.apply(input, canvas);
}

// Without settings, shade returns before drawing and the canvas keeps its old pixels, so whole may
// be reported only when the block will really run.
Shader::Coverage TransformShader::canvasCoverage(const ofFbo&, const ofFbo& canvas) {
    return settings && canvas.isAllocated() ? Coverage::whole : Coverage::partial;
}

void TransformShader::releaseResources() {
    // The crop buffer hangs on the settings' block, so it is released there before the base gives
    // back its own resources.
    if (settings) settings->transformParameters.releaseResources();
    Shader::releaseResources();
}

void TransformShader::drawSettings() {
    if (!settings) return;
    TransformParameters& block = settings->transformParameters;
    const std::pair<std::shared_ptr<Parameter>, std::shared_ptr<WaveformOscillator>> sliderRows[] = {
        {block.minX, block.minXOscillator}, {block.maxX, block.maxXOscillator}, {block.minY, block.minYOscillator},
        {block.maxY, block.maxYOscillator}, {block.scale, block.scaleOscillator}};
    for (const auto& [p, oscillator] : sliderRows) CommonViews::ParameterSlider(p, oscillator);
    CommonViews::Checkbox(block.scaleFromCenter);
    // ImGui hides what follows "##" in a label but still uses it for the widget's identity, so the
    // shader id keeps the pads of several Transform nodes apart.
    CommonViews::Position2D("Position", "Position##" + shaderId, block.x, block.y, block.xOscillator,
                            block.yOscillator, 0.5625f);
    for (const auto& p : {block.verticalFlip, block.horizontalFlip, block.center}) CommonViews::Checkbox(p);
    CommonViews::ParameterDropdown(block.mode, std::vector<std::string>(PlacementModeNames.begin(), PlacementModeNames.end()), true);
    CommonViews::Checkbox(block.backgroundEnabled);
    CommonViews::ColorPicker(block.backgroundColor);
}

// ---- Overlay -------------------------------------------------------------------------------------

OverlayShader::OverlayShader(ShaderSettings* settings)
    : Shader(settings), flip(requiredParameter(settings, "Flip")), alpha(requiredParameter(settings, "Alpha")) {}

// Works on the scaled value: 0.5 gives 127.5 and so 127, while 1.2 gives 306 and is held at 255.
// The negated comparison also sends NaN to 0; converting NaN or an out-of-range float to int would
// be undefined.
int OverlayShader::opacityByte(float value) {
    const float byte = value * 255.0f;
    if (!(byte > 0.0f)) return 0;
    return byte >= 255.0f ? 255 : static_cast<int>(byte);
}

void OverlayShader::shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) {
    if (!frame || !canvas) return;
    const int a = opacityByte(alpha->value.load());
    // Null while slot 1 has no picture. The first input is then drawn alone at full opacity,
    // whatever "Flip" and "Alpha" say.
    const auto second = drawableInputFrame(1);
    canvas->begin();
    if (second && flip->boolValue.load()) {
        second->draw(0, 0);
        // Set only after the lower layer is drawn, so "Alpha" fades the upper layer alone.
        ofSetColor(255, 255, 255, a);
        frame->draw(0, 0);
    } else {
        frame->draw(0, 0);
        if (second) {
            ofSetColor(255, 255, 255, a);
            second->draw(0, 0);
        }
    }
    canvas->end();
    // The draw colour outlives this pass; left at the reduced alpha it would fade whatever is
    // drawn next.
    ofSetColor(255, 255, 255, 255);
}

void OverlayShader::drawSettings() {
    CommonViews::Checkbox(flip);
    parameterSliders(shaderSettings.get(), {alpha});
}

// ---- On Off --------------------------------------------------------------------------------------

OnOffShader::OnOffShader(ShaderSettings* settings) : Shader(settings), enabled(requiredParameter(settings, "Enabled")) {}

void OnOffShader::shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) {
    if (!frame || !canvas) return;
    canvas->begin();
    // The off branch has to clear instead of merely skipping the draw, or the canvas would go on
    // showing its earlier contents.
    if (enabled->boolValue.load())
        frame->draw(0, 0);
    else
        clearOpaqueThenTransparent();
    canvas->end();
}

void OnOffShader::drawSettings() { CommonViews::Checkbox(enabled); }

// ---- Rotate --------------------------------------------------------------------------------------

RotateShader::RotateShader(ShaderSettings* settings)
    : Shader(settings),
      rotate(requiredParameter(settings, "Rotate")),
      autoRotate(requiredParameter(settings, "Auto-Rotate")),
      center(requiredParameter(settings, "Center")),
      scale(requiredParameter(settings, "Scale")),
      verticalFlip(requiredParameter(settings, "Vertical Flip")),
      horizontalFlip(requiredParameter(settings, "Horizontal Flip")) {}

void RotateShader::setup() { shader.load(shaderPath()); }

// Computed from the clock instead of being accumulated, so no state is kept between passes. With
// "Rotate" 10, "Auto-Rotate" 0.5 and 4 seconds the result is 10 + 4 * 0.5 * 50 = 110 degrees.
// "Auto-Rotate" is read through its float value because its size sets the speed; at zero or below
// only the base angle remains.
float RotateShader::angleAt(double seconds) const {
    const float base = rotate->value.load(), spin = autoRotate->value.load();
    return spin > 0.0f ? static_cast<float>(base + seconds * spin * 50.0) : base;
}

void RotateShader::shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) {
    if (!frame || !canvas) return;
    const float fw = frame->getWidth(), fh = frame->getHeight();
    const bool centred = center->value.load() != 0.0f;
    canvas->begin();
    clearOpaqueThenTransparent();
    // Matrix calls act on the picture in reverse order: it is shifted by half its size, turned,
    // scaled, mirrored and finally moved to the pivot. Changing the order changes the picture;
    // since mirroring follows the turn, a single flip also reverses the visible direction of
    // rotation.
    ofPushMatrix();
    const float angle = angleAt(ofGetElapsedTimef());
    // The pivot is the canvas centre, or else the centre of the frame as it would lie at the
    // canvas's top left corner, so an unturned, unscaled frame stays in that corner.
    if (centred)
        ofTranslate(canvas->getWidth() * 0.5f, canvas->getHeight() * 0.5f, 0);
    else
        ofTranslate(fw * 0.5f, fh * 0.5f, 0);
    if (horizontalFlip->value.load() != 0.0f) ofScale(-1, 1, 1);
    if (verticalFlip->value.load() != 0.0f) ofScale(1, -1, 1);
    const float s = scale->value.load();
    ofScale(s, s, 1);
    ofRotateZDeg(angle);
    // Both branches put the frame's own centre on the pivot, one through the draw position and the
    // other through the matrix.
    if (centred) {
        frame->draw(fw * -0.5f, fh * -0.5f);
    } else {
        ofTranslate(fw * -0.5f, fh * -0.5f, 0);
        frame->draw(0, 0);
    }
    // Undoes the transforms above; without it they would carry over into later drawing.
    ofPopMatrix();
    canvas->end();
}

void RotateShader::drawSettings() {
    parameterSliders(shaderSettings.get(), {scale, rotate, autoRotate});
    for (const auto& p : {center, verticalFlip, horizontalFlip}) CommonViews::Checkbox(p);
}

// ---- Circle Path ---------------------------------------------------------------------------------

CirclePathShader::CirclePathShader(ShaderSettings* settings)
    : Shader(settings),
      radius(requiredParameter(settings, "Radius")),
      scale(requiredParameter(settings, "Scale")),
      speed(requiredParameter(settings, "Speed")) {}

void CirclePathShader::shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) {
    if (!frame || !canvas) return;
    const float cw = canvas->getWidth(), ch = canvas->getHeight();
    const float fw = frame->getWidth(), fh = frame->getHeight();
    const float s = scale->value.load();
    canvas->begin();
    clearOpaqueThenTransparent();
    // The shorter side sets the radius, so the path is a circle on any canvas shape: 1920 by 1080
    // with "Radius" 0.4 gives 432 pixels.
    const float r = std::min(ch, cw) * radius->value.load();
    centre = {cw * 0.5f, ch * 0.5f};
    // This pass draws at the stored angle and the advance below is for the next one, so a new
    // shader starts directly to the right of the centre.
    const float a = angle;
    const float px = std::cos(a) * r + centre.x, py = std::sin(a) * r + centre.y;
    // Wrapped at a full turn: a float that grew for hours would step in visible jumps.
    float next = a + speed->value.load();
    // An infinite or NaN angle would never recover by adding to it, so the path starts again at 0.
    if (!std::isfinite(next)) next = 0;
    // Works in both directions: 6.30 becomes about 0.017, and -0.1, whose floor is -1, gains a
    // turn and becomes about 6.18.
    if (next >= Turn || next < 0) next -= Turn * std::floor(next / Turn);
    // Adding a turn to a tiny negative angle can round to exactly `Turn`; this keeps the range
    // half open, from 0 up to but not including a full turn.
    angle = next < Turn ? next : 0.0f;
    // px and py are the centre of the copy, so half its scaled size is taken off to get the corner
    // that draw expects.
    frame->draw(static_cast<float>(px - double(fw) * s * 0.5), static_cast<float>(py - double(fh) * s * 0.5), fw * s,
                fh * s);
    canvas->end();
}

void CirclePathShader::drawSettings() { parameterSliders(shaderSettings.get(), {radius, scale, speed}); }

// ---- Bounce --------------------------------------------------------------------------------------

BounceShader::BounceShader(ShaderSettings* settings)
    : Shader(settings), speed(requiredParameter(settings, "Speed")), scale(requiredParameter(settings, "Scale")) {}

void BounceShader::resetPosition() {
    position = {0, 0};
    direction = {1, 1};
    resetRequested = false;
}

void BounceShader::shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) {
    if (!frame || !canvas) return;
    const float s = scale->value.load(), v = speed->value.load();
    const float w = frame->getWidth() * s, h = frame->getHeight() * s;
    canvas->begin();
    clearOpaqueThenTransparent();
    if (resetRequested) {
        resetRequested = false;
        position = {0, 0};
    }
    position += direction * v;
    // The position is the copy's top left corner, so the far limit is the canvas size less the
    // scaled copy: a copy 100 wide on a canvas 1000 wide turns at 900. The test follows the step,
    // so a new direction first moves the copy in the next pass.
    if (position.x <= 0 || position.x >= canvas->getWidth() - w) direction.x = -direction.x;
    if (position.y <= 0 || position.y >= canvas->getHeight() - h) direction.y = -direction.y;
    frame->draw(position.x, position.y, w, h);
    canvas->end();
}

void BounceShader::drawSettings() {
    if (CommonViews::ParameterSlider(speed, tableOscillatorOf(shaderSettings.get(), speed))) resetRequested = true;
    parameterSliders(shaderSettings.get(), {scale});
    if (ImGui::Button("Reset")) {
        position = {0, 0};
        direction = {-5, -5};
    }
}

// ---- Snowfall ------------------------------------------------------------------------------------

SnowfallShader::SnowfallShader(ShaderSettings* settings)
    : Shader(settings),
      count(requiredParameter(settings, "Flake Count")),
      descentSpeed(requiredParameter(settings, "descentSpeed")),
      size(requiredParameter(settings, "size")) {
    // Seeded so that the first update sees no change of count and spawns through its empty-list
    // branch.
    flakeCount = count->intValue.load();
}

void SnowfallShader::setup() { shader.load(shaderPath()); }

// Replaces all flakes. The inner max keeps the upper bound from falling below 0, which std::clamp
// requires; with a parameter maximum of 100, a requested 500 yields 100 flakes and a negative
// count yields none.
void SnowfallShader::spawnFlakes(float width) {
    flakes.clear();
    // The count comes from a document or the bridge: kept inside the parameter's range.
    const int n = std::clamp(flakeCount, 0, std::max(0, static_cast<int>(count->max)));
    flakes.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        Flake flake{};
        flake.x = ofRandom(0, 0.9f * width);
        // Starting heights are spread above the top edge, so the flakes drift in one after another
        // instead of appearing in the picture at once.
        flake.y = ofRandom(-200, 0);
        flake.wobble = ofRandom(0, Turn);
        flake.speed = ofRandom(0, 1);
        flakes.push_back(flake);
    }
}

void SnowfallShader::updateFlakes(float width, float bottom, float recycleWidth) {
    const int wanted = count->intValue.load();
    // Compares the requested count with the last requested one, not with the number of flakes. A
    // count cut down by the clamp would otherwise differ in every pass and respawn the flakes
    // without end. The empty-list branch serves the first pass and the one after clear().
    if (wanted != flakeCount) {
        flakeCount = wanted;
        spawnFlakes(width);
    } else if (flakes.empty()) {
        spawnFlakes(width);
    }
    const double t = ofGetElapsedTimef();
    const float fall = descentSpeed->value.load();
    for (Flake& flake : flakes) {
        // A step per pass: speed 0.5 with "descentSpeed" 10 moves the flake down 5 pixels.
        flake.y += flake.speed * fall;
        const double w = flake.wobble;
        // The product of four sines at different rates gives an uneven sway of at most 10 pixels a
        // pass. It is added to x, so the drift builds up; the flake's own wobble sets the rates,
        // and a wobble of 0 means no sway.
        flake.x += static_cast<float>(10.0 * std::sin(0.5 * t * w) * std::sin(0.2 * t * w) * std::sin(0.1 * t * w) *
                                      std::sin(0.3 * t * w));
        // y is the top edge of the drawn copy, so a flake is recycled only once all of it is below
        // the canvas. Its new speed is at least 0.5, while a first spawn may be slower.
        if (flake.y > bottom) {
            flake.y = ofRandom(-100, 0);
            flake.x = ofRandom(0, recycleWidth);
            flake.speed = ofRandom(0.5f, 1);
        }
    }
}

void SnowfallShader::shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) {
    if (!frame || !canvas) return;
    const float fw = frame->getWidth(), fh = frame->getHeight();
    // Flakes come back once they leave the picture they fall through, whatever the window's size.
    updateFlakes(fw, canvas->getHeight(), canvas->getWidth());
    // Half the "size" value scales the frame: 0.3 gives 0.15, so a frame 1920 wide makes flakes
    // 288 wide.
    const float s = size->value.load() * 0.5f;
    canvas->begin();
    for (const Flake& flake : flakes) frame->draw(flake.x, flake.y, fw * s, fh * s);
    canvas->end();
}

void SnowfallShader::drawSettings() {
    CommonViews::IntParameterSlider(count);
    parameterSliders(shaderSettings.get(), {descentSpeed, size});
}

// ---- The records ----------------------------------------------------------------------------------

std::span<const ShaderKind> drawnEffectKinds() {
    using enum ParameterType;
    // Built once, on the first call, and static so that the returned span stays valid. Each id
    // must equal the type() of its class, and the parameter names must match the strings the
    // constructors pass to requiredParameter, letter for letter.
    static const std::vector<ShaderKind> kinds = {
        {.id = 6, .name = "Transform", .className = "Transform", .listings = {{ShaderCategory_Transform, 2}},
         .classes = classesOf<TransformShader, TransformSettings>()},
        {.id = 77, .name = "Overlay", .className = "Overlay", .ownName = "Overlay",
         .listings = {{ShaderCategory_Mix, 3}},
         .parameters = {P("Flip", bool_, 0, 0, 1), P("Alpha", 1, 0, 1).osc()},
         .classes = classesOf<OverlayShader>()},
        {.id = 92, .name = "On Off", .className = "OnOff", .ownName = "On Off", .listings = {{ShaderCategory_Basic, 10}},
         .parameters = {P("Enabled", bool_, 0, 0, 1)},
         .classes = classesOf<OnOffShader>()},
        // "Auto-Rotate" is a bool parameter with the range 0..2 and an oscillator.
        {.id = 75, .name = "Rotate", .className = "Rotate", .ownName = "Rotate",
         .listings = {{ShaderCategory_Transform, 3}},
         .parameters = {P("Rotate", 0, -360, 360).osc(), P("Auto-Rotate", bool_, 0, 0, 2).osc(),
                        P("Center", bool_, 0, 0, 1), P("Scale", 1, 0, 5).osc(), P("Vertical Flip", bool_, 0, 0, 1),
                        P("Horizontal Flip", bool_, 0, 0, 1)},
         .listOrder = {"Rotate", "Scale", "Auto-Rotate", "Center", "Vertical Flip", "Horizontal Flip"},
         .classes = classesOf<RotateShader>()},
        {.id = 59, .name = "Circle Path", .className = "CirclePath", .listings = {{ShaderCategory_Transform, 5}},
         .parameters = {P("Radius", 0.4, 0.1, 1).osc(), P("Scale", 1, 0.1, 10).osc(), P("Speed", 0.05, 0.01, 0.2).osc()},
         .classes = classesOf<CirclePathShader>()},
        {.id = 58, .name = "Bounce", .className = "Bounce", .listings = {{ShaderCategory_Transform, 4}},
         .parameters = {P("Speed", 1, 0, 10).osc(), P("Scale", 0.1, 0, 1).osc()},
         .classes = classesOf<BounceShader>()},
        {.id = 62, .name = "Snowfall", .className = "Snowfall", .listings = {{ShaderCategory_Transform, 1}},
         .parameters = {P("Flake Count", int_, 50, 1, 100).osc(), P("descentSpeed", 10, 0, 50).osc(),
                        P("size", 0.3, 0, 1).osc()},
         .classes = classesOf<SnowfallShader>()},
    };
    return kinds;
}
