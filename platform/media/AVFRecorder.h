#pragma once
// Writes video frames, and optionally sound, into a QuickTime movie with FFmpeg: H.264 (libx264),
// HEVC (libx265, tagged hvc1), ProRes 422 or 4444 (prores_ks), with AAC sound. The movie is written
// into a private temporary file beside the target and renamed over the target only when it was
// finished without error, so a failed recording leaves an existing file as it was.
//
// Frames and sound are handed to a writer thread through a bounded queue: adding never waits for the
// encoder; when the queue is full the frame is dropped and counted. The writer thread and the threads
// its encoder starts run at a lower priority than the thread that set the recorder up, so encoding
// takes what processor time the engine leaves. Finishing is asynchronous: the
// writer drains the queue, writes the trailer, renames the file and then calls the completion once.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A failure: one of the codes below (or an FFmpeg error code) with its description.
struct RecorderError {
    int code = 0;
    std::string description;
};

enum class RecorderCodec { h264, hevc, prores422, prores4444 };

// What the video input encodes: the codec, the picture size it writes, the average bit rate, the
// largest key-frame interval and the frame rate of the source.
struct RecorderVideoSettings {
    RecorderCodec codec = RecorderCodec::h264;
    int width = 0;
    int height = 0;
    int64_t averageBitRate = 0;
    int maxKeyFrameInterval = 30;
    double expectedFrameRate = 30.0;
};

// One picture to record: tightly packed RGBA rows, the top row first.
struct RecorderPixelBuffer {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// A presentation time: value / timeScale seconds; invalid when timeScale is 0 or below.
struct RecorderTime {
    int64_t value = 0;
    int32_t timeScale = 0;
    bool isValid() const { return timeScale > 0; }
};

class AVFRecorder {
public:
    static constexpr int kCannotAddVideoInput = -1;
    static constexpr int kNotReadyToStart = -2;
    static constexpr int kNotRecording = -3;
    static constexpr int kNotWriting = -4;
    static constexpr int kVideoFirst = -10;
    static constexpr int kCannotAddAudioInput = -11;
    // Frames and sound blocks waiting for the writer at most.
    static constexpr size_t kQueueBound = 8;

    // The recorder of the movie file at the path, of the size, with the time scale; creates the
    // folder that will hold it. The file itself is written only from startRecording on.
    AVFRecorder(std::string path, int width, int height, int timeScale);
    ~AVFRecorder();
    AVFRecorder(const AVFRecorder&) = delete;
    AVFRecorder& operator=(const AVFRecorder&) = delete;

    bool setupVideoInput(const RecorderVideoSettings& settings, RecorderError* error);
    bool setupAudioInput(double sampleRate, int channels, RecorderError* error);
    bool startRecording(RecorderError* error);
    // Queues the picture (scaled to the video size by the writer) at the time; false when not
    // recording, the buffer or time is invalid, or the queue is full (the frame is dropped and
    // counted).
    bool addPixelBuffer(std::shared_ptr<const RecorderPixelBuffer> buffer, RecorderTime timestamp);
    // Queues interleaved float samples (numFrames frames of the audio input's channels).
    bool addAudioSamples(const float* samples, int numFrames, RecorderTime timestamp);
    // Finishes the movie on the writer thread; the handler (may be empty) runs once, on that
    // thread, after the trailer is written and the file renamed, with no error on success. With a
    // valid end the last picture lasts until then (it is written again a frame before the end).
    void finishRecording(std::function<void(std::optional<RecorderError>)> handler);
    void finishRecording(RecorderTime end, std::function<void(std::optional<RecorderError>)> handler);

    bool isRecording() const { return recording_; }
    bool hasAudio() const { return hasAudio_; }
    // Frames dropped because the writer was behind.
    uint64_t droppedFrames() const { return dropped_; }
    // Frames and sound blocks waiting for the writer.
    size_t queued();
    const std::string& outputPath() const { return path_; }

    // Test hooks: while held, the writer thread takes nothing from the queue; a broken writer
    // fails as an encoder or disk error would.
    void holdWriter(bool hold);
    void breakWriter();

private:
    struct Encoder;
    struct Item;
    void writerLoop();
    bool encodeItem(Item& item);
    std::optional<RecorderError> finishFile();
    void discardFile();

    std::string path_;
    std::string temporaryPath_;
    int width_;
    int height_;
    int timeScale_;
    std::atomic<bool> recording_{false};
    bool hasAudio_ = false;
    std::atomic<uint64_t> dropped_{0};

    std::unique_ptr<Encoder> encoder_;
    std::thread writer_;
    std::mutex mutex_;  // guards the queue, the flags below and the handler
    std::condition_variable wake_;
    std::deque<std::unique_ptr<Item>> queue_;
    bool finishing_ = false;
    RecorderTime end_;
    bool held_ = false;
    bool failed_ = false;
    std::function<void(std::optional<RecorderError>)> handler_;
};
