/*
 * Runs a file through FFmpeg's chain: the demuxer yields packets, the decoder turns the packets of
 * the best audio stream into frames, and the resampler turns each frame into interleaved floats.
 * load gathers these in a local vector and moves it into the members only at the end, so a failure
 * at any step leaves the object empty with the cause kept. The wrappers below release the FFmpeg
 * objects on each way out.
 */
#include "platform/audio/ofxAudioFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <memory>

namespace {

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// FFmpeg's release functions take the address of a pointer so they can null it; the deleters pass
// the address of their own parameter.
struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct SwrCloser {
    void operator()(SwrContext* c) const { swr_free(&c); }
};
struct FrameCloser {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketCloser {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

}  // namespace

// Clearing alone would keep the vector's capacity, which for a whole decoded file can be large.
// The path and the last error stay.
void ofxAudioFile::free() {
    samples.clear();
    samples.shrink_to_fit();
    channelCount = 0;
    frames = 0;
    rate = 0;
}

bool ofxAudioFile::load(const std::string& path) {
    free();
    filePath = path;
    lastError.clear();
    // Calls free before it stores the cause and returns false, so each failing step can simply
    // return its result.
    auto fail = [this](const std::string& cause) {
        free();
        lastError = cause;
        return false;
    };

    AVFormatContext* rawFormat = nullptr;
    // On failure avformat_open_input frees the context itself, so the owning pointer is made only
    // after success.
    if (int status = avformat_open_input(&rawFormat, path.c_str(), nullptr, nullptr); status < 0)
        return fail("cannot open: " + avError(status));
    std::unique_ptr<AVFormatContext, FormatCloser> format(rawFormat);
    if (int status = avformat_find_stream_info(format.get(), nullptr); status < 0)
        return fail("cannot read: " + avError(status));
    const AVCodec* codec = nullptr;
    const int streamIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (streamIndex < 0 || !codec) return fail("no audio stream");
    AVStream* stream = format->streams[streamIndex];
    std::unique_ptr<AVCodecContext, CodecCloser> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return fail("cannot open the decoder");
    if (decoder->ch_layout.nb_channels <= 0 || decoder->sample_rate <= 0) return fail("no channels or sample rate");
    // Some files give a channel count without saying which channel is which; the default layout
    // for that count is assumed, stereo for 2.
    if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&decoder->ch_layout, decoder->ch_layout.nb_channels);

    const unsigned outChannels = static_cast<unsigned>(decoder->ch_layout.nb_channels);
    SwrContext* rawSwr = nullptr;
    // Layout and rate are the same on both sides, so only the sample format changes, from whatever
    // the decoder yields to packed floats.
    if (swr_alloc_set_opts2(&rawSwr, &decoder->ch_layout, AV_SAMPLE_FMT_FLT, decoder->sample_rate, &decoder->ch_layout,
                            decoder->sample_fmt, decoder->sample_rate, 0, nullptr) < 0 ||
        swr_init(rawSwr) < 0) {
        swr_free(&rawSwr);
        return fail("cannot convert the samples");
    }
    std::unique_ptr<SwrContext, SwrCloser> swr(rawSwr);
    std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
    std::vector<float> decoded;

    // Takes all frames the decoder has ready. EAGAIN means it wants another packet and EOF that it
    // is finished; both count as success.
    auto drain = [&]() -> bool {
        for (;;) {
            const int status = avcodec_receive_frame(decoder.get(), frame.get());
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return true;
            if (status < 0) return false;
            // An upper bound, so the vector grows by that much first and is cut back to what
            // swr_convert made. A bound of 1152 stereo frames adds 2304 floats; if 1100 come out,
            // 2200 stay.
            const int capacity = swr_get_out_samples(swr.get(), frame->nb_samples);
            if (capacity > 0) {
                const size_t at = decoded.size();
                decoded.resize(at + static_cast<size_t>(capacity) * outChannels);
                uint8_t* out = reinterpret_cast<uint8_t*>(decoded.data() + at);
                const int got = swr_convert(swr.get(), &out, capacity, const_cast<const uint8_t**>(frame->extended_data),
                                            frame->nb_samples);
                decoded.resize(at + static_cast<size_t>(std::max(got, 0)) * outChannels);
            }
            av_frame_unref(frame.get());
        }
    };

    while (av_read_frame(format.get(), packet.get()) >= 0) {
        // Packets of other streams are passed over, as are packets the decoder refuses; only an
        // error while receiving frames ends the load.
        if (packet->stream_index == streamIndex && avcodec_send_packet(decoder.get(), packet.get()) >= 0 && !drain()) {
            av_packet_unref(packet.get());
            return fail("decoding failed");
        }
        av_packet_unref(packet.get());
    }
    // A null packet tells the decoder that the input is over, so it gives up the frames it still
    // holds back.
    avcodec_send_packet(decoder.get(), nullptr);
    drain();

    if (decoded.empty()) return fail("no samples");
    samples = std::move(decoded);
    channelCount = outChannels;
    frames = samples.size() / outChannels;
    rate = static_cast<unsigned>(decoder->sample_rate);
    return true;
}
