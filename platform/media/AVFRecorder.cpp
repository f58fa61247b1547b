/*
 * Records pictures and sound into a QuickTime movie with FFmpeg. The video input is set up first,
 * then optionally audio; startRecording opens a temporary file beside the target, writes the
 * header and starts a writer thread. The add calls check their input and put it on a bounded
 * queue, and the writer thread takes it off to scale or resample, encode and mux it.
 * finishRecording sets flags and returns; the writer empties the queue, completes the file,
 * renames it over the target and calls the handler. The queue and the handler are shared between
 * threads under one mutex, while encoding runs outside it.
 */
#include "platform/media/AVFRecorder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>

#include <sys/resource.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/kit/ofLog.h"
#include "platform/media/MovieFile.h"

namespace fs = std::filesystem;

namespace {

// Each codec's encoder, the pixel format it takes, its FourCC in the movie (0: the muxer's), its
// profile option, and how many pictures at most it sends ahead of their turn when its packets' decode
// times are made here (0: the encoder's own are kept). x265 reorders by two at most, but with fewer
// pictures than that it stamps decode times from frames that never came and the muxer refuses them.
struct CodecEntry {
    RecorderCodec codec;
    const char* encoder;
    AVPixelFormat pixelFormat;
    uint32_t tag;
    const char* profile;
    // Whether the settings' average bit rate goes to the encoder; the ProRes rows leave the
    // encoder's own default in place.
    bool usesBitRate;
    int reorderDepth;
};

// The first row doubles as the fallback in entryFor. Both ProRes rows name one encoder and differ
// in profile and pixel format; the 4444 one carries alpha.
constexpr CodecEntry kCodecs[] = {
    {RecorderCodec::h264, "libx264", AV_PIX_FMT_YUV420P, 0, "high", true, 0},
    {RecorderCodec::hevc, "libx265", AV_PIX_FMT_YUV420P, MKTAG('h', 'v', 'c', '1'), nullptr, true, 2},
    {RecorderCodec::prores422, "prores_ks", AV_PIX_FMT_YUV422P10LE, 0, "standard", false, 0},
    {RecorderCodec::prores4444, "prores_ks", AV_PIX_FMT_YUVA444P10LE, 0, "4444", false, 0},
};

const CodecEntry& entryFor(RecorderCodec codec) {
    for (const CodecEntry& entry : kCodecs)
        if (entry.codec == codec) return entry;
    return kCodecs[0];
}

// The encoder's work yields to the engine's and the windows': the writer thread, and the threads
// an encoder starts (made from a thread of the writer's priority, whose priority they inherit), run
// this much nicer than the thread that set the recorder up. Not more: on two cores a busy engine
// leaves a writer ten steps nicer too little time to keep the frames (measured: one in ten dropped
// at 720p and 60 Hz, none at five).
constexpr int kWriterNiceness = 5;

// Linux keeps niceness per thread, so passing a thread id changes the calling thread alone. -1 is
// a valid niceness as well as getpriority's failure value, which is why errno is cleared first and
// tested after. The sum is capped at 19, the weakest priority: 17 becomes 19, not 22.
void lowerThreadPriority() {
    const auto thread = static_cast<id_t>(::gettid());
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, thread);
    if (errno == 0) ::setpriority(PRIO_PROCESS, thread, std::min(19, nice + kWriterNiceness));
}

void recorderLog(const std::string& message) { ofLog(OF_LOG_NOTICE, "[AVFRecorder] " + message); }

RecorderError makeError(int code, const std::string& description) { return {code, description}; }

// Callers may pass null when they don't want the error.
void hand(RecorderError* out, const RecorderError& error) {
    if (out) *out = error;
}

}  // namespace

// Owns every FFmpeg object of one recording, so that resetting the pointer to it cleans up a setup
// that stopped halfway. Once recording starts, the writer thread does the encoding and muxing with
// it.
struct AVFRecorder::Encoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVStream* videoStream = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* audioStream = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* videoFrame = nullptr;
    SwrContext* resampler = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* audioFrame = nullptr;
    AVPacket* packet = av_packet_alloc();
    int audioChannels = 0;
    int64_t audioPts = 0;
    // In ticks of the video time base. INT64_MIN means no picture has been sent yet; finishFile
    // tests for it before repeating the last one.
    int64_t lastVideoPts = INT64_MIN;
    // Decode times made here (see kCodecs): the times of the pictures sent and not yet given as a
    // decode time, and the video packets written.
    int reorderDepth = 0;
    std::deque<int64_t> sentVideoPts;
    int64_t videoPackets = 0;
    bool fileOpen = false;

    // The file is closed first because its handle hangs off the format context, which goes last
    // and takes the streams with it.
    ~Encoder() {
        if (fileOpen && format) avio_closep(&format->pb);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        sws_freeContext(scaler);
        av_frame_free(&videoFrame);
        swr_free(&resampler);
        if (fifo) av_audio_fifo_free(fifo);
        av_frame_free(&audioFrame);
        av_packet_free(&packet);
        if (format) avformat_free_context(format);
    }

    // Sends a picture at `pts` to the video encoder and writes what comes out.
    int encodeVideo(int64_t pts) {
        lastVideoPts = pts;
        videoFrame->pts = pts;
        // Times are queued only for encoders whose decode times are made here; for the others the
        // queue would grow without being read.
        if (reorderDepth > 0) sentVideoPts.push_back(pts);
        return encode(video, videoStream, videoFrame);
    }

    // Decode times from the pictures' times, held back by the reordering depth: the first packets'
    // lie that many frames before the first picture, each later one at the time of the picture sent
    // that many packets earlier. Each is below its packet's picture time and above the one before.
    void stampDecodeTime(AVPacket* out) {
        // Example with depth 2, a time base of 1/600 and 60 frames a second, so a frame is 10
        // ticks: pictures sent at 0, 10, 20, 30 give packets decode times -20, -10, 0, 10. The
        // front time is not popped for the first two packets, which is what creates the lag.
        if (reorderDepth <= 0 || sentVideoPts.empty()) return;
        // A frame rate well above the time base would round to zero ticks (120 a second in 1/30
        // gives 0.25), and the first decode times would then be equal; the floor of one tick keeps
        // them rising.
        const int64_t frame = std::max<int64_t>(1, av_rescale_q(1, av_inv_q(video->framerate), video->time_base));
        if (videoPackets < reorderDepth) {
            out->dts = sentVideoPts.front() - (reorderDepth - videoPackets) * frame;
        } else {
            out->dts = sentVideoPts.front();
            sentVideoPts.pop_front();
        }
        ++videoPackets;
    }

    // Sends a frame (null: the end) to the encoder and writes what comes out.
    int encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
        // Each call reads packets until the encoder has no more to give, so the encoder has room
        // for the next frame. AVERROR_EOF here means the end was already sent and is not an error.
        int result = avcodec_send_frame(codec, frame);
        if (result < 0 && result != AVERROR_EOF) return result;
        for (;;) {
            result = avcodec_receive_packet(codec, packet);
            // EAGAIN means the encoder wants another frame before it gives more; EOF means it is
            // fully flushed. Both end the call normally.
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return 0;
            if (result < 0) return result;
            // Encoders leave a picture's duration unset: the file then gives the last picture none and
            // players cut it off the end. Each picture lasts one frame of the recording's rate.
            if (packet->duration <= 0 && codec->codec_type == AVMEDIA_TYPE_VIDEO && codec->framerate.num > 0)
                packet->duration = av_rescale_q(1, av_inv_q(codec->framerate), codec->time_base);
            // Must come before the rescaling below, since the queued picture times are in the
            // encoder's time base.
            if (codec == video) stampDecodeTime(packet);
            // The muxer may choose another time base for the stream when it writes the header, so
            // the stream's value is read for each packet and not assumed equal to the encoder's.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // This call takes over the packet's data and leaves the packet blank, so the same one
            // can be filled again without an unref.
            result = av_interleaved_write_frame(format, packet);
            if (result < 0) return result;
        }
    }

    // Encodes every whole AAC frame in the FIFO (and, at the end, what is left).
    int drainAudio(bool end) {
        // With 1024-sample AAC frames and 2500 samples waiting, two frames are encoded and 452
        // samples stay for the next call; at the end those 452 go out as one short last frame.
        while (av_audio_fifo_size(fifo) >= (end ? 1 : audio->frame_size)) {
            const int count = std::min(av_audio_fifo_size(fifo), audio->frame_size);
            // The encoder may still hold a reference to the previous buffer, so each frame lets go
            // of it and gets a new one.
            av_frame_unref(audioFrame);
            audioFrame->nb_samples = count;
            audioFrame->format = audio->sample_fmt;
            audioFrame->sample_rate = audio->sample_rate;
            av_channel_layout_copy(&audioFrame->ch_layout, &audio->ch_layout);
            if (av_frame_get_buffer(audioFrame, 0) < 0) return AVERROR(ENOMEM);
            av_audio_fifo_read(fifo, reinterpret_cast<void**>(audioFrame->data), count);
            // Audio time is a running count of samples encoded, which fits the time base of one
            // over the sample rate: full frames start at 0, 1024, 2048.
            audioFrame->pts = audioPts;
            audioPts += count;
            const int result = encode(audio, audioStream, audioFrame);
            if (result < 0) return result;
        }
        return 0;
    }
};

// One queue entry, either a picture or sound: encodeItem takes it as a picture when `picture` is
// set, else as interleaved samples. Sharing one queue keeps both in the order they were added.
struct AVFRecorder::Item {
    std::shared_ptr<const RecorderPixelBuffer> picture;
    RecorderTime time;
    std::vector<float> samples;
    int audioFrames = 0;
};

// A time scale of zero or less becomes 30, as it is later the denominator of the video time base.
// A folder that can't be made is only logged here; startRecording then fails when it creates its
// file.
AVFRecorder::AVFRecorder(std::string path, int width, int height, int timeScale)
    : path_(std::move(path)), width_(width), height_(height), timeScale_(timeScale > 0 ? timeScale : 30) {
    std::error_code error;
    const fs::path folder = fs::path(path_).parent_path();
    if (!folder.empty()) fs::create_directories(folder, error);
    if (error) recorderLog("Error creating directory: " + error.message());
}

AVFRecorder::~AVFRecorder() {
    if (recording_) {
        recorderLog("WARN: Dealloc called while still recording. Attempting to stop.");
        finishRecording(nullptr);
    }
    {
        // A held writer ignores even the request to finish, so the hold must be lifted before the
        // join below or the join would wait forever.
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = false;
    }
    wake_.notify_all();
    if (writer_.joinable()) {
        // The completion may drop the last reference on the writer thread itself.
        if (writer_.get_id() == std::this_thread::get_id())
            writer_.detach();
        else
            writer_.join();
    }
    if (encoder_ && encoder_->fileOpen) discardFile();
    recorderLog("Deallocated.");
}

// Creates the encoder state that setupAudioInput and startRecording require. On failure that state
// is dropped again, so both of them refuse to go on.
bool AVFRecorder::setupVideoInput(const RecorderVideoSettings& settings, RecorderError* error) {
    media::quietFfmpegLogs();
    encoder_ = std::make_unique<Encoder>();
    Encoder& e = *encoder_;
    // Chooses the QuickTime muxer whatever the path's extension. Nothing is opened on disk until
    // startRecording.
    if (avformat_alloc_output_context2(&e.format, nullptr, "mov", path_.c_str()) < 0 || !e.format) {
        recorderLog("Error creating AVAssetWriter: no QuickTime muxer");
        hand(error, makeError(kCannotAddVideoInput, "Cannot add video input."));
        encoder_.reset();
        return false;
    }
    const CodecEntry& entry = entryFor(settings.codec);
    const AVCodec* codec = avcodec_find_encoder_by_name(entry.encoder);
    e.video = codec ? avcodec_alloc_context3(codec) : nullptr;
    e.videoStream = avformat_new_stream(e.format, nullptr);
    bool opened = false;
    // A missing encoder or a size below one leaves `opened` false, so these cases share the
    // failure path below with an encoder that won't open.
    if (e.video && e.videoStream && settings.width > 0 && settings.height > 0) {
        e.video->width = settings.width;
        e.video->height = settings.height;
        e.video->pix_fmt = entry.pixelFormat;
        e.video->time_base = AVRational{1, timeScale_};
        // Rounds to a whole rate of at least one: 59.94 becomes 60 and 0.3 becomes 1. The rate
        // also sets each packet's duration and the length of the repeated last picture.
        e.video->framerate = AVRational{std::max(1, int(settings.expectedFrameRate + 0.5)), 1};
        e.video->gop_size = settings.maxKeyFrameInterval;
        e.video->color_range = AVCOL_RANGE_MPEG;
        e.video->colorspace = AVCOL_SPC_BT709;
        e.video->color_primaries = AVCOL_PRI_BT709;
        e.video->color_trc = AVCOL_TRC_BT709;
        if (entry.usesBitRate) e.video->bit_rate = settings.averageBitRate;
        // QuickTime keeps the codec's headers once, in the file's own header. The flag only works
        // when set before the encoder is opened.
        if (e.format->oformat->flags & AVFMT_GLOBALHEADER) e.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        if (entry.profile) av_dict_set(&options, "profile", entry.profile, 0);
        if (settings.codec == RecorderCodec::h264) {
            av_dict_set(&options, "level", "4.1", 0);
            // Measured on two cores at 1280 x 720 and 60 Hz: "veryfast" keeps about two frames in
            // five of the engine's, "ultrafast" (with the writer's niceness above) every one.
            av_dict_set(&options, "preset", "ultrafast", 0);
        }
        if (settings.codec == RecorderCodec::hevc) {
            av_dict_set(&options, "preset", "veryfast", 0);
            av_dict_set(&options, "x265-params", "log-level=error", 0);
        }
        // Opened at the writer's priority, so that the threads the encoder starts take it.
        std::thread([&] {
            // Raised niceness can't normally be lowered again without privileges, so a short-lived
            // thread takes it and the caller keeps its own. The join right after keeps the locals
            // captured by reference alive.
            lowerThreadPriority();
            opened = avcodec_open2(e.video, codec, &options) >= 0;
        }).join();
        // avcodec_open2 leaves the options it did not use in the dictionary, so it has to be freed
        // on success too.
        av_dict_free(&options);
    }
    if (!opened || avcodec_parameters_from_context(e.videoStream->codecpar, e.video) < 0) {
        recorderLog("Cannot add video input to writer.");
        hand(error, makeError(kCannotAddVideoInput, "Cannot add video input."));
        encoder_.reset();
        return false;
    }
    e.videoStream->time_base = e.video->time_base;
    e.reorderDepth = entry.reorderDepth;
    // Set after the parameters were copied from the encoder, which would overwrite the tag.
    if (entry.tag) e.videoStream->codecpar->codec_tag = entry.tag;
    // One frame serves all pictures; encodeItem makes it writable before each use, in case the
    // encoder still reads the last one.
    e.videoFrame = av_frame_alloc();
    e.videoFrame->format = e.video->pix_fmt;
    e.videoFrame->width = e.video->width;
    e.videoFrame->height = e.video->height;
    av_frame_get_buffer(e.videoFrame, 0);
    return true;
}

bool AVFRecorder::setupAudioInput(double sampleRate, int channels, RecorderError* error) {
    if (!encoder_ || !encoder_->video) {
        recorderLog("Must call setupVideoInput before setupAudioInput");
        hand(error, makeError(kVideoFirst, "Video must be set up first."));
        return false;
    }
    Encoder& e = *encoder_;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    e.audio = codec && !e.audio ? avcodec_alloc_context3(codec) : nullptr;
    e.audioStream = e.audio ? avformat_new_stream(e.format, nullptr) : nullptr;
    // Everything but mono is encoded as stereo; the resampler below mixes other layouts to it, six
    // channels down to two for example.
    AVChannelLayout layout = channels == 1 ? AVChannelLayout AV_CHANNEL_LAYOUT_MONO : AVChannelLayout AV_CHANNEL_LAYOUT_STEREO;
    bool opened = false;
    if (e.audio && e.audioStream && sampleRate > 0 && channels > 0) {
        e.audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        e.audio->sample_rate = int(sampleRate);
        av_channel_layout_copy(&e.audio->ch_layout, &layout);
        e.audio->bit_rate = 128000;
        e.audio->time_base = AVRational{1, int(sampleRate)};
        if (e.format->oformat->flags & AVFMT_GLOBALHEADER) e.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        opened = avcodec_open2(e.audio, codec, nullptr) >= 0 &&
                 avcodec_parameters_from_context(e.audioStream->codecpar, e.audio) >= 0;
    }
    if (!opened) {
        recorderLog("Cannot add audio input to writer.");
        hand(error, makeError(kCannotAddAudioInput, "Cannot add audio input."));
        return false;
    }
    e.audioStream->time_base = e.audio->time_base;
    AVChannelLayout input{};
    av_channel_layout_default(&input, channels);
    // Turns the caller's interleaved floats into the planar floats the AAC encoder takes. The rate
    // is the same on both sides, so only layout and channel count change.
    const int made = swr_alloc_set_opts2(&e.resampler, &e.audio->ch_layout, AV_SAMPLE_FMT_FLTP, e.audio->sample_rate,
                                         &input, AV_SAMPLE_FMT_FLT, int(sampleRate), 0, nullptr);
    av_channel_layout_uninit(&input);
    if (made < 0 || swr_init(e.resampler) < 0) {
        recorderLog("Failed to create audio format description: " + std::to_string(made));
        hand(error, makeError(made < 0 ? made : -1, "Failed to create audio format."));
        return false;
    }
    // Four AAC frames is a starting size, not a limit: the FIFO grows when more is written.
    e.fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, e.audio->ch_layout.nb_channels, e.audio->frame_size * 4);
    e.audioFrame = av_frame_alloc();
    e.audioChannels = channels;
    hasAudio_ = true;
    char line[96];
    std::snprintf(line, sizeof(line), "Audio input set up: %.0f Hz, %d channels", sampleRate, channels);
    recorderLog(line);
    return true;
}

bool AVFRecorder::startRecording(RecorderError* error) {
    if (recording_) {
        recorderLog("Already recording.");
        return false;
    }
    // The writer thread stays joinable until the destructor, so after a successful start a
    // recorder can't be started a second time, even once its movie is finished.
    if (!encoder_ || encoder_->fileOpen || writer_.joinable()) {
        recorderLog("Writer status is not Unknown");
        hand(error, makeError(kNotReadyToStart, "Writer not in valid state to start."));
        return false;
    }
    // A private file beside the target; it replaces the target only when the movie is complete.
    const fs::path target(path_);
    // For "clips/a.mov" this gives "clips/.a.mov." and six characters that mkstemp fills in.
    // Staying in the target's folder keeps both names on one file system, which the final rename
    // needs.
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int descriptor = ::mkstemp(pattern.data());
    int result = descriptor < 0 ? AVERROR(errno) : 0;
    if (descriptor >= 0) {
        ::close(descriptor);
        temporaryPath_ = pattern;
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        // The "file:" prefix keeps a path containing a colon from being read as another protocol's
        // address.
        result = avio_open2(&encoder_->format->pb, ("file:" + temporaryPath_).c_str(), AVIO_FLAG_WRITE, nullptr,
                            &options);
        av_dict_free(&options);
        if (result >= 0) {
            // Set before the header is written, so that discardFile closes the file if the header
            // fails.
            encoder_->fileOpen = true;
            result = avformat_write_header(encoder_->format, nullptr);
        }
    }
    if (result < 0) {
        recorderLog("Error starting asset writer: " + media::errorText(result));
        hand(error, makeError(result, media::errorText(result)));
        discardFile();
        return false;
    }
    recording_ = true;
    writer_ = std::thread([this] { writerLoop(); });
    recorderLog("Started recording session.");
    return true;
}

// Checks and queues on the caller's thread without waiting for the encoder. The pixels are shared,
// not copied, so they must stay unchanged until written. False means the picture won't be in the
// movie.
bool AVFRecorder::addPixelBuffer(std::shared_ptr<const RecorderPixelBuffer> buffer, RecorderTime timestamp) {
    if (!recording_ || !buffer) {
        if (!recording_) recorderLog("WARN: addPixelBuffer called while not recording.");
        if (!buffer) recorderLog("WARN: addPixelBuffer called with nil buffer.");
        return false;
    }
    if (!timestamp.isValid()) {
        recorderLog("WARN: addPixelBuffer called with invalid timestamp.");
        return false;
    }
    // The scaler reads tightly packed RGBA rows, so a shorter buffer would be read past its end:
    // 1280 x 720 needs 3,686,400 bytes. The product is made in size_t to keep large sizes from
    // overflowing int.
    if (buffer->width < 1 || buffer->height < 1 ||
        buffer->pixels.size() < size_t(buffer->width) * size_t(buffer->height) * 4u)
        return false;
    auto item = std::make_unique<Item>();
    item->picture = std::move(buffer);
    item->time = timestamp;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Checked under the lock that finishRecording takes, so nothing joins the queue once
        // finishing has begun.
        if (finishing_ || failed_) return false;
        // When the encoder falls behind, the newest picture is dropped and counted instead of
        // making the caller wait.
        if (queue_.size() >= kQueueBound) {
            ++dropped_;
            return false;
        }
        queue_.push_back(std::move(item));
    }
    wake_.notify_all();
    return true;
}

bool AVFRecorder::addAudioSamples(const float* samples, int numFrames, RecorderTime timestamp) {
    if (!recording_ || numFrames <= 0 || !samples || !hasAudio_) return false;
    if (!timestamp.isValid()) {
        recorderLog("WARN: addAudioSamples called with invalid timestamp.");
        return false;
    }
    auto item = std::make_unique<Item>();
    // Copies the interleaved samples, so the caller may reuse its buffer on return. The pointer
    // must hold numFrames times the channel count given at setup: 480 stereo frames are 960
    // floats.
    item->samples.assign(samples, samples + size_t(numFrames) * size_t(encoder_->audioChannels));
    item->audioFrames = numFrames;
    item->time = timestamp;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (finishing_ || failed_ || queue_.size() >= kQueueBound) return false;
        queue_.push_back(std::move(item));
    }
    wake_.notify_all();
    return true;
}

void AVFRecorder::finishRecording(std::function<void(std::optional<RecorderError>)> handler) {
    finishRecording(RecorderTime{}, std::move(handler));
}

// Returns at once; the handler runs later on the writer thread, with no error once the movie is in
// place, else with the reason.
void AVFRecorder::finishRecording(RecorderTime end, std::function<void(std::optional<RecorderError>)> handler) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Both flags change under one lock, so of two competing calls only the first is accepted
        // and the other gets the "Not recording" error.
        if (recording_ && !finishing_) {
            recording_ = false;
            finishing_ = true;
            end_ = end;
            handler_ = std::move(handler);
            wake_.notify_all();
            return;
        }
    }
    recorderLog("Not recording, cannot finish.");
    // Called on the caller's own thread, with the mutex released so that the handler may call back
    // into the recorder.
    if (handler) handler(makeError(kNotRecording, "Not recording."));
}

size_t AVFRecorder::queued() {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

// While held, the writer takes nothing off the queue and does not finish either, so the queue can
// fill to its bound.
void AVFRecorder::holdWriter(bool hold) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = hold;
    }
    wake_.notify_all();
}

// Has the same effect as an encoder failure: the writer discards what is queued, and finishFile
// reports an error and leaves the target as it was.
void AVFRecorder::breakWriter() {
    std::lock_guard<std::mutex> lock(mutex_);
    failed_ = true;
}

// Runs on the writer thread for one entry. False marks the whole recording as failed; a picture
// left out for its time still counts as success.
bool AVFRecorder::encodeItem(Item& item) {
    Encoder& e = *encoder_;
    if (item.picture) {
        const RecorderPixelBuffer& picture = *item.picture;
        // Keeps the scaler while the picture size stays the same and makes a new one when it
        // changes, so pictures of any size are fitted to the video's.
        e.scaler = sws_getCachedContext(e.scaler, picture.width, picture.height, AV_PIX_FMT_RGBA, e.video->width,
                                        e.video->height, e.video->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!e.scaler || av_frame_make_writable(e.videoFrame) < 0) return false;
        const uint8_t* planes[1] = {picture.pixels.data()};
        const int strides[1] = {picture.width * 4};
        sws_scale(e.scaler, planes, strides, 0, picture.height, e.videoFrame->data, e.videoFrame->linesize);
        // Times are rounded to the video time base, so close ones can meet: with a base of 1/30,
        // 3/120 and 4/120 both become 1, and the second is left out because the encoder needs
        // rising times.
        const int64_t pts = av_rescale_q(item.time.value, AVRational{1, item.time.timeScale}, e.video->time_base);
        if (pts <= e.lastVideoPts) return true;  // a time already written: the frame is left out
        return e.encodeVideo(pts) >= 0;
    }
    if (!e.audio) return true;
    // An upper bound that also counts samples the resampler still holds; the number really made
    // comes back from swr_convert.
    const int room = swr_get_out_samples(e.resampler, item.audioFrames);
    std::vector<uint8_t*> planes(size_t(e.audio->ch_layout.nb_channels));
    if (av_samples_alloc(planes.data(), nullptr, e.audio->ch_layout.nb_channels, room, AV_SAMPLE_FMT_FLTP, 0) < 0)
        return false;
    const uint8_t* input[1] = {reinterpret_cast<const uint8_t*>(item.samples.data())};
    const int made = swr_convert(e.resampler, planes.data(), room, input, item.audioFrames);
    if (made > 0) av_audio_fifo_write(e.fifo, reinterpret_cast<void**>(planes.data()), made);
    // All planes lie in one block that starts at the first, so this frees them all.
    av_freep(&planes[0]);
    return e.drainAudio(false) >= 0;
}

void AVFRecorder::writerLoop() {
    lowerThreadPriority();
    for (;;) {
        std::unique_ptr<Item> item;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // A request to finish wakes the writer but doesn't cut the queue short: the loop ends
            // only when the queue is empty.
            wake_.wait(lock, [this] { return !held_ && (!queue_.empty() || finishing_); });
            if (queue_.empty()) break;  // finishing, and everything is written
            item = std::move(queue_.front());
            queue_.pop_front();
        }
        // After a failure entries are still taken off and thrown away, so that the queue empties
        // and the loop can reach its end.
        if (failed_) continue;
        if (!encodeItem(*item)) {
            recorderLog(item->picture ? "Error appending pixel buffer: the encoder refused the frame"
                                      : "Error appending audio samples: the encoder refused the samples");
            std::lock_guard<std::mutex> lock(mutex_);
            failed_ = true;
        }
    }
    std::optional<RecorderError> error = finishFile();
    std::function<void(std::optional<RecorderError>)> handler;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Moved to a local under the lock and called outside it, so the handler can use the
        // recorder or destroy it while its own function object stays alive.
        handler.swap(handler_);
    }
    // The last thing this thread does: the handler may release the recorder.
    if (handler) handler(error);
}

// Each step runs only if those before it succeeded, and the first error is carried to the end. The
// file is closed either way, and the target is replaced only when all went well.
std::optional<RecorderError> AVFRecorder::finishFile() {
    Encoder& e = *encoder_;
    int result = failed_ ? AVERROR_EXTERNAL : 0;
    // The last picture again, one frame before the end, so that it lasts until then.
    if (result >= 0 && end_.isValid() && e.lastVideoPts != INT64_MIN) {
        // With 60 frames a second, a base of 1/600 and an end at 600, a frame is 10 ticks and the
        // repeat goes to 590. It is skipped when the last picture is already at 590 or later. The
        // frame still holds the converted pixels, so nothing is scaled again.
        const int64_t frame = av_rescale_q(1, av_inv_q(e.video->framerate), e.video->time_base);
        const int64_t pts = av_rescale_q(end_.value, AVRational{1, end_.timeScale}, e.video->time_base) - frame;
        if (pts > e.lastVideoPts) result = e.encodeVideo(pts);
    }
    // A null frame makes the encoder give up the pictures it holds back; without it the end of the
    // movie would be missing.
    if (result >= 0) result = e.encode(e.video, e.videoStream, nullptr);
    if (result >= 0 && e.audio) {
        // The short remainder in the FIFO has to be encoded before the audio encoder is told of
        // the end, as it takes no samples after that.
        result = e.drainAudio(true);
        if (result >= 0) result = e.encode(e.audio, e.audioStream, nullptr);
    }
    // Writes the index that players need to find the frames, so it must follow the last packet of
    // both streams.
    if (result >= 0) result = av_write_trailer(e.format);
    if (e.fileOpen) {
        // Closing writes out buffered data and can fail on a full disk, so its result counts too.
        // Clearing the flag keeps discardFile from closing the file again.
        const int closed = avio_closep(&e.format->pb);
        e.fileOpen = false;
        if (result >= 0 && closed < 0) result = closed;
    }
    std::error_code renameError;
    if (result >= 0) {
        // Replaces an existing movie in one step, so another program sees either the old file or
        // the complete new one.
        fs::rename(temporaryPath_, path_, renameError);
        if (renameError) result = AVERROR(EIO);
    }
    if (result < 0) {
        const std::string why = renameError ? renameError.message() : media::errorText(result);
        recorderLog("Failed to finish recording: " + why);
        discardFile();
        return makeError(result, why);
    }
    recorderLog("Finished recording successfully to " + path_);
    temporaryPath_.clear();
    return std::nullopt;
}

// Closes the temporary file if it is open and deletes it. Both marks are cleared, so a second call
// does nothing, and the target path is not touched.
void AVFRecorder::discardFile() {
    if (encoder_ && encoder_->fileOpen) {
        avio_closep(&encoder_->format->pb);
        encoder_->fileOpen = false;
    }
    if (!temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
}
