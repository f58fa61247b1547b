/*
 * Records a node's pictures into a ring of frame buffers and serves them back by delay. The
 * service's assignments map decides whether a ring is live: assigning builds the buffers, each
 * push draws at writeIndex and moves it on, and dropping the last key empties the ring. Reads and
 * pushes both consult that map first, so an unassigned ring costs no drawing.
 */
#include "engine/nodes/FeedbackSource.h"

#include <nlohmann/json.hpp>

#include "engine/model/EngineQueue.h"
#include "engine/model/Identifiers.h"
#include "engine/model/Settings.h"
#include "engine/persistence/LayoutStateService.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"

FeedbackSource::FeedbackSource(std::string id, std::shared_ptr<VideoSourceSettings> settings)
    : settings(std::move(settings)), id(std::move(id)) {}

FeedbackSource::~FeedbackSource() = default;

bool FeedbackSource::isAssigned() const {
    for (const auto& [key, ring] : FeedbackSourceService::getInstance()->assignments)
        if (ring && ring->id == id) return true;
    return false;
}

// Leaves writeIndex where it was: it stays within 0 to 29, and all buffers are alike after the
// rebuild, so any starting place serves.
void FeedbackSource::resize() {
    frames.clear();
    logFormatted("Resizing FeedbackSource");
    auto* layout = LayoutStateService::getInstance();
    const int width = static_cast<int>(layout->outputWidth());
    const int height = static_cast<int>(layout->outputHeight());
    for (int i = 0; i < FrameCount; ++i) {
        auto fbo = std::make_shared<ofFbo>();
        fbo->allocate(width, height, GL_RGBA);
        fbo->begin();
        // A new buffer's contents are undefined until cleared, and a reader may ask for any delay
        // before 30 pictures have been pushed.
        ofClear(0, 0, 0, 0);
        fbo->end();
        frames.push_back(std::move(fbo));
    }
    filled = false;
}

void FeedbackSource::resizeIfNeeded() {
    auto* layout = LayoutStateService::getInstance();
    const int width = static_cast<int>(layout->outputWidth());
    const int height = static_cast<int>(layout->outputHeight());
    // Both dimensions count: a change of height alone must rebuild the ring too.
    if (frames.empty() || !frames.front() || static_cast<int>(frames.front()->getWidth()) != width ||
        static_cast<int>(frames.front()->getHeight()) != height)
        resize();
}

// Does not ask whether the ring is assigned. An empty picture leaves the buffers transparent but
// still marks the ring filled.
void FeedbackSource::fill(const std::shared_ptr<ofFbo>& picture) {
    resize();
    for (const auto& fbo : frames) {
        fbo->begin();
        if (picture) picture->draw(0, 0);
        fbo->end();
    }
    filled = true;
}

void FeedbackSource::pushFrame(const std::shared_ptr<ofFbo>& picture) {
    if (!isAssigned()) return;
    // Must come before the indexing below: the buffers may have been released, and then there is
    // no element at writeIndex.
    resizeIfNeeded();
    const auto& fbo = frames[static_cast<size_t>(writeIndex)];
    fbo->begin();
    // The buffer still holds the picture from 30 pushes ago, which would show through transparent
    // parts of the new one. An empty picture records a transparent frame and still takes a place.
    ofClear(0, 0, 0, 0);
    if (picture) picture->draw(0, 0);
    fbo->end();
    writeIndex = (writeIndex + 1) % FrameCount;
}

// With writeIndex 5, delay 29 gives 34 mod 30 = 4, the buffer written last, and delay 0 gives 5,
// the next to be overwritten. The remainder keeps the sign of a negative sum, so delay -7 gives
// -2, moved to 28.
int FeedbackSource::positionFor(int delay) const {
    const int position = (delay + writeIndex) % FrameCount;
    return position < 0 ? position + FrameCount : position;
}

std::shared_ptr<ofFbo> FeedbackSource::emptyFbo() {
    // The pointer is never deleted, so the shared buffer is not destroyed with the other statics
    // at program exit.
    static auto* empty = new std::shared_ptr<ofFbo>(std::make_shared<ofFbo>());
    if (!(*empty)->isAllocated()) (*empty)->allocate(1, 1, GL_RGBA);
    return *empty;
}

std::shared_ptr<ofFbo> FeedbackSource::getFbo(int delay) {
    if (!isAssigned() || frames.empty()) return emptyFbo();
    return frames[static_cast<size_t>(positionFor(delay))];
}

ofTexture FeedbackSource::getTexture(int delay) {
    if (!isAssigned() || frames.empty()) return ofTexture();
    return frames[static_cast<size_t>(positionFor(delay))]->getTexture();
}

FeedbackSourceService* FeedbackSourceService::getInstance() {
    static FeedbackSourceService* instance = [] {
        auto* service = new FeedbackSourceService();
        // Runs inside the static's initializer, so nothing setup() reaches may call getInstance(),
        // and that includes isAssigned().
        service->setup();
        return service;
    }();
    return instance;
}

void FeedbackSourceService::setup() {
    auto settings = std::make_shared<VideoSourceSettings>(generateUUID(), nlohmann::json(0));
    defaultSource = std::make_shared<FeedbackSource>(generateUUID(), settings);
    registerFeedbackSource(defaultSource);
}

void FeedbackSourceService::registerFeedbackSource(const std::shared_ptr<FeedbackSource>& source) {
    if (!source) return;
    if (registry.count(source->id)) logFormatted("Reregistering FeedbackSource %s", source->id.c_str());
    registry[source->id] = source;
}

std::shared_ptr<FeedbackSource> FeedbackSourceService::getFeedbackSource(const std::string& id) const {
    auto it = registry.find(id);
    return it == registry.end() ? nullptr : it->second;
}

void FeedbackSourceService::removeFeedbackSource(const std::string& id) {
    auto it = registry.find(id);
    if (it == registry.end()) {
        logFormatted("Tried to remove FeedbackSource %s, but it doesn't exist", id.c_str());
        return;
    }
    auto ring = it->second;
    registry.erase(it);
    // Other holders may keep the ring alive, so its buffers are released here. If it is still
    // assigned, the next push rebuilds them.
    if (ring) ring->frames.clear();
}

void FeedbackSourceService::assignFeedbackSource(const std::string& key, const std::shared_ptr<FeedbackSource>& source) {
    if (!source) return;
    bool alreadyAssigned = false;
    for (const auto& [k, ring] : assignments)
        if (ring == source) alreadyAssigned = true;
    // A ring that already has a reader keeps its recorded pictures; resizing it would blank them
    // for that reader.
    if (!alreadyAssigned) source->resize();
    assignments[key] = source;
    noteGraphReshaped();
}

void FeedbackSourceService::unassignFeedbackSource(const std::string& key) {
    auto it = assignments.find(key);
    if (it == assignments.end()) return;
    auto ring = it->second;
    assignments.erase(it);
    noteGraphReshaped();
    // The entry has to be erased before this test, since isAssigned() searches the same map and
    // would still find it. A ring read under two keys keeps its buffers when one is dropped.
    if (ring && !ring->isAssigned()) ring->frames.clear();
}
