/*
 * Opens a local movie file with FFmpeg, picks its video stream and hands out decoded frames one at
 * a time, with times counted from the stream's start. open() checks the file, the containers
 * allowed and the picture size before it creates the decoder. After that decode() pulls frames in
 * order, frameTime() dates them and seek() moves the read position for the next decode(). The
 * demuxer, decoder and packet are shared by these calls without a lock, so one thread at a time
 * may use an input.
 */
#include "platform/media/MovieFile.h"

#include "platform/kit/GlTurn.h"
#include "platform/kit/ofPictureBounds.h"

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

extern "C" {
#include <libavutil/time.h>
}

namespace media {
namespace {

// Demuxers a movie may be read with (each name matches FFmpeg's demuxer of that family).
constexpr const char* kContainers =
    "mov,matroska,avi,flv,mpegts,mpeg,ogg,asf,mxf,gif,ivf,h264,hevc,m4v,mjpeg,yuv4mpegpipe,wav,mp3,aac,flac,"
    "w64,aiff";
// Five seconds, shared by opening the container and probing its streams.
constexpr int64_t kOpenTimeoutMicros = 5'000'000;

// Converts stream ticks: 180000 ticks of 1/90000 give 2.0 seconds.
double seconds(int64_t value, AVRational base) { return static_cast<double>(value) * av_q2d(base); }

}  // namespace

// stat() follows symbolic links, so a link to a regular file passes, while directories, pipes and
// devices do not.
bool isRegularLocalFile(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isAdmittedMovieSize(int width, int height) { return ofkit::isReadablePictureSize(width, height); }

std::string movieSizeRefusal(int width, int height) {
    if (isAdmittedMovieSize(width, height)) return {};
    return "the movie's size " + std::to_string(width) + "x" + std::to_string(height) + " is larger than " +
           std::to_string(ofkit::MaxPictureSide) + " pixels a side or " +
           std::to_string(ofkit::MaxPicturePixels / (1024 * 1024)) + " megapixels";
}

// The level is process-wide and is only ever lowered, so a quieter setting stays as it is.
void quietFfmpegLogs() {
    if (av_log_get_level() > AV_LOG_FATAL) av_log_set_level(AV_LOG_FATAL);
}

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

MovieInput::~MovieInput() { close(); }

// FFmpeg polls this during blocking work and aborts when it returns 1. A deadline of 0 means no
// limit.
int MovieInput::interrupted(void* opaque) {
    const auto* input = static_cast<const MovieInput*>(opaque);
    return input->openDeadline_ != 0 && av_gettime_relative() > input->openDeadline_ ? 1 : 0;
}

// On failure `error` gets the short reason, `detail` may add the path or FFmpeg's text, and the
// input is left closed.
bool MovieInput::open(const std::string& path, std::string& error, std::string& detail) {
    const ofkit::GlTurn::Released released;
    close();
    if (path.empty()) {
        error = "invalid path";
        return false;
    }
    // Stands for the failures below that set only `detail`; the size and decoder checks replace
    // it.
    error = "no video track";
    if (!isRegularLocalFile(path)) {
        detail = "not a regular file: " + path;
        return false;
    }
    quietFfmpegLogs();
    format_ = avformat_alloc_context();
    if (!format_) {
        detail = "out of memory";
        return false;
    }
    // The context is allocated by hand so that the deadline and callback already apply inside
    // avformat_open_input.
    openDeadline_ = av_gettime_relative() + kOpenTimeoutMicros;
    format_->interrupt_callback.callback = &MovieInput::interrupted;
    format_->interrupt_callback.opaque = this;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", kContainers, 0);
    // The explicit prefix keeps a path with a colon, such as "a:b.mov", from being read as a
    // protocol name.
    const std::string url = "file:" + path;
    int result = avformat_open_input(&format_, url.c_str(), nullptr, &options);
    // FFmpeg leaves the options it did not use in the dictionary, so it is freed on success and
    // failure alike.
    av_dict_free(&options);
    if (result < 0) {
        detail = "not a movie (" + errorText(result) + "): " + path;
        format_ = nullptr;  // freed by avformat_open_input
        openDeadline_ = 0;
        return false;
    }
    // Probing decodes a few frames of each stream: no bigger than a movie may be.
    std::vector<AVDictionary*> probing(format_->nb_streams, nullptr);
    for (AVDictionary*& streamOptions : probing) av_dict_set_int(&streamOptions, "max_pixels", ofkit::MaxPicturePixels, 0);
    result = avformat_find_stream_info(format_, probing.empty() ? nullptr : probing.data());
    for (AVDictionary*& streamOptions : probing) av_dict_free(&streamOptions);
    // Reads made later by decode() and seek() run without a time limit.
    openDeadline_ = 0;
    if (result < 0) {
        detail = "unreadable streams (" + errorText(result) + "): " + path;
        close();
        return false;
    }
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        const AVStream* stream = format_->streams[i];
        const AVMediaType type = stream->codecpar->codec_type;
        // Takes the first video stream with a known size. Attached pictures are passed over, so a
        // song with cover art counts as having no video.
        if (type == AVMEDIA_TYPE_VIDEO && videoStream_ < 0 && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
            stream->codecpar->width > 0 && stream->codecpar->height > 0)
            videoStream_ = static_cast<int>(i);
        if (type == AVMEDIA_TYPE_AUDIO && audioStream_ < 0) audioStream_ = static_cast<int>(i);
    }
    if (videoStream_ < 0) {
        detail = "no video stream: " + path;
        close();
        return false;
    }
    AVStream* stream = format_->streams[videoStream_];
    if (const std::string refusal = movieSizeRefusal(stream->codecpar->width, stream->codecpar->height);
        !refusal.empty()) {
        error = "larger than admitted";
        detail = refusal + ": " + path;
        close();
        return false;
    }
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    decoder_ = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (decoder_) {
        // hardware_concurrency() may return 0 when unknown, which becomes 1 thread; 16 cores give
        // 4.
        decoder_->thread_count = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
        decoder_->pkt_timebase = stream->time_base;
    }
    if (decoder_) decoder_->max_pixels = ofkit::MaxPicturePixels;  // frames the stream's header did not announce
    if (!decoder_ || avcodec_parameters_to_context(decoder_, stream->codecpar) < 0 ||
        avcodec_open2(decoder_, codec, nullptr) < 0) {
        error = "cannot decode video";
        detail = "no decoder for the video stream: " + path;
        close();
        return false;
    }
    packet_ = av_packet_alloc();
    // Subtracted from frame times and added to seek targets, so callers see a movie that begins at
    // 0.
    startTime_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    if (format_->duration > 0)
        duration_ = static_cast<double>(format_->duration) / AV_TIME_BASE;
    else if (stream->duration > 0)
        duration_ = seconds(stream->duration, stream->time_base);
    // Falls back from the average rate to the stream's base rate, then to 30. 30000/1001 gives
    // about 29.97.
    AVRational rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
    frameRate_ = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 30.0;
    if (frameRate_ <= 0.0 || frameRate_ > 1000.0) frameRate_ = 30.0;
    return true;
}

// May be called repeatedly or on a half-opened input: the FFmpeg calls null the pointers they
// free.
void MovieInput::close() {
    if (packet_) av_packet_free(&packet_);
    if (decoder_) avcodec_free_context(&decoder_);
    if (format_) avformat_close_input(&format_);
    videoStream_ = -1;
    audioStream_ = -1;
    duration_ = 0.0;
    frameRate_ = 30.0;
    flushed_ = false;
}

int MovieInput::width() const { return format_ ? format_->streams[videoStream_]->codecpar->width : 0; }
int MovieInput::height() const { return format_ ? format_->streams[videoStream_]->codecpar->height : 0; }

// Lands on a key frame at or before the time where the container allows, so the caller decodes
// forward to the exact frame. With a 1/90000 time base, 2.0 seconds is startTime_ + 180000.
void MovieInput::seek(double time) {
    if (!format_) return;
    const AVStream* stream = format_->streams[videoStream_];
    const int64_t target = startTime_ + static_cast<int64_t>(std::max(0.0, time) / av_q2d(stream->time_base));
    if (av_seek_frame(format_, videoStream_, target, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(format_, videoStream_, startTime_, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
    // Drops pictures buffered from the old position and lets a decoder already drained at the end
    // accept packets again.
    avcodec_flush_buffers(decoder_);
    flushed_ = false;
    // Containers without an index (MPEG-TS) may land between key frames: the pictures decoded
    // before the next key frame are incomplete and are skipped.
    skipToKeyFrame_ = 250;
}

// Asks the decoder for a frame first and feeds it a packet only when it wants more. Returns a
// negative code at the end or on failure.
int MovieInput::decode(AVFrame* frame) {
    const ofkit::GlTurn::Released released;
    if (!format_) return AVERROR_EOF;
    for (;;) {
        const int received = avcodec_receive_frame(decoder_, frame);
        // Checked for each frame, since the size can change in mid-stream.
        if (received >= 0 && !isAdmittedMovieSize(frame->width, frame->height)) {
            av_frame_unref(frame);
            return AVERROR_INVALIDDATA;
        }
        if (received >= 0 && skipToKeyFrame_ > 0) {
            if (frame->key_frame || frame->pict_type == AV_PICTURE_TYPE_I) {
                skipToKeyFrame_ = 0;
            } else {
                --skipToKeyFrame_;
                av_frame_unref(frame);
                continue;
            }
        }
        if (received != AVERROR(EAGAIN)) return received;
        if (flushed_) return AVERROR_EOF;
        const int read = av_read_frame(format_, packet_);
        if (read < 0) {
            // End of file (or a read error, which ends the stream the same way): drain the decoder.
            avcodec_send_packet(decoder_, nullptr);
            flushed_ = true;
            continue;
        }
        if (packet_->stream_index == videoStream_) {
            const int sent = avcodec_send_packet(decoder_, packet_);
            // A damaged packet is skipped and reading goes on; other errors end the call.
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
                av_packet_unref(packet_);
                return sent;
            }
        }
        // Each packet read holds a reference, including those of other streams, and must be
        // released before packet_ is reused.
        av_packet_unref(packet_);
    }
}

// Needs an open input. A frame without any timestamp counts as time 0; with a start of 3000, a
// timestamp of 183000 at 1/90000 gives 2.0 seconds.
double MovieInput::frameTime(const AVFrame* frame) const {
    const AVStream* stream = format_->streams[videoStream_];
    int64_t pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) pts = frame->pts;
    if (pts == AV_NOPTS_VALUE) return 0.0;
    return seconds(pts - startTime_, stream->time_base);
}

}  // namespace media
