/*
 * Talks to PulseAudio in two ways. Short-lived Query connections use the asynchronous API to ask
 * whether a server answers and what sources and sinks it has, and pa_simple carries the sound
 * itself. setup checks the settings, asks for a server, opens the connection and hands it to a
 * worker thread, which then owns it and frees it at the end of run. The atomics stopRequested and
 * running are what the worker and the controlling thread share while sound flows; stop raises the
 * first and joins the worker.
 */
#include "platform/audio/ofSoundStream.h"

#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/simple.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/kit/ofLog.h"

namespace pulse {
namespace {

constexpr auto ConnectTimeout = std::chrono::seconds(3);

// A blocking client connection for queries: connects without starting a server and runs the main
// loop until a query's callbacks have all answered.
class Query {
public:
    // Each early return leaves ready false with the cause in error, so callers test ready before
    // they send a query.
    Query() : loop(pa_mainloop_new()) {
        if (!loop) return;
        context = pa_context_new(pa_mainloop_get_api(loop), "Veloran");
        if (!context) return;
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            error = pa_strerror(pa_context_errno(context));
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + ConnectTimeout;
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(context);
            if (state == PA_CONTEXT_READY) {
                ready = true;
                return;
            }
            if (!PA_CONTEXT_IS_GOOD(state)) {
                error = pa_strerror(pa_context_errno(context));
                return;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                error = "Timed out connecting to the PulseAudio server";
                return;
            }
            // Does not block when nothing is pending; with the short sleep the loop gets back to
            // the deadline check even if the server stays silent.
            pa_mainloop_iterate(loop, 0, nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The context goes first because it was made on the main loop's API and still uses it while
    // disconnecting.
    ~Query() {
        if (context) {
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        if (loop) pa_mainloop_free(loop);
    }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // Runs the loop until the operation is done (or the deadline passes).
    bool wait(pa_operation* operation) {
        // A null operation means the request could not even be issued, so there is nothing to wait
        // for or release.
        if (!operation) return false;
        const auto deadline = std::chrono::steady_clock::now() + ConnectTimeout;
        while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING &&
               std::chrono::steady_clock::now() < deadline)
            pa_mainloop_iterate(loop, 1, nullptr);
        const bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
        // Takes over the caller's reference, so an operation passed to wait must not be used
        // afterwards.
        pa_operation_unref(operation);
        if (!done) error = "The PulseAudio server did not answer";
        return done;
    }

    pa_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    bool ready = false;
    // Stands until a later step sets its own cause, which covers the constructor's returns before
    // a context exists.
    std::string error = "Could not create a PulseAudio client";
};

struct ServerNames {
    std::string defaultSink;
    std::string defaultSource;
};

// The callback runs inside wait, on this thread, and copies the strings because the server info
// lasts only for the call. A missing default becomes an empty name.
bool serverNames(Query& query, ServerNames& names) {
    auto onInfo = [](pa_context*, const pa_server_info* info, void* user) {
        auto* out = static_cast<ServerNames*>(user);
        if (!info) return;
        out->defaultSink = info->default_sink_name ? info->default_sink_name : "";
        out->defaultSource = info->default_source_name ? info->default_source_name : "";
    };
    return query.wait(pa_context_get_server_info(query.context, onInfo, &names));
}

void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

}  // namespace

bool serverAvailable(std::string* error) {
    Query query;
    if (!query.ready) setError(error, query.error);
    return query.ready;
}

std::vector<ofSoundDevice> listSources(std::string* error) {
    Query query;
    std::vector<ofSoundDevice> devices;
    ServerNames names;
    if (!query.ready || !serverNames(query, names)) {
        setError(error, query.error);
        return devices;
    }
    // PulseAudio takes a plain function pointer, so the callback cannot capture; what it needs
    // travels through the user pointer instead.
    struct Listing {
        std::vector<ofSoundDevice>* devices;
        const ServerNames* names;
    } listing{&devices, &names};
    auto onSource = [](pa_context*, const pa_source_info* info, int eol, void* user) {
        // The callback runs once per source and once more with eol set and no source, after the
        // last one or on an error.
        if (eol || !info) return;
        auto* out = static_cast<Listing*>(user);
        ofSoundDevice device;
        device.api = ofSoundDevice::Api::PULSE;
        device.name = info->description ? info->description : info->name;
        device.deviceID = static_cast<int>(info->index);
        device.inputChannels = info->sample_spec.channels;
        device.isDefaultInput = out->names->defaultSource == info->name;
        device.sampleRates = {info->sample_spec.rate};
        device.pulseName = info->name;
        // An ordinary source such as a microphone has no sink behind it and carries
        // PA_INVALID_INDEX here.
        device.isMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
        out->devices->push_back(std::move(device));
    };
    if (!query.wait(pa_context_get_source_info_list(query.context, onSource, &listing))) {
        setError(error, query.error);
        // A listing that broke off midway is dropped, so callers do not take part of the sources
        // for the whole.
        devices.clear();
    }
    return devices;
}

std::string defaultSinkMonitor(std::string* error) {
    Query query;
    ServerNames names;
    if (!query.ready || !serverNames(query, names)) {
        setError(error, query.error);
        return {};
    }
    std::string monitor;
    auto onSink = [](pa_context*, const pa_sink_info* info, int eol, void* user) {
        if (eol || !info || !info->monitor_source_name) return;
        *static_cast<std::string*>(user) = info->monitor_source_name;
    };
    // The order matters: the sink is looked up only when a default name is known, and the monitor
    // name is tested only after the callback had its chance to fill it.
    if (names.defaultSink.empty() ||
        !query.wait(pa_context_get_sink_info_by_name(query.context, names.defaultSink.c_str(), onSink, &monitor)) ||
        monitor.empty()) {
        setError(error, names.defaultSink.empty() ? std::string("The PulseAudio server has no default sink")
                                                  : query.error);
        return {};
    }
    return monitor;
}

}  // namespace pulse

ofSoundStream::~ofSoundStream() { stop(); }

std::vector<ofSoundDevice> ofSoundStream::getDeviceList() {
    std::string error;
    auto devices = pulse::listSources(&error);
    // A server that answers but has no sources leaves the error empty and is not logged.
    if (devices.empty() && !error.empty()) ofLogWarning("ofSoundStream") << "No audio devices: " << error;
    return devices;
}

bool ofSoundStream::setup(const ofSoundStreamSettings& settings) {
    // An earlier worker must be joined first, since assigning to a std::thread that is still
    // joinable ends the program.
    stop();
    lastError.clear();
    // Input wins when both channel counts are set; a stream runs in one direction only.
    const bool input = settings.numInputChannels > 0;
    const int channels = input ? settings.numInputChannels : settings.numOutputChannels;
    // The upper bound also keeps the channel count within the 8-bit field of the sample spec.
    if (channels <= 0 || channels > static_cast<int>(PA_CHANNELS_MAX) || settings.bufferSize <= 0 ||
        settings.sampleRate <= 0) {
        lastError = "Invalid sound stream settings";
        return false;
    }
    // pa_simple would start a server of its own when none runs: ask first without starting one.
    if (!pulse::serverAvailable(&lastError)) {
        lastError = "No PulseAudio server: " + lastError;
        return false;
    }
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32NE;
    spec.rate = static_cast<uint32_t>(settings.sampleRate);
    spec.channels = static_cast<uint8_t>(channels);
    // One callback's buffer in bytes, at 4 bytes a float: 512 frames of 2 channels make 4096.
    const uint32_t bytes = static_cast<uint32_t>(settings.bufferSize) * static_cast<uint32_t>(channels) * 4u;
    pa_buffer_attr attr;
    // The value -1 leaves a field to the server. Recording sets only the fragment size, one
    // buffer; playback sets the target queue and the refill request. With 4 buffers of 4096 bytes
    // the queue aims at 16384 bytes, and it never aims below two buffers.
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.fragsize = input ? bytes : static_cast<uint32_t>(-1);
    attr.tlength = input ? static_cast<uint32_t>(-1) : bytes * static_cast<uint32_t>(std::max(settings.numBuffers, 2));
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = input ? static_cast<uint32_t>(-1) : bytes;
    // A null device lets the server pick its default, which playback does in each case.
    const char* device = input && !settings.inDevice.pulseName.empty() ? settings.inDevice.pulseName.c_str() : nullptr;
    int status = 0;
    pa_simple* connection = pa_simple_new(nullptr, "Veloran", input ? PA_STREAM_RECORD : PA_STREAM_PLAYBACK, device,
                                          input ? "Audio analysis" : "Sample track", &spec, nullptr, &attr, &status);
    if (!connection) {
        lastError = std::string("Could not open the audio stream: ") + pa_strerror(status);
        return false;
    }
    // stop left this flag set, so without the reset the new worker would end at once.
    stopRequested.store(false);
    // Set before the thread starts: set afterwards, it could overwrite the false of a worker that
    // had already ended.
    running.store(true);
    worker = std::thread([this, connection, settings, input] { run(connection, settings, input); });
    return true;
}

// Works on its own copy of the settings, so the caller's may change or go away. The one buffer is
// reused for each callback.
void ofSoundStream::run(void* handle, ofSoundStreamSettings settings, bool input) {
    auto* connection = static_cast<pa_simple*>(handle);
    const int channels = input ? settings.numInputChannels : settings.numOutputChannels;
    ofSoundBuffer buffer(static_cast<std::size_t>(settings.bufferSize), static_cast<std::size_t>(channels),
                         settings.sampleRate);
    const std::size_t bytes = buffer.size() * sizeof(float);
    int status = 0;
    while (!stopRequested.load()) {
        if (input) {
            // Blocks until the whole buffer is filled, so the callback gets full buffers and stop
            // may wait about one buffer's time.
            if (pa_simple_read(connection, buffer.getBuffer().data(), bytes, &status) < 0) break;
            if (settings.inCallback) settings.inCallback(buffer);
        } else {
            // Clears the previous block, so a missing callback, or one that writes only part of
            // the buffer, plays silence there.
            buffer.set(0.0f);
            if (settings.outCallback) settings.outCallback(buffer);
            if (pa_simple_write(connection, buffer.getBuffer().data(), bytes, &status) < 0) break;
        }
    }
    // The loop ends either on request or on a failed read or write. On request, playback still
    // queued is thrown away so that the sound stops promptly; otherwise status holds the cause.
    if (stopRequested.load()) {
        if (!input) pa_simple_flush(connection, nullptr);
    } else {
        ofLogError("ofSoundStream") << "The audio stream ended: " << pa_strerror(status);
    }
    pa_simple_free(connection);
    running.store(false);
}

void ofSoundStream::stop() {
    stopRequested.store(true);
    // After the join the thread is no longer joinable, so a second stop, such as the destructor's,
    // has nothing to wait for.
    if (worker.joinable()) worker.join();
    running.store(false);
}
