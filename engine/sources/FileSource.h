#pragma once
// A movie file in the graph. Small movies are decoded once into one GPU texture per frame (cached
// mode: the source keeps its own play time, so any speed, a reverse run and a bounce cost one
// texture draw per tick); other movies stream from the player in real time. The source plays the
// settings' "start".."end" range of the movie (fractions of its duration), loops in it or bounces
// ("Boomerang"), and takes speed, position, pause and sound controls from the bridge.
//
// Threads: everything runs on the engine thread (the bridge posts its controls there) but
// `published()`, which any thread may call.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/sources/VideoSource.h"
#include "platform/media/IOSurfaceVideoPlayer.h"

class Parameter;
class ofTexture;

class FileSource : public VideoSource {
public:
    FileSource(std::string id, std::string name, std::string path, VideoSourceType type = VideoSource_File);
    ~FileSource() override;

    void drawSettings() override;
    // Loads the movie, starts it muted and playing from the range start, offers its size (scaled
    // down to the frame budget of ofPictureBounds.h) as the output size once, and builds the frame
    // cache when the movie is small enough.
    void setup() override;
    void update() override;
    bool carriesState() override { return true; }
    // {"path", "id", "sourceName", "videoSourceType", "mute", "volume", "boomerang", "settings", "x", "y"}.
    nlohmann::json serialize() override;
    // Reads those keys (the JSON library's error for a missing or mistyped one) and applies the range;
    // anything but an object is reported and ignored.
    void deserialize(const nlohmann::json& j) override;
    // The keys other than "path": "id", "sourceName", "mute", "volume", "settings", "boomerang";
    // then applies the range.
    void deserializePlayback(const nlohmann::json& j);
    void teardown() override;

    // Takes the range from the settings and moves playback into it.
    void applyRanges();
    bool buildFrameCache();
    void clearFrameCache();
    // Size of the file at `path`; 0 when there is none.
    uint64_t fileSizeBytes() const;
    void checkStreamingRange();

    // Controls of the bridge.
    void setVolume(float v);
    void setSpeed(float v);
    void setPosition(float v);
    void setMuted(bool muted);
    void setPlaying(bool p);
    void setCachedMode(bool cached);
    float volumeValue() const;
    float speedValue() const;
    float positionValue() const;
    bool isMuted() const;
    bool isPlaying() const { return playing; }
    float movieDuration() const { return player.getDuration(); }
    bool cachedMode() const { return useCache; }
    bool cacheAvailable() const { return !cachedFrames.empty(); }
    int cachedFrameCount() const { return static_cast<int>(cachedFrames.size()); }

    // The playback state the bridge reads from other threads, copied by the engine thread whenever
    // it changes (the parameters' values are atomics and are read as they stand).
    struct Published {
        float duration = 0.0f;
        bool playing = false;
        bool useCache = true;
        int cachedFrameCount = 0;
    };
    Published published() const;

    // Cache admission: files up to this many bytes, decoded frames up to this many bytes.
    static constexpr uint64_t kMaxCachedFileBytes = 104857599;
    static constexpr uint64_t kMaxCachedFrameBytes = 4294967295;

    std::string path;
    IOSurfaceVideoPlayer player;
    std::shared_ptr<Parameter> volumeParameter;
    std::shared_ptr<Parameter> positionParameter;
    std::shared_ptr<Parameter> boomerangParameter;
    std::shared_ptr<Parameter> speedParameter;
    std::shared_ptr<Parameter> muteParameter;
    bool playing = false;
    bool resolutionAdopted = false;
    float lastPosition = 0.0f;
    float rangeStart = 0.0f;
    float rangeEnd = 1.0f;
    bool forward = true;
    int32_t playbackMode = 1;  // 0 cached, 1 streaming
    bool useCache = true;
    int frameCount = 0;
    float frameRate = 30.0f;
    float duration = 0.0f;
    int width = 0;
    int height = 0;
    std::vector<std::shared_ptr<ofTexture>> cachedFrames;
    float playhead = 0.0f;
    double lastUpdateTime = 0.0;
    double lastTextureUpdateTime = 0.0;

private:
    void cachedUpdate();
    void streamingUpdate();
    // Reallocates the output frame when the output size changed.
    void fitFrames();
    uint64_t cacheEstimate() const;
    void publish();

    mutable std::mutex publishedMutex;
    Published published_;
    lifecycle::Tracker tracker{"FileSource"};
};
