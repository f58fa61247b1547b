#pragma once
// The recorder as the output windows use it: chooses the codec from a text, limits the height to
// 720 lines (both sides even, as 4:2:0 encoders need), sets the bit rate, keeps a pool of picture
// buffers, and feeds frames: addFrame starts reading a frame buffer back into a pixel buffer
// object and goes on; a tick or two later, once the read-back's fence has passed, the pixels are
// taken and handed to the recorder's writer thread, in the order the frames came, without waiting
// for the encoder. Stopping takes every read-back still in flight first.
//
// Frames, set-up and stop run on the thread whose GL context drew the frames (the engine's).
//
// Each frame is stamped with the time it came, on the steady clock since the start, in frames of
// the set-up rate (a frame rate that varies with the engine's); the last one lasts until the
// stop. A movie therefore lasts as long as the recording did, however fast frames came.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/media/AVFRecorder.h"

class ofFbo;

class AVFRecorderWrapper {
public:
    AVFRecorderWrapper();
    ~AVFRecorderWrapper();

    bool setup(const std::string& path, int width, int height, const std::string& codec, float fps);
    bool start();
    // Finishes the recording; the callback runs once, on the recorder's writer thread after the
    // trailer is written (at once when there is nothing to stop), with true on success and the
    // frames dropped (droppedFrames as it stands at the stop, when no frame comes any more).
    void stop(std::function<void(bool ok, uint64_t droppedFrames)> callback);
    bool isRecording() const;
    void releasePixelBufferPool();
    static RecorderCodec codecForString(const std::string& codec);

    // Read-backs in flight at most: when a frame comes with that many, the oldest is waited for.
    static constexpr size_t kReadBacksInFlight = 3;
    // Starts reading the frame buffer back (its size must be the set-up size), stamped with the
    // time it came, and hands the read-backs that have finished to the writer; false when not
    // recording or when the frame came within a frame of the one before (it is left out: the
    // movie has at most one picture per frame). A frame the writer has no room for when its
    // read-back is handed over is dropped and counted.
    bool addFrame(const ofFbo& frame);
    // Hands every read-back that has finished to the writer, in order; with `wait`, waits for all
    // of them and frees the pixel buffer objects (made again by the next frame).
    void collectFrames(bool wait);
    // Read-backs started and not yet handed to the writer.
    size_t framesInFlight() const;
    // Adds sound for the recording (call between setup and start), and interleaved samples to it.
    bool setupAudio(double sampleRate, int channels);
    bool addAudioSamples(const float* samples, int numFrames);
    uint64_t droppedFrames() const;
    std::shared_ptr<AVFRecorder> recorder() const { return recorder_; }

    int inputWidth = 0, inputHeight = 0;
    int outputWidth = 0, outputHeight = 0;
    float frameDuration = 0.0f;
    int32_t framesPerSecond = 0;
    int64_t frameCounter = 0;
    int64_t audioFrameCounter = 0;
    std::chrono::steady_clock::time_point startTime;
    std::string outputPath;
    // The clock frames are stamped by (tests give their own).
    std::function<std::chrono::steady_clock::time_point()> clock = [] { return std::chrono::steady_clock::now(); };

private:
    struct Pool;
    struct ReadBacks;
    // The time since the start, in frames of the set-up rate.
    double framesSinceStart() const;
    // Hands the oldest read-back to the writer once it has finished (with `wait`, waits for it);
    // false when there is none, or it is still running.
    bool takeReadBack(bool wait);
    std::shared_ptr<AVFRecorder> recorder_;
    std::shared_ptr<Pool> pool_;
    std::unique_ptr<ReadBacks> readBacks_;
    uint64_t unread_ = 0;  // frames whose read-back failed, counted as dropped
    double audioSampleRate_ = 0.0;
    uint64_t droppedAtStop_ = 0;
    int64_t lastFrameTime_ = -1;  // in frames since the start; -1 before the first
};
