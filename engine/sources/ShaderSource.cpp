#include "engine/sources/ShaderSource.h"

#include <nlohmann/json.hpp>

#include "engine/model/ParameterService.h"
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
    ofSetColor(255);
}

}  // namespace

ShaderSource::ShaderSource(std::string id, int shaderSourceType)
    : VideoSource(std::move(id), shaderSourceTypeName(shaderSourceType), VideoSource_Shader),
      shaderSourceType(shaderSourceType),
      canvasFbo(std::make_shared<ofFbo>()) {
    makeShader();
}

ShaderSource::~ShaderSource() = default;

void ShaderSource::makeShader() {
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
    const auto [width, height] = outputPixelSize();
    outputFbo->allocate(width, height, GL_RGBA);
    scratchFbo->allocate(width, height, GL_RGBA);
    fillOpaqueBlack(*outputFbo, outputFbo->getWidth(), outputFbo->getHeight());
    canvasFbo->allocate(width, height, GL_RGBA);
    fillOpaqueBlack(*canvasFbo, outputFbo->getWidth(), outputFbo->getHeight());
}

void ShaderSource::update() {
    if (!matchesOutputSize(*outputFbo)) setup();
    if (!outputFbo->isAllocated() || !canvasFbo->isAllocated() || outputFbo->getTexture().getId() == 0 ||
        canvasFbo->getTexture().getId() == 0)
        return;
    canvasFbo->begin();
    ofClear(0, 0, 0, 0);
    canvasFbo->end();
    if (shader) {
        shader->shade(outputFbo, canvasFbo);
        if (shader->shaderSettings) {
            auto* parameters = ParameterService::getInstance();
            for (const auto& parameter : shader->shaderSettings->parameters) parameters->markParameterInUse(parameter);
        }
    }
    outputFbo->begin();
    ofClear(0, 0, 0, 0);
    canvasFbo->draw(0, 0, outputFbo->getWidth(), outputFbo->getHeight());
    outputFbo->end();
}

bool ShaderSource::carriesState() { return shader && shader->carriesState(); }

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
    if (scratchFbo) scratchFbo->clear();
    if (canvasFbo) canvasFbo->clear();
    if (shader) shader->releaseFbos();
}
