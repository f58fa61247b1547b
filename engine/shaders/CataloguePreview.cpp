/*
 * Makes a throwaway shader of one kind, lets it shade a single frame into a fresh canvas and hands
 * back just the canvas. The shader is released on the way out whether or not it drew. Both
 * functions need a current OpenGL context, and a null result stands for no picture.
 */
#include "engine/shaders/CataloguePreview.h"

#include <exception>

#include <nlohmann/json.hpp>

#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderKind.h"
#include "engine/model/Identifiers.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofLog.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

std::shared_ptr<ofFbo> makeCataloguePreviewFrame() {
    if (!glfwGetCurrentContext()) return nullptr;
    auto frame = std::make_shared<ofFbo>();
    frame->allocate(CataloguePreviewWidth, CataloguePreviewHeight, GL_RGBA);
    frame->begin();
    ofClear(0, 0, 0, 0);
    frame->end();
    return frame;
}

std::shared_ptr<ofFbo> renderCataloguePreview(int shaderType, const std::shared_ptr<ofFbo>& input, bool darken) {
    if (!input || !canMakeShaderOfKind(shaderType)) return nullptr;
    auto canvas = makeCataloguePreviewFrame();
    if (!canvas) return nullptr;
    std::shared_ptr<Shader> shader;
    // Set only once shade has returned. After an exception the code still reaches the release
    // below, and the canvas, perhaps half drawn, is then dropped instead of returned.
    bool drawn = false;
    try {
        shader = makeShaderOfKind(shaderType, generateUUID(), nlohmann::json(0));
        if (shader) {
            shader->allocateFbos(CataloguePreviewWidth, CataloguePreviewHeight);
            shader->setup();
            shader->shade(input, canvas);
            drawn = true;
        }
    } catch (const std::exception& error) {
        ofLogError("CataloguePreview") << "shader type " << shaderType << " failed to preview: " << error.what();
    } catch (...) {
        ofLogError("CataloguePreview") << "shader type " << shaderType << " failed to preview";
    }
    // Stays outside the try, so a shader that threw in setup or shade is released too. It is null
    // when the factory itself threw or gave nothing.
    if (shader) {
        // The preview's node never joins the graph: unregister what its settings registered.
        shader->releaseFbos();
        releaseShaderValues(*shader);
    }
    if (!drawn) return nullptr;
    if (darken) {
        canvas->begin();
        ofPushStyle();
        ofSetColor(0, 0, 0, 128);
        ofDrawRectangle(0, 0, CataloguePreviewWidth, CataloguePreviewHeight);
        ofPopStyle();
        canvas->end();
    }
    return canvas;
}
