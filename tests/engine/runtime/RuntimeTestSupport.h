#pragma once
// Shared pieces of the runtime tests: a fixture that starts the engine once per process (its
// hidden window and services) and leaves it stopped with its context on the test's thread, a
// source that paints its own frame count into its picture, and a second OpenGL context that
// shares objects with the engine's, the way a front-end window does.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/EngineLoop.h"
#include "engine/runtime/bridge/BridgeSupport.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "engine/sources/VideoSource.h"
#include "platform/kit/ofAppGLFWWindow.h"
#include "platform/kit/ofGLUtils.h"

namespace runtimetest {

constexpr int Width = 48;
constexpr int Height = 27;

// Paints its frame in one colour that encodes how often it was updated: red = count & 255,
// green = (count >> 8) & 255, blue = 0x80. Updated once per tick by the video source service,
// which raises the frame serial after each update, so the picture of serial n encodes n.
class CountingSource : public VideoSource {
public:
    explicit CountingSource(const std::string& id) : VideoSource(id, "Counting", VideoSource_Icon) {}
    void setup() override;
    void update() override;
    std::atomic<int> updates{0};
    std::function<void()> onUpdate;  // called after each picture, on the engine thread
};

// The count a picture of CountingSource encodes; -1 when the pixel is not such a picture.
int decodeCount(const std::array<uint8_t, 4>& rgba);

// Engine started once per process; every test begins with the engine stopped, its context current
// on the test's thread, an empty graph and small frames, and ends the same way.
class EngineTest : public ::testing::Test {
public:
    static EngineLoop& loop() { return *EngineLoop::getInstance(); }
    // Makes a counting source and registers it (on the engine thread when it runs).
    static std::string addCountingSource();
    // Makes a shader of the type through the graph factory and registers it; "" when none is made.
    static std::string addShaderOfType(int shaderType);
    static bool connect(const std::string& fromId, const std::string& toId);
    // Empties the graph and the undo history, on the engine thread when it runs.
    static void resetGraph();

protected:
    void SetUp() override;
    void TearDown() override;
};

// A hidden window whose context shares objects with the engine's (made on the main thread).
class SharedContext {
public:
    SharedContext();
    explicit operator bool() const { return window_ != nullptr; }
    void makeCurrent() const;

private:
    std::shared_ptr<ofAppGLFWWindow> window_;
};

// Reads a texture through a frame buffer of the current context (RGBA, row 0 = top).
std::vector<uint8_t> readTexture(unsigned int texture, int width, int height);
// Reads the id's current shared picture with the bridge's read calls in the current context;
// empty when the id has no surface. `serial` receives the picture's frame serial.
std::vector<uint8_t> readShared(const std::string& id, int64_t* serial = nullptr, uint64_t* generation = nullptr);

// The pixel at (x, y) of an RGBA picture read with readTexture.
std::array<uint8_t, 4> pixelOf(const std::vector<uint8_t>& rgba, int width, int x, int y);

}  // namespace runtimetest
