/*
 * Builds small engine graphs for tests and reads the resulting pictures back as bytes. Ids
 * returned by the add helpers feed connect, and the graph edits here go through
 * bridge::runOnEngineThread. A picture travels from CountingSource::update through a shared
 * surface to readShared, then pixelOf and decodeCount turn one pixel back into a count. Reading
 * needs an OpenGL context current on the calling thread that shares objects with the engine's.
 */
#include "tests/engine/runtime/RuntimeTestSupport.h"

#include <nlohmann/json.hpp>

#include "engine/graph/CommandService.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/model/Identifiers.h"
#include "engine/nodes/Connection.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/shaders/Shader.h"
#include "engine/sources/VideoSourceService.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"

namespace runtimetest {

void CountingSource::setup() {
    auto* layout = LayoutStateService::getInstance();
    const int w = static_cast<int>(layout->outputWidth());
    const int h = static_cast<int>(layout->outputHeight());
    outputFbo->allocate(w, h, GL_RGBA);
}

void CountingSource::update() {
    // The first picture encodes 1, and the local copy keeps both channels on the same value.
    const int count = ++updates;
    outputFbo->begin();
    // Count 300 paints red 44 and green 1, which decodes as 44 | (1 << 8) = 300. Only 16 bits are
    // kept, so 65536 paints like 0.
    ofClear(static_cast<float>(count & 255), static_cast<float>((count >> 8) & 255), 128.f, 255.f);
    outputFbo->end();
    if (onUpdate) onUpdate();
}

int decodeCount(const std::array<uint8_t, 4>& rgba) {
    // Blue and alpha act as a marker: a transparent pixel of four zeros gives -1 instead of
    // passing for count 0.
    if (rgba[2] != 128 || rgba[3] != 255) return -1;
    return rgba[0] | (rgba[1] << 8);
}

void EngineTest::SetUp() {
    ASSERT_TRUE(vlr_initialize()) << "the engine did not start: run the runtime tests under xvfb-run -a";
    // A context can be current on only one thread at a time, so the engine thread has to stop
    // before this thread takes it.
    loop().stop();
    loop().makeContextCurrent();
    LayoutStateService::getInstance()->setCustomResolution(Width, Height);
    resetGraph();
}

void EngineTest::TearDown() {
    // A test may end with the engine thread running or another context current, so both are put
    // right before the graph is emptied.
    loop().stop();
    loop().makeContextCurrent();
    resetGraph();
}

std::string EngineTest::addCountingSource() {
    return bridge::runOnEngineThread(
        [] {
            auto source = std::make_shared<CountingSource>(generateUUID());
            VideoSourceService::getInstance()->addVideoSource(source, source->id(), nlohmann::json(0));
            return source->id();
        },
        std::string());
}

std::string EngineTest::addShaderOfType(int shaderType) {
    return bridge::runOnEngineThread(
        [shaderType] {
            auto* chainer = ShaderChainerService::getInstance();
            auto shader = chainer->makeShader(shaderType, generateUUID(), nlohmann::json(0));
            if (!shader) return std::string();
            chainer->addShader(shader);
            return shader->shaderId;
        },
        std::string());
}

bool EngineTest::connect(const std::string& fromId, const std::string& toId) {
    return bridge::runOnEngineThread(
        [&] {
            // The origin may be a source or a shader, but the target is looked up among shaders
            // only, so a source id as toId gives false.
            std::shared_ptr<Connectable> from = VideoSourceService::getInstance()->videoSourceForId(fromId);
            if (!from) from = ShaderChainerService::getInstance()->shaderForId(fromId);
            std::shared_ptr<Connectable> to = ShaderChainerService::getInstance()->shaderForId(toId);
            if (!from || !to) return false;
            const int type = from->connectableType() == ConnectableType_Source ? 1 : 0;
            return ShaderChainerService::getInstance()->makeConnection(from, to, type, 0, 0, false) != nullptr;
        },
        false);
}

void EngineTest::resetGraph() {
    bridge::runOnEngineThread([] {
        CommandService::getInstance().clear();
        CommandService::getInstance().clipboard.clear();
        ShaderChainerService::getInstance()->clear();
        VideoSourceService::getInstance()->clear();
    });
}

SharedContext::SharedContext() {
    ofGLFWWindowSettings settings;
    settings.setSize(16, 16);
    settings.visible = false;
    settings.shareContextWith = EngineLoop::getInstance()->engineWindow();
    window_ = std::dynamic_pointer_cast<ofAppGLFWWindow>(ofCreateWindow(settings));
    // Callers must therefore call makeCurrent before reading through this context.
    ofAppGLFWWindow::clearCurrent();  // ofCreateWindow left the new context current here
}

void SharedContext::makeCurrent() const {
    if (window_) window_->makeCurrent();
}

std::vector<uint8_t> readTexture(unsigned int texture, int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    GLuint fbo = 0;
    // Framebuffer objects are not shared between contexts as textures are, so each call makes its
    // own.
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    return pixels;
}

std::vector<uint8_t> readShared(const std::string& id, int64_t* serial, uint64_t* generation) {
    VLRSharedSurface* surface = vlr_get_shared_texture_surface(id.c_str());
    if (!surface) return {};
    std::vector<uint8_t> pixels;
    VLRSharedFrame frame{};
    // When no read can begin, the result is empty and serial and generation keep their old values;
    // the surface is released either way.
    if (vlr_shared_surface_begin_read(surface, &frame)) {
        // The pixels are copied to memory before the read ends, so the result doesn't depend on
        // the surface afterwards.
        pixels = readTexture(frame.texture, frame.width, frame.height);
        vlr_shared_surface_end_read(surface, &frame);
        if (serial) *serial = frame.frameSerial;
        if (generation) *generation = frame.generation;
    }
    vlr_release_shared_surface(surface);
    return pixels;
}

std::array<uint8_t, 4> pixelOf(const std::vector<uint8_t>& rgba, int width, int x, int y) {
    // At width 48, pixel (47, 26) starts at (26 * 48 + 47) * 4 = 5180, the last four of a 48 x 27
    // picture's 5184 bytes. The caller must rule out an empty picture first.
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

}  // namespace runtimetest
