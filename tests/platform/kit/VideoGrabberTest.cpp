// Camera capture without a camera: listing finds nothing to open and opening fails at once.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/kit/ofVideoGrabber.h"

TEST(VideoGrabberTest, AMissingCameraFailsAtOnce) {
    ofVideoGrabber grabber;
    for (const ofVideoDevice& device : grabber.listDevices()) {
        EXPECT_GE(device.id, 0);
        EXPECT_FALSE(device.deviceName.empty());
    }
    grabber.setDeviceID(99);
    grabber.setDesiredFrameRate(30);
    EXPECT_TRUE(grabber.setPixelFormat(OF_PIXELS_RGBA));
    EXPECT_FALSE(grabber.setPixelFormat(OF_PIXELS_RGB));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(grabber.setup(64, 36));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(grabber.isInitialized());
    grabber.update();
    EXPECT_FALSE(grabber.isFrameNew());
    grabber.close();
}
