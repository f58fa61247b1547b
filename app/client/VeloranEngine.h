#pragma once
// VeloranEngine: the front end's one way into the engine. Every engine call of the front end goes
// through one of its operations, which converts the arguments for the bridge and the results back
// and releases whatever the bridge handed over before it returns.
//
// Threads. Operations are called on the main thread. A direct operation runs its bridge call on
// the calling thread. A queued operation (one whose bridge call waits for the engine thread) runs
// only on the gateway's worker, inside a job, and returns its result there; on any other thread it
// is refused (empty result and a line in the log). A job, one operation or a gesture of several
// steps, is submitted from the main thread with its completion:
// submit([](VeloranEngine& e) { ... }, completion). The worker runs the jobs in the order they were
// submitted, and each completion runs later on the main thread with the job's result. The editor
// model's operations are such jobs; the client holds each operation once, in its blocking form.
// The worker takes jobs only while the engine thread runs: before start() and after stop(), and
// for jobs still waiting when stop() is called, completions run with the empty result.
//
// Events (graph changed, resolution changed, strands updated, library updated, MIDI learned) reach
// their handlers on the main thread, always after the call that caused them has returned.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "app/client/BridgeCall.h"
#include "app/client/GatewayWorker.h"
#include "app/client/Mirrors.h"
#include "app/client/PictureNeed.h"
#include "app/client/RequestLine.h"

// A node's frames as the engine shares them: one reference to the engine's shared surface, given
// back when the last holder lets go. Draw with a context of the engine's share group current.
class SharedSurface {
public:
    // Takes over one reference the bridge handed out.
    explicit SharedSurface(VLRSharedSurface* surface) : surface_(surface) {}
    SharedSurface(const SharedSurface&) = delete;
    SharedSurface& operator=(const SharedSurface&) = delete;
    ~SharedSurface() { vlr_release_shared_surface(surface_); }

    int width() const { return vlr_shared_surface_width(surface_); }
    int height() const { return vlr_shared_surface_height(surface_); }
    // Equal generations are the same surface.
    uint64_t generation() const { return vlr_shared_surface_generation(surface_); }
    // The serial of the picture a read would begin with now (-1 before the first).
    int64_t frontSerial() const { return vlr_shared_surface_front_serial(surface_); }
    // Starts drawing from the newest picture; false when there is none to draw.
    bool beginRead(VLRSharedFrame& frame) { return vlr_shared_surface_begin_read(surface_, &frame); }
    void endRead(const VLRSharedFrame& frame) { vlr_shared_surface_end_read(surface_, &frame); }

private:
    VLRSharedSurface* surface_;
};

template <class T>
struct CompletionOf {
    using type = std::function<void(T)>;
};
template <>
struct CompletionOf<void> {
    using type = std::function<void()>;
};

class VeloranEngine {
public:
    using Text = std::optional<std::string>;
    template <class T>
    using Completion = typename CompletionOf<T>::type;
    using Handler = std::function<void()>;

    enum class ShaderCategory : int {
        all = VLR_SHADER_CATEGORY_ALL,
        basic = VLR_SHADER_CATEGORY_BASIC,
        mix = VLR_SHADER_CATEGORY_MIX,
        transform = VLR_SHADER_CATEGORY_TRANSFORM,
        filter = VLR_SHADER_CATEGORY_FILTER,
        mask = VLR_SHADER_CATEGORY_MASK,
        glitch = VLR_SHADER_CATEGORY_GLITCH
    };
    struct ShaderCompileResult {
        bool ok = false;
        Text errorLog;
        int64_t errorLine = 0;
        bool refused = false;  // compiled, but too slow in its trial (errorLog says why)
    };
    struct OptionalShaderInfo {
        std::string name;
        bool enabled = false;
        int64_t index = 0;
    };

    // A failure of a community job: domain "VLR", code -1, the message as its description.
    struct Error {
        std::string domain = "VLR";
        int64_t code = -1;
        std::string localizedDescription;
    };
    // A text on success, an error on failure.
    using TextResult = std::variant<std::string, Error>;
    struct FeedPage {
        std::vector<SharedStrandInfo> strands;
        int64_t totalPages = 0;
    };
    struct VoteResult {
        bool ok = false;
        int64_t upvotes = 0;
        int64_t downvotes = 0;
        int64_t score = 0;
        Text userVote;
    };
    // What opening a workspace file told.
    struct WorkspaceLoadReport {
        bool loaded = false;
        int64_t entriesNotLoaded = 0;  // entries of the file the load skipped
        Text refusal;                  // why the file was not opened
    };
    using FeedCompletion = std::function<void(std::vector<SharedStrandInfo>, int64_t totalPages)>;
    using VoteCompletion =
        std::function<void(bool ok, int64_t upvotes, int64_t downvotes, int64_t score, Text userVote)>;

    // The one instance, made on first use and never destroyed.
    static VeloranEngine& shared();
    VeloranEngine(const VeloranEngine&) = delete;
    VeloranEngine& operator=(const VeloranEngine&) = delete;

    // ---- Life cycle (main thread)

    // True when the engine is initialised, now or earlier; a failure can be tried again. Waits for
    // the whole start-up (the catalogue previews too).
    bool initialize();

    // The start-up without waiting: the engine's hidden window is made here, the rest runs on a
    // start-up thread. False when it could not begin; watch it with startup().
    bool beginInitialize();
    struct Startup {
        enum class State { idle, running, ready, failed, cancelled };
        State state = State::idle;
        int previewsDone = 0;      // catalogue entries that have their preview picture
        int previewsTotal = 0;
        int previewsRendered = 0;  // of those, the ones rendered (not read from the preview cache)
        bool operator==(const Startup&) const = default;
    };
    // Where the start-up begun with beginInitialize stands (direct; takes no lock). Once it reads
    // ready the engine is initialised.
    Startup startup();
    // What made the last start-up fail, in the engine's words for the user; empty while none did.
    std::string startupError();
    // Stops a start-up that runs after the preview picture in progress and waits for its
    // thread; the engine stays uninitialised. Nothing when none runs.
    void cancelInitialize() { bridgeCall(vlr_cancel_initialize); }
    // Starts the engine thread and the gateway's worker; only when initialised and not running.
    void start();
    // Closes the worker (waiting jobs complete empty), answers the waiting community requests
    // empty, then stops and joins the engine thread. Nothing when not running.
    void stop();
    // Writes the engine's configuration once more (atomically) after stop() has joined the
    // engine thread. False while the engine runs, before it was initialised, or when the write
    // fails.
    bool saveConfiguration();
    // Waits until every write of the engine's configuration asked for so far has been made or has
    // failed (the writes run on a thread of the engine's own); true when the last was written.
    // Direct, any thread.
    bool flushConfiguration() { return bridgeCall(vlr_flush_configuration); }
    bool isInitialized() const { return isInitialized_; }
    bool isRunning() const { return isRunning_; }

    // ---- Events (main thread); each registration replaces the handler before it

    void registerGraphChangedCallback(Handler handler) {
        hold(graphChangedHandler_, std::move(handler), vlr_register_graph_changed_callback, &graphChangedTrampoline);
    }
    void registerResolutionChangedCallback(Handler handler) {
        hold(resolutionChangedHandler_, std::move(handler), vlr_register_resolution_changed_callback,
             &postEvent<&VeloranEngine::resolutionChangedHandler_>);
    }
    void registerStrandsUpdatedCallback(Handler handler) {
        hold(strandsUpdatedHandler_, std::move(handler), vlr_register_strands_updated_callback,
             &postEvent<&VeloranEngine::strandsUpdatedHandler_>);
    }
    void registerLibraryUpdatedCallback(Handler handler) {
        hold(libraryUpdateHandler_, std::move(handler), vlr_register_library_updated_callback,
             &postEvent<&VeloranEngine::libraryUpdateHandler_>);
    }
    void registerMidiLearnedCallback(std::function<void(std::string paramId, std::string descriptor)> handler) {
        hold(midiLearnedHandler_, std::move(handler), vlr_register_midi_learned_callback, &midiLearnedTrampoline);
    }
    // A reply of the web services given up for its size or time, in words for people.
    void registerWebServiceNoticeCallback(std::function<void(std::string message)> handler) {
        hold(webServiceNoticeHandler_, std::move(handler), vlr_register_web_service_notice_callback,
             &postTextEvent<&VeloranEngine::webServiceNoticeHandler_>);
    }
    // A write of the configuration that failed, with the reason in words for people ("No space left
    // on device"); the file keeps what it held and the next change is written again.
    void registerConfigurationNotSavedCallback(std::function<void(std::string reason)> handler) {
        hold(configurationNotSavedHandler_, std::move(handler), vlr_register_configuration_not_saved_callback,
             &postTextEvent<&VeloranEngine::configurationNotSavedHandler_>);
    }
    // A further listener of graph changes beside the registered handler, for as long as the token
    // is kept.
    [[nodiscard]] std::shared_ptr<void> observeGraphChanged(Handler listener);

    // ---- Jobs

    // Runs the job on the worker, after every job submitted before it, and then its completion on
    // the main thread with the job's result (the empty result when the job does not run).
    template <class Job, class R = std::invoke_result_t<Job&, VeloranEngine&>>
    void submit(Job job, Completion<R> done) {
        worker_.submit(makeJob<R>(std::function<R(VeloranEngine&)>(std::move(job)), std::move(done)));
    }
    // As submit, for background work (the browsers' previews): the job waits while others do.
    template <class Job, class R = std::invoke_result_t<Job&, VeloranEngine&>>
    void submitBackground(Job job, Completion<R> done) {
        auto made = makeJob<R>(std::function<R(VeloranEngine&)>(std::move(job)), std::move(done));
        made.background = true;
        worker_.submit(std::move(made));
    }
    bool isWorkerThread() const { return worker_.isWorkerThread(); }

    // ---- Operations. Each plain one is its bridge call, its arguments and result converted by
    // bridgeCall (BridgeCall.h): a direct one calls it at once, a queued one (`queued(__func__,
    // ...)`) only on the worker. Adding an operation of the bridge: its function in the bridge's
    // header and implementation, and its line here.

    // ---- Status
    float getEngineFps() { return bridgeCall(vlr_get_engine_fps); }

    // ---- Graph edits (queued)
    Text addShader(int64_t shaderType) { return queued(__func__, vlr_add_shader, shaderType); }
    Text addShaderVideoSource(int64_t shaderSourceType) {
        return queued(__func__, vlr_add_shader_video_source, shaderSourceType);
    }
    Text addTextVideoSource(const std::string& text) { return queued(__func__, vlr_add_text_video_source, text); }
    Text addImageVideoSource(const std::string& name, const std::string& path) {
        return queued(__func__, vlr_add_image_video_source, name, path);
    }
    Text addFileVideoSource(const std::string& name, const std::string& path) {
        return queued(__func__, vlr_add_file_video_source, name, path);
    }
    Text addWebcamVideoSource(const std::string& deviceName, int64_t deviceIndex) {
        return queued(__func__, vlr_add_webcam_video_source, deviceName, deviceIndex);
    }
    Text addIconVideoSource(const std::string& iconName) {
        return queued(__func__, vlr_add_icon_video_source, iconName);
    }
    Text addLibraryVideoSource(const std::string& libraryFileId) {
        return queued(__func__, vlr_add_library_video_source, libraryFileId);
    }
    Text createBlendBetween(const std::string& firstId, const std::string& secondId) {
        return queued(__func__, vlr_create_blend_between, firstId, secondId);
    }
    // A new effect spliced into the cable in one engine step (see vlr_insert_shader_into_connection).
    Text insertShaderIntoConnection(int64_t shaderType, const std::string& connectionId, float x, float y) {
        return queued(__func__, vlr_insert_shader_into_connection, shaderType, connectionId, x, y);
    }
    Text replaceShader(const std::string& id, int64_t shaderType) {
        return queued(__func__, vlr_replace_shader, id, shaderType);
    }
    Text replaceVideoSource(const std::string& id, int64_t shaderSourceType) {
        return queued(__func__, vlr_replace_video_source, id, shaderSourceType);
    }
    Text makeConnection(const std::string& startId, const std::string& endId, int64_t connectionType,
                        int64_t outputSlot, int64_t inputSlot) {
        return queued(__func__, vlr_make_connection, startId, endId, connectionType, outputSlot, inputSlot);
    }
    void removeConnection(const std::string& connectionId) { queued(__func__, vlr_remove_connection, connectionId); }
    void removeConnectable(const std::string& id) { queued(__func__, vlr_remove_connectable, id); }
    // The nodes removed in one call: one write of the configuration, one graph change.
    void removeConnectables(const std::vector<std::string>& ids);
    void setConnectablePosition(const std::string& id, float x, float y) {
        queued(__func__, vlr_set_connectable_position, id, x, y);
    }
    void copyConnectables(const std::vector<std::string>& ids);
    std::vector<std::string> pasteConnectables() {
        return queued<std::vector<std::string>>(__func__, [] { return bridgeIds(vlr_paste_connectables); });
    }
    void undo() { queued(__func__, vlr_undo); }
    void redo() { queued(__func__, vlr_redo); }
    void clearGraph() { queued(__func__, vlr_clear_graph); }
    // A Feedback node's stored frames emptied; other nodes are left alone.
    void clearFeedbackBuffer(const std::string& id) { queued(__func__, vlr_clear_feedback_buffer, id); }
    void toggleFavoriteShaderType(int64_t shaderType) { queued(__func__, vlr_toggle_favorite_shader_type, shaderType); }
    void toggleFavoriteSourceType(int64_t sourceType) { queued(__func__, vlr_toggle_favorite_source_type, sourceType); }


    // ---- Graph lists, selection, node flags, catalogues (direct)
    bool canUndo() { return bridgeCall(vlr_can_undo); }
    bool canRedo() { return bridgeCall(vlr_can_redo); }
    std::vector<ConnectableInfo> getShaders() {
        return bridgeList<ConnectableInfo>(vlr_get_shaders, vlr_free_connectable_infos);
    }
    std::vector<VideoSourceInfo> getVideoSources() {
        return bridgeList<VideoSourceInfo>(vlr_get_video_sources, vlr_free_video_source_infos);
    }
    std::vector<ConnectionInfo> getConnections() {
        return bridgeList<ConnectionInfo>(vlr_get_connections, vlr_free_connection_infos);
    }
    void setSelectedConnectable(const std::string& id) { bridgeCall(vlr_set_selected_connectable, id); }
    void clearSelectedConnectable() { bridgeCall(vlr_clear_selected_connectable); }
    Text getSelectedConnectableId() { return bridgeCall(vlr_get_selected_connectable_id); }
    void setConnectableFlag(const std::string& id, bool active) { bridgeCall(vlr_set_connectable_flag, id, active); }
    bool getConnectableFlag(const std::string& id) { return bridgeCall(vlr_get_connectable_flag, id); }
    void setShaderFlag(const std::string& id, bool bypassed) { bridgeCall(vlr_set_shader_flag, id, bypassed); }
    bool getShaderFlag(const std::string& id) { return bridgeCall(vlr_get_shader_flag, id); }
    // Whether a node that loses its input clears its picture.
    void setClearOnDisconnect(bool enabled) { bridgeCall(vlr_set_clear_on_disconnect, enabled); }
    std::vector<AvailableShaderInfo> getAvailableShaders(ShaderCategory category) {
        return bridgeList<AvailableShaderInfo>(vlr_get_available_shaders, vlr_free_available_shader_infos, category);
    }
    std::vector<AvailableShaderInfo> getAvailableShaderSources() {
        return bridgeList<AvailableShaderInfo>(vlr_get_available_shader_sources, vlr_free_available_shader_infos);
    }
    std::vector<AvailableNonShaderSourceInfo> getAvailableNonShaderSources() {
        return bridgeList<AvailableNonShaderSourceInfo>(vlr_get_available_non_shader_sources,
                                                        vlr_free_non_shader_source_infos);
    }

    // ---- Parameters (direct) and what drives them (queued)
    std::vector<ParameterInfo> getParameters(const std::string& id) {
        return bridgeList<ParameterInfo>(vlr_get_parameters, vlr_free_parameter_infos, id);
    }
    void setParameterValue(const std::string& paramId, float value) {
        bridgeCall(vlr_set_parameter_value, paramId, value);
    }
    void setParameterIntValue(const std::string& paramId, int64_t value) {
        bridgeCall(vlr_set_parameter_int_value, paramId, value);
    }
    void setParameterBoolValue(const std::string& paramId, bool value) {
        bridgeCall(vlr_set_parameter_bool_value, paramId, value);
    }
    void setParameterStringValue(const std::string& paramId, const std::string& value) {
        bridgeCall(vlr_set_parameter_string_value, paramId, value);
    }
    void setParameterColor(const std::string& paramId, float r, float g, float b, float a) {
        bridgeCall(vlr_set_parameter_color, paramId, r, g, b, a);
    }
    void resetParameter(const std::string& paramId) { bridgeCall(vlr_reset_parameter, paramId); }
    void resetConnectableParameters(const std::string& id) { bridgeCall(vlr_reset_connectable_parameters, id); }
    std::vector<ActiveOscillatorInfo> getActiveOscillators() {
        return bridgeList<ActiveOscillatorInfo>(vlr_get_active_oscillators, vlr_free_active_oscillator_infos);
    }
    std::vector<AudioDriverOption> getAudioSourceEntries() {
        return bridgeList<AudioDriverOption>(vlr_get_audio_source_entries, vlr_free_audio_driver_options);
    }

    void toggleParameterFavorite(const std::string& paramId) {
        queued(__func__, vlr_toggle_parameter_favorite, paramId);
    }
    void setOscillatorEnabled(const std::string& paramId, bool enabled) {
        queued(__func__, vlr_set_oscillator_enabled, paramId, enabled);
    }
    void setOscillatorFrequency(const std::string& paramId, float value) {
        queued(__func__, vlr_set_oscillator_frequency, paramId, value);
    }
    void setOscillatorMinOutput(const std::string& paramId, float value) {
        queued(__func__, vlr_set_oscillator_min_output, paramId, value);
    }
    void setOscillatorMaxOutput(const std::string& paramId, float value) {
        queued(__func__, vlr_set_oscillator_max_output, paramId, value);
    }
    void setOscillatorWaveShape(const std::string& paramId, WaveShape shape) {
        queued(__func__, vlr_set_oscillator_wave_shape, paramId, shape);
    }
    void setParameterDriver(const std::string& paramId, const std::string& driverName) {
        queued(__func__, vlr_set_parameter_driver, paramId, driverName);
    }
    void removeParameterDriver(const std::string& paramId) { queued(__func__, vlr_remove_parameter_driver, paramId); }
    void setParameterDriverShift(const std::string& paramId, float value) {
        queued(__func__, vlr_set_parameter_driver_shift, paramId, value);
    }
    void setParameterDriverScale(const std::string& paramId, float value) {
        queued(__func__, vlr_set_parameter_driver_scale, paramId, value);
    }


    // ---- Shader nodes
    // Direct: the path of the node's fragment file.
    Text getShaderOriginalSource(const std::string& id) { return bridgeCall(vlr_get_shader_original_source, id); }
    Text getShaderFragmentSource(const std::string& id) { return bridgeCall(vlr_get_shader_fragment_source, id); }
    bool shaderHasCustomSource(const std::string& id) { return bridgeCall(vlr_shader_has_custom_source, id); }
    bool shaderIsAudioReactive(const std::string& id) { return bridgeCall(vlr_shader_is_audio_reactive, id); }
    std::vector<OptionalShaderInfo> getOptionalShaders(const std::string& id);  // direct
    std::vector<ParameterInfo> getOptionalShaderParameters(const std::string& id, int64_t index) {
        return bridgeList<ParameterInfo>(vlr_get_optional_shader_parameters, vlr_free_parameter_infos, id, index);
    }
    ShaderCompileResult setShaderFragmentSource(const std::string& id, const std::string& source);  // queued
    void revertShaderSource(const std::string& id) { queued(__func__, vlr_revert_shader_source, id); }
    void toggleOptionalShader(const std::string& id, int64_t index) {
        queued(__func__, vlr_toggle_optional_shader, id, index);
    }
    // A Bounce node's position back at its start; other nodes are left alone.
    void resetBouncePosition(const std::string& id) { queued(__func__, vlr_reset_bounce_position, id); }


    // ---- Source controls (direct unless queued): a movie's transport, a text's text, font, size
    // and place, an icon's picture. The engine leaves nodes of other kinds alone.
    std::optional<FileSourceState> getFileSourceState(const std::string& id) {
        return FileSourceState::fromRecord(bridgeCall(vlr_get_file_source_state, id));
    }
    void setFileSourceVolume(const std::string& id, float volume) {
        bridgeCall(vlr_set_file_source_volume, id, volume);
    }
    void setFileSourceSpeed(const std::string& id, float speed) { bridgeCall(vlr_set_file_source_speed, id, speed); }
    // The fraction of the movie, 0..1.
    void setFileSourcePosition(const std::string& id, float position) {
        queued(__func__, vlr_set_file_source_position, id, position);
    }
    void setFileSourceMuted(const std::string& id, bool muted) { bridgeCall(vlr_set_file_source_muted, id, muted); }
    void setFileSourcePlaying(const std::string& id, bool playing) {
        queued(__func__, vlr_set_file_source_playing, id, playing);
    }
    void setFileSourceCachedMode(const std::string& id, bool useCache) {
        bridgeCall(vlr_set_file_source_cached_mode, id, useCache);
    }
    std::optional<LibrarySourceState> getLibrarySourceState(const std::string& id);
    std::optional<TextSourceState> getTextSourceState(const std::string& id);
    void setTextSourceText(const std::string& id, const std::string& text) {
        bridgeCall(vlr_set_text_source_text, id, text);
    }
    void setTextSourceFontSize(const std::string& id, int64_t size) {
        bridgeCall(vlr_set_text_source_font_size, id, size);
    }
    // An index of the state's font names; the engine ignores one outside its list.
    void setTextSourceFontIndex(const std::string& id, int64_t index) {
        bridgeCall(vlr_set_text_source_font_index, id, index);
    }
    // Fractions of the frame, y downwards.
    void setTextSourcePosition(const std::string& id, float x, float y) {
        bridgeCall(vlr_set_text_source_position, id, x, y);
    }
    // The engine centres the text in the source's frame (a later read brings the new place).
    void refreshTextSource(const std::string& id) { bridgeCall(vlr_refresh_text_source, id); }
    std::optional<IconSourceState> getIconSourceState(const std::string& id);
    // An index of the icon catalogue; the engine ignores one outside it.
    void setIconSourceIcon(const std::string& id, int64_t iconIndex) {
        queued(__func__, vlr_set_icon_source_icon, id, iconIndex);
    }


    // ---- Browser previews (queued unless marked) and shared textures (direct)
    Text createPreview(int64_t type, bool isSource) { return queued(__func__, vlr_create_preview, type, isSource); }
    void destroyPreview(const std::string& previewId) { queued(__func__, vlr_destroy_preview, previewId); }
    void destroyAllPreviews() { queued(__func__, vlr_destroy_all_previews); }
    // Direct; absent: the engine chooses.
    void setPreviewSourceId(const Text& sourceId) { bridgeCall(vlr_set_preview_source_id, sourceId); }
    void registerSharedTexture(const std::string& id) { bridgeCall(vlr_register_shared_texture, id); }
    void unregisterSharedTexture(const std::string& id) { bridgeCall(vlr_unregister_shared_texture, id); }
    // The pictures the front end shows now: id to the largest size shown, in pixels (direct).
    struct TextureLook {
        std::string id;
        int width = 0;
        int height = 0;
        bool waits = false;  // shown only on a view in motion: the engine may keep its last picture
        PictureNeed need = PictureNeed::audience;
    };
    void setShownTextures(const std::vector<TextureLook>& looks);
    // True while the engine refreshes pictures shown in turn (direct).
    bool picturesRefreshedInTurn() { return bridgeCall(vlr_pictures_refreshed_in_turn); }
    std::shared_ptr<SharedSurface> getSharedTextureSurface(const std::string& id);
    // Runs on the main thread after the engine shared new pictures: at most once a tick, never
    // queued twice, and asking no frame by itself (direct; empty: none).
    void setPicturesSharedHandler(Handler handler);
    // As getSharedTextureSurface, but none while the engine draws the picture reduced.
    std::shared_ptr<SharedSurface> getWholeSharedTextureSurface(const std::string& id);
    int64_t getSharedTextureWidth(const std::string& id) { return bridgeCall(vlr_get_shared_texture_width, id); }
    int64_t getSharedTextureHeight(const std::string& id) { return bridgeCall(vlr_get_shared_texture_height, id); }
    // Ticks that have shared their pictures so far (see vlr_get_shared_texture_publish_count).
    uint64_t getSharedTexturePublishCount() { return bridgeCall(vlr_get_shared_texture_publish_count); }

    // Background work (an edit asked for later passes them); the preview's cached texture goes first (all of them with all previews).
    void destroyPreview(const std::string& id, Handler done) {
        evictTexture(id);
        submitBackground([=](VeloranEngine& e) { e.destroyPreview(id); }, done);
    }
    void destroyAllPreviews(Handler done) {
        clearTextures();
        submitBackground([](VeloranEngine& e) { e.destroyAllPreviews(); }, done);
    }

    // ---- Recordings of a node's picture into a movie file (queued unless marked)
    // The recording's id, or why it could not start (an empty id when the job did not run).
    TextResult startRecording(const std::string& nodeId, const std::string& path, const std::string& codec, float fps);
    bool setRecordingNode(const std::string& recordingId, const std::string& nodeId) {
        return queued(__func__, vlr_set_recording_node, recordingId, nodeId);
    }
    bool isRecording(const std::string& recordingId) { return bridgeCall(vlr_is_recording, recordingId); }  // direct
    // Finishes the movie; `done` runs once, on the main thread, with whether the file is complete,
    // why not, and the frames the recording left out. Also when the worker no longer runs: the
    // engine then finishes the file itself.
    using RecordingFinished = std::function<void(bool ok, std::string error, uint64_t droppedFrames)>;
    void stopRecording(const std::string& recordingId, RecordingFinished done);


    // ---- Audio analysis and tempo (direct unless queued)
    bool getAudioEnabled() { return bridgeCall(vlr_get_audio_enabled); }
    void toggleAudioSource() { queued(__func__, vlr_toggle_audio_source); }
    std::vector<AudioSourceInfo> getAudioSources() {
        return bridgeList<AudioSourceInfo>(vlr_get_audio_sources, vlr_free_audio_source_infos);
    }
    void selectAudioSource(const std::string& id) { bridgeCall(vlr_select_audio_source, id); }
    Text getCurrentAudioSourceId() { return bridgeCall(vlr_get_current_audio_source_id); }
    ExtendedAudioAnalysisSnapshot getAudioAnalysis() {
        return ExtendedAudioAnalysisSnapshot::fromRecord(bridgeCall(vlr_get_audio_analysis));
    }
    std::vector<AudioTrackInfo> getSampleTracks() {
        return bridgeList<AudioTrackInfo>(vlr_get_sample_tracks, vlr_free_audio_track_infos);
    }
    void selectSampleTrack(int64_t index) { queued(__func__, vlr_select_sample_track, index); }
    FileAudioState getFileAudioState() { return FileAudioState::fromRecord(bridgeCall(vlr_get_file_audio_state)); }
    void setFileAudioVolume(float volume) { bridgeCall(vlr_set_file_audio_volume, volume); }
    void toggleFileAudioPause() { bridgeCall(vlr_toggle_file_audio_pause); }
    void setFileAudioPosition(float position) { bridgeCall(vlr_set_file_audio_position, position); }
    void setAudioSmoothingMode(SmoothingMode mode) { bridgeCall(vlr_set_audio_smoothing_mode, mode); }
    void setFrequencyRelease(float value) { bridgeCall(vlr_set_frequency_release, value); }
    void setFrequencyScale(float value) { bridgeCall(vlr_set_frequency_scale, value); }
    void setLoudnessRelease(float value) { bridgeCall(vlr_set_loudness_release, value); }
    void setLoudnessScale(float value) { bridgeCall(vlr_set_loudness_scale, value); }
    float getBpm() { return bridgeCall(vlr_get_bpm); }
    void setBpmMode(BpmMode mode) { queued(__func__, vlr_set_bpm_mode, mode); }
    void setBpmLocked(bool locked) { bridgeCall(vlr_set_bpm_locked, locked); }
    void setBpmValue(float bpm) { queued(__func__, vlr_set_bpm_value, bpm); }
    void nudgeBpm(float delta) { bridgeCall(vlr_nudge_bpm, delta); }
    void tapBpm() { queued(__func__, vlr_tap_bpm); }
    void setBpmEnabled(bool enabled) { bridgeCall(vlr_set_bpm_enabled, enabled); }


    // ---- Workspaces and output settings (queued unless marked)
    bool loadWorkspace(const std::string& path, WorkspaceLoadReport* report = nullptr);
    // `reason` (when given) gets why the file was not written.
    bool saveWorkspaceToPath(const std::string& path, const std::string& name, std::string* reason = nullptr);
    Text getCurrentWorkspacePath() { return bridgeCall(vlr_get_current_workspace_path); }  // direct
    Text getCurrentWorkspaceName() { return bridgeCall(vlr_get_current_workspace_name); }  // direct
    void setResolution(int64_t presetIndex) { queued(__func__, vlr_set_resolution, presetIndex); }
    int64_t getResolutionIndex() { return bridgeCall(vlr_get_resolution_index); }  // direct
    float getResolutionWidth() { return bridgeCall(vlr_get_resolution_width); }    // direct
    float getResolutionHeight() { return bridgeCall(vlr_get_resolution_height); }  // direct


    // ---- MIDI (queued unless marked)
    void beginMidiLearning(const std::string& paramId) { queued(__func__, vlr_begin_midi_learning, paramId); }
    void stopMidiLearning() { queued(__func__, vlr_stop_midi_learning); }
    void removeMidiBinding(const std::string& paramId) { queued(__func__, vlr_remove_midi_binding, paramId); }
    std::vector<MidiInputInfo> getMidiInputs() {
        return queued<std::vector<MidiInputInfo>>(
            __func__, [] { return bridgeList<MidiInputInfo>(vlr_get_midi_inputs, vlr_free_midi_input_infos); });
    }
    std::vector<MidiAssignmentInfo> getMidiAssignments() {
        return queued<std::vector<MidiAssignmentInfo>>(__func__, [] {
            return bridgeList<MidiAssignmentInfo>(vlr_get_midi_assignments, vlr_free_midi_assignment_infos);
        });
    }
    bool getMidiSmoothingEnabled() { return bridgeCall(vlr_get_midi_smoothing_enabled); }  // direct
    void setMidiSmoothingEnabled(bool enabled) { queued(__func__, vlr_set_midi_smoothing_enabled, enabled); }
    float getMidiSmoothingDurationMs() { return bridgeCall(vlr_get_midi_smoothing_duration_ms); }  // direct
    void setMidiSmoothingDurationMs(float ms) { queued(__func__, vlr_set_midi_smoothing_duration_ms, ms); }


    // ---- Clip library (direct; the refresh returns at once and the library-updated event follows)
    void refreshLibrary() { bridgeCall(vlr_refresh_library); }
    std::vector<LibraryFileInfo> getLibraryFiles() {
        return bridgeList<LibraryFileInfo>(vlr_get_library_files, vlr_free_library_file_infos);
    }
    bool isLibraryConfigured() { return bridgeCall(vlr_is_library_configured); }

    // ---- Strands (queued unless marked)
    std::optional<std::filesystem::path> getStrandsDirectory();  // direct; made when missing
    // Saves the strand around the node as a strand file at the path (in the strands folder, ending
    // in ".json") under the name.
    bool saveStrandFromNode(const std::string& nodeId, const std::string& filePath, const std::string& strandName) {
        return queued(__func__, vlr_save_strand_from_node, nodeId, filePath, strandName);
    }
    std::vector<StrandInfo> getStrands() {  // direct
        return bridgeList<StrandInfo>(vlr_get_strands, vlr_free_strand_infos);
    }
    std::vector<StrandInfo> getTemplateStrands() {  // direct
        return bridgeList<StrandInfo>(vlr_get_template_strands, vlr_free_strand_infos);
    }
    std::vector<std::string> loadStrand(const std::string& strandId) {
        return queued<std::vector<std::string>>(__func__, [&] { return bridgeIds(vlr_load_strand, strandId); });
    }
    std::vector<std::string> loadStrandFromJson(const std::string& json) {
        return queued<std::vector<std::string>>(__func__, [&] { return bridgeIds(vlr_load_strand_from_json, json); });
    }
    void deleteStrand(const std::string& strandId) { queued(__func__, vlr_delete_strand, strandId); }
    // Why the rename was refused; none when it was done.
    Text renameStrand(const std::string& strandId, const std::string& newName) {
        return queued(__func__, vlr_rename_strand, strandId, newName);
    }


    // ---- Community jobs (main thread). Each request gets its own completion, on the main thread,
    // after the request has returned; requests of one job go to the service one after another. A
    // share waits for the engine thread to serialise its strand, so the worker sends it: while the
    // engine does not run it fails with "Engine not running".
    void shareStrand(const std::string& nodeId, const std::string& title, const std::string& description,
                     const std::string& author, std::optional<std::vector<uint8_t>> previewPng,
                     std::function<void(TextResult)> completion);
    void fetchStrandFeed(int64_t page, int64_t pageSize, const std::string& voterId, FeedCompletion completion);
    void voteStrand(const std::string& slug, const std::string& voterId, const std::string& vote,
                    VoteCompletion completion);
    void fetchSharedStrand(const std::string& slug, std::function<void(TextResult)> completion);
    // The community's public web pages, where a strand's link points (direct); none when not set.
    Text getCommunityWebUrl() { return bridgeCall(vlr_get_community_web_url); }

    // The bridge's replies made into front-end values; every text and array is released once.
    static TextResult textReply(int ok, char* text);
    static VoteResult voteReply(int ok, int upvotes, int downvotes, int score, char* userVote);
    // An array that comes with a failure is released all the same.
    static FeedPage feedReply(int ok, VLRSharedStrandInfo* records, int count, int totalPages);

private:
    VeloranEngine() = default;

    static void postToMain(std::function<void()> task);

    template <class R>
    GatewayWorker::Job makeJob(std::function<R(VeloranEngine&)> work, Completion<R> done) {
        auto completion = std::make_shared<Completion<R>>(std::move(done));
        GatewayWorker::Job job;
        if constexpr (std::is_void_v<R>) {
            job.run = [this, work, completion] {
                work(*this);
                postToMain([completion] {
                    if (*completion) (*completion)();
                });
            };
            job.drop = [completion] {
                postToMain([completion] {
                    if (*completion) (*completion)();
                });
            };
        } else {
            job.run = [this, work, completion] {
                postToMain([completion, result = work(*this)] {
                    if (*completion) (*completion)(result);
                });
            };
            job.drop = [completion] {
                postToMain([completion] {
                    if (*completion) (*completion)(R());
                });
            };
        }
        return job;
    }

    // The blocking form of a queued operation: runs the call on the worker only.
    template <class R, class Call>
    R queued(const char* operation, Call call) {
        if (!worker_.isWorkerThread()) {
            refuseOffWorker(operation);
            return R();
        }
        return call();
    }
    // A queued operation that is one bridge call (bridgeCall).
    template <class Fn, class... Args>
    BridgeCallResult<Fn, Args...> queued(const char* operation, Fn* fn, const Args&... args) {
        return queued<BridgeCallResult<Fn, Args...>>(operation, [&] { return bridgeCall(fn, args...); });
    }
    static void refuseOffWorker(const char* operation);
    // The texture provider's cache (TextureProvider.cpp).
    static void evictTexture(const std::string& id);
    static void clearTextures();

    // Trampolines: plain functions the bridge calls on its own threads; each posts one task to the
    // main queue and returns.
    static void graphChangedTrampoline();
    static void picturesSharedTrampoline();
    // An event without values: the handler held in `slot` is called on the main thread.
    template <Handler VeloranEngine::*slot>
    static void postEvent() {
        postToMain([] {
            if (auto& handler = shared().*slot) handler();
        });
    }
    using TextHandler = std::function<void(std::string)>;
    // Takes the bridge's string and hands it to the handler on the main thread.
    static void postText(char* text, TextHandler VeloranEngine::*handler);
    template <TextHandler VeloranEngine::*slot>
    static void postTextEvent(char* text) {
        postText(text, slot);
    }
    static void midiLearnedTrampoline(const char* paramId, const char* descriptor);
    // Keeps the handler in `slot` (replacing the one before) and registers the trampoline of its
    // event with the bridge.
    template <class H, class Callback>
    static void hold(H& slot, H handler, void (*registration)(Callback), std::type_identity_t<Callback> trampoline) {
        slot = std::move(handler);
        registration(trampoline);
    }
    void deliverGraphChanged();

    // The community's replies, on the bridge's threads: each posts its reply to the main queue,
    // where it answers the request at the bridge.
    static void shareTrampoline(int ok, char* text);
    static void feedTrampoline(int ok, VLRSharedStrandInfo* records, int count, int totalPages);
    static void voteTrampoline(int ok, int upvotes, int downvotes, int score, char* userVote);
    static void fetchTrampoline(int ok, char* text);
    static void recordingFinishedTrampoline(const char* recordingId, bool ok, const char* error, uint64_t dropped);
    // Sends one community request to the bridge (EngineFamilies.cpp).
    void sendShare(const std::string& nodeId, const std::string& title, const std::string& description,
                   const std::string& author, const std::optional<std::vector<uint8_t>>& previewPng);
    void sendFeed(int64_t page, int64_t pageSize, const std::string& voterId) {
        bridgeCall(vlr_fetch_strand_feed, page, pageSize, voterId, &feedTrampoline);
    }
    void sendVote(const std::string& slug, const std::string& voterId, const std::string& vote) {
        bridgeCall(vlr_vote_strand, slug, voterId, vote, &voteTrampoline);
    }
    void sendFetch(const std::string& slug) { bridgeCall(vlr_fetch_shared_strand, slug, &fetchTrampoline); }

    bool isInitialized_ = false;
    bool isRunning_ = false;
    Handler strandsUpdatedHandler_;
    Handler graphChangedHandler_;
    Handler resolutionChangedHandler_;
    Handler picturesSharedHandler_;
    Handler libraryUpdateHandler_;
    std::function<void(std::string, std::string)> midiLearnedHandler_;
    TextHandler webServiceNoticeHandler_;
    TextHandler configurationNotSavedHandler_;
    std::vector<std::weak_ptr<Handler>> graphListeners_;

    RequestLine<TextResult> shares_;
    RequestLine<FeedPage> feeds_;
    RequestLine<VoteResult> votes_;
    RequestLine<TextResult> fetches_;
    // The completions of the recordings being stopped, by recording id (main thread).
    std::unordered_map<std::string, std::vector<RecordingFinished>> recordingStops_;

    GatewayWorker worker_;
};

template <>
struct EnumCases<VeloranEngine::ShaderCategory> {
    using T = VeloranEngine::ShaderCategory;
    static constexpr std::array all = {T::all, T::basic, T::mix, T::transform, T::filter, T::mask, T::glitch};
    static constexpr T fallback = T::all;
};
