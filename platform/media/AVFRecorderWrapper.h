#pragma once
// The recorder as the output windows use it: chooses the codec from a text, limits the height to
// 720 lines (both sides even, as 4:2:0 encoders need), sets the bit rate, keeps a pool of picture
// buffers, and feeds frames: addFrame reads a frame buffer back on the calling (engine) thread and
// hands it to the recorder's writer thread without waiting for the encoder.
//
// Each frame is stamped with the time it came, on the steady clock since the start, in frames of
// the set-up rate (a frame rate that varies with the engine's); the last one lasts until the
// stop. A movie therefore lasts as long as the recording did, however fast frames came.
#include <chrono>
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
    // trailer is written (at once when there is nothing to stop), with true on success.
    void stop(std::function<void(bool)> callback);
    bool isRecording() const;
    void releasePixelBufferPool();
    static RecorderCodec codecForString(const std::string& codec);

    // Reads the frame buffer back (its size must be the set-up size) and queues it at the time it
    // came; false when not recording, when the frame was dropped, or when it came within a frame
    // of the one before (it is left out: the movie has at most one picture per frame).
    bool addFrame(const ofFbo& frame);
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
    // The time since the start, in frames of the set-up rate.
    double framesSinceStart() const;
    std::shared_ptr<AVFRecorder> recorder_;
    std::shared_ptr<Pool> pool_;
    double audioSampleRate_ = 0.0;
    uint64_t droppedAtStop_ = 0;
    int64_t lastFrameTime_ = -1;  // in frames since the start; -1 before the first
};
