/*
 * Runs a camera as a source node, from opening the device to the finished output frame. Opening
 * happens in setup; after that, update compares "Device" with the device last tried and calls
 * setup again when they differ. Each new camera frame goes into a raw frame, is published if
 * someone registered for it, and then passes through the transform block into the output. A failed
 * open leaves the readiness flag down, so later ticks stop early and the output is left alone.
 */
#include "engine/sources/WebcamSource.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/model/Identifiers.h"
#include "engine/nodes/SharedTextureRegistry.h"
#include "engine/tilebrowser/CommonViews.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"

WebcamVideoSourceSettings::WebcamVideoSourceSettings(const std::string& sourceId, const nlohmann::json& config)
    : VideoSourceSettings(sourceId, config),
      device(std::make_shared<Parameter>("Device", 0.0f, 0.0f, 100.0f, ParameterType::int_)),
      transform(std::make_unique<TransformParameters>(sourceId)) {
    parameters.push_back(device);
    transform->appendParameters(parameters);
    transform->appendOscillators(oscillators);
    // Comes last, once the device and the transform's parameters and oscillators are all in the
    // lists.
    registerParameters();
}

WebcamVideoSourceSettings::~WebcamVideoSourceSettings() = default;

// The settings take the base's sourceId, since the id argument has already been moved from.
WebcamSource::WebcamSource(std::string id, std::string name)
    : VideoSource(std::move(id), std::move(name), VideoSource_Webcam),
      webcamSettings(std::make_shared<WebcamVideoSourceSettings>(sourceId, nlohmann::json(0))) {}

WebcamSource::~WebcamSource() = default;

std::shared_ptr<Settings> WebcamSource::settings() { return webcamSettings; }

void WebcamSource::setup() {
    grabberReady = false;
    grabber.close();
    const int device = webcamSettings->device->intValue;
    grabber.setDeviceID(device);
    grabber.setDesiredFrameRate(30);
    grabber.setPixelFormat(OF_PIXELS_RGBA);
    const auto [width, height] = outputPixelSize();
    // On failure currentDevice is left as it was, so a failed first setup gets one more try from
    // update.
    if (!grabber.setup(width, height)) return;
    grabberReady = true;
    outputFbo->allocate(width, height, GL_RGBA);
    deviceNames.clear();
    for (const ofVideoDevice& entry : grabber.listDevices()) deviceNames.push_back(entry.deviceName);
    std::sort(deviceNames.begin(), deviceNames.end());
    webcamSettings->device->setOptions(deviceNames);
    currentDevice = device;
}

void WebcamSource::update() {
    const int device = webcamSettings->device->intValue;
    if (device != currentDevice) {
        // Recorded before the attempt, so a camera that will not open is not retried every tick.
        currentDevice = device;
        setup();
    }
    if (!grabberReady) return;
    grabber.update();
    // Without a new frame the output keeps the previous picture.
    if (!grabber.isFrameNew()) return;
    const auto [width, height] = outputPixelSize();
    if (!rawFbo) rawFbo = std::make_shared<ofFbo>();
    if (!rawFbo->isAllocated() || static_cast<int>(rawFbo->getWidth()) != width ||
        static_cast<int>(rawFbo->getHeight()) != height)
        rawFbo->allocate(width, height, GL_RGBA);
    rawFbo->begin();
    ofClear(0, 0, 0, 255);
    // White, because the current colour would tint the camera image.
    ofSetColor(255);
    grabber.draw(0, 0, static_cast<float>(width), static_cast<float>(height));
    rawFbo->end();
    auto* registry = SharedTextureRegistry::getInstance();
    const std::string rawId = "sourceRaw:" + sourceId;
    // Publishes the picture before crop and placement, and only while the id is registered.
    if (registry->isRegistered(rawId)) registry->publishFramebuffer(rawId, rawFbo->getIdDrawBuffer(), width, height);
    webcamSettings->transform->apply(rawFbo->getTexture(), outputFbo);
}

nlohmann::json WebcamSource::serialize() {
    const auto [px, py] = savedPosition();
    return {{"id", sourceId},
            {"sourceName", sourceName},
            {"videoSourceType", static_cast<int>(VideoSource_Webcam)},
            {"settings", webcamSettings->serialize()},
            {"x", px},
            {"y", py}};
}

void WebcamSource::deserialize(const nlohmann::json& j) {
    if (!j.is_object()) {
        logFormatted("Error hydrating WebcamSource from json");
        return;
    }
    // A missing or non-string id throws here, before anything has been changed.
    sourceId = memberOrNull(j, "id").get<std::string>();
    sourceName = memberOrNull(j, "sourceName").get<std::string>();
    auto settingsEntry = j.find("settings");
    webcamSettings->deserialize(settingsEntry == j.end() ? nlohmann::json::object() : *settingsEntry);
}

void WebcamSource::drawSettings() {
    const std::vector<std::string> options = deviceNames;
    // Reopens at once; a successful setup records the device, so the next update does not open it
    // again.
    if (CommonViews::ParameterDropdown(webcamSettings->device, options, true)) setup();
}
