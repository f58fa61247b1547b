#pragma once
// Reading movie files with FFmpeg, shared by the player, the frame extractor and their tests. Only
// the media layer's own sources include this header (it brings FFmpeg's headers along).
//
// A movie is opened only when its path names a regular file of this machine: the path is handed to
// the demuxer as a "file:" URL with "file" as the one allowed protocol, so a path such as "http:x"
// or "pipe:0" stays a file name, and the demuxers are limited to movie and sound containers, so a
// playlist cannot send the demuxer elsewhere. Opening gives up after a few seconds.
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

namespace media {

// True when the path names a regular file (after links are followed).
bool isRegularLocalFile(const std::string& path);

// The largest picture a movie may have is the largest picture read from outside
// (platform/kit/ofPictureBounds.h). A movie whose video is larger is refused when it is opened, and
// no decoder (nor the probing of the streams) makes a frame beyond it.
bool isAdmittedMovieSize(int width, int height);
// Why a movie of that size is refused; empty when it is admitted.
std::string movieSizeRefusal(int width, int height);

// Keeps FFmpeg's own log lines (and its encoders') to fatal errors: the media layer reports
// failures itself.
void quietFfmpegLogs();

// FFmpeg's text for an error code.
std::string errorText(int code);

// One open movie file with the decoder of its first video stream. Opening (which decodes a frame
// to learn the streams) and decoding touch no OpenGL and take long for a big movie (a second and
// more for a frame of 8192 x 8192): a thread that holds the driver's turn (platform/kit/GlTurn.h)
// gives it up meanwhile, so the windows draw.
class MovieInput {
public:
    MovieInput() = default;
    ~MovieInput();
    MovieInput(const MovieInput&) = delete;
    MovieInput& operator=(const MovieInput&) = delete;

    // Opens the file and its video decoder. On failure returns false with `error` set to "invalid
    // path" (empty), "no video track" (not a regular file, not a movie, or no video stream) with
    // the reason in `detail`, "larger than admitted" (beyond isAdmittedMovieSize) or "cannot decode
    // video".
    bool open(const std::string& path, std::string& error, std::string& detail);
    void close();

    int width() const;
    int height() const;
    // Seconds: the whole file's duration (its longest stream), 0 when unknown.
    double duration() const { return duration_; }
    // Frames per second of the video stream, 30 when the file does not say.
    double frameRate() const { return frameRate_; }

    // Seeks to the key frame at or before the time (seconds from the first frame) and empties the
    // decoder.
    void seek(double seconds);
    // Decodes the next video frame into `frame`: 0, AVERROR_EOF at the end, or another error (a
    // frame beyond isAdmittedMovieSize is one).
    int decode(AVFrame* frame);
    // The frame's time in seconds from the first frame.
    double frameTime(const AVFrame* frame) const;
    // The audio stream, -1 when there is none.
    int audioStream() const { return audioStream_; }
    AVFormatContext* format() const { return format_; }

private:
    static int interrupted(void* opaque);

    AVFormatContext* format_ = nullptr;
    AVCodecContext* decoder_ = nullptr;
    AVPacket* packet_ = nullptr;
    int videoStream_ = -1;
    int audioStream_ = -1;
    double duration_ = 0.0;
    double frameRate_ = 30.0;
    int64_t startTime_ = 0;
    bool flushed_ = false;
    int skipToKeyFrame_ = 0;  // after a seek: frames still to skip while waiting for a key frame
    int64_t openDeadline_ = 0;  // av_gettime_relative() limit while opening; 0 afterwards
};

}  // namespace media
