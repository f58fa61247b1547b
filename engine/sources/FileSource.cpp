/*
 * Turns a movie into the frames of outputFbo, either from textures decoded in advance or from a
 * running player. setup() loads the movie, measures it and, when it is small enough, builds the
 * cache; update() then picks the path at each tick. The cached path moves its own playhead, in
 * seconds, while the streaming path steers the player and checks its position against the range.
 * Both share rangeStart, rangeEnd, forward and lastPosition, and both write the Position
 * parameter. publish() copies the state that other threads read.
 */
#include "engine/sources/FileSource.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <imgui.h>
#include <nlohmann/json.hpp>

#include "engine/model/Identifiers.h"
#include "engine/model/Parameter.h"
#include "engine/model/Settings.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/sources/VideoSourceService.h"
#include "engine/tilebrowser/CommonViews.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofPictureBounds.h"
#include "platform/media/MediaClock.h"

namespace {

constexpr double kBytesPerMiB = 1048576.0;
// Position changes up to this much are the source's own; more means it was moved from outside.
constexpr float kPositionTolerance = 0.01f;

// Sets all three values of the parameter.
void setParameter(const std::shared_ptr<Parameter>& parameter, float v) {
    if (parameter) parameter->setValue(v);
}

float valueOr(const std::shared_ptr<Parameter>& parameter, float fallback) {
    return parameter ? parameter->value.load() : fallback;
}

}  // namespace

// Nothing is opened here: the size, frame count and duration stay zero until setup() has loaded
// the movie, so deserialize() can still replace the path before that.
FileSource::FileSource(std::string id, std::string name, std::string path, VideoSourceType type)
    : VideoSource(std::move(id), std::move(name), type),
      path(std::move(path)),
      volumeParameter(std::make_shared<Parameter>("Volume", 0.5f, 0.0f, 1.0f)),
      positionParameter(std::make_shared<Parameter>("Position", 0.0f, 0.0f, 1.0f)),
      boomerangParameter(std::make_shared<Parameter>("Boomerang", 0.0f, 0.0f, 1.0f, ParameterType::bool_)),
      speedParameter(std::make_shared<Parameter>("Speed", 1.0f, 0.0f, 2.0f)),
      muteParameter(std::make_shared<Parameter>("Mute", 0.0f, 0.0f, 1.0f)) {}

FileSource::~FileSource() = default;

uint64_t FileSource::fileSizeBytes() const {
    if (path.empty()) return 0;
    std::error_code error;
    // The error_code overload reports a missing file without throwing. The 0 returned then also
    // fails the cache test in setup().
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<uint64_t>(size);
}

uint64_t FileSource::cacheEstimate() const {
    if (width < 1 || height < 1 || frameCount < 1) return 0;
    // Four bytes per pixel, widened to 64 bits before multiplying: 300 frames of 1920x1080 take
    // 2,488,320,000 bytes, more than a signed 32-bit int can hold.
    return uint64_t(width) * uint64_t(height) * uint64_t(frameCount) * 4u;
}

void FileSource::setup() {
    // However the setup ends, the bridge sees its outcome.
    struct PublishOnExit {
        FileSource& source;
        ~PublishOnExit() { source.publish(); }
    } publishOnExit{*this};
    if (path.empty()) {
        logFormatted("FileSource::setup() - path is empty, skipping");
        return;
    }
    // A repeated setup must not leave the textures of the previous movie behind.
    clearFrameCache();
    // Streaming is the mode until a cache exists. It also makes applyRanges() skip its playhead
    // clamp, whose duration would still be that of an earlier load.
    playbackMode = 1;
    applyRanges();
    if (player.isLoaded()) player.close();
    const bool loaded = player.load(path);
    logFormatted("FileSource::setup() - loaded %s from path: %s", loaded ? "successfully" : "FAILED", path.c_str());
    if (!loaded) return;

    if (!resolutionAdopted && player.getWidth() > 0 && player.getHeight() > 0) {
        resolutionAdopted = true;
        // Every node's frames are made at the output size: a larger movie offers its size scaled
        // down to what the engine may allocate (its frames come scaled down the same way).
        const ofkit::PictureSize size = ofkit::boundedFrameSize(int(player.getWidth()), int(player.getHeight()));
        auto* layout = LayoutStateService::getInstance();
        if (float(size.width) != layout->outputWidth() || float(size.height) != layout->outputHeight())
            layout->setCustomResolution(float(size.width), float(size.height));
    }
    // Set even when the player gave no size, so a later setup never changes the output size.
    resolutionAdopted = true;

    // Sound is turned off in both places: in the player, and in the Mute parameter, which
    // drawSettings() reads before it passes the volume on.
    player.setVolume(0.0f);
    setParameter(muteParameter, 1.0f);
    player.setPosition(rangeStart);
    player.play();
    player.setLoopState(3);
    playing = true;

    const auto [outWidth, outHeight] = outputPixelSize();
    // Comes after the resolution step so that the buffer gets the output size as it now stands.
    outputFbo->allocate(outWidth, outHeight, GL_RGBA);

    // The parameter and lastPosition start out equal; a gap between them would look like a slider
    // move at the first tick.
    setParameter(positionParameter, videoSourceSettings->start->value);
    lastPosition = rangeStart;

    width = static_cast<int>(player.getWidth());
    height = static_cast<int>(player.getHeight());
    frameCount = player.getTotalNumFrames();
    duration = player.getDuration();
    // 300 frames over 10 seconds give 30 frames a second. The same 30 is the fallback when the
    // duration or the frame count is not usable.
    frameRate = duration > 0.0f && frameCount >= 1 ? float(frameCount) / duration : 30.0f;

    lastUpdateTime = media::now();
    lastTextureUpdateTime = 0.0;
    // The range is in fractions of the movie and the playhead in seconds: a start of 0.25 in an 8
    // second movie gives 2.
    playhead = rangeStart * duration;

    const uint64_t fileSize = fileSizeBytes();
    const uint64_t estimate = cacheEstimate();
    // Both sizes must be known and within their limits. A 1920x1080 frame takes 8,294,400 bytes,
    // so 517 such frames pass the frame limit and 518 do not.
    const bool cacheable = duration > 0.0f && estimate >= 1 && fileSize >= 1 && fileSize <= kMaxCachedFileBytes &&
                           estimate <= kMaxCachedFrameBytes;
    if (!cacheable) {
        logFormatted("FileSource: streaming mode (file %.1f MB, est cache %.1f MB) — %s", fileSize / kBytesPerMiB,
                     estimate / kBytesPerMiB, path.c_str());
        return;
    }
    // Needs width, height and frameCount from above. The mode changes to cached only once the
    // frames are there.
    if (buildFrameCache()) {
        playbackMode = 0;
        logFormatted("FileSource: cached %d frames (~%.1f MB est) — %s", cachedFrameCount(), estimate / kBytesPerMiB,
                     path.c_str());
    } else {
        clearFrameCache();
        playbackMode = 1;
        logFormatted("FileSource: cache build failed, falling back to streaming — %s", path.c_str());
    }
}

void FileSource::applyRanges() {
    rangeStart = videoSourceSettings->start->value;
    rangeEnd = videoSourceSettings->end->value;
    const float p = player.getPosition();
    // Both comparisons are strict, so a position exactly on an end goes back to rangeStart. The
    // same happens at every call when the start lies above the end, since no position can pass
    // both tests.
    if (!(rangeStart < p && p < rangeEnd)) {
        player.stop();
        player.setPosition(rangeStart);
        setParameter(positionParameter, rangeStart);
        lastPosition = rangeStart;
    }
    player.play();
    // Cached play follows the playhead and not the player, so the playhead has to enter the range
    // too: in a 10 second movie with the range 0.2 to 0.6, a playhead of 7 becomes 6. The ends are
    // ordered first because std::clamp requires lo not to exceed hi.
    if (playbackMode == 0 && duration > 0.0f) {
        const float lo = std::min(duration * rangeStart, duration * rangeEnd);
        const float hi = std::max(duration * rangeStart, duration * rangeEnd);
        playhead = std::clamp(playhead, lo, hi);
    }
}

bool FileSource::buildFrameCache() {
    if (frameCount < 1 || width < 1 || height < 1) {
        logFormatted("buildFrameCache: invalid metadata (w=%d h=%d frames=%d)", width, height, frameCount);
        return false;
    }
    // The cache was admitted for the frame count the file's header gives: decoding stops a little
    // past it (an eighth and two frames of slack for rounding), so a header that understates the
    // length cannot fill the memory; such a movie streams.
    const uint64_t frameBytes = uint64_t(width) * uint64_t(height) * 4u;
    const uint64_t estimate = cacheEstimate();
    // For a movie of 80 declared frames the allowance is 80 + 10 + 2 = 92 frames' worth of bytes,
    // unless kMaxCachedFrameBytes is lower.
    const uint64_t admitted = std::min(kMaxCachedFrameBytes, estimate + estimate / 8 + 2 * frameBytes);
    FrameExtraction extraction = extractFrames(path, 1, admitted);
    if (!extraction.ok) {
        logFormatted("buildFrameCache: extractor failed — %s (saw %d source frames)", extraction.error.c_str(),
                     extraction.sourceFrameCount);
        clearFrameCache();
        return false;
    }
    cachedFrames = std::move(extraction.frames);
    const int captured = cachedFrameCount();
    // At least half the declared frames must arrive, and never fewer than one: 301 declared frames
    // need 150, a single frame needs 1.
    const int minimum = std::max(1, static_cast<int>(frameCount * 0.5));
    const bool accepted = captured >= minimum;
    logFormatted("buildFrameCache: %s — captured %d/%d frames (saw %d source frames)",
                 accepted ? "ACCEPTED" : "REJECTED", captured, frameCount, extraction.sourceFrameCount);
    if (!accepted) clearFrameCache();
    return accepted;
}

void FileSource::clearFrameCache() { cachedFrames.clear(); }

void FileSource::fitFrames() {
    // Reallocating loses the picture, and the streaming path relies on the last one staying there
    // between new frames, so it is done only on a change of size.
    if (matchesOutputSize(*outputFbo)) return;
    const auto [outWidth, outHeight] = outputPixelSize();
    outputFbo->allocate(outWidth, outHeight, GL_RGBA);
}

void FileSource::update() {
    // Needs the bridge's switch, the mode and the frames together; if one is lacking, the player
    // supplies the picture.
    if (useCache && playbackMode == 0 && !cachedFrames.empty())
        cachedUpdate();
    else
        streamingUpdate();
}

void FileSource::cachedUpdate() {
    fitFrames();
    // The playhead is divided by the duration further down, so a zero must leave here.
    if (cachedFrames.empty() || duration <= 0.0f) return;
    const double now = media::now();
    const double dt = now - lastUpdateTime;
    // Taken while paused too, so the first tick after a pause counts only the time since the
    // previous tick.
    lastUpdateTime = now;
    const float speed = speedParameter->value;
    float t = playhead;
    if (playing) {
        // A stall of more than a second does not jump.
        const float step = dt >= 0.0 && dt <= 1.0 ? float(dt) : 0.0f;
        playhead += step * (forward ? speed : -speed);
        t = playhead;
    }
    const float lo = std::min(duration * rangeStart, duration * rangeEnd);
    const float hi = std::max(duration * rangeStart, duration * rangeEnd);
    const bool boomerang = boomerangParameter->boolValue;
    // For forward play in a range of 2 to 6 seconds, a playhead of 6.02 becomes 6 and turns round
    // with Boomerang on, or becomes 2 with it off.
    if (t >= hi) {
        if (boomerang && forward) {
            forward = false;
            t = hi;
        } else {
            t = lo;
        }
        playhead = t;
    } else if (t <= lo) {
        if (boomerang) {
            forward = true;
            t = lo;
        } else {
            // A negative Speed plays backward without a bounce, so reaching the start wraps to the
            // end.
            t = speed < 0.0f ? hi : lo;
        }
        playhead = t;
    }
    // Tells a slider move from the source's own progress. With lastPosition at 0.30 and the
    // parameter at 0.50, the gap exceeds 0.01 and a 10 second movie jumps to second 5. A smaller
    // gap is overwritten with the current play position.
    if (std::fabs(lastPosition - positionParameter->value) <= kPositionTolerance) {
        lastPosition = t / duration;
        setParameter(positionParameter, lastPosition);
    } else {
        t = duration * positionParameter->value;
        playhead = t;
        lastPosition = positionParameter->value;
    }
    const int last = cachedFrameCount() - 1;
    // At 30 frames a second, 2.5 seconds select frame 75. The clamp covers the very end, where 10
    // seconds give 300 but the last of 300 frames is 299, and caches with fewer frames than
    // declared.
    const int index = std::clamp(static_cast<int>(t * frameRate), 0, last);
    outputFbo->begin();
    ofClear(0, 0, 0, 255);
    ofSetColor(255);
    cachedFrames[static_cast<size_t>(index)]->draw(0.0f, 0.0f, outputFbo->getWidth(), outputFbo->getHeight());
    outputFbo->end();
}

void FileSource::streamingUpdate() {
    fitFrames();
    const float speed = speedParameter->value;
    if (playing) {
        // The direction is kept in forward and becomes a sign here: with Speed at 1.5, the way
        // back sets the player to -1.5.
        const float target = forward ? speed : -speed;
        if (player.getSpeed() != target) player.setSpeed(target);
    }
    player.setLoopState(1);
    const double now = media::now();
    // Fetches textures no faster than the movie yields them: 30 frames a second need one every 33
    // ms, or about every 17 ms at Speed 2. The lower bounds prevent a division by zero; at Speed 0
    // the wait is about 3.3 seconds.
    const double interval = 1.0 / (std::max(frameRate, 1.0f) * std::max(std::fabs(speed), 0.01f));
    if (now - lastTextureUpdateTime >= interval) {
        player.updateTexture();
        lastTextureUpdateTime = now;
    }
    checkStreamingRange();
    // When the player has nothing new, the picture already in outputFbo stays.
    if (player.isFrameNew() && outputFbo->isAllocated()) {
        outputFbo->begin();
        ofClear(0, 0, 0, 255);
        ofSetColor(255);
        player.draw(0.0f, 0.0f, outputFbo->getWidth(), outputFbo->getHeight());
        outputFbo->end();
    }
}

void FileSource::checkStreamingRange() {
    if (!player.isLoaded()) return;
    // The range between its two ends, whichever is given first; a position past an end (a tick can
    // step over the tolerance) counts as reaching it.
    const float lo = std::min(rangeStart, rangeEnd);
    const float hi = std::max(rangeStart, rangeEnd);
    const bool boomerang = boomerangParameter->boolValue;
    const bool reversed = forward && speedParameter->value < 0.0f;  // a negative Speed, no bounce
    float p = player.getPosition();
    if (reversed) {
        // Backward play loops from the range start to the range end, as the cached mode does,
        // instead of stopping at the start.
        if (p < lo + kPositionTolerance || player.getIsMovieDone()) {
            logFormatted("Moving to %f", hi);
            setParameter(positionParameter, hi);
            lastPosition = hi;
            player.setPosition(hi);
            player.play();
            return;
        }
    } else if (p > hi - kPositionTolerance || (player.getIsMovieDone() && forward && player.getSpeed() >= 0.0f)) {
        // The player pauses itself at the movie's end (rate 0): a forward run bounces there too.
        if (boomerang && player.getSpeed() >= 0.0f && forward) {
            logFormatted("Boomeranging");
            // Puts the player exactly on the end before turning it round. Clearing forward makes
            // this last, since the next streamingUpdate() derives the sign of the speed from it.
            player.setPosition(hi);
            player.setSpeed(-speedParameter->value);
            player.play();
            forward = false;
        } else if (!boomerang) {
            logFormatted("Moving to %f", lo);
            setParameter(positionParameter, lo);
            lastPosition = lo;
            player.setPosition(lo);
            player.play();
        }
        // A bouncing source already on its way back can still be within 0.01 of the end. It takes
        // neither branch above and is only kept running.
        if (!player.isPlaying()) player.play();
        return;
    }
    p = player.getPosition();
    if (p < lo + kPositionTolerance && !forward && boomerang) {
        player.setPosition(lo);
        // Holds until the next streamingUpdate(), which, while playing, sets the Speed parameter's
        // value because forward is true again.
        player.setSpeed(1.0f);
        player.play();
        forward = true;
        return;
    }
    // Restarts a player that stopped by itself while the source counts as playing; a paused source
    // is left as it is here.
    if (!player.isPlaying() && playing) player.play();
    // The same test as in cachedUpdate(), with the player as the clock: a small gap copies the
    // player's position to the slider, a larger one sends the player to the slider.
    if (std::fabs(lastPosition - positionParameter->value) <= kPositionTolerance) {
        lastPosition = player.getPosition();
        setParameter(positionParameter, lastPosition);
    } else {
        logFormatted("Moving slider");
        lastPosition = positionParameter->value;
        player.setPosition(positionParameter->value);
        player.play();
    }
}

// Speed and Position are not saved. The range travels inside "settings", from which
// deserializePlayback() takes it again.
nlohmann::json FileSource::serialize() {
    const auto [px, py] = savedPosition();
    nlohmann::json j = nlohmann::json::object();
    j["path"] = path;
    j["id"] = sourceId;
    j["sourceName"] = sourceName;
    j["videoSourceType"] = static_cast<int>(VideoSource_File);
    j["mute"] = muteParameter->boolValue.load();
    j["volume"] = volumeParameter->value.load();
    j["boomerang"] = boomerangParameter->boolValue.load();
    j["settings"] = videoSourceSettings->serialize();
    j["x"] = px;
    j["y"] = py;
    return j;
}

void FileSource::deserialize(const nlohmann::json& j) {
    if (!j.is_object()) {
        logFormatted("Error hydrating FileSource from json");
        return;
    }
    path = memberOrNull(j, "path").get<std::string>();
    VideoSourceService::getInstance()->startAccessingPath(path);
    deserializePlayback(j);
}

void FileSource::deserializePlayback(const nlohmann::json& j) {
    // Values are stored as they are read, so an exception at a later key leaves the earlier ones
    // changed.
    sourceId = memberOrNull(j, "id").get<std::string>();
    sourceName = memberOrNull(j, "sourceName").get<std::string>();
    muteParameter->boolValue = memberOrNull(j, "mute").get<bool>();
    volumeParameter->value = memberOrNull(j, "volume").get<float>();
    // Must come before applyRanges(), which takes the start and end from these settings.
    videoSourceSettings->deserialize(memberOrNull(j, "settings"));
    boomerangParameter->boolValue = memberOrNull(j, "boomerang").get<bool>();
    rangeStart = videoSourceSettings->start->value;
    rangeEnd = videoSourceSettings->end->value;
    applyRanges();
}

void FileSource::teardown() {
    // A use count above 1 means someone else shares the texture, so it outlives the clearing
    // below. The count has to be taken before the vector is emptied.
    const auto pinned = static_cast<size_t>(std::count_if(
        cachedFrames.begin(), cachedFrames.end(), [](const auto& frame) { return frame.use_count() > 1; }));
    logFormatted("FileSource::teardown(%s) — releasing %d cached frames (%zu pinned by other holders)", sourceName.c_str(),
                 cachedFrameCount(), pinned);
    clearFrameCache();
    player.stop();
    player.close();
    if (outputFbo) outputFbo->clear();
    // Comes after the clearing, so other threads read a cache count of zero.
    publish();
}

// ---------------------------------------------------------------------------------------------
// Bridge controls

void FileSource::setVolume(float v) {
    setParameter(volumeParameter, v);
    // While muted, the new volume is only stored; setMuted(false) later passes it to the player.
    if (!muteParameter->boolValue) player.setVolume(v);
}

void FileSource::setSpeed(float v) { setParameter(speedParameter, v); }

void FileSource::setPosition(float v) { setParameter(positionParameter, v); }

void FileSource::setMuted(bool muted) {
    // Both forms are written because both are read: drawSettings() compares the number with 0.5,
    // while setVolume() and isMuted() test the bool.
    muteParameter->boolValue = muted;
    muteParameter->value = muted ? 1.0f : 0.0f;
    player.setVolume(muted ? 0.0f : volumeParameter->value.load());
}

void FileSource::setPlaying(bool p) {
    playing = p;
    player.setPaused(!p);
    if (p) player.play();
    publish();
}

void FileSource::setCachedMode(bool cached) {
    // Changes only the path update() takes. The cached textures are neither built nor freed, so
    // switching back needs no decoding.
    useCache = cached;
    publish();
}

void FileSource::publish() {
    // Gathered before locking, so a reader waits only for the copy and not for the call to the
    // player.
    const Published now{player.getDuration(), playing, useCache, cachedFrameCount()};
    std::lock_guard<std::mutex> lock(publishedMutex);
    published_ = now;
}

FileSource::Published FileSource::published() const {
    std::lock_guard<std::mutex> lock(publishedMutex);
    return published_;
}

// These four accept a missing parameter; the three numbers then fall back to the values the
// constructor starts with.
float FileSource::volumeValue() const { return valueOr(volumeParameter, 0.5f); }
float FileSource::speedValue() const { return valueOr(speedParameter, 1.0f); }
float FileSource::positionValue() const { return valueOr(positionParameter, 0.0f); }
bool FileSource::isMuted() const { return muteParameter && muteParameter->boolValue; }

// ---------------------------------------------------------------------------------------------
// The in-engine panel

void FileSource::drawSettings() {
    // The slider below changes only the parameter, so the volume is passed to the player at each
    // draw unless muted.
    if (muteParameter->value < 0.5f) player.setVolume(volumeParameter->value);
    const float narrower = ImGui::GetContentRegionAvail().x - 100.0f;
    CommonViews::Slider("##volume", volumeParameter, narrower);
    ImGui::SameLine();
    if (CommonViews::IconButton("##fileMute", muteParameter->boolValue ? "unmute.png" : "mute.png", ImVec2(25, 25),
                                ImVec2(1, 1))) {
        setParameter(muteParameter, muteParameter->value > 0.5f ? 0.0f : 1.0f);
        player.setVolume(muteParameter->boolValue ? 0.0f : volumeParameter->value.load());
    }
    if (CommonViews::TimeSlider(positionParameter, player.getDuration(), narrower)) applyRanges();
    ImGui::SameLine();
    if (CommonViews::PlayPauseButton("filePlayPause", playing, ImVec2(25, 25), ImVec2(5, 5))) {
        const bool previous = playing;
        playing = !playing;
        // The state before the click is the new pause state: a source that was playing is now
        // paused.
        player.setPaused(previous);
        if (playing) player.play();
        publish();
    }
    ImGui::Dummy(ImVec2(0, 10));
    CommonViews::Title("Range", true);
    ImGui::Separator();
    // The sliders edit the settings, while rangeStart and rangeEnd hold the range in use. They
    // differ until the button calls applyRanges(). The comparison precedes the slider, so an edit
    // shows the button from the next draw on.
    const bool changed = videoSourceSettings->start->value != rangeStart || videoSourceSettings->end->value != rangeEnd;
    CommonViews::TimeRangeSlider(videoSourceSettings->start, videoSourceSettings->end, changed, player.getDuration());
    if (changed && ImGui::Button("Apply Ranges")) applyRanges();
}
