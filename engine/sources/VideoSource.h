#pragma once
// The node kind of every video source: a picture producer with no inputs, owned by
// VideoSourceService. The base holds what every kind shares: its plain settings, the output frame
// (its optional effects draw through scratch frames of the pool), the feedback ring, the canvas
// position, the chain of optional effects and the subscription to output-size changes. The kinds (camera, file, still
// image, icon, generator, text, typewriter text, scrolling text, library clip) derive from it.
#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/model/Lifecycle.h"
#include "engine/nodes/Connectable.h"
#include "platform/observable/observable.h"

class FeedbackSource;
class Shader;
class VideoSourceSettings;
class ofFbo;

// The kind of a source, written as "videoSourceType". 11 is used only by the catalogue's playlist
// entry; no source has it.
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
    VideoSource_Playlist = 11,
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
    // The "Extra Settings" panel of the optional effects.
    void drawOptionalSettings() override;
    std::shared_ptr<VideoSourceSettings> sourceSettings() override { return videoSourceSettings; }
    std::shared_ptr<ofFbo> frame() override { return outputFbo; }
    ConnectableType connectableType() override { return ConnectableType_Source; }

    // The kinds' operations. setup allocates the frames at the output size and opens what the
    // kind reads; update draws the new picture into outputFbo; serialize gives the node's entry
    // of the "sources" section (the base gives the JSON number 0); deserialize restores it;
    // teardown releases players and frames.
    virtual void setup() {}
    virtual void update() {}
    virtual nlohmann::json serialize();
    virtual void deserialize(const nlohmann::json& j) {}
    virtual void teardown() {}
    // Draws the output frame with Dear ImGui, fitted into the box with its aspect kept and
    // centred, without moving the cursor; nothing when the frame is not allocated.
    virtual void drawPreviewSized(float width, float height);

    // The optional effects: made once after the first setup, run after every update.
    void createOptionalShaders();
    void applyOptionalShaders();

    // The canvas position to write: the in-engine layout's record of the node when it has one,
    // else the source's own position.
    std::pair<float, float> savedPosition() const;
    // Writes "x" and "y" into the in-engine layout's record of the node, when it has one.
    void restoreLayoutPosition(const nlohmann::json& j) const;

    std::string sourceId;
    std::string sourceName;
    std::shared_ptr<VideoSourceSettings> videoSourceSettings;
    VideoSourceType type;
    std::shared_ptr<ofFbo> outputFbo;
    std::shared_ptr<FeedbackSource> feedbackSource;
    // The canvas position; the bridge reads and writes it from the front end's thread.
    std::atomic<float> x{0.0f};
    std::atomic<float> y{0.0f};
    std::vector<std::shared_ptr<Shader>> optionalShaders;
    observable::unique_subscription resolutionSubscription;

private:
    lifecycle::Tracker tracker{"VideoSource"};
};

// The output size of the layout, truncated to whole pixels.
std::pair<int, int> outputPixelSize();
// True when the path (relative paths below the data root) names a regular file, after links are
// followed. Sources open nothing else: a pipe or a device would block the engine thread.
bool isRegularFile(const std::string& path);
// The member of a JSON object, or JSON null when it is missing, so that reading it as a number or
// a text raises the JSON library's type error.
const nlohmann::json& memberOrNull(const nlohmann::json& object, const std::string& key);
// True when the frame buffer is allocated at outputPixelSize().
bool matchesOutputSize(const ofFbo& fbo);
