// The camera source, fed by a test frame source: frames through the transform block, reopening on
// a device change, failing cleanly without a camera, and its JSON form.
#include "engine/model/Constants.h"
#include "engine/nodes/SharedTextureRegistry.h"
#include "engine/sources/WebcamSource.h"
#include "tests/engine/sources/SourceTestSupport.h"

namespace {

using namespace sourcetest;

// Frames of one colour, a new one on every update while it is open.
class SolidFrames : public ofBaseVideoGrabber {
public:
    // Camera B with id 1 is listed before camera A with id 0, so a source that copied the list in
    // the order given would fail the check on deviceNames, which expects A first.
    std::vector<ofVideoDevice> listDevices() const override {
        ofVideoDevice b;
        b.id = 1;
        b.deviceName = "B camera";
        ofVideoDevice a;
        a.id = 0;
        a.deviceName = "A camera";
        return {a, b};
    }
    // Every call counts and is recorded, even one that fails, so a test can tell how often the
    // source tried to open a device. Ids up to 1 open; device 7, for example, returns false and
    // leaves open false.
    bool setup(int deviceId, int width, int height, int frameRate) override {
        ++setups;
        lastDevice = deviceId;
        lastSize = {width, height};
        lastFrameRate = frameRate;
        open = deviceId <= 1;
        return open;
    }
    void close() override { open = false; }
    // Freshness is worked out anew on each update. While closed or paused the method returns
    // before touching pixels, so getPixels still gives the last picture although isFrameNew is
    // false.
    void update() override {
        fresh = open && !paused;
        if (!fresh) return;
        pixels.allocate(static_cast<size_t>(lastSize.first), static_cast<size_t>(lastSize.second), OF_PIXELS_RGBA);
        pixels.setColor(color);
    }
    bool isFrameNew() const override { return fresh; }
    bool isInitialized() const override { return open; }
    const ofPixels& getPixels() const override { return pixels; }

    int setups = 0;
    // Stays -1 until the first setup, a value no test asks for.
    int lastDevice = -1;
    int lastFrameRate = 0;
    std::pair<int, int> lastSize{0, 0};
    bool open = false;
    bool fresh = false;
    // Keeps the device open but stops new frames, which separates "no new frame" from "camera
    // closed".
    bool paused = false;
    ofColor color{0, 0, 255, 255};
    ofPixels pixels;
};

class WebcamSourceTest : public SourceTest {
protected:
    // The frames are attached before the source is added to the service, and by the time this
    // returns they have been set up exactly once. Tests count reopenings from that 1.
    std::pair<std::shared_ptr<WebcamSource>, std::shared_ptr<SolidFrames>> addCamera(int device = 0) {
        auto source = std::dynamic_pointer_cast<WebcamSource>(
            sources().makeWebcamSource("Webcam", device, "camera", nlohmann::json(0), {}));
        auto frames = std::make_shared<SolidFrames>();
        source->grabber.setGrabber(frames);
        sources().addVideoSource(source, source->id(), nlohmann::json(0));
        // The grabber and the test share the same frames object, so changing its colour or pausing
        // it later affects the running source.
        return {source, frames};
    }
};

TEST_F(WebcamSourceTest, FramesGoThroughTheTransformBlock) {
    auto [source, frames] = addCamera();
    EXPECT_EQ(frames->setups, 1);
    EXPECT_EQ(frames->lastSize, (std::pair<int, int>{Width, Height}));
    EXPECT_EQ(frames->lastFrameRate, 30);
    EXPECT_TRUE(source->grabberReady);
    EXPECT_EQ(source->deviceNames, (std::vector<std::string>{"A camera", "B camera"}));
    EXPECT_EQ(source->webcamSettings->device->getOptions(), source->deviceNames);

    // The unprocessed picture is published only once the front end asked for it.
    auto* registry = SharedTextureRegistry::getInstance();
    sources().update();
    EXPECT_EQ(registry->widthFor("sourceRaw:camera"), 0);
    registry->registerId("sourceRaw:camera");
    sources().update();
    EXPECT_EQ(registry->widthFor("sourceRaw:camera"), Width);
    EXPECT_EQ(registry->heightFor("sourceRaw:camera"), Height);
    // The registry is one shared instance, so the id is taken out again to keep it from later
    // tests.
    registry->unregisterId("sourceRaw:camera");
    // With the transform still at its defaults the blue camera picture reaches the centre of the
    // output.
    EXPECT_EQ(rgba(pixelsOf(source), Width / 2, Height / 2), (std::array<int, 4>{0, 0, 255, 255}));
    ASSERT_TRUE(source->rawFbo);
    EXPECT_EQ(static_cast<int>(source->rawFbo->getWidth()), Width);

    // Scale 0.5 in "Standard": the picture covers the top-left quarter over transparency.
    source->webcamSettings->transform->scale->setValue(0.5f);
    frames->color = ofColor(255, 0, 0, 255);
    sources().update();
    const ofPixels placed = pixelsOf(source);
    // At half scale the picture ends at Width / 2 and Height / 2, so (10, 10) lies inside it.
    EXPECT_EQ(rgba(placed, 10, 10), (std::array<int, 4>{255, 0, 0, 255}));
    // This point lies outside the scaled picture. Only alpha is compared, as 0 is what tells the
    // transparent background from the picture.
    EXPECT_EQ(rgba(placed, Width - 10, Height - 10)[3], 0);

    // No new camera frame: the output keeps its picture.
    frames->paused = true;
    frames->color = ofColor(0, 255, 0, 255);
    // The paused frames never paint the green, so red here shows that the output was neither
    // cleared nor left empty when no frame arrived.
    sources().update();
    EXPECT_EQ(rgba(pixelsOf(source), 10, 10), (std::array<int, 4>{255, 0, 0, 255}));
}

TEST_F(WebcamSourceTest, ADeviceChangeReopensOnTheNextTick) {
    auto [source, frames] = addCamera();
    source->webcamSettings->device->setIntValue(1);
    // Setting the parameter alone opens nothing; the update notices that it differs from
    // currentDevice. The count goes from 1 to 2, and the second update must leave it there.
    sources().update();
    EXPECT_EQ(frames->setups, 2);
    EXPECT_EQ(frames->lastDevice, 1);
    EXPECT_EQ(source->currentDevice, 1);
    sources().update();
    EXPECT_EQ(frames->setups, 2);
    // A device that cannot be opened: tried once, then left until "Device" changes again.
    source->webcamSettings->device->setIntValue(7);
    sources().update();
    sources().update();
    // Two updates ran with device 7. A source that retried on every tick would have reached 4.
    EXPECT_EQ(frames->setups, 3);
    EXPECT_FALSE(source->grabberReady);
}

TEST_F(WebcamSourceTest, WithoutACameraTheSourceStaysNotReady) {
    auto source = std::dynamic_pointer_cast<WebcamSource>(
        sources().makeWebcamSource("Webcam", 0, "no-camera", nlohmann::json(0), {}));
    sources().addVideoSource(source, source->id(), nlohmann::json(0));
    // No frames are attached to the grabber here. Several ticks show that the failed opening stays
    // harmless and that nothing gets allocated later.
    for (int i = 0; i < 3; ++i) sources().update();
    EXPECT_FALSE(source->grabberReady);
    EXPECT_FALSE(source->outputFbo->isAllocated());
    // The two buffers differ when there is no picture: outputFbo exists but is unallocated, while
    // rawFbo is still null.
    EXPECT_FALSE(source->rawFbo);
}

TEST_F(WebcamSourceTest, SettingsAndJsonRoundTrip) {
    auto [source, frames] = addCamera(1);
    std::vector<std::string> names;
    for (const auto& p : source->webcamSettings->parameters) names.push_back(p->name);
    // Vectors compare position by position, so this fixes the order of the parameters as well as
    // their names. A new parameter has to be added here in its place.
    EXPECT_EQ(names, (std::vector<std::string>{"width", "height", "start", "end", "Device", "Min X", "Max X", "Min Y",
                                               "Max Y", "Scale", "Scale From Center", "X", "Y", "Mode", "Center",
                                               "Vertical Flip", "Horizontal Flip", "Background Enabled",
                                               "Background Color"}));
    EXPECT_EQ(source->webcamSettings->oscillators.size(), 7u);
    EXPECT_EQ(source->settings(), source->webcamSettings);
    EXPECT_EQ(source->webcamSettings->device->intValue.load(), 1);

    source->webcamSettings->transform->mode->setIntValue(PlacementFit);
    const nlohmann::json saved = source->serialize();
    // The keys are in alphabetical order because nlohmann::json keeps object members sorted.
    EXPECT_EQ(keysOf(saved), (std::vector<std::string>{"id", "settings", "sourceName", "videoSourceType", "x", "y"}));
    EXPECT_EQ(saved["videoSourceType"], 0);
    // Starting over before the load means that the lookup by id must find the source built from
    // the JSON.
    reset();
    ASSERT_TRUE(sources().loadVideoSource(saved));
    auto loaded = std::dynamic_pointer_cast<WebcamSource>(sources().videoSourceForId("camera"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->webcamSettings->transform->mode->intValue.load(), PlacementFit);
    EXPECT_EQ(loaded->webcamSettings->device->intValue.load(), 1);

    WebcamSource bare("bare", "Webcam");
    // Two kinds of bad input end differently: an object that lacks the other keys lets the
    // type_error out, while an array is reported on stdout and does not throw.
    EXPECT_THROW(bare.deserialize(nlohmann::json{{"sourceName", "Webcam"}}), nlohmann::json::type_error);
    testing::internal::CaptureStdout();
    bare.deserialize(nlohmann::json::array());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error hydrating WebcamSource from json\n");
}

}  // namespace
