#pragma once
// A camera in the graph: frames of the camera chosen by "Device" are drawn into a raw frame at the
// output size, then into the output through the crop, placement, flip and background controls of
// the settings' transform block. Without a camera the source stays not ready and draws nothing.
#include <memory>
#include <string>
#include <vector>

#include "engine/model/Settings.h"
#include "engine/shaders/settings/TransformParameters.h"
#include "engine/sources/VideoSource.h"
#include "platform/kit/ofVideoGrabber.h"

// The camera source's settings: the plain source parameters, "Device" (int, 0..100) and the
// transform block; registered by the constructor.
class WebcamVideoSourceSettings : public VideoSourceSettings {
public:
    WebcamVideoSourceSettings(const std::string& sourceId, const nlohmann::json& config);
    ~WebcamVideoSourceSettings() override;

    std::shared_ptr<Parameter> device;
    std::unique_ptr<TransformParameters> transform;
};

class WebcamSource : public VideoSource {
public:
    WebcamSource(std::string id, std::string name);
    ~WebcamSource() override;

    // The camera settings.
    std::shared_ptr<Settings> settings() override;
    void drawSettings() override;
    // Closes and opens the camera of "Device" at the output size; on success allocates the output
    // frame and lists the devices as the options of "Device".
    void setup() override;
    // Reopens when "Device" changed; on a new camera frame draws it into the raw frame and through
    // the transform block into the output.
    void update() override;
    bool carriesState() override { return true; }
    // {"id", "sourceName", "videoSourceType": 0, "settings", "x", "y"}.
    nlohmann::json serialize() override;
    // Reads "id", "sourceName" (the JSON library's error when missing) and "settings"; anything but
    // an object is reported and ignored.
    void deserialize(const nlohmann::json& j) override;

    std::shared_ptr<WebcamVideoSourceSettings> webcamSettings;
    std::vector<std::string> deviceNames;
    std::shared_ptr<ofFbo> rawFbo;
    ofVideoGrabber grabber;
    bool grabberReady = false;
    int currentDevice = -1;

private:
    lifecycle::Tracker tracker{"WebcamSource"};
};
