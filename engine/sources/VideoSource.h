#pragma once
// The node kind of every video source: a picture producer with no inputs, owned by
// VideoSourceService. This base holds what the graph needs of every source; the source kinds
// (file, image, camera, text, icon, library clip, generator) derive from it.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/graph/Connectable.h"
#include "engine/model/Lifecycle.h"
#include "platform/observable/observable.h"

class FeedbackSource;
class Shader;
class VideoSourceSettings;
class ofFbo;

// The kind of a source, written as "videoSourceType".
enum VideoSourceType : int {
    VideoSource_Webcam = 0,
    VideoSource_File = 1,
    VideoSource_Image = 2,
    VideoSource_Icon = 3,
    VideoSource_Shader = 4,
    VideoSource_Text = 5,
    VideoSource_Typewriter = 6,
    VideoSource_ScrollingText = 7,
    VideoSource_Library = 8,
};

class VideoSource : public Connectable {
public:
    VideoSource(std::string id, std::string name, VideoSourceType type);
    ~VideoSource() override;

    // Connectable.
    std::string id() override { return sourceId; }
    std::string name() override { return sourceName; }
    std::shared_ptr<Settings> settings() override;
    std::shared_ptr<ofFbo> inputFrame() override { return frame(); }
    int inputCount() override { return 0; }
    void drawSettings() override {}
    void drawOptionalSettings() override {}
    std::shared_ptr<VideoSourceSettings> sourceSettings() override { return videoSourceSettings; }
    std::shared_ptr<ofFbo> frame() override { return outputFbo; }
    ConnectableType connectableType() override { return ConnectableType_Source; }

    // The kinds' operations.
    virtual void setup() {}
    virtual void update() {}
    virtual nlohmann::json serialize();
    virtual void deserialize(const nlohmann::json& j) {}
    virtual void teardown() {}

    std::string sourceId;
    std::string sourceName;
    std::shared_ptr<VideoSourceSettings> videoSourceSettings;
    VideoSourceType type;
    std::shared_ptr<ofFbo> outputFbo;
    std::shared_ptr<ofFbo> scratchFbo;
    std::shared_ptr<FeedbackSource> feedbackSource;
    float x = 0.0f;
    float y = 0.0f;
    std::vector<std::shared_ptr<Shader>> optionalShaders;
    observable::unique_subscription resolutionSubscription;

private:
    lifecycle::Tracker tracker{"VideoSource"};
};
