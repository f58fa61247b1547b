#pragma once
// Shared pieces of the source tests: a GL fixture with a small output frame that starts every test
// with no sources, pixel helpers and a test effect that records its runs.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/graph/CommandService.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/persistence/FontService.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/settings/ShaderSettings.h"
#include "engine/sources/VideoSource.h"
#include "engine/sources/VideoSourceService.h"
#include "engine/workspace/ConfigService.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "tests/support/GlTestContext.h"

namespace sourcetest {

constexpr int Width = 128;
constexpr int Height = 72;

// The keys of a JSON object, sorted.
inline std::vector<std::string> keysOf(const nlohmann::json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

inline std::array<int, 4> rgba(const ofPixels& pixels, int x, int y) {
    auto c = pixels.getColor(static_cast<size_t>(x), static_cast<size_t>(y));
    return {c.r, c.g, c.b, c.a};
}

// The smallest rectangle (x0, y0, x1, y1 exclusive) holding every pixel whose alpha exceeds the
// threshold; all -1 when there is none.
inline std::array<int, 4> inkBox(const ofPixels& pixels, int alphaThreshold = 0) {
    std::array<int, 4> box{-1, -1, -1, -1};
    for (int y = 0; y < static_cast<int>(pixels.getHeight()); ++y)
        for (int x = 0; x < static_cast<int>(pixels.getWidth()); ++x) {
            if (rgba(pixels, x, y)[3] <= alphaThreshold) continue;
            if (box[0] < 0) box = {x, y, x + 1, y + 1};
            box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1), std::max(box[3], y + 1)};
        }
    return box;
}

// A file of this test run's scratch folder.
inline std::string scratchPath(const std::string& name) {
    auto folder = std::filesystem::temp_directory_path() / "sources";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

// Settings of the test effect: the parameters a source's chain gives defaults to.
class EffectSettings : public ShaderSettings {
public:
    EffectSettings(const std::string& id, const std::vector<std::string>& names)
        : ShaderSettings(id, nlohmann::json(0), "Effect") {
        for (const auto& name : names) parameters.push_back(makeParameter(name, 0.0f, 0.0f, 1.0f));
    }
};

// A test effect: records its type in a journal and draws its input tinted by `tint` (0..255).
class RecordingEffect : public Shader {
public:
    RecordingEffect(int effectType, std::vector<int>* journal, std::array<int, 3> tint,
                    const std::vector<std::string>& parameterNames = {})
        : Shader(new EffectSettings("effect-" + std::to_string(effectType), parameterNames)),
          effectType(effectType),
          journal(journal),
          tint(tint) {}
    int type() override { return effectType; }
    int inputCount() override { return 1; }
    void shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) override {
        if (journal) journal->push_back(effectType);
        canvas->begin();
        ofSetColor(tint[0], tint[1], tint[2]);
        frame->draw(0, 0, canvas->getWidth(), canvas->getHeight());
        ofSetColor(255);
        canvas->end();
    }
    int effectType;
    std::vector<int>* journal;
    std::array<int, 3> tint;
};

// Every test starts with the GL context current, a small output frame, no sources and an empty
// history; the editor fonts are listed once.
class SourceTest : public veloran::test::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        std::filesystem::create_directories(ConfigService::appFolderPath());
        if (FontService::getInstance()->editorFonts.empty()) FontService::getInstance()->loadEditorFonts();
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
    }
    static VideoSourceService& sources() { return *VideoSourceService::getInstance(); }
    static ofPixels pixelsOf(const std::shared_ptr<VideoSource>& source) { return read(*source->outputFbo); }
};

}  // namespace sourcetest
