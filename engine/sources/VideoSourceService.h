#pragma once
// The registry of video sources by id. This is the part the graph relies on (registering,
// looking up and removing sources, the per-tick update and the default source settings); the
// source factories and output windows belong to the source kinds.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class VideoSource;
class VideoSourceSettings;

class VideoSourceService {
public:
    static VideoSourceService* getInstance();

    // Registers the source under the id (replacing what was there) with a feedback ring of its own,
    // loads the settings when they are a JSON object, runs its setup and subscribes it to changes
    // of the output size.
    void addVideoSource(std::shared_ptr<VideoSource> source, const std::string& id, const nlohmann::json& settings);
    // Unsubscribes, tears down, releases the parameters, the ring and the cables of the source
    // under the id, unregisters it, then saves the configuration (also for an unknown id).
    void removeVideoSource(const std::string& id);
    void clear();
    std::shared_ptr<VideoSource> videoSourceForId(const std::string& id) const;
    std::vector<std::shared_ptr<VideoSource>> allVideoSources() const;
    // Per tick: updates every active source, records its frame into its ring and counts it.
    void update();
    // Fresh default settings (720 x 480, start 0, end 1), not kept by the service.
    std::shared_ptr<VideoSourceSettings> makeDefaultSourceSettings();

    std::map<std::string, std::shared_ptr<VideoSource>> videoSources;

private:
    VideoSourceService() = default;
};
