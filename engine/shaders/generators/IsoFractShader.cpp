/*
 * Runs the input frame through a GPU program and leaves the picture in the canvas, with a copy in
 * the output when that is a different buffer. setup has to load the program before shade can bind
 * it. Each shade call reads the global time and the settings again, so a moved slider shows in the
 * next picture drawn.
 */
#include "engine/shaders/generators/IsoFractShader.h"

#include "engine/model/GlobalTimeParameters.h"
#include "engine/shaders/ShaderKind.h"
#include "engine/tilebrowser/CommonViews.h"
#include "platform/kit/ofFbo.h"

void IsoFractShader::setup() { shader.load("shaders/Isofractal"); }

void IsoFractShader::shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) {
    if (!frame || !canvas) return;
    canvas->begin();
    // Uniforms go to the bound program, so they are set after begin. The frame is drawn before end
    // so that its pixels pass through the program.
    shader.begin();
    shader.setUniform1f("time", GlobalTimeParameters::getInstance()->time->value);
    shader.setUniform2f("dimensions", frame->getWidth(), frame->getHeight());
    shader.setUniform1f("alpha", isoFractSettings->alpha->value);
    shader.setUniform1f("beta", isoFractSettings->beta->value);
    shader.setUniform1f("gamma", isoFractSettings->gamma->value);
    shader.setUniform1f("delta", isoFractSettings->delta->value);
    frame->draw(0, 0);
    shader.end();
    canvas->end();

    // The canvas is closed before this point because its picture is read below. Comparing the
    // pointers avoids drawing a buffer into itself.
    if (canvas == output) return;
    if (!output->isAllocated()) output->allocate(static_cast<int>(frame->getWidth()), static_cast<int>(frame->getHeight()), GL_RGBA);
    output->begin();
    canvas->draw(0, 0);
    output->end();
}

Shader::Coverage IsoFractShader::canvasCoverage(const ofFbo& frame, const ofFbo& canvas) {
    // A frame smaller than the canvas leaves part of it undrawn: 1280 x 720 on 1920 x 1080 is
    // partial whatever the program writes.
    const bool framesCanvas = frame.getWidth() == canvas.getWidth() && frame.getHeight() == canvas.getHeight();
    return framesCanvas && programWritesOnlyOpaque() ? Coverage::opaque : Coverage::partial;
}

void IsoFractShader::drawSettings() {
    CommonViews::ParameterSlider(isoFractSettings->alpha, isoFractSettings->alphaOscillator);
    CommonViews::ParameterSlider(isoFractSettings->beta, isoFractSettings->betaOscillator);
    CommonViews::ParameterSlider(isoFractSettings->gamma, isoFractSettings->gammaOscillator);
    CommonViews::ParameterSlider(isoFractSettings->delta, isoFractSettings->deltaOscillator);
}

// ---- The records ----------------------------------------------------------------------------------

std::span<const ShaderKind> isoFractKinds() {

    // Static because the returned span only views the vector and would dangle if the vector ended
    // with the call. The id equals IsoFractShader::type().
    static const std::vector<ShaderKind> kinds = {
        {.id = 91, .name = "Isofractal", .className = "IsoFract", .ownName = "Isofractal",
         .source = {.type = 39, .category = "Textured", .offered = true},
         .classes = classesOf<IsoFractShader, IsoFractSettings>(), .reducible = true},
    };
    return kinds;
}
