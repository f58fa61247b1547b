/*
 * Feeds a movie's sound to PulseAudio from a worker thread steered by the player's clock. follow()
 * stores the wanted state under the mutex and starts the worker when sound is first wanted; run()
 * then reads packets, decodes, resamples, scales by the volume and writes. Seeks pass between the
 * two as a counter with a target time, and soundTime_ carries the worker's progress back.
 */
#include "platform/media/MovieSound.h"

#include <cmath>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}
#include <pulse/error.h>
#include <pulse/simple.h>

#include "platform/kit/ofLog.h"
#include "platform/media/MovieFile.h"

namespace media {
namespace {

constexpr int kSampleRate = 48000;
constexpr int kChannels = 2;
constexpr double kDrift = 0.25;

}  // namespace

MovieSound::MovieSound(std::string path) : path_(std::move(path)) {}

MovieSound::~MovieSound() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    // Joined with the mutex released, since run() needs it to see stop_, and before the members it
    // uses are destroyed.
    if (thread_.joinable()) thread_.join();
}

void MovieSound::follow(double time, double rate, float volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Rates within 0.001 of 1 count as normal speed; once the worker has given up, sound stays off
    // for good.
    const bool active = volume > 0.0f && std::fabs(rate - 1.0) < 1e-3 && !unavailable_;
    // With sound at 10.0 s, a player at 10.2 is left alone and one at 10.3 causes a seek. Setting
    // soundTime_ here keeps the next call from asking again.
    if (active && (!active_ || std::fabs(soundTime_ - time) > kDrift)) {
        seekTime_ = time;
        soundTime_ = time;
        ++seekRequest_;
    }
    active_ = active;
    volume_ = volume;
    if (active && !thread_.joinable()) thread_ = std::thread([this] { run(); });
    wake_.notify_all();
}

void MovieSound::run() {
    MovieInput input;
    std::string error, detail;
    AVCodecContext* decoder = nullptr;
    SwrContext* resampler = nullptr;
    pa_simple* stream = nullptr;
    auto giveUp = [&](const std::string& why) {
        ofLogError("IOSurfaceVideoPlayer") << "sound: " << why;
        std::lock_guard<std::mutex> lock(mutex_);
        unavailable_ = true;
        active_ = false;
    };
    if (!input.open(path_, error, detail) || input.audioStream() < 0) {
        giveUp("cannot read the movie's sound");
        return;
    }
    AVStream* audio = input.format()->streams[input.audioStream()];
    const AVCodec* codec = avcodec_find_decoder(audio->codecpar->codec_id);
    decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!decoder || avcodec_parameters_to_context(decoder, audio->codecpar) < 0 ||
        avcodec_open2(decoder, codec, nullptr) < 0) {
        avcodec_free_context(&decoder);
        giveUp("no decoder for the movie's sound");
        return;
    }
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_FLT, kSampleRate, &decoder->ch_layout,
                            decoder->sample_fmt, decoder->sample_rate, 0, nullptr) < 0 ||
        swr_init(resampler) < 0) {
        swr_free(&resampler);
        avcodec_free_context(&decoder);
        giveUp("cannot resample the movie's sound");
        return;
    }
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kSampleRate, kChannels};
    int paError = 0;
    stream = pa_simple_new(nullptr, "Veloran", PA_STREAM_PLAYBACK, nullptr, "movie", &spec, nullptr, nullptr, &paError);
    if (!stream) {
        swr_free(&resampler);
        avcodec_free_context(&decoder);
        giveUp(std::string("PulseAudio is not available: ") + pa_strerror(paError));
        return;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<float> samples;
    unsigned long long seen = 0;
    for (;;) {
        float volume = 0.0f;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || active_; });
            if (stop_) break;
            volume = volume_;
            // Comparing counters merges several requests into one seek to the latest time; `seen`
            // starts at 0, so the first activation seeks too.
            if (seekRequest_ != seen) {
                seen = seekRequest_;
                const double time = seekTime_;
                // Unlocked so follow() need not wait for the file or PulseAudio; `continue` then
                // rechecks stop_ and newer requests.
                lock.unlock();
                pa_simple_flush(stream, nullptr);
                // Stream -1 takes the time in AV_TIME_BASE units: 2.5 s becomes 2500000.
                av_seek_frame(input.format(), -1, int64_t(time * AV_TIME_BASE), AVSEEK_FLAG_BACKWARD);
                avcodec_flush_buffers(decoder);
                continue;
            }
        }
        // The end of the file and a read error are handled alike: the worker sleeps until a new
        // seek or the stop.
        if (av_read_frame(input.format(), packet) < 0) {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || seekRequest_ != seen; });
            continue;
        }
        if (packet->stream_index == input.audioStream() && avcodec_send_packet(decoder, packet) >= 0) {
            while (avcodec_receive_frame(decoder, frame) >= 0) {
                // An upper bound per channel; the output is interleaved, so one plane holds both
                // channels.
                const int room = swr_get_out_samples(resampler, frame->nb_samples);
                samples.resize(size_t(std::max(room, 0)) * kChannels);
                uint8_t* out[1] = {reinterpret_cast<uint8_t*>(samples.data())};
                const int made = swr_convert(resampler, out, room, const_cast<const uint8_t**>(frame->extended_data),
                                             frame->nb_samples);
                if (made > 0) {
                    for (int i = 0; i < made * kChannels; ++i) samples[size_t(i)] *= volume;
                    // Blocks while PulseAudio's buffer is full, which paces the loop, so the mutex
                    // is not held here.
                    pa_simple_write(stream, samples.data(), size_t(made) * kChannels * sizeof(float), nullptr);
                    std::lock_guard<std::mutex> lock(mutex_);
                    // `made` counts samples per channel: 480 of them add 0.01 s.
                    soundTime_ += double(made) / kSampleRate;
                }
                av_frame_unref(frame);
            }
        }
        av_packet_unref(packet);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    // Freed without draining, so sound still queued is cut off.
    pa_simple_free(stream);
    swr_free(&resampler);
    avcodec_free_context(&decoder);
}

}  // namespace media
