#pragma once
// Shared pieces of the graph tests: a GL fixture that renders small frames and starts every test
// with an empty graph, a solid-colour video source and a test shader kind that records its runs.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/graph/CommandService.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/nodes/Connection.h"
#include "engine/nodes/FeedbackSource.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/settings/ShaderSettings.h"
#include "engine/sources/VideoSource.h"
#include "engine/sources/VideoSourceService.h"
#include "engine/workspace/ConfigService.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "tests/support/GlTestContext.h"

namespace graphtest {

constexpr int Width = 32;
constexpr int Height = 18;

// Captures what the graph prints on the standard output during its lifetime.
class StdoutCapture {
public:
    StdoutCapture() { testing::internal::CaptureStdout(); }
    ~StdoutCapture() {
        if (!taken_) testing::internal::GetCapturedStdout();
    }
    std::string text() {
        taken_ = true;
        return testing::internal::GetCapturedStdout();
    }

private:
    bool taken_ = false;
};

// A source that fills its frame with one colour (components 0..255) on every update.
class ColorSource : public VideoSource {
public:
    ColorSource(const std::string& id, std::array<int, 4> rgba) : VideoSource(id, "Color", VideoSource_Icon), color(rgba) {}
    void setup() override {
        auto* layout = LayoutStateService::getInstance();
        outputFbo->allocate(static_cast<int>(layout->outputWidth()), static_cast<int>(layout->outputHeight()), GL_RGBA);
        update();
    }
    void update() override {
        outputFbo->begin();
        ofClear(color[0], color[1], color[2], color[3]);
        outputFbo->end();
    }
    std::array<int, 4> color;
};

// Settings of the test shader kind: one listed float "amount".
class ProbeSettings : public ShaderSettings {
public:
    ProbeSettings(const std::string& id, const nlohmann::json& document)
        : ShaderSettings(id, document, "Probe"), amount(makeParameter("amount", 0.5f, 0.0f, 1.0f)) {
        parameters.push_back(amount);
        applyAndRegister(document);
    }
    std::shared_ptr<Parameter> amount;
};

// A shader that records each shade call in a shared journal and paints its canvas one colour.
class ProbeShader : public Shader {
public:
    ProbeShader(const std::string& id, std::array<int, 4> paint, std::vector<std::string>* journal,
                bool always = false)
        : Shader(new ProbeSettings(id, nlohmann::json(0))), paint(paint), journal(journal), always(always) {}
    int inputCount() override { return 2; }
    bool alwaysShade() override { return always; }
    void shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) override {
        if (journal) journal->push_back(shaderId);
        canvas->begin();
        ofClear(paint[0], paint[1], paint[2], paint[3]);
        canvas->end();
    }
    std::array<int, 4> paint;
    std::vector<std::string>* journal;
    bool always;
};

// RGBA of one pixel of a frame buffer.
inline std::array<int, 4> pixelAt(const ofFbo& fbo, int x, int y) {
    ofPixels pixels;
    fbo.readToPixels(pixels);
    auto c = pixels.getColor(static_cast<size_t>(x), static_cast<size_t>(y));
    return {c.r, c.g, c.b, c.a};
}

// Every test starts with an empty graph and history, small frames and the GL context current.
class GraphTest : public veloran::test::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        std::filesystem::create_directories(ConfigService::appFolderPath());
        LayoutStateService::getInstance()->setCustomResolution(Width, Height);
        reset();
    }
    void TearDown() override {
        reset();
        GlTest::TearDown();
    }
    static void reset() {
        CommandService::getInstance().clear();
        CommandService::getInstance().clipboard.clear();
        ShaderChainerService::getInstance()->clear();
        VideoSourceService::getInstance()->clear();
        ShaderChainerService::getInstance()->clearOnDisconnect = true;
    }
    ShaderChainerService& chainer() { return *ShaderChainerService::getInstance(); }

    std::shared_ptr<ColorSource> addSource(std::array<int, 4> color = {255, 0, 0, 255}) {
        auto source = std::make_shared<ColorSource>(generateId(), color);
        VideoSourceService::getInstance()->addVideoSource(source, source->id(), nlohmann::json(0));
        return source;
    }
    std::shared_ptr<ProbeShader> addProbe(std::array<int, 4> paint = {0, 0, 255, 255}, bool always = false) {
        auto probe = std::make_shared<ProbeShader>(generateId(), paint, &journal, always);
        chainer().addShader(probe);
        return probe;
    }
    std::shared_ptr<Connection> connect(const std::shared_ptr<Connectable>& from, const std::shared_ptr<Connectable>& to,
                                        int inputSlot = 0, int outputSlot = 0) {
        const int type = from->connectableType() == ConnectableType_Source ? 1 : 0;
        return chainer().makeConnection(from, to, type, outputSlot, inputSlot, false);
    }
    static std::string generateId();

    std::vector<std::string> journal;
};

}  // namespace graphtest
