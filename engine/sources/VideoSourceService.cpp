#include "engine/sources/VideoSourceService.h"

#include <nlohmann/json.hpp>

#include "engine/graph/FeedbackSource.h"
#include "engine/graph/Shader.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/model/Identifiers.h"
#include "engine/model/OscillationService.h"
#include "engine/model/ParameterService.h"
#include "engine/model/Settings.h"
#include "engine/persistence/ConfigService.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/shaders/settings/ShaderSettings.h"
#include "engine/sources/VideoSource.h"
#include "platform/kit/ofFbo.h"

VideoSourceService* VideoSourceService::getInstance() {
    static VideoSourceService* instance = new VideoSourceService();
    return instance;
}

void VideoSourceService::addVideoSource(std::shared_ptr<VideoSource> source, const std::string& id,
                                        const nlohmann::json& settings) {
    if (!source) return;
    videoSources[id] = source;
    auto ring = std::make_shared<FeedbackSource>(source->id(), source->videoSourceSettings);
    FeedbackSourceService::getInstance()->registerFeedbackSource(ring);
    source->feedbackSource = ring;
    if (settings.is_object()) source->deserialize(settings);
    source->setup();
    std::weak_ptr<VideoSource> weak = source;
    source->resolutionSubscription = LayoutStateService::getInstance()->subscribe([weak] {
        if (auto s = weak.lock()) s->setup();
    });
}

namespace {

void releaseValues(const std::shared_ptr<Settings>& settings) {
    if (!settings) return;
    OscillationService::getInstance()->removeOscillators(settings->parameters);
    ParameterService::getInstance()->removeParameters(settings->parameters);
}

}  // namespace

void VideoSourceService::removeVideoSource(const std::string& sourceId) {
    const std::string id = sourceId;  // the caller's reference may be a key erased below
    auto it = videoSources.find(id);
    if (it != videoSources.end() && it->second) {
        auto source = it->second;
        source->resolutionSubscription.unsubscribe();
        source->teardown();
        releaseValues(source->settings());
        for (const auto& optional : source->optionalShaders)
            if (optional) releaseValues(optional->shaderSettings);
        FeedbackSourceService::getInstance()->removeFeedbackSource(source->id());
        ShaderChainerService::getInstance()->removeConnectionsForConnectable(source);
        videoSources.erase(id);
        logFormatted("removeVideoSource(%s): source.use_count=%ld (anything > 1 is held by undo or copies)", id,
                     static_cast<long>(source.use_count()));
    } else if (it != videoSources.end()) {
        videoSources.erase(it);
    }
    ConfigService::getInstance()->saveConfig();
}

void VideoSourceService::clear() {
    while (!videoSources.empty()) removeVideoSource(videoSources.begin()->first);
}

std::shared_ptr<VideoSource> VideoSourceService::videoSourceForId(const std::string& id) const {
    auto it = videoSources.find(id);
    return it == videoSources.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<VideoSource>> VideoSourceService::allVideoSources() const {
    std::vector<std::shared_ptr<VideoSource>> result;
    for (const auto& [id, source] : videoSources) result.push_back(source);
    return result;
}

void VideoSourceService::update() {
    for (const auto& [id, source] : videoSources) {
        if (!source || !source->active.load(std::memory_order_relaxed)) continue;
        source->update();
        if (source->feedbackSource && source->outputFbo) source->feedbackSource->pushFrame(source->outputFbo);
        ++source->frameCounter;
    }
}

std::shared_ptr<VideoSourceSettings> VideoSourceService::makeDefaultSourceSettings() {
    return std::make_shared<VideoSourceSettings>(generateUUID(), nlohmann::json(0));
}
