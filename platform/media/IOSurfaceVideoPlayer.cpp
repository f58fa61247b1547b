#include "platform/media/IOSurfaceVideoPlayer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

extern "C" {
#include <libswscale/swscale.h>
}

#include "platform/kit/GlTurn.h"
#include "platform/kit/ofLog.h"
#include "platform/kit/ofPictureBounds.h"
#include "platform/media/FrameUploader.h"
#include "platform/media/MediaClock.h"
#include "platform/media/MovieFile.h"
#include "platform/media/MovieSound.h"

namespace {

constexpr const char* kModule = "IOSurfaceVideoPlayer";
// Frames decoded ahead of the play position.
constexpr size_t kQueueCapacity = 4;
// Frames decoded per step when playing backward (decoded forward from a key frame, queued in
// reverse).
constexpr size_t kReverseChunk = 8;
// Times closer than this are the same time.
constexpr double kTimeTolerance = 1e-4;

struct QueuedFrame {
    AVFrame* frame = nullptr;
    double time = 0.0;
    bool shown = false;
};

// Why a movie of this size is not read (ofPictureBounds.h); empty when it may be.
void freeFrame(AVFrame*& frame) {
    if (frame) av_frame_free(&frame);
    frame = nullptr;
}

// Turns a decoded frame into one the uploader reads: a new reference to the same buffers, or (for
// pixel formats it does not read, and for frames larger than the engine keeps) a copy made here on
// the decoder's thread, scaled down to fit `largestSide` and the frame budget (ofPictureBounds.h).
class FramePreparer {
public:
    FramePreparer(bool withProgram, int largestSide) : withProgram_(withProgram), largestSide_(largestSide) {}
    ~FramePreparer() { sws_freeContext(scaler_); }

    AVFrame* take(AVFrame* decoded) {
        const ofkit::PictureSize size = ofkit::fitPicture(decoded->width, decoded->height, largestSide_);
        const bool direct = media::FrameUploader::readsDirectly(decoded->format, withProgram_);
        if (direct && size.width == decoded->width && size.height == decoded->height) {
            AVFrame* frame = av_frame_alloc();
            av_frame_move_ref(frame, decoded);
            return frame;
        }
        const AVPixelFormat format = direct ? static_cast<AVPixelFormat>(decoded->format) : AV_PIX_FMT_RGBA;
        // Scaling touches no OpenGL either (MovieInput).
        const ofkit::GlTurn::Released released;
        scaler_ = sws_getCachedContext(scaler_, decoded->width, decoded->height,
                                       static_cast<AVPixelFormat>(decoded->format), size.width, size.height, format,
                                       SWS_BILINEAR, nullptr, nullptr, nullptr);
        AVFrame* frame = av_frame_alloc();
        frame->format = format;
        frame->width = size.width;
        frame->height = size.height;
        if (!scaler_ || av_frame_get_buffer(frame, 0) < 0 || av_frame_copy_props(frame, decoded) < 0) {
            av_frame_free(&frame);
            av_frame_unref(decoded);
            return nullptr;
        }
        sws_scale(scaler_, decoded->data, decoded->linesize, 0, decoded->height, frame->data, frame->linesize);
        av_frame_unref(decoded);
        return frame;
    }

private:
    bool withProgram_;
    int largestSide_;
    SwsContext* scaler_ = nullptr;
};

// The decoder thread and the queue it fills. A request (a seek to a time in a direction) empties the
// queue; the thread then fills it with the request's frames only.
class Decoder {
public:
    Decoder(std::unique_ptr<media::MovieInput> input, bool withProgram, int largestSide)
        : input_(std::move(input)), preparer_(withProgram, largestSide), frameRate_(input_->frameRate()) {
        thread_ = std::thread([this] { run(); });
    }

    ~Decoder() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
            clearQueue();
        }
        wake_.notify_all();
        thread_.join();
    }

    void request(double time, int direction) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++request_;
            target_ = time;
            direction_ = direction;
            finished_ = false;
            clearQueue();
            // Raised under the lock: the thread lowers it under the lock when it takes the request,
            // so a raise can never land after that and leave a chunk loop refusing every frame.
            requestChanged_ = true;
        }
        wake_.notify_all();
    }

    // The frame due at the time, when it was not handed out before; null otherwise. Forward, the
    // due frame is the last one at or before the time; backward, the first one at or before it.
    AVFrame* due(double time, int direction) {
        AVFrame* frame = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (direction > 0) {
                while (queue_.size() >= 2 && queue_[1].time <= time + kTimeTolerance) popFront();
                if (queue_.empty() || queue_.front().time > time + kTimeTolerance) return nullptr;
            } else {
                while (!queue_.empty() && queue_.front().time > time + kTimeTolerance) popFront();
                if (queue_.empty()) return nullptr;
            }
            if (queue_.front().shown) return nullptr;
            queue_.front().shown = true;
            frame = queue_.front().frame;  // stays alive until the engine thread pops it
        }
        wake_.notify_all();
        return frame;
    }

    // Waits until the frame due at the time is queued (or the request's frames are all queued),
    // dropping the frames the time has passed; false when the seconds run out first.
    bool waitUntilDue(double time, int direction, double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (direction > 0) {
                while (queue_.size() >= 2 && queue_[1].time <= time + kTimeTolerance) popFront();
                if (finished_ || (!queue_.empty() && queue_.back().time > time + kTimeTolerance)) return true;
            } else {
                while (!queue_.empty() && queue_.front().time > time + kTimeTolerance) popFront();
                if (finished_ || !queue_.empty()) return true;
            }
            wake_.notify_all();
            if (wake_.wait_until(lock, deadline) == std::cv_status::timeout) return false;
        }
    }

private:
    void popFront() {
        freeFrame(queue_.front().frame);
        queue_.pop_front();
    }

    void clearQueue() {
        while (!queue_.empty()) popFront();
    }

    // Queues the frame when it belongs to the current request (frees it otherwise).
    void push(uint64_t request, AVFrame* frame, double time) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (request != request_ || stop_) {
                freeFrame(frame);
                return;
            }
            queue_.push_back({frame, time, false});
        }
        wake_.notify_all();
    }

    void finish(uint64_t request) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (request == request_) finished_ = true;
        }
        wake_.notify_all();
    }

    // The next decoded frame with its time, prepared for upload; false at the end of the file.
    bool next(AVFrame* scratch, AVFrame*& frame, double& time) {
        for (;;) {
            if (input_->decode(scratch) < 0) return false;
            time = input_->frameTime(scratch);
            frame = preparer_.take(scratch);
            if (frame) return true;
        }
    }

    // Seeks so that decoding starts at or before `time`. Demuxers without an index (MPEG-TS) may
    // land after it, or at the end: then it seeks again further back, down to the start. The first
    // frame decoded is returned; false when none decodes.
    bool seekBefore(double time, AVFrame* scratch, AVFrame*& frame, double& frameTime) {
        double point = time;
        double step = 1.0;
        for (;;) {
            input_->seek(point);
            const bool decoded = next(scratch, frame, frameTime);
            if (decoded && (frameTime <= time + kTimeTolerance || point <= 0.0)) return true;
            if (decoded) freeFrame(frame);
            if (point <= 0.0) return false;
            point = std::max(0.0, point - step);
            step *= 2.0;
        }
    }

    void run() {
        AVFrame* scratch = av_frame_alloc();
        AVFrame* held = nullptr;  // forward: the last frame at or before the target
        double heldTime = 0.0;
        AVFrame* first = nullptr;  // forward: the frame the seek decoded, still to be looked at
        double firstTime = 0.0;
        std::vector<QueuedFrame> chunk;  // backward: frames still to queue, the earliest first
        uint64_t current = 0;
        int direction = 1;
        double target = 0.0;
        double cursor = 0.0;  // backward: every frame before this time is still to be queued
        bool done = true;
        for (;;) {
            bool fresh = false;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] {
                    return stop_ || request_ != current || (!done && queue_.size() < kQueueCapacity);
                });
                if (stop_) break;
                if (request_ != current) {
                    current = request_;
                    direction = direction_;
                    target = target_;
                    requestChanged_ = false;
                    fresh = true;
                }
            }
            if (fresh) {
                done = false;
                freeFrame(held);
                freeFrame(first);
                for (QueuedFrame& entry : chunk) freeFrame(entry.frame);
                chunk.clear();
                if (direction > 0) {
                    if (!seekBefore(target, scratch, first, firstTime)) first = nullptr;
                } else {
                    cursor = target + kTimeTolerance;
                }
                continue;
            }
            AVFrame* frame = nullptr;
            double time = 0.0;
            if (direction > 0) {
                if (first) {
                    frame = first;
                    time = firstTime;
                    first = nullptr;
                } else if (!next(scratch, frame, time)) {
                    if (held) push(current, held, heldTime);
                    held = nullptr;
                    finish(current);
                    done = true;
                    continue;
                }
                if (time <= target + kTimeTolerance) {
                    freeFrame(held);
                    held = frame;
                    heldTime = time;
                    continue;
                }
                if (held) push(current, held, heldTime);
                held = nullptr;
                push(current, frame, time);
                continue;
            }
            if (chunk.empty() && !decodeChunk(scratch, cursor, chunk)) {
                if (!requestChanged_) {
                    finish(current);
                    done = true;
                }
                continue;
            }
            QueuedFrame last = chunk.back();
            chunk.pop_back();
            push(current, last.frame, last.time);
        }
        freeFrame(held);
        freeFrame(first);
        for (QueuedFrame& entry : chunk) freeFrame(entry.frame);
        av_frame_free(&scratch);
    }

    // Decodes the frames just before `cursor` into `chunk` (the earliest first) and moves the cursor
    // to the earliest of them; false when no frame is left before the cursor or a request came.
    bool decodeChunk(AVFrame* scratch, double& cursor, std::vector<QueuedFrame>& chunk) {
        while (cursor > kTimeTolerance / 2) {
            const double start = std::max(0.0, cursor - double(kReverseChunk) / std::max(frameRate_, 1.0));
            std::deque<QueuedFrame> kept;
            AVFrame* frame = nullptr;
            double time = 0.0;
            for (bool decoded = seekBefore(start, scratch, frame, time); decoded;
                 decoded = !requestChanged_ && next(scratch, frame, time)) {
                if (time >= cursor) {
                    freeFrame(frame);
                    break;
                }
                kept.push_back({frame, time, false});
                if (kept.size() > kReverseChunk) {
                    freeFrame(kept.front().frame);
                    kept.pop_front();
                }
            }
            if (requestChanged_) {
                for (QueuedFrame& entry : kept) freeFrame(entry.frame);
                return false;
            }
            if (!kept.empty()) {
                cursor = kept.front().time;
                chunk.assign(kept.begin(), kept.end());
                return true;
            }
            if (start <= 0.0) break;
            cursor = start;
        }
        return false;
    }

    std::unique_ptr<media::MovieInput> input_;
    FramePreparer preparer_;
    double frameRate_;
    std::thread thread_;
    std::mutex mutex_;  // guards everything below but requestChanged_
    std::condition_variable wake_;
    std::deque<QueuedFrame> queue_;
    uint64_t request_ = 0;
    double target_ = 0.0;
    int direction_ = 1;
    bool finished_ = false;
    bool stop_ = false;
    std::atomic<bool> requestChanged_{false};
};

}  // namespace

struct IOSurfaceVideoPlayer::Impl {
    std::unique_ptr<Decoder> decoder;
    media::FrameUploader uploader;
    std::unique_ptr<media::MovieSound> sound;
    std::string path;
    bool loaded = false;
    bool frameNew = false;
    int16_t loopState = 3;
    std::atomic<bool> reachedEnd{false};
    float volume = 1.0f;
    int width = 0;
    int height = 0;
    int totalFrames = 0;
    float duration = 0.0f;

    // Play time: anchorTime at anchorClock, moving at `rate` since.
    double anchorTime = 0.0;
    double anchorClock = 0.0;
    double rate = 0.0;
    double lastRate = 1.0;  // the rate play() resumes with
    int direction = 1;      // the direction the decoder works in

    double time() const {
        const double t = anchorTime + (media::now() - anchorClock) * rate;
        return std::clamp(t, 0.0, double(duration));
    }

    void reanchor() {
        anchorTime = time();
        anchorClock = media::now();
    }

    // Stops at the end of the movie in the direction of play and raises the end flag.
    void advance() {
        if (!loaded || rate == 0.0) return;
        const double t = time();
        const bool atEnd = rate > 0.0 ? t >= duration : t <= 0.0;
        if (!atEnd) return;
        anchorTime = t;
        anchorClock = media::now();
        rate = 0.0;
        reachedEnd = true;
    }

    void seek(double t, int towards) {
        anchorTime = std::clamp(t, 0.0, double(duration));
        anchorClock = media::now();
        direction = towards;
        if (decoder) decoder->request(anchorTime, direction);
    }

    void setRate(double newRate) {
        advance();
        reanchor();
        if (newRate != 0.0) lastRate = newRate;
        const int towards = newRate < 0.0 ? -1 : 1;
        rate = newRate;
        if (newRate != 0.0 && towards != direction) seek(anchorTime, towards);
        followSound();
    }

    void followSound() {
        if (sound) sound->follow(time(), rate, volume);
    }
};

IOSurfaceVideoPlayer::IOSurfaceVideoPlayer() : impl_(std::make_unique<Impl>()) {}

IOSurfaceVideoPlayer::~IOSurfaceVideoPlayer() { close(); }

bool IOSurfaceVideoPlayer::load(const std::string& path) {
    Impl& d = *impl_;
    if (d.loaded && d.path == path) return true;
    close();
    auto input = std::make_unique<media::MovieInput>();
    std::string error, detail;
    if (!input->open(path, error, detail)) {
        ofLogError(kModule) << "load: " << error;
        if (!detail.empty()) ofLogError(kModule) << "load: " << detail;
        return false;
    }
    if (const std::string refusal = media::movieSizeRefusal(input->width(), input->height()); !refusal.empty()) {
        ofLogError(kModule) << "load: " << refusal << ": " << path;
        return false;
    }
    // Frames larger than the engine keeps are scaled down by the decoder's thread.
    const int largestSide = ofkit::largestTextureSide();
    const ofkit::PictureSize frameSize = ofkit::fitPicture(input->width(), input->height(), largestSide);
    d.width = frameSize.width;
    d.height = frameSize.height;
    d.duration = float(input->duration());
    d.totalFrames = std::max(1, int(std::lround(input->frameRate() * input->duration())));
    const bool withProgram = d.uploader.prepare();
    const bool hasSound = input->audioStream() >= 0;
    d.decoder = std::make_unique<Decoder>(std::move(input), withProgram, largestSide);
    if (hasSound) d.sound = std::make_unique<media::MovieSound>(path);
    d.path = path;
    d.loaded = true;
    d.frameNew = false;
    d.reachedEnd = false;
    d.rate = 0.0;
    d.lastRate = 1.0;
    d.seek(0.0, 1);
    return true;
}

void IOSurfaceVideoPlayer::close() {
    Impl& d = *impl_;
    d.sound.reset();
    d.decoder.reset();
    d.uploader.release();
    d.loaded = false;
    d.frameNew = false;
    d.rate = 0.0;
    d.anchorTime = 0.0;
}

bool IOSurfaceVideoPlayer::isLoaded() const { return impl_->loaded; }

void IOSurfaceVideoPlayer::updateTexture() {
    Impl& d = *impl_;
    d.frameNew = false;
    if (!d.loaded || !d.decoder) return;
    d.advance();
    if (d.reachedEnd.exchange(false) && d.loopState == 3) {
        d.seek(d.lastRate < 0.0 ? d.duration : 0.0, d.lastRate < 0.0 ? -1 : 1);
        play();
    }
    const double t = d.time();
    AVFrame* frame = d.decoder->due(t, d.direction);
    if (!frame || !d.uploader.upload(frame)) return;
    d.width = frame->width;
    d.height = frame->height;
    d.frameNew = true;
    d.followSound();
}

bool IOSurfaceVideoPlayer::isFrameNew() const { return impl_->frameNew; }

void IOSurfaceVideoPlayer::draw(float x, float y, float w, float h) const {
    if (impl_->uploader.frame().isAllocated()) impl_->uploader.frame().draw(x, y, w, h);
}

ofTexture& IOSurfaceVideoPlayer::getTexture() { return impl_->uploader.frame().getTexture(); }

void IOSurfaceVideoPlayer::play() {
    if (impl_->loaded && impl_->rate == 0.0) impl_->setRate(impl_->lastRate);
}

void IOSurfaceVideoPlayer::setPaused(bool paused) {
    if (!impl_->loaded) return;
    if (paused)
        impl_->setRate(0.0);
    else
        play();
}

void IOSurfaceVideoPlayer::stop() {
    if (!impl_->loaded) return;
    impl_->setRate(0.0);
    impl_->seek(0.0, impl_->direction);
    impl_->followSound();
}

bool IOSurfaceVideoPlayer::isPlaying() {
    impl_->advance();
    return impl_->loaded && impl_->rate != 0.0;
}

void IOSurfaceVideoPlayer::setPosition(float fraction) {
    Impl& d = *impl_;
    if (!d.loaded) return;
    d.seek(double(std::clamp(fraction, 0.0f, 1.0f)) * d.duration, d.direction);
    d.followSound();
}

float IOSurfaceVideoPlayer::getPosition() {
    Impl& d = *impl_;
    if (!d.loaded || d.duration <= 0.0f) return 0.0f;
    d.advance();
    return float(d.time() / d.duration);
}

void IOSurfaceVideoPlayer::setSpeed(float rate) {
    if (impl_->loaded) impl_->setRate(rate);
}

float IOSurfaceVideoPlayer::getSpeed() const { return impl_->loaded ? float(impl_->rate) : 1.0f; }

void IOSurfaceVideoPlayer::setVolume(float volume) {
    impl_->volume = volume;
    impl_->followSound();
}

void IOSurfaceVideoPlayer::setLoopState(int16_t state) { impl_->loopState = state; }
int16_t IOSurfaceVideoPlayer::getLoopState() const { return impl_->loopState; }

bool IOSurfaceVideoPlayer::getIsMovieDone() {
    impl_->advance();
    return impl_->reachedEnd.load();
}

float IOSurfaceVideoPlayer::getDuration() const { return impl_->duration; }
int IOSurfaceVideoPlayer::getTotalNumFrames() const { return impl_->totalFrames; }
float IOSurfaceVideoPlayer::getWidth() const { return float(impl_->width); }
float IOSurfaceVideoPlayer::getHeight() const { return float(impl_->height); }
const std::string& IOSurfaceVideoPlayer::getPath() const { return impl_->path; }

bool IOSurfaceVideoPlayer::waitForDecoder(double seconds) {
    Impl& d = *impl_;
    if (!d.decoder) return false;
    d.advance();
    return d.decoder->waitUntilDue(d.time(), d.direction, seconds);
}

FrameExtraction extractFrames(const std::string& path, int stride, uint64_t maxBytes) {
    FrameExtraction result;
    stride = std::max(1, stride);
    media::MovieInput input;
    std::string detail;
    if (!input.open(path, result.error, detail)) return result;
    if (input.width() < 1 || input.height() < 1) {
        result.error = "invalid dimensions";
        return result;
    }
    if (const std::string refusal = media::movieSizeRefusal(input.width(), input.height()); !refusal.empty()) {
        result.error = "larger than admitted: " + refusal;
        return result;
    }
    const int largestSide = ofkit::largestTextureSide();
    const ofkit::PictureSize frameSize = ofkit::fitPicture(input.width(), input.height(), largestSide);
    result.width = frameSize.width;
    result.height = frameSize.height;
    media::FrameUploader uploader;
    FramePreparer preparer(uploader.prepare(), largestSide);
    AVFrame* scratch = av_frame_alloc();
    uint64_t bytes = 0;
    int index = 0;
    int status = 0;
    while ((status = input.decode(scratch)) >= 0) {
        const bool keep = index % stride == 0;
        ++index;
        if (!keep) {
            av_frame_unref(scratch);
            continue;
        }
        const ofkit::PictureSize kept = ofkit::fitPicture(scratch->width, scratch->height, largestSide);
        const uint64_t frameBytes = uint64_t(kept.width) * uint64_t(kept.height) * 4u;
        if (bytes + frameBytes > maxBytes) {
            result.error = "larger than admitted: more than " + std::to_string(maxBytes) + " bytes of frames";
            status = AVERROR(ENOMEM);
            break;
        }
        AVFrame* frame = preparer.take(scratch);
        if (!frame) continue;
        if (uploader.upload(frame)) {
            result.frames.push_back(uploader.copyFrame());
            bytes += frameBytes;
        }
        av_frame_free(&frame);
    }
    av_frame_free(&scratch);
    result.sourceFrameCount = index;
    if (status != AVERROR_EOF) {
        if (result.error.empty()) result.error = "reader failed: " + media::errorText(status);
        return result;
    }
    result.ok = !result.frames.empty();
    if (!result.ok) result.error = "no frames decoded";
    return result;
}

bool probeMovie(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    media::MovieInput input;
    std::string why, detail;
    if (!input.open(path, why, detail)) return fail(detail.empty() ? why : why + ": " + detail);
    if (const std::string refusal = media::movieSizeRefusal(input.width(), input.height()); !refusal.empty()) return fail(refusal);
    AVFrame* frame = av_frame_alloc();
    const int status = frame ? input.decode(frame) : AVERROR(ENOMEM);
    av_frame_free(&frame);
    if (status < 0) return fail("no frame decodes (" + media::errorText(status) + ")");
    return true;
}
