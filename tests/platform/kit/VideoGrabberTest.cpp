// Camera capture without a camera: listing finds nothing to open and opening fails at once; the
// device library that cameras need is opened on demand.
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

// FFmpeg's device library is opened on demand: a missing file or a library that is not FFmpeg's
// device library is refused with the reason, naming the file, and leaves the next attempt free to
// open the real one.
TEST(VideoGrabberTest, TheDeviceLibraryOpensOnDemandAndAFailureNamesTheFile) {
    const std::string missing = ofOpenCameraLibrary("libveloran-no-such-device-library.so.1");
    EXPECT_NE(missing.find("libveloran-no-such-device-library.so.1"), std::string::npos) << missing;
    EXPECT_NE(missing.find("could not be opened"), std::string::npos) << missing;
    const std::string wrong = ofOpenCameraLibrary("libm.so.6");
    EXPECT_NE(wrong.find("avdevice_register_all"), std::string::npos) << wrong;
    EXPECT_EQ(ofOpenCameraLibrary(), "");
    EXPECT_EQ(ofOpenCameraLibrary("libveloran-no-such-device-library.so.1"), "");  // open already
}
