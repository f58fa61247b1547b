/*
 * Reads drawn frame buffers back from the GPU without stalling and passes them, time-stamped, to
 * an AVFRecorder. A picture goes from frame buffer to pixel buffer object, then into a pooled CPU
 * buffer, and then to the recorder's queue. The calls go setup, start, addFrame repeatedly, stop;
 * stop gives the recorder and the pool away, so another recording needs a new setup. The pool has
 * a lock of its own because its buffers can come back on the writer thread, while the read-back
 * state belongs to the GL thread.
 */
#include "platform/media/AVFRecorderWrapper.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

#include "platform/kit/GlTurnWait.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGLRenderer.h"
#include "platform/kit/ofLog.h"

namespace {

constexpr const char* kModule = "AVFRecorderWrapper";
constexpr int kMaxHeight = 720;
// How long a stop waits for a read-back still in flight.
constexpr GLuint64 kReadBackPatienceNs = 5'000'000'000;

struct CodecName {
    const char* text;
    RecorderCodec codec;
};
constexpr CodecName kCodecNames[] = {
    {"h264", RecorderCodec::h264},         {"hevc", RecorderCodec::hevc},
    {"prores", RecorderCodec::prores422},  {"prores422", RecorderCodec::prores422},
    {"prores4444", RecorderCodec::prores4444},
};

}  // namespace

// Picture buffers of the input size, reused once the writer is done with them.
struct AVFRecorderWrapper::Pool {
    // Buffers are sized from these when they are created and not checked again on reuse, so a new
    // input size needs a new pool, which setup makes.
    int width = 0;
    int height = 0;
    std::mutex mutex;
    std::vector<std::unique_ptr<RecorderPixelBuffer>> free;

    static std::shared_ptr<const RecorderPixelBuffer> take(const std::shared_ptr<Pool>& pool,
                                                           std::unique_ptr<RecorderPixelBuffer>& out) {
        {
            // The lock covers the free list only; allocating a large new buffer happens outside
            // it, so a buffer coming back on another thread is not held up.
            std::lock_guard<std::mutex> lock(pool->mutex);
            if (!pool->free.empty()) {
                out = std::move(pool->free.back());
                pool->free.pop_back();
            }
        }
        if (!out) {
            out = std::make_unique<RecorderPixelBuffer>();
            out->width = pool->width;
            out->height = pool->height;
            out->pixels.resize(size_t(pool->width) * size_t(pool->height) * 4u);
        }
        // The deleter holds the pool weakly: a buffer that outlives the pool is simply freed
        // instead of keeping the pool alive.
        std::weak_ptr<Pool> home = pool;
        RecorderPixelBuffer* raw = out.release();
        return std::shared_ptr<const RecorderPixelBuffer>(raw, [home](const RecorderPixelBuffer* buffer) {
            auto owned = std::unique_ptr<RecorderPixelBuffer>(const_cast<RecorderPixelBuffer*>(buffer));
            if (auto pool = home.lock()) {
                std::lock_guard<std::mutex> lock(pool->mutex);
                // The list keeps at most 10 buffers (the queue bound of 8 plus 2); a further one
                // is freed as `owned` goes out of scope.
                if (pool->free.size() < AVFRecorder::kQueueBound + 2) pool->free.push_back(std::move(owned));
            }
        });
    }
};

// Frames being read back into pixel buffer objects, oldest first, and the buffers not in use.
struct AVFRecorderWrapper::ReadBacks {
    struct Pending {
        GLuint buffer = 0;
        GLsync fence = nullptr;
        RecorderTime time;
    };
    std::deque<Pending> pending;
    std::vector<GLuint> idle;

    // Needs the GL context current, since it deletes fences and buffers. Buffers of unfinished
    // reads join the idle ones so that one call deletes them all; their frames are lost, so
    // collectFrames(true) has to come first if they matter.
    ~ReadBacks() {
        for (const Pending& read : pending) {
            glDeleteSync(read.fence);
            idle.push_back(read.buffer);
        }
        if (!idle.empty()) glDeleteBuffers(GLsizei(idle.size()), idle.data());
    }
};

AVFRecorderWrapper::AVFRecorderWrapper() = default;

// Defined here because destroying the unique_ptr to ReadBacks needs the complete type, which the
// header only declares.
AVFRecorderWrapper::~AVFRecorderWrapper() = default;

RecorderCodec AVFRecorderWrapper::codecForString(const std::string& codec) {
    // The match is exact and case-sensitive: "prores" and "prores422" give the same codec, while
    // "H264" matches nothing and gets the warning and the default.
    for (const CodecName& entry : kCodecNames)
        if (codec == entry.text) return entry.codec;
    ofLogWarning(kModule) << "Unsupported codec string: '" << codec << "'. Defaulting to H.264.";
    return RecorderCodec::h264;
}

void AVFRecorderWrapper::releasePixelBufferPool() {
    if (!pool_) return;
    pool_.reset();
    ofLogVerbose(kModule) << "Released CVPixelBufferPool.";
}

bool AVFRecorderWrapper::setup(const std::string& path, int width, int height, const std::string& codec, float fps) {
    if (recorder_ && recorder_->isRecording()) {
        ofLogError(kModule) << "Cannot setup while recording.";
        return false;
    }
    // The old recorder and pool go before the new values are checked, so a refused setup leaves no
    // recorder and start then reports that nothing is set up.
    recorder_.reset();
    releasePixelBufferPool();
    // Written as a negated comparison so that a NaN frame rate is refused too.
    if (width < 1 || height < 1 || !(fps > 0.0f)) {
        ofLogError(kModule) << "Cannot record " << width << "x" << height << " at " << fps << "fps.";
        return false;
    }
    outputWidth = width;
    outputHeight = height;
    if (height > kMaxHeight) {
        outputHeight = kMaxHeight;
        // Width follows the height's scale: 1920x1080 becomes 1280x720, and 1080x1920 becomes
        // 405x720, which the rounding below turns into 404x720.
        outputWidth = static_cast<int>(float(width) * (float(kMaxHeight) / float(height)));
        ofLogNotice(kModule) << "Scaling from " << width << "x" << height << " to " << (outputWidth & ~1) << "x"
                             << kMaxHeight;
    }
    // 4:2:0 encoders take even sizes only: both sides are made even (never below 2).
    outputWidth = std::max(2, outputWidth & ~1);
    outputHeight = std::max(2, outputHeight & ~1);
    inputWidth = width;
    inputHeight = height;
    frameDuration = 1.0f / fps;
    // The fraction is cut off: 29.97 gives 29. The same whole number serves as the time scale and
    // in framesSinceStart, so times still match real seconds: 2 s is 58 units of 1/29 s. A rate
    // below 1 gives 0, which the users of this field raise to 1.
    framesPerSecond = static_cast<int32_t>(fps);
    frameCounter = 0;
    audioFrameCounter = 0;
    droppedAtStop_ = 0;
    unread_ = 0;
    // The pixel buffer objects have the old input size and must not be reused for the new one.
    // This deletes GL objects, so the context must be current.
    readBacks_.reset();
    outputPath = path;

    recorder_ = std::make_shared<AVFRecorder>(path, outputWidth, outputHeight, std::max(1, framesPerSecond));
    pool_ = std::make_shared<Pool>();
    pool_->width = inputWidth;
    pool_->height = inputHeight;
    ofLogVerbose(kModule) << "Created CVPixelBufferPool.";

    RecorderVideoSettings settings;
    settings.codec = codecForString(codec);
    settings.width = outputWidth;
    settings.height = outputHeight;
    // Four bits per output pixel, kept between 1 and 4 million: 1280x720 gives 3,686,400, while
    // 640x360 would give 921,600 and is raised to 1,000,000. The product is formed in 64 bits so
    // that it cannot overflow an int.
    settings.averageBitRate = std::clamp<int64_t>(int64_t(outputWidth) * outputHeight * 4, 1000000, 4000000);
    settings.maxKeyFrameInterval = 30;
    settings.expectedFrameRate = fps;
    RecorderError error;
    if (!recorder_->setupVideoInput(settings, &error)) {
        ofLogError(kModule) << "AVFRecorder setupVideoInput failed: " << error.description;
        recorder_.reset();
        releasePixelBufferPool();
        return false;
    }
    ofLogNotice(kModule) << "Setup complete for file: " << path << " (" << inputWidth << "x" << inputHeight << " @ "
                         << fps << "fps, codec: " << codec << ")";
    return true;
}

bool AVFRecorderWrapper::setupAudio(double sampleRate, int channels) {
    if (!recorder_) return false;
    RecorderError error;
    if (!recorder_->setupAudioInput(sampleRate, channels, &error)) {
        ofLogError(kModule) << "AVFRecorder setupAudioInput failed: " << error.description;
        return false;
    }
    audioSampleRate_ = sampleRate;
    return true;
}

bool AVFRecorderWrapper::start() {
    if (!recorder_) {
        ofLogError(kModule) << "Cannot start, not set up.";
        return false;
    }
    if (recorder_->isRecording()) {
        ofLogWarning(kModule) << "Already recording.";
        return false;
    }
    RecorderError error;
    if (!recorder_->startRecording(&error)) {
        ofLogError(kModule) << "AVFRecorder startRecording failed: "
                            << (error.description.empty() ? "Unknown error" : error.description);
        return false;
    }
    ofLogNotice(kModule) << "Recording started.";
    // Times count from here, after the recorder has started, so the time it took to start is not
    // part of the movie. With the last frame time at -1 the first frame may take time 0.
    frameCounter = 0;
    audioFrameCounter = 0;
    lastFrameTime_ = -1;
    startTime = clock();
    return true;
}

void AVFRecorderWrapper::stop(std::function<void(bool, uint64_t)> callback) {
    if (!recorder_) {
        ofLogWarning(kModule) << "Cannot stop, not initialized.";
        if (callback) callback(false, droppedFrames());
        return;
    }
    // Being set up but not recording counts as success (true), while having no recorder at all
    // counts as failure (false). The callback runs at once in both cases, on the caller's thread.
    if (!recorder_->isRecording()) {
        ofLogWarning(kModule) << "Cannot stop, not recording.";
        if (callback) callback(true, droppedFrames());
        return;
    }
    ofLogNotice(kModule) << "Stopping recording...";
    collectFrames(true);  // every frame read back reaches the writer before the end
    // The recorder and the pool stay alive in the completion until the file is finished.
    droppedAtStop_ = recorder_->droppedFrames();
    // Summed after the read-backs were drained, because draining can itself drop frames at a full
    // queue or raise unread_.
    const uint64_t dropped = droppedAtStop_ + unread_;
    // The last picture lasts until now.
    const RecorderTime end{std::llround(framesSinceStart()), std::max(1, framesPerSecond)};
    // Moving the members out makes isRecording false at once, and lets setup prepare the next
    // recording while this one is still being finished.
    std::shared_ptr<AVFRecorder> recorder = std::move(recorder_);
    std::shared_ptr<Pool> pool = std::move(pool_);
    recorder->finishRecording(end, [recorder, pool, callback, dropped](std::optional<RecorderError> error) mutable {
        if (error)
            ofLogError(kModule) << "Recording failed to finalize: "
                                << (error->description.empty() ? "Unknown error" : error->description);
        else
            ofLogNotice(kModule) << "Recording finished successfully.";
        pool.reset();
        recorder.reset();
        if (callback) callback(!error, dropped);
    });
}

bool AVFRecorderWrapper::isRecording() const { return recorder_ && recorder_->isRecording(); }

// The result keeps its fraction: 1.55 s at 30 frames per second is 46.5. It is never negative,
// even if the clock reads earlier than the start.
double AVFRecorderWrapper::framesSinceStart() const {
    const double seconds = std::chrono::duration<double>(clock() - startTime).count();
    return std::max(0.0, seconds * std::max(1, framesPerSecond));
}

bool AVFRecorderWrapper::addFrame(const ofFbo& frame) {
    if (!recorder_ || !recorder_->isRecording() || !pool_ || !frame.isAllocated()) return false;
    if (int(frame.getWidth()) != inputWidth || int(frame.getHeight()) != inputHeight) {
        ofLogWarning(kModule) << "Frame of " << frame.getWidth() << "x" << frame.getHeight()
                              << " does not match the recording's " << inputWidth << "x" << inputHeight;
        return false;
    }
    // A frame that comes early takes the next frame's time, as long as that is at most one frame
    // ahead of its own; one that would run further ahead is left out.
    const double exact = framesSinceStart();
    // Say the last time was 10. A frame at 10.2 gets max(11, 10) = 11, which is within 11.2 and is
    // kept; one at 10.4 would get 12, beyond 11.4, and is refused before lastFrameTime_ changes,
    // so it uses up no time. After a pause, a frame at 14.6 gets 15 and the times between stay
    // empty.
    const int64_t at = std::max(lastFrameTime_ + 1, int64_t(std::llround(exact)));
    if (double(at) > exact + 1.0) return false;
    lastFrameTime_ = at;
    ++frameCounter;
    if (!readBacks_) readBacks_ = std::make_unique<ReadBacks>();
    // Finished reads are taken first, so the wait on the next line happens only when three are
    // really still running. Since at most two remain after it, no more than three buffer objects
    // come into being.
    collectFrames(false);
    if (readBacks_->pending.size() >= kReadBacksInFlight) takeReadBack(true);

    ofkit::flush();  // the kit's pending drawing reaches the frame first
    ReadBacks::Pending read;
    read.time = RecorderTime{at, std::max(1, framesPerSecond)};
    const GLsizeiptr bytes = GLsizeiptr(inputWidth) * inputHeight * 4;
    if (!readBacks_->idle.empty()) {
        read.buffer = readBacks_->idle.back();
        readBacks_->idle.pop_back();
        glBindBuffer(GL_PIXEL_PACK_BUFFER, read.buffer);
    } else {
        glGenBuffers(1, &read.buffer);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, read.buffer);
        glBufferData(GL_PIXEL_PACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
    }
    // Read into the buffer object (row 0 = top, as the kit's frame buffers hold it); the GL copies
    // while the caller goes on, and the fence tells when it is done.
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frame.getIdDrawBuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // With a pixel pack buffer bound, the last argument is an offset into that buffer, so null
    // means its start and the call need not wait for the pixels.
    glReadPixels(0, 0, inputWidth, inputHeight, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    read.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // The polls in takeReadBack do not flush; without this the fence could stay unsent and never
    // be seen as passed.
    glFlush();
    readBacks_->pending.push_back(read);
    return true;
}

// True means that one read-back left the queue, even if its pixels were lost; collectFrames relies
// on this to go on to the next one.
bool AVFRecorderWrapper::takeReadBack(bool wait) {
    if (!readBacks_ || readBacks_->pending.empty()) return false;
    ReadBacks::Pending read = readBacks_->pending.front();
    // The fence was flushed as it was placed; a wait hands the driver's turn over.
    const GLenum state =
        wait ? ofkit::waitOutsideTurn(read.fence, kReadBackPatienceNs) : glClientWaitSync(read.fence, 0, 0);
    // A poll leaves an unfinished read in place for later. A wait that runs out after 5 s goes on
    // instead, and the frame is counted as unread, so a stuck read cannot block the queue for
    // good.
    if (state == GL_TIMEOUT_EXPIRED && !wait) return false;
    readBacks_->pending.pop_front();
    glDeleteSync(read.fence);
    readBacks_->idle.push_back(read.buffer);
    const bool finished = state == GL_ALREADY_SIGNALED || state == GL_CONDITION_SATISFIED;
    const void* pixels = nullptr;
    const size_t bytes = size_t(inputWidth) * size_t(inputHeight) * 4u;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, read.buffer);
    if (finished) pixels = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(bytes), GL_MAP_READ_BIT);
    std::shared_ptr<const RecorderPixelBuffer> shared;
    if (pixels && recorder_ && pool_) {
        std::unique_ptr<RecorderPixelBuffer> buffer;
        shared = Pool::take(pool_, buffer);
        // Writing through the const is allowed here: the buffer was created non-const and nobody
        // else has it until addPixelBuffer below.
        std::memcpy(const_cast<uint8_t*>(shared->pixels.data()), pixels, bytes);
    }
    if (pixels) glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    if (!shared) {
        ofLogError(kModule) << "A frame could not be read back; it is left out";
        ++unread_;
        return true;
    }
    // The result is not needed: the recorder counts a frame dropped at a full queue itself, and
    // the buffer returns to the pool when its last reference goes.
    recorder_->addPixelBuffer(std::move(shared), read.time);
    return true;
}

void AVFRecorderWrapper::collectFrames(bool wait) {
    // Stops at the first unfinished read even if later ones are done, which keeps frames in order.
    while (takeReadBack(wait)) {
    }
    if (wait) readBacks_.reset();
}

size_t AVFRecorderWrapper::framesInFlight() const { return readBacks_ ? readBacks_->pending.size() : 0; }

bool AVFRecorderWrapper::addAudioSamples(const float* samples, int numFrames) {
    if (!recorder_ || audioSampleRate_ <= 0.0) return false;
    const RecorderTime time{audioFrameCounter, int32_t(audioSampleRate_)};
    // Sound time counts samples, not the clock: at 48000 Hz, blocks of 512 start at 0, 512 and
    // 1024. The count advances even when the recorder refuses a block, so later sound keeps its
    // place.
    audioFrameCounter += numFrames;
    return recorder_->addAudioSamples(samples, numFrames, time);
}

uint64_t AVFRecorderWrapper::droppedFrames() const {
    // After stop the recorder is gone, and the count saved there answers until the next setup.
    return (recorder_ ? recorder_->droppedFrames() : droppedAtStop_) + unread_;
}
