#include "engine/sources/VideoSource.h"

#include <nlohmann/json.hpp>

#include "engine/model/Settings.h"
#include "platform/kit/ofFbo.h"

VideoSource::VideoSource(std::string id, std::string name, VideoSourceType type)
    : sourceId(std::move(id)),
      sourceName(std::move(name)),
      videoSourceSettings(std::make_shared<VideoSourceSettings>(sourceId, nlohmann::json(0))),
      type(type),
      outputFbo(std::make_shared<ofFbo>()),
      scratchFbo(std::make_shared<ofFbo>()) {}

VideoSource::~VideoSource() = default;

std::shared_ptr<Settings> VideoSource::settings() { return videoSourceSettings; }

nlohmann::json VideoSource::serialize() { return nlohmann::json(0); }
