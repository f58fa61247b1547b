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

#include "app/client/BridgeValues.h"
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
    ~SharedSurface();

    int width() const;
    int height() const;
    // Equal generations are the same surface.
    uint64_t generation() const;
    // The serial of the picture a read would begin with now (-1 before the first).
    int64_t frontSerial() const;
    // Starts drawing from the newest picture; false when there is none to draw.
    bool beginRead(VLRSharedFrame& frame);
    void endRead(const VLRSharedFrame& frame);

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
    void cancelInitialize();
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
    bool flushConfiguration();
    bool isInitialized() const { return isInitialized_; }
    bool isRunning() const { return isRunning_; }

    // ---- Events (main thread); each registration replaces the handler before it

    void registerGraphChangedCallback(Handler handler);
    void registerResolutionChangedCallback(Handler handler);
    void registerStrandsUpdatedCallback(Handler handler);
    void registerLibraryUpdatedCallback(Handler handler);
    void registerMidiLearnedCallback(std::function<void(std::string paramId, std::string descriptor)> handler);
    // A reply of the web services given up for its size or time, in words for people.
    void registerWebServiceNoticeCallback(std::function<void(std::string message)> handler);
    // A write of the configuration that failed, with the reason in words for people ("No space left
    // on device"); the file keeps what it held and the next change is written again.
    void registerConfigurationNotSavedCallback(std::function<void(std::string reason)> handler);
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

    // ---- Status
    float getEngineFps();  // direct

    // ---- Graph edits (queued)
    Text addShader(int64_t shaderType);
    Text addShaderVideoSource(int64_t shaderSourceType);
    Text addTextVideoSource(const std::string& text);
    Text addImageVideoSource(const std::string& name, const std::string& path);
    Text addFileVideoSource(const std::string& name, const std::string& path);
    Text addWebcamVideoSource(const std::string& deviceName, int64_t deviceIndex);
    Text addIconVideoSource(const std::string& iconName);
    Text addLibraryVideoSource(const std::string& libraryFileId);
    Text createBlendBetween(const std::string& firstId, const std::string& secondId);
    // A new effect spliced into the cable in one engine step (see vlr_insert_shader_into_connection).
    Text insertShaderIntoConnection(int64_t shaderType, const std::string& connectionId, float x, float y);
    Text replaceShader(const std::string& id, int64_t shaderType);
    Text replaceVideoSource(const std::string& id, int64_t shaderSourceType);
    Text makeConnection(const std::string& startId, const std::string& endId, int64_t connectionType,
                        int64_t outputSlot, int64_t inputSlot);
    void removeConnection(const std::string& connectionId);
    void removeConnectable(const std::string& id);
    // The nodes removed in one call: one write of the configuration, one graph change.
    void removeConnectables(const std::vector<std::string>& ids);
    void setConnectablePosition(const std::string& id, float x, float y);
    void copyConnectables(const std::vector<std::string>& ids);
    std::vector<std::string> pasteConnectables();
    void undo();
    void redo();
    void clearGraph();
    void clearFeedbackBuffer(const std::string& id);
    void toggleFavoriteShaderType(int64_t shaderType);
    void toggleFavoriteSourceType(int64_t sourceType);


    // ---- Graph lists, selection, node flags, catalogues (direct)
    bool canUndo();
    bool canRedo();
    std::vector<ConnectableInfo> getShaders();
    std::vector<VideoSourceInfo> getVideoSources();
    std::vector<ConnectionInfo> getConnections();
    void setSelectedConnectable(const std::string& id);
    void clearSelectedConnectable();
    Text getSelectedConnectableId();
    void setConnectableFlag(const std::string& id, bool active);
    bool getConnectableFlag(const std::string& id);
    void setShaderFlag(const std::string& id, bool bypassed);
    bool getShaderFlag(const std::string& id);
    void setClearOnDisconnect(bool enabled);
    std::vector<AvailableShaderInfo> getAvailableShaders(ShaderCategory category);
    std::vector<AvailableShaderInfo> getAvailableShaderSources();
    std::vector<AvailableNonShaderSourceInfo> getAvailableNonShaderSources();

    // ---- Parameters (direct) and what drives them (queued)
    std::vector<ParameterInfo> getParameters(const std::string& id);
    void setParameterValue(const std::string& paramId, float value);
    void setParameterIntValue(const std::string& paramId, int64_t value);
    void setParameterBoolValue(const std::string& paramId, bool value);
    void setParameterStringValue(const std::string& paramId, const std::string& value);
    void setParameterColor(const std::string& paramId, float r, float g, float b, float a);
    void resetParameter(const std::string& paramId);
    void resetConnectableParameters(const std::string& id);
    std::vector<ActiveOscillatorInfo> getActiveOscillators();
    std::vector<AudioDriverOption> getAudioSourceEntries();

    void toggleParameterFavorite(const std::string& paramId);
    void setOscillatorEnabled(const std::string& paramId, bool enabled);
    void setOscillatorFrequency(const std::string& paramId, float value);
    void setOscillatorMinOutput(const std::string& paramId, float value);
    void setOscillatorMaxOutput(const std::string& paramId, float value);
    void setOscillatorWaveShape(const std::string& paramId, WaveShape shape);
    void setParameterDriver(const std::string& paramId, const std::string& driverName);
    void removeParameterDriver(const std::string& paramId);
    void setParameterDriverShift(const std::string& paramId, float value);
    void setParameterDriverScale(const std::string& paramId, float value);


    // ---- Shader nodes
    Text getShaderOriginalSource(const std::string& id);  // direct: the path of the node's fragment file
    Text getShaderFragmentSource(const std::string& id);  // direct
    bool shaderHasCustomSource(const std::string& id);    // direct
    bool shaderIsAudioReactive(const std::string& id);    // direct
    std::vector<OptionalShaderInfo> getOptionalShaders(const std::string& id);                      // direct
    std::vector<ParameterInfo> getOptionalShaderParameters(const std::string& id, int64_t index);   // direct
    ShaderCompileResult setShaderFragmentSource(const std::string& id, const std::string& source);  // queued
    void revertShaderSource(const std::string& id);                                                 // queued
    void toggleOptionalShader(const std::string& id, int64_t index);                                // queued
    void resetBouncePosition(const std::string& id);                                                // queued


    // ---- Source controls (direct unless marked)
    std::optional<FileSourceState> getFileSourceState(const std::string& id);
    void setFileSourceVolume(const std::string& id, float volume);
    void setFileSourceSpeed(const std::string& id, float speed);
    void setFileSourcePosition(const std::string& id, float position);  // queued
    void setFileSourceMuted(const std::string& id, bool muted);
    void setFileSourcePlaying(const std::string& id, bool playing);  // queued
    void setFileSourceCachedMode(const std::string& id, bool useCache);
    std::optional<LibrarySourceState> getLibrarySourceState(const std::string& id);
    std::optional<TextSourceState> getTextSourceState(const std::string& id);
    void setTextSourceText(const std::string& id, const std::string& text);
    void setTextSourceFontSize(const std::string& id, int64_t size);
    void setTextSourceFontIndex(const std::string& id, int64_t index);
    void setTextSourcePosition(const std::string& id, float x, float y);
    void refreshTextSource(const std::string& id);
    std::optional<IconSourceState> getIconSourceState(const std::string& id);
    void setIconSourceIcon(const std::string& id, int64_t iconIndex);  // queued


    // ---- Browser previews (queued unless marked) and shared textures (direct)
    Text createPreview(int64_t type, bool isSource);
    void destroyPreview(const std::string& previewId);
    void destroyAllPreviews();
    void setPreviewSourceId(const Text& sourceId);  // direct; absent: the engine chooses
    void registerSharedTexture(const std::string& id);
    void unregisterSharedTexture(const std::string& id);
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
    bool picturesRefreshedInTurn();
    std::shared_ptr<SharedSurface> getSharedTextureSurface(const std::string& id);
    // Runs on the main thread after the engine shared new pictures: at most once a tick, never
    // queued twice, and asking no frame by itself (direct; empty: none).
    void setPicturesSharedHandler(Handler handler);
    // As getSharedTextureSurface, but none while the engine draws the picture reduced.
    std::shared_ptr<SharedSurface> getWholeSharedTextureSurface(const std::string& id);
    int64_t getSharedTextureWidth(const std::string& id);
    int64_t getSharedTextureHeight(const std::string& id);
    // Ticks that have shared their pictures so far (see vlr_get_shared_texture_publish_count).
    uint64_t getSharedTexturePublishCount();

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
    bool setRecordingNode(const std::string& recordingId, const std::string& nodeId);
    bool isRecording(const std::string& recordingId);  // direct
    // Finishes the movie; `done` runs once, on the main thread, with whether the file is complete,
    // why not, and the frames the recording left out. Also when the worker no longer runs: the
    // engine then finishes the file itself.
    using RecordingFinished = std::function<void(bool ok, std::string error, uint64_t droppedFrames)>;
    void stopRecording(const std::string& recordingId, RecordingFinished done);


    // ---- Audio analysis and tempo (direct unless marked)
    bool getAudioEnabled();
    void toggleAudioSource();  // queued
    std::vector<AudioSourceInfo> getAudioSources();
    void selectAudioSource(const std::string& id);
    Text getCurrentAudioSourceId();
    ExtendedAudioAnalysisSnapshot getAudioAnalysis();
    std::vector<AudioTrackInfo> getSampleTracks();
    void selectSampleTrack(int64_t index);  // queued
    FileAudioState getFileAudioState();
    void setFileAudioVolume(float volume);
    void toggleFileAudioPause();
    void setFileAudioPosition(float position);
    void setAudioSmoothingMode(SmoothingMode mode);
    void setFrequencyRelease(float value);
    void setFrequencyScale(float value);
    void setLoudnessRelease(float value);
    void setLoudnessScale(float value);
    float getBpm();
    void setBpmMode(BpmMode mode);  // queued
    void setBpmLocked(bool locked);
    void setBpmValue(float bpm);  // queued
    void nudgeBpm(float delta);
    void tapBpm();  // queued
    void setBpmEnabled(bool enabled);


    // ---- Workspaces and output settings (queued unless marked)
    bool loadWorkspace(const std::string& path, WorkspaceLoadReport* report = nullptr);
    // `reason` (when given) gets why the file was not written.
    bool saveWorkspaceToPath(const std::string& path, const std::string& name, std::string* reason = nullptr);
    Text getCurrentWorkspacePath();  // direct
    Text getCurrentWorkspaceName();  // direct
    void setResolution(int64_t presetIndex);
    int64_t getResolutionIndex();  // direct
    float getResolutionWidth();    // direct
    float getResolutionHeight();   // direct


    // ---- MIDI (queued unless marked)
    void beginMidiLearning(const std::string& paramId);
    void stopMidiLearning();
    void removeMidiBinding(const std::string& paramId);
    std::vector<MidiInputInfo> getMidiInputs();
    std::vector<MidiAssignmentInfo> getMidiAssignments();
    bool getMidiSmoothingEnabled();  // direct
    void setMidiSmoothingEnabled(bool enabled);
    float getMidiSmoothingDurationMs();  // direct
    void setMidiSmoothingDurationMs(float ms);


    // ---- Clip library (direct; the refresh returns at once and the library-updated event follows)
    void refreshLibrary();
    std::vector<LibraryFileInfo> getLibraryFiles();
    bool isLibraryConfigured();

    // ---- Strands (queued unless marked)
    std::optional<std::filesystem::path> getStrandsDirectory();  // direct; made when missing
    // Saves the strand around the node as a strand file at the path (in the strands folder, ending
    // in ".json") under the name.
    bool saveStrandFromNode(const std::string& nodeId, const std::string& filePath, const std::string& strandName);
    std::vector<StrandInfo> getStrands();          // direct
    std::vector<StrandInfo> getTemplateStrands();  // direct
    std::vector<std::string> loadStrand(const std::string& strandId);
    std::vector<std::string> loadStrandFromJson(const std::string& json);
    void deleteStrand(const std::string& strandId);
    // Why the rename was refused; none when it was done.
    Text renameStrand(const std::string& strandId, const std::string& newName);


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
    Text getCommunityWebUrl();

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
    static void refuseOffWorker(const char* operation);
    // The texture provider's cache (TextureProvider.cpp).
    static void evictTexture(const std::string& id);
    static void clearTextures();

    // Trampolines: plain functions the bridge calls on its own threads; each posts one task to the
    // main queue and returns.
    static void graphChangedTrampoline();
    static void resolutionChangedTrampoline();
    static void picturesSharedTrampoline();
    static void strandsUpdatedTrampoline();
    static void libraryUpdatedTrampoline();
    using TextHandler = std::function<void(std::string)>;
    // Takes the bridge's string and hands it to the handler on the main thread.
    static void postText(char* text, TextHandler VeloranEngine::*handler);
    static void webServiceNoticeTrampoline(char* message);
    static void configurationNotSavedTrampoline(char* reason);
    static void midiLearnedTrampoline(const char* paramId, const char* descriptor);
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
    void sendFeed(int64_t page, int64_t pageSize, const std::string& voterId);
    void sendVote(const std::string& slug, const std::string& voterId, const std::string& vote);
    void sendFetch(const std::string& slug);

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
