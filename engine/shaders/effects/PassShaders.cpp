/*
 * Renders the three kinds that need more than one draw into the canvas, and lists their records
 * for the registry. In each shade the input frame goes through a program into an intermediate
 * buffer or the canvas, and the finished picture always ends in the canvas. Blur and VHS borrow
 * their intermediate for one call and keep no picture, while Paint owns two buffers whose content
 * carries over to the next frame. Programs are loaded in setup, which has to come before the first
 * shade. Alpha blending is off during the program passes and the caller's style is restored
 * afterwards.
 */
#include "engine/shaders/effects/PassShaders.h"

#include <imgui.h>

#include "engine/model/Parameter.h"
#include "engine/nodes/ScratchFrames.h"
#include "engine/shaders/KindSupport.h"
#include "engine/shaders/ShaderKind.h"
#include "engine/tilebrowser/CommonViews.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofTexture.h"

namespace {

// A frame buffer of the frame's size (each truncated to whole pixels), RGBA, no multisampling.
void allocateLike(ofFbo& fbo, const ofFbo& frame) {
    fbo.allocate(static_cast<int>(frame.getWidth()), static_cast<int>(frame.getHeight()), GL_RGBA);
}

// A scratch frame of the frame's size for one pass.
std::shared_ptr<ofFbo> scratchLike(const ofFbo& frame) {
    // The result can be null, so callers test it before drawing.
    return ScratchFrames::shared().take(static_cast<int>(frame.getWidth()), static_cast<int>(frame.getHeight()));
}

// False for a buffer not yet allocated. Sizes are compared after the same truncation that
// allocateLike applies: a frame 640.5 wide gets a buffer of 640 and still matches, so it doesn't
// cause a new allocation, and a lost painting, on every frame.
bool sameSize(const ofFbo& fbo, const ofFbo& frame) {
    return fbo.isAllocated() && static_cast<int>(fbo.getWidth()) == static_cast<int>(frame.getWidth()) &&
           static_cast<int>(fbo.getHeight()) == static_cast<int>(frame.getHeight());
}

}  // namespace

// ---- Blur ----------------------------------------------------------------------------------------

DoubleBlurShader::DoubleBlurShader(ShaderSettings* settings)
    : Shader(settings), amount(requiredParameter(settings, "Amount")), brightness(requiredParameter(settings, "Brightness")) {}

void DoubleBlurShader::setup() { shader.load(shaderPath()); }

void DoubleBlurShader::shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) {
    if (!frame || !canvas) return;
    const auto passFbo = scratchLike(*frame);
    // Leaving here, before ofPushStyle, keeps the style stack balanced.
    if (!passFbo) return;
    // Read once so that both directions work with the same moment.
    const float time = globalTimeValue();
    // Sets the uniforms and draws in one go, so it must be called between shader.begin() and
    // shader.end(), with the target already begun. The dimensions are those of the source being
    // sampled, not of the target.
    auto pass = [&](const ofFbo& source, int direction) {
        shader.setUniformTexture("tex", source.getTexture(), 4);
        shader.setUniform1f("amount", amount->value.load());
        shader.setUniform1f("brightness", brightness->value.load());
        shader.setUniform1f("time", time);
        shader.setUniform2f("dimensions", source.getWidth(), source.getHeight());
        shader.setUniform1i("direction", direction);
        source.draw(0, 0);
    };
    // Each pass stores what the program gives: blended, a translucent edge would lose alpha twice.
    ofPushStyle();
    ofDisableAlphaBlending();
    passFbo->begin();
    shader.begin();
    // A borrowed frame may still hold an earlier picture, so it is emptied before the first
    // direction is drawn.
    ofClear(0, 0, 0, 0);
    pass(*frame, 0);
    shader.end();
    passFbo->end();

    canvas->begin();
    shader.begin();
    // The scratch frame is read only after its end(), since a buffer can't safely be sampled while
    // it is being drawn into.
    pass(*passFbo, 1);
    shader.end();
    canvas->end();
    ofPopStyle();
}

void DoubleBlurShader::drawSettings() { parameterSliders(shaderSettings.get(), {amount, brightness}); }

// ---- VHS -----------------------------------------------------------------------------------------

VHSShader::VHSShader(ShaderSettings* settings)
    : Shader(settings),
      amount(requiredParameter(settings, "Amount")),
      hsyncJitter(requiredParameter(settings, "Hsync Jitter")),
      chromaEmphasis(requiredParameter(settings, "Chroma Emphasis")),
      noiseIntensity(requiredParameter(settings, "Noise Intensity")),
      noiseFrequency(requiredParameter(settings, "Noise Frequency")),
      crossColorIntensity(requiredParameter(settings, "Cross Color Intensity")),
      blurIntensity(requiredParameter(settings, "Blur Intensity")),
      jitterIntensity(requiredParameter(settings, "Jitter Intensity")),
      jitterFrequency(requiredParameter(settings, "Jitter Frequency")),
      kernelBias(requiredParameter(settings, "Kernel Bias")) {}

VHSShader::~VHSShader() { secondPassShader.unload(); }

// The base class can't know of the second program, so it is unloaded here before the base releases
// its own resources. Both programs are loaded again only by setup.
void VHSShader::releaseResources() {
    secondPassShader.unload();
    Shader::releaseResources();
}

void VHSShader::setup() {
    shader.load(shaderPath());
    // The second program has a fixed path, since shaderPath() serves the main one.
    secondPassShader.load("shaders/VHS2");
}

void VHSShader::shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) {
    if (!frame || !canvas) return;
    const float fw = frame->getWidth(), fh = frame->getHeight();
    // The scratch frame follows the input: of another size, the copy back would cut the picture.
    const auto scratchFbo = scratchLike(*frame);
    if (!scratchFbo) return;
    const float time = globalTimeValue();
    // The passes and the copy back store what they draw: blended, translucent areas of the input
    // would lose alpha at every step.
    ofPushStyle();
    ofDisableAlphaBlending();

    // The canvas serves as the intermediate here: it holds the first program's result until the
    // copy at the end replaces it.
    canvas->begin();
    shader.begin();
    shader.setUniformTexture("tex", frame->getTexture(), 4);
    shader.setUniform1f("time", time);
    shader.setUniform2f("dimensions", fw, fh);
    shader.setUniform1f("chromaEmphasis", chromaEmphasis->value.load());
    shader.setUniform1f("noiseIntensity", noiseIntensity->value.load());
    shader.setUniform1f("noiseFrequency", noiseFrequency->value.load());
    shader.setUniform1f("crossColorIntensity", crossColorIntensity->value.load());
    shader.setUniform1f("amount", amount->value.load());
    frame->draw(0, 0);
    shader.end();
    canvas->end();

    // The second program reads the canvas, so it has to draw elsewhere. "amount" and "time" go to
    // both programs with the same source, so one slider drives the two together.
    scratchFbo->begin();
    secondPassShader.begin();
    secondPassShader.setUniformTexture("tex", canvas->getTexture(), 8);
    secondPassShader.setUniform1f("time", time);
    secondPassShader.setUniform1f("hsyncJitter", hsyncJitter->value.load());
    secondPassShader.setUniform2f("dimensions", fw, fh);
    secondPassShader.setUniform1f("blurIntensity", blurIntensity->value.load());
    secondPassShader.setUniform1f("jitterIntensity", jitterIntensity->value.load());
    secondPassShader.setUniform1f("jitterFrequency", jitterFrequency->value.load());
    secondPassShader.setUniform1f("kernelBias", kernelBias->value.load());
    secondPassShader.setUniform1f("amount", amount->value.load());
    canvas->draw(0, 0);
    secondPassShader.end();
    scratchFbo->end();

    // Both programs have ended, so this is a plain copy. With blending still off it replaces the
    // first pass's pixels instead of mixing with them.
    canvas->begin();
    scratchFbo->draw(0, 0);
    canvas->end();
    ofPopStyle();
}

void VHSShader::drawSettings() {
    parameterSliders(shaderSettings.get(), {amount, hsyncJitter, chromaEmphasis, noiseIntensity, noiseFrequency,
                                   crossColorIntensity, blurIntensity, jitterIntensity, jitterFrequency, kernelBias});
}

// ---- Paint ---------------------------------------------------------------------------------------

PaintShader::PaintShader(ShaderSettings* settings)
    : Shader(settings), paintFbos{std::make_shared<ofFbo>(), std::make_shared<ofFbo>()} {}

PaintShader::~PaintShader() {
    paintFbos[0].reset();
    paintFbos[1].reset();
}

void PaintShader::setup() {
    shader.load(shaderPath());
    // Loading the program also starts a new painting: the next shade empties the old one.
    clearRequested = true;
}

void PaintShader::shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) {
    if (!frame || !canvas) return;
    // Both buffers start empty at the input's size: allocation leaves whatever the memory held.
    if (!sameSize(*paintFbos[0], *frame) || !sameSize(*paintFbos[1], *frame)) {
        // Both are allocated again even if just one differs, so a change of input size discards
        // the painting. `current` can stay as it is, because both buffers are now empty.
        for (const auto& fbo : paintFbos) {
            allocateLike(*fbo, *frame);
            fbo->begin();
            ofClear(0, 0, 0, 0);
            fbo->end();
        }
    }
    // `base` holds the painting so far and `target` receives the next state. With current = 0,
    // buffer 0 is read and buffer 1 drawn; current then becomes 1, and the next frame reads 1 and
    // draws 0.
    ofFbo& base = *paintFbos[current];
    ofFbo& target = *paintFbos[1 - current];
    // Only `base` needs emptying, as `target` is cleared before every pass. The flag stays set for
    // now because the canvas step below tests it too.
    if (clearRequested) {
        base.begin();
        clearOpaqueThenTransparent();
        base.end();
    }
    // The program's result is stored as it is: blending it over itself would change its alpha.
    ofPushStyle();
    ofDisableAlphaBlending();
    target.begin();
    ofClear(0, 0, 0, 0);
    shader.begin();
    shader.setUniformTexture("newTex", frame->getTexture(), 4);
    shader.setUniformTexture("baseTex", base.getTexture(), 8);
    // Both draws run the program with the same two textures. As blending is off, the second
    // replaces the first where they overlap.
    base.draw(0, 0);
    frame->draw(0, 0);
    shader.end();
    target.end();
    ofPopStyle();
    // Swapped only once the target is finished, and before paintFbo() below, which must return the
    // buffer just drawn.
    current = 1 - current;

    canvas->begin();
    // The canvas is wiped only on a clear; on other frames the painting is drawn over what it
    // already holds, under the caller's restored blending.
    if (clearRequested) {
        clearOpaqueThenTransparent();
        frame->draw(0, 0);
        clearRequested = false;
    }
    paintFbo().draw(0, 0);
    canvas->end();
}

void PaintShader::drawSettings() {
    // Only raises the flag; the buffers are emptied in the next shade, where drawing takes place.
    if (ImGui::Button("Clear")) clearRequested = true;
}

// ---- The records ----------------------------------------------------------------------------------

std::span<const ShaderKind> passKinds() {
    using enum ParameterType;
    // Built on the first call and kept for the whole run, which the returned span relies on since
    // it only points into this vector. Each id must equal its class's type(), and the parameter
    // names must match the strings the constructors pass to requiredParameter. The numbers after a
    // name are its default, minimum and maximum: Blur's "Amount" starts at 5 within 0 to 100.
    static const std::vector<ShaderKind> kinds = {
        {.id = 101, .name = "Blur", .className = "DoubleBlur", .ownName = "DoubleBlur",
         .listings = {{ShaderCategory_Basic, 3}},
         .parameters = {P("Amount", 5, 0, 100).osc(), P("Brightness", 1, 0, 2).osc()},
         .classes = classesOf<DoubleBlurShader>()},
        {.id = 60, .name = "VHS", .className = "VHS", .listings = {{ShaderCategory_Filter, 18}},
         .parameters = {P("Amount", 1, 0, 1).osc(), P("Hsync Jitter", 0.5, 0, 1).osc(),
                        P("Chroma Emphasis", 0.5, 0, 2).osc(), P("Noise Intensity", 1, 0, 1).osc(),
                        P("Noise Frequency", 1, 1, 2).osc(), P("Cross Color Intensity", 1, 0, 2).osc(),
                        P("Blur Intensity", 1, 0, 2).osc(), P("Jitter Intensity", 1, 0, 3).osc(),
                        P("Jitter Frequency", 1, 0.5, 2).osc(), P("Kernel Bias", 0, -1, 1).osc()},
         .classes = classesOf<VHSShader>()},
        {.id = 55, .name = "Paint", .className = "Paint", .listings = {{ShaderCategory_Basic, 8}},
         .classes = classesOf<PaintShader>()},
    };
    return kinds;
}
