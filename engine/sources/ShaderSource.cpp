/*
 * Renders a generator shader into a scratch canvas and copies the picture into the source's output
 * frame on every update. The update first compares the frame with the size wanted for this tick
 * and, on a difference, reallocates the frame or runs the whole setup, then draws and marks the
 * generator's parameters as in use. The output frame is also the generator's input, so it hands
 * the previous picture on to the next pass. Without a generator the source still delivers a frame,
 * fully transparent.
 */
#include "engine/sources/ShaderSource.h"

#include <nlohmann/json.hpp>

#include "engine/model/ParameterService.h"
#include "engine/nodes/NodeDemand.h"
#include "engine/nodes/ScratchFrames.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/settings/ShaderSettings.h"
#include "engine/sources/ShaderSourceTypes.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"

namespace {

void fillOpaqueBlack(ofFbo& fbo, float width, float height) {
    fbo.begin();
    ofSetColor(0, 0, 0, 255);
    ofDrawRectangle(0, 0, width, height);
    fbo.end();
    // The draw colour is shared state that tints what is drawn later, so black must not be left
    // behind.
    ofSetColor(255);
}

}  // namespace

ShaderSource::ShaderSource(std::string id, int shaderSourceType)
    : VideoSource(std::move(id), shaderSourceTypeName(shaderSourceType), VideoSource_Shader),
      shaderSourceType(shaderSourceType) {
    makeShader();
}

ShaderSource::~ShaderSource() = default;

void ShaderSource::makeShader() {
    // A null result leaves the member as it was, so the other methods test it before use.
    if (auto generator = makeSourceGenerator(shaderSourceType)) shader = std::move(generator);
}

std::shared_ptr<Settings> ShaderSource::settings() {
    if (!shader) return nullptr;
    return shader->shaderSettings;
}

void ShaderSource::drawSettings() {
    if (shader) shader->drawSettings();
}

void ShaderSource::setup() {
    if (shader) shader->setup();
    allocateOutput();
}

std::pair<int, int> ShaderSource::drawnSize() const {
    const auto [width, height] = outputPixelSize();
    return NodeDemand::getInstance()->frameSize(*this, width, height);
}

void ShaderSource::allocateOutput() {
    const auto [width, height] = drawnSize();
    outputFbo->allocate(width, height, GL_RGBA);
    // The contents of a new texture are undefined, and the next pass reads this frame as its
    // input, so it has to be filled before drawing.
    fillOpaqueBlack(*outputFbo, outputFbo->getWidth(), outputFbo->getHeight());
}

bool ShaderSource::drawGenerator() {
    if (!outputFbo->isAllocated() || outputFbo->getTexture().getId() == 0) return false;
    const auto canvas = ScratchFrames::shared().take(static_cast<int>(outputFbo->getWidth()),
                                                     static_cast<int>(outputFbo->getHeight()));
    if (!canvas || canvas->getTexture().getId() == 0) return false;
    // Each frame is cleared only where what is drawn over it may leave a pixel as it was or blend
    // with it: the canvas unless the pass covers it, the output unless the canvas is opaque.
    const Shader::Coverage coverage = shader ? shader->canvasCoverage(*outputFbo, *canvas) : Shader::Coverage::partial;
    if (coverage == Shader::Coverage::partial) {
        canvas->begin();
        ofClear(0, 0, 0, 0);
        canvas->end();
    }
    // The pass reads the previous output here, so the output may be cleared only afterwards.
    if (shader) shader->shade(outputFbo, canvas);
    outputFbo->begin();
    if (coverage != Shader::Coverage::opaque) ofClear(0, 0, 0, 0);
    canvas->draw(0, 0, outputFbo->getWidth(), outputFbo->getHeight());
    outputFbo->end();
    return true;
}

void ShaderSource::update() {
    const auto size = drawnSize();
    if (!outputFbo->isAllocated() || static_cast<int>(outputFbo->getWidth()) != size.first ||
        static_cast<int>(outputFbo->getHeight()) != size.second) {
        // With an output of 1920 x 1080 drawn at 960 x 540, this is true and only the frame is
        // resized. Back at 1920 x 1080 it is false, but reducedLast is still true, so again only
        // the frame changes. A later output of 1280 x 720 finds both false and runs the full
        // setup.
        const bool reduced = size != outputPixelSize();
        // Drawn reduced, or back at full size from there: only the frame changes size (the kinds
        // that may draw reduced set up nothing by size).
        if (reduced || reducedLast) allocateOutput();
        else setup();
        reducedLast = reduced;
    }
    // Parameters are marked only after a successful draw, so a tick without a usable frame or
    // canvas leaves them unmarked.
    if (!drawGenerator() || !shader || !shader->shaderSettings) return;
    auto* parameters = ParameterService::getInstance();
    for (const auto& parameter : shader->shaderSettings->parameters) parameters->markParameterInUse(parameter);
}

bool ShaderSource::carriesState() { return shader && shader->carriesState(); }

bool ShaderSource::mayDrawReduced() { return shader && shader->mayDrawReduced() && !anyOptionalEnabled(optionalShaders); }

nlohmann::json ShaderSource::serialize() {
    const auto [px, py] = savedPosition();
    nlohmann::json j = {{"videoSourceType", static_cast<int>(VideoSource_Shader)},
                        {"shaderSourceType", shaderSourceType},
                        {"id", sourceId},
                        {"x", px},
                        {"y", py}};
    if (shader && shader->shaderSettings) j["shader"] = shader->shaderSettings->serialize();
    return j;
}

void ShaderSource::teardown() {
    if (outputFbo) outputFbo->clear();
    if (shader) shader->releaseFbos();
}
