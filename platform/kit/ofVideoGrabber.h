#pragma once
// Camera capture. An ofVideoGrabber reads frames from a frame source: by default the platform's
// cameras (Video4Linux2 devices read through FFmpeg's libavdevice, opened on first use, on a
// capture thread of their own), or any other ofBaseVideoGrabber handed to setGrabber (tests use one that makes frames).
//
// update() takes the newest captured frame, when there is one, into the grabber's pixels and its
// texture (the texture needs a current GL context); isFrameNew() tells whether the last update
// brought one. Opening a camera that is missing or busy fails at once with a log line under
// "ofVideoGrabber"; nothing blocks the calling thread.
#include <memory>
#include <string>
#include <vector>

#include "platform/kit/ofGLUtils.h"
#include "platform/kit/ofPixels.h"
#include "platform/kit/ofTexture.h"

struct ofVideoDevice {
    int id = 0;                // the value setDeviceID takes
    std::string deviceName;    // the name the device reports
    std::string hardwareName;  // the device file ("/dev/video0")
    bool bAvailable = true;
};

// A source of camera frames.
class ofBaseVideoGrabber {
public:
    virtual ~ofBaseVideoGrabber() = default;
    // The devices it can open, in device-id order.
    virtual std::vector<ofVideoDevice> listDevices() const = 0;
    // Opens the device for frames of the size (RGBA) at about the frame rate; false on failure.
    virtual bool setup(int deviceId, int width, int height, int frameRate) = 0;
    virtual void close() = 0;
    // Takes the newest frame, when one arrived since the last call, into getPixels().
    virtual void update() = 0;
    virtual bool isFrameNew() const = 0;
    virtual bool isInitialized() const = 0;
    virtual const ofPixels& getPixels() const = 0;
};

// The platform's cameras through FFmpeg's Video4Linux2 input.
std::shared_ptr<ofBaseVideoGrabber> ofMakeCameraGrabber();

// FFmpeg's device library (libavdevice), which only cameras need, is opened when the first camera
// is set up, so that programs which open none never map it and the many libraries it brings.
// Opens it (`fileName`, or the one FFmpeg was built with when empty) and registers its inputs;
// returns "" once it is open, else why it could not be. After a success later calls return "" at
// once; after a failure the next call tries again. Camera setup logs the reason and fails.
std::string ofOpenCameraLibrary(const std::string& fileName = "");

class ofVideoGrabber : public ofBaseDraws, public ofBaseHasTexture {
public:
    ofVideoGrabber();
    ~ofVideoGrabber() override;
    ofVideoGrabber(const ofVideoGrabber&) = delete;
    ofVideoGrabber& operator=(const ofVideoGrabber&) = delete;

    // Replaces the frame source (closing the one in use); the next setup opens the new one.
    void setGrabber(std::shared_ptr<ofBaseVideoGrabber> grabber);
    std::shared_ptr<ofBaseVideoGrabber> getGrabber() const { return grabber_; }

    std::vector<ofVideoDevice> listDevices() const;
    void setDeviceID(int deviceId) { deviceId_ = deviceId; }
    void setDesiredFrameRate(int frameRate) { frameRate_ = frameRate; }
    // Frames are always RGBA; other formats are refused.
    bool setPixelFormat(ofPixelFormat format) { return format == OF_PIXELS_RGBA; }
    bool setup(int width, int height, bool useTexture = true);
    void close();
    void update();
    bool isFrameNew() const { return frameNew_; }
    bool isInitialized() const { return grabber_ && grabber_->isInitialized(); }
    const ofPixels& getPixels() const { return pixels_; }

    float getWidth() const override { return float(pixels_.getWidth()); }
    float getHeight() const override { return float(pixels_.getHeight()); }
    ofTexture& getTexture() override { return texture_; }
    const ofTexture& getTexture() const override { return texture_; }
    using ofBaseDraws::draw;
    void draw(float x, float y, float w, float h) const override;

private:
    std::shared_ptr<ofBaseVideoGrabber> grabber_;
    ofPixels pixels_;
    ofTexture texture_;
    int deviceId_ = 0;
    int frameRate_ = 30;
    bool useTexture_ = true;
    bool frameNew_ = false;
};
