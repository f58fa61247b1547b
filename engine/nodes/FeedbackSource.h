#pragma once
// The ring of a node's 30 most recent pictures. Every shader and every video source owns one,
// registered under the node's id; a ring has buffers and records only while some feedback effect
// has it assigned. FeedbackSourceService is the registry of rings and of those assignments.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/model/Lifecycle.h"

class ofFbo;
class ofTexture;
class VideoSourceSettings;

class FeedbackSource {
public:
    static constexpr int FrameCount = 30;

    FeedbackSource(std::string id, std::shared_ptr<VideoSourceSettings> settings);
    ~FeedbackSource();
    FeedbackSource(const FeedbackSource&) = delete;
    FeedbackSource& operator=(const FeedbackSource&) = delete;

    // True when some feedback effect reads this ring (compared by id).
    bool isAssigned() const;
    // Rebuilds the 30 buffers at the output size, all transparent; the ring is no longer filled.
    void resize();
    // Rebuilds when the ring is empty or its size differs from the output size.
    void resizeIfNeeded();
    // Resizes, then draws the picture into all 30 buffers.
    void fill(const std::shared_ptr<ofFbo>& picture);
    // Records one picture into the next buffer; nothing while unassigned.
    void pushFrame(const std::shared_ptr<ofFbo>& picture);
    // The buffer at (delay + writeIndex) mod 30: delay 29 is the newest picture, delay 0 the one
    // pushed 30 pushes ago. An unassigned or empty ring answers a shared 1 by 1 transparent buffer.
    std::shared_ptr<ofFbo> getFbo(int delay);
    // The texture of that buffer; an empty texture for an unassigned or empty ring.
    ofTexture getTexture(int delay);

    std::shared_ptr<VideoSourceSettings> settings;
    std::string id;
    std::vector<std::shared_ptr<ofFbo>> frames;
    int recording = 1;
    bool filled = false;
    int writeIndex = 0;

private:
    int positionFor(int delay) const;
    static std::shared_ptr<ofFbo> emptyFbo();

    lifecycle::Tracker tracker{"FeedbackSource"};
};

class FeedbackSourceService {
public:
    static FeedbackSourceService* getInstance();

    void registerFeedbackSource(const std::shared_ptr<FeedbackSource>& source);
    std::shared_ptr<FeedbackSource> getFeedbackSource(const std::string& id) const;
    void removeFeedbackSource(const std::string& id);
    // Stores the ring under the reader's key; a ring not yet assigned anywhere is resized first.
    void assignFeedbackSource(const std::string& key, const std::shared_ptr<FeedbackSource>& source);
    // Drops the key; a ring no longer assigned under any key releases its buffers.
    void unassignFeedbackSource(const std::string& key);

    std::map<std::string, std::shared_ptr<FeedbackSource>> registry;
    std::map<std::string, std::shared_ptr<FeedbackSource>> assignments;
    std::shared_ptr<FeedbackSource> defaultSource;

private:
    FeedbackSourceService() = default;
    void setup();
};
