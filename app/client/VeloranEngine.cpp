// The gateway's life cycle, its events, its community requests and the operations of the graph,
// its parameters, shader sources, previews and workspaces. The other families are in
// EngineFamilies.cpp.
#include "app/client/VeloranEngine.h"

#include <atomic>

#include "platform/kit/GlTurn.h"
#include "platform/kit/ofLog.h"
#include "platform/ui/MainQueue.h"

using namespace bridgevalues;

namespace {

constexpr const char* Module = "VeloranEngine";

// The ids as the bridge's list calls take them (valid while `ids` is).
std::vector<const char*> idTexts(const std::vector<std::string>& ids) {
    std::vector<const char*> texts;
    texts.reserve(ids.size());
    for (const auto& id : ids) texts.push_back(id.c_str());
    return texts;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The shared surface

SharedSurface::~SharedSurface() { vlr_release_shared_surface(surface_); }
int SharedSurface::width() const { return vlr_shared_surface_width(surface_); }
int SharedSurface::height() const { return vlr_shared_surface_height(surface_); }
uint64_t SharedSurface::generation() const { return vlr_shared_surface_generation(surface_); }
int64_t SharedSurface::frontSerial() const { return vlr_shared_surface_front_serial(surface_); }
bool SharedSurface::beginRead(VLRSharedFrame& frame) { return vlr_shared_surface_begin_read(surface_, &frame); }
void SharedSurface::endRead(const VLRSharedFrame& frame) { vlr_shared_surface_end_read(surface_, &frame); }

// ---------------------------------------------------------------------------------------------
// Instance, threads and life cycle

VeloranEngine& VeloranEngine::shared() {
    static VeloranEngine* const instance = new VeloranEngine();
    return *instance;
}

void VeloranEngine::postToMain(std::function<void()> task) { ui::MainQueue::shared().post(std::move(task)); }

void VeloranEngine::refuseOffWorker(const char* operation) {
    ofLogError(Module, "%s waits for the engine and runs only inside a gateway job; use its form with a completion",
               operation);
}

bool VeloranEngine::initialize() {
    if (isInitialized_) return true;
    isInitialized_ = vlr_initialize();
    return isInitialized_;
}

bool VeloranEngine::beginInitialize() { return isInitialized_ || vlr_begin_initialize(); }

VeloranEngine::Startup VeloranEngine::startup() {
    const VLRStartupProgress progress = vlr_get_startup_progress();
    Startup startup;
    constexpr Startup::State States[] = {Startup::State::idle, Startup::State::running, Startup::State::ready,
                                         Startup::State::failed, Startup::State::cancelled};
    if (progress.state >= 0 && progress.state < int(std::size(States))) startup.state = States[progress.state];
    startup.previewsDone = progress.previewsDone;
    startup.previewsTotal = progress.previewsTotal;
    startup.previewsRendered = progress.previewsRendered;
    if (startup.state == Startup::State::ready) isInitialized_ = true;
    return startup;
}

std::string VeloranEngine::startupError() { return takeText(vlr_get_startup_error()).value_or(""); }

void VeloranEngine::cancelInitialize() { vlr_cancel_initialize(); }

void VeloranEngine::start() {
    if (!isInitialized_ || isRunning_) return;
    vlr_start_engine_thread();
    worker_.open();
    isRunning_ = true;
}

void VeloranEngine::stop() {
    if (!isRunning_) return;
    // The worker's job in progress and the engine's last tick may wait for the driver's turn.
    ofkit::GlTurn::Released released;
    // No more frames: the calls of the worker's job in progress do not wait for a big graph's.
    vlr_stop_engine_drawing();
    // The worker first: its job in progress still has the engine; the waiting ones complete empty.
    worker_.close();
    // Community requests are answered empty, after this call; replies still on their way are
    // released when they come.
    const Error stopped{.localizedDescription = "Engine stopped"};
    postToMain(shares_.abandonAll(stopped));
    postToMain(feeds_.abandonAll({}));
    postToMain(votes_.abandonAll({}));
    postToMain(fetches_.abandonAll(stopped));
    vlr_stop_engine_thread();
    isRunning_ = false;
}

bool VeloranEngine::saveConfiguration() {
    if (!isInitialized_ || isRunning_) return false;
    return vlr_save_configuration();
}

bool VeloranEngine::flushConfiguration() { return vlr_flush_configuration(); }

// ---------------------------------------------------------------------------------------------
// Events

void VeloranEngine::graphChangedTrampoline() {
    postToMain([] { shared().deliverGraphChanged(); });
}

void VeloranEngine::resolutionChangedTrampoline() {
    postToMain([] {
        if (auto& handler = shared().resolutionChangedHandler_) handler();
    });
}

void VeloranEngine::strandsUpdatedTrampoline() {
    postToMain([] {
        if (auto& handler = shared().strandsUpdatedHandler_) handler();
    });
}

void VeloranEngine::libraryUpdatedTrampoline() {
    postToMain([] {
        if (auto& handler = shared().libraryUpdateHandler_) handler();
    });
}

void VeloranEngine::postText(char* text, TextHandler VeloranEngine::*handler) {
    Text copy = optionalText(text);
    vlr_free_string(text);
    if (!copy) return;
    postToMain([handler, message = std::move(*copy)] {
        if (auto& registered = shared().*handler) registered(message);
    });
}

void VeloranEngine::webServiceNoticeTrampoline(char* message) {
    postText(message, &VeloranEngine::webServiceNoticeHandler_);
}

void VeloranEngine::configurationNotSavedTrampoline(char* reason) {
    postText(reason, &VeloranEngine::configurationNotSavedHandler_);
}

void VeloranEngine::midiLearnedTrampoline(const char* paramId, const char* descriptor) {
    if (!paramId || !descriptor) return;
    postToMain([id = text(paramId), midi = text(descriptor)] {
        if (auto& handler = shared().midiLearnedHandler_) handler(id, midi);
    });
}

void VeloranEngine::deliverGraphChanged() {
    if (graphChangedHandler_) {
        Handler handler = graphChangedHandler_;  // the handler may register another one
        handler();
    }
    std::vector<std::shared_ptr<Handler>> listeners;
    for (const auto& weak : graphListeners_)
        if (auto listener = weak.lock()) listeners.push_back(std::move(listener));
    std::erase_if(graphListeners_, [](const auto& weak) { return weak.expired(); });
    for (const auto& listener : listeners) (*listener)();
}

void VeloranEngine::registerGraphChangedCallback(Handler handler) {
    graphChangedHandler_ = std::move(handler);
    vlr_register_graph_changed_callback(&graphChangedTrampoline);
}

void VeloranEngine::registerResolutionChangedCallback(Handler handler) {
    resolutionChangedHandler_ = std::move(handler);
    vlr_register_resolution_changed_callback(&resolutionChangedTrampoline);
}

void VeloranEngine::registerStrandsUpdatedCallback(Handler handler) {
    strandsUpdatedHandler_ = std::move(handler);
    vlr_register_strands_updated_callback(&strandsUpdatedTrampoline);
}

void VeloranEngine::registerLibraryUpdatedCallback(Handler handler) {
    libraryUpdateHandler_ = std::move(handler);
    vlr_register_library_updated_callback(&libraryUpdatedTrampoline);
}

void VeloranEngine::registerWebServiceNoticeCallback(std::function<void(std::string)> handler) {
    webServiceNoticeHandler_ = std::move(handler);
    vlr_register_web_service_notice_callback(&webServiceNoticeTrampoline);
}

void VeloranEngine::registerConfigurationNotSavedCallback(std::function<void(std::string)> handler) {
    configurationNotSavedHandler_ = std::move(handler);
    vlr_register_configuration_not_saved_callback(&configurationNotSavedTrampoline);
}

void VeloranEngine::registerMidiLearnedCallback(std::function<void(std::string, std::string)> handler) {
    midiLearnedHandler_ = std::move(handler);
    vlr_register_midi_learned_callback(&midiLearnedTrampoline);
}

std::shared_ptr<void> VeloranEngine::observeGraphChanged(Handler listener) {
    auto token = std::make_shared<Handler>(std::move(listener));
    graphListeners_.push_back(token);
    vlr_register_graph_changed_callback(&graphChangedTrampoline);
    return token;
}

// ---------------------------------------------------------------------------------------------
// Community jobs: one request of a job at the bridge at a time; its reply answers it.

void VeloranEngine::shareStrand(const std::string& nodeId, const std::string& title, const std::string& description,
                                const std::string& author, std::optional<std::vector<uint8_t>> previewPng,
                                std::function<void(TextResult)> completion) {
    shares_.add([=, this] { sendShare(nodeId, title, description, author, previewPng); }, std::move(completion));
}

void VeloranEngine::fetchStrandFeed(int64_t page, int64_t pageSize, const std::string& voterId,
                                    FeedCompletion completion) {
    feeds_.add([=, this] { sendFeed(page, pageSize, voterId); },
               [completion = std::move(completion)](FeedPage reply) {
                   if (completion) completion(std::move(reply.strands), reply.totalPages);
               });
}

void VeloranEngine::voteStrand(const std::string& slug, const std::string& voterId, const std::string& vote,
                               VoteCompletion completion) {
    votes_.add([=, this] { sendVote(slug, voterId, vote); },
               [completion = std::move(completion)](VoteResult r) {
                   if (completion) completion(r.ok, r.upvotes, r.downvotes, r.score, std::move(r.userVote));
               });
}

void VeloranEngine::fetchSharedStrand(const std::string& slug, std::function<void(TextResult)> completion) {
    fetches_.add([=, this] { sendFetch(slug); }, std::move(completion));
}

VeloranEngine::TextResult VeloranEngine::textReply(int ok, char* replyText) {
    Text copy = optionalText(replyText);
    vlr_free_string(replyText);
    if (ok && copy) return *copy;
    return Error{.localizedDescription = copy ? *copy : "Unknown error"};
}

VeloranEngine::FeedPage VeloranEngine::feedReply(int ok, VLRSharedStrandInfo* records, int count, int totalPages) {
    FeedPage page{{}, totalPages};
    if (ok)
        page.strands =
            takeList<SharedStrandInfo>(records, count, SharedStrandInfo::fromRecord, vlr_free_shared_strand_infos);
    else
        vlr_free_shared_strand_infos(records, count);
    return page;
}

VeloranEngine::VoteResult VeloranEngine::voteReply(int ok, int upvotes, int downvotes, int score, char* userVote) {
    VoteResult result{ok != 0, upvotes, downvotes, score, nonEmptyText(userVote)};
    vlr_free_string(userVote);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Status and graph edits

float VeloranEngine::getEngineFps() { return vlr_get_engine_fps(); }

VeloranEngine::Text VeloranEngine::addShader(int64_t shaderType) {
    return queued<Text>("addShader", [&] { return takeText(vlr_add_shader(narrow(shaderType))); });
}

VeloranEngine::Text VeloranEngine::addShaderVideoSource(int64_t shaderSourceType) {
    return queued<Text>("addShaderVideoSource",
                        [&] { return takeText(vlr_add_shader_video_source(narrow(shaderSourceType))); });
}

VeloranEngine::Text VeloranEngine::addTextVideoSource(const std::string& text) {
    return queued<Text>("addTextVideoSource", [&] { return takeText(vlr_add_text_video_source(text.c_str())); });
}

VeloranEngine::Text VeloranEngine::addImageVideoSource(const std::string& name, const std::string& path) {
    return queued<Text>("addImageVideoSource",
                        [&] { return takeText(vlr_add_image_video_source(name.c_str(), path.c_str())); });
}

VeloranEngine::Text VeloranEngine::addFileVideoSource(const std::string& name, const std::string& path) {
    return queued<Text>("addFileVideoSource",
                        [&] { return takeText(vlr_add_file_video_source(name.c_str(), path.c_str())); });
}

VeloranEngine::Text VeloranEngine::addWebcamVideoSource(const std::string& deviceName, int64_t deviceIndex) {
    return queued<Text>("addWebcamVideoSource",
                        [&] { return takeText(vlr_add_webcam_video_source(deviceName.c_str(), narrow(deviceIndex))); });
}

VeloranEngine::Text VeloranEngine::addIconVideoSource(const std::string& iconName) {
    return queued<Text>("addIconVideoSource", [&] { return takeText(vlr_add_icon_video_source(iconName.c_str())); });
}

VeloranEngine::Text VeloranEngine::createBlendBetween(const std::string& firstId, const std::string& secondId) {
    return queued<Text>("createBlendBetween",
                        [&] { return takeText(vlr_create_blend_between(firstId.c_str(), secondId.c_str())); });
}

VeloranEngine::Text VeloranEngine::insertShaderIntoConnection(int64_t shaderType, const std::string& connectionId,
                                                              float x, float y) {
    return queued<Text>("insertShaderIntoConnection", [&] {
        return takeText(vlr_insert_shader_into_connection(narrow(shaderType), connectionId.c_str(), x, y));
    });
}

VeloranEngine::Text VeloranEngine::replaceShader(const std::string& id, int64_t shaderType) {
    return queued<Text>("replaceShader", [&] { return takeText(vlr_replace_shader(id.c_str(), narrow(shaderType))); });
}

VeloranEngine::Text VeloranEngine::replaceVideoSource(const std::string& id, int64_t shaderSourceType) {
    return queued<Text>("replaceVideoSource",
                        [&] { return takeText(vlr_replace_video_source(id.c_str(), narrow(shaderSourceType))); });
}

VeloranEngine::Text VeloranEngine::makeConnection(const std::string& startId, const std::string& endId,
                                                  int64_t connectionType, int64_t outputSlot, int64_t inputSlot) {
    return queued<Text>("makeConnection", [&] {
        return takeText(vlr_make_connection(startId.c_str(), endId.c_str(), narrow(connectionType), narrow(outputSlot),
                                            narrow(inputSlot)));
    });
}

void VeloranEngine::removeConnection(const std::string& connectionId) {
    queued<void>("removeConnection", [&] { vlr_remove_connection(connectionId.c_str()); });
}

void VeloranEngine::removeConnectable(const std::string& id) {
    queued<void>("removeConnectable", [&] { vlr_remove_connectable(id.c_str()); });
}

void VeloranEngine::removeConnectables(const std::vector<std::string>& ids) {
    queued<void>("removeConnectables", [&] {
        auto texts = idTexts(ids);
        vlr_remove_connectables(texts.data(), narrow(static_cast<int64_t>(texts.size())));
    });
}

void VeloranEngine::setConnectablePosition(const std::string& id, float x, float y) {
    queued<void>("setConnectablePosition", [&] { vlr_set_connectable_position(id.c_str(), x, y); });
}

void VeloranEngine::copyConnectables(const std::vector<std::string>& ids) {
    queued<void>("copyConnectables", [&] {
        auto texts = idTexts(ids);
        vlr_copy_connectables(texts.data(), narrow(static_cast<int64_t>(texts.size())));
    });
}

std::vector<std::string> VeloranEngine::pasteConnectables() {
    return queued<std::vector<std::string>>("pasteConnectables", [&] {
        int count = 0;
        char** ids = vlr_paste_connectables(&count);
        return takeIds(ids, count);
    });
}

void VeloranEngine::undo() {
    queued<void>("undo", [] { vlr_undo(); });
}
void VeloranEngine::redo() {
    queued<void>("redo", [] { vlr_redo(); });
}
void VeloranEngine::clearGraph() {
    queued<void>("clearGraph", [] { vlr_clear_graph(); });
}

void VeloranEngine::clearFeedbackBuffer(const std::string& id) {
    queued<void>("clearFeedbackBuffer", [&] { vlr_clear_feedback_buffer(id.c_str()); });
}

void VeloranEngine::resetBouncePosition(const std::string& id) {
    queued<void>("resetBouncePosition", [&] { vlr_reset_bounce_position(id.c_str()); });
}

void VeloranEngine::toggleFavoriteShaderType(int64_t shaderType) {
    queued<void>("toggleFavoriteShaderType", [&] { vlr_toggle_favorite_shader_type(narrow(shaderType)); });
}

void VeloranEngine::toggleFavoriteSourceType(int64_t sourceType) {
    queued<void>("toggleFavoriteSourceType", [&] { vlr_toggle_favorite_source_type(narrow(sourceType)); });
}

// ---------------------------------------------------------------------------------------------
// Graph lists, selection, node flags and catalogues

bool VeloranEngine::canUndo() { return vlr_can_undo(); }
bool VeloranEngine::canRedo() { return vlr_can_redo(); }

std::vector<ConnectableInfo> VeloranEngine::getShaders() {
    return listOf<ConnectableInfo>(vlr_get_shaders, vlr_free_connectable_infos);
}

std::vector<VideoSourceInfo> VeloranEngine::getVideoSources() {
    return listOf<VideoSourceInfo>(vlr_get_video_sources, vlr_free_video_source_infos);
}

std::vector<ConnectionInfo> VeloranEngine::getConnections() {
    return listOf<ConnectionInfo>(vlr_get_connections, vlr_free_connection_infos);
}

void VeloranEngine::setSelectedConnectable(const std::string& id) { vlr_set_selected_connectable(id.c_str()); }
void VeloranEngine::clearSelectedConnectable() { vlr_clear_selected_connectable(); }
VeloranEngine::Text VeloranEngine::getSelectedConnectableId() { return takeText(vlr_get_selected_connectable_id()); }
void VeloranEngine::setConnectableFlag(const std::string& id, bool active) {
    vlr_set_connectable_flag(id.c_str(), active);
}
bool VeloranEngine::getConnectableFlag(const std::string& id) { return vlr_get_connectable_flag(id.c_str()); }
void VeloranEngine::setShaderFlag(const std::string& id, bool bypassed) { vlr_set_shader_flag(id.c_str(), bypassed); }
bool VeloranEngine::getShaderFlag(const std::string& id) { return vlr_get_shader_flag(id.c_str()); }
void VeloranEngine::setClearOnDisconnect(bool enabled) { vlr_set_clear_on_disconnect(enabled); }

std::vector<AvailableShaderInfo> VeloranEngine::getAvailableShaders(ShaderCategory category) {
    return listOf<AvailableShaderInfo>(
        [&](int* count) { return vlr_get_available_shaders(static_cast<int>(category), count); },
        vlr_free_available_shader_infos);
}

std::vector<AvailableShaderInfo> VeloranEngine::getAvailableShaderSources() {
    return listOf<AvailableShaderInfo>(vlr_get_available_shader_sources, vlr_free_available_shader_infos);
}

std::vector<AvailableNonShaderSourceInfo> VeloranEngine::getAvailableNonShaderSources() {
    return listOf<AvailableNonShaderSourceInfo>(vlr_get_available_non_shader_sources, vlr_free_non_shader_source_infos);
}

// ---------------------------------------------------------------------------------------------
// Parameters and what drives them

std::vector<ParameterInfo> VeloranEngine::getParameters(const std::string& id) {
    return listOf<ParameterInfo>([&](int* count) { return vlr_get_parameters(id.c_str(), count); },
                                 vlr_free_parameter_infos);
}

void VeloranEngine::setParameterValue(const std::string& paramId, float value) {
    vlr_set_parameter_value(paramId.c_str(), value);
}
void VeloranEngine::setParameterIntValue(const std::string& paramId, int64_t value) {
    vlr_set_parameter_int_value(paramId.c_str(), narrow(value));
}
void VeloranEngine::setParameterBoolValue(const std::string& paramId, bool value) {
    vlr_set_parameter_bool_value(paramId.c_str(), value);
}
void VeloranEngine::setParameterStringValue(const std::string& paramId, const std::string& value) {
    vlr_set_parameter_string_value(paramId.c_str(), value.c_str());
}
void VeloranEngine::setParameterColor(const std::string& paramId, float r, float g, float b, float a) {
    vlr_set_parameter_color(paramId.c_str(), r, g, b, a);
}
void VeloranEngine::resetParameter(const std::string& paramId) { vlr_reset_parameter(paramId.c_str()); }
void VeloranEngine::resetConnectableParameters(const std::string& id) { vlr_reset_connectable_parameters(id.c_str()); }

std::vector<ActiveOscillatorInfo> VeloranEngine::getActiveOscillators() {
    return listOf<ActiveOscillatorInfo>(vlr_get_active_oscillators, vlr_free_active_oscillator_infos);
}

std::vector<AudioDriverOption> VeloranEngine::getAudioSourceEntries() {
    return listOf<AudioDriverOption>(vlr_get_audio_source_entries, vlr_free_audio_driver_options);
}

void VeloranEngine::toggleParameterFavorite(const std::string& paramId) {
    queued<void>("toggleParameterFavorite", [&] { vlr_toggle_parameter_favorite(paramId.c_str()); });
}
void VeloranEngine::setOscillatorEnabled(const std::string& paramId, bool enabled) {
    queued<void>("setOscillatorEnabled", [&] { vlr_set_oscillator_enabled(paramId.c_str(), enabled); });
}
void VeloranEngine::setOscillatorFrequency(const std::string& paramId, float value) {
    queued<void>("setOscillatorFrequency", [&] { vlr_set_oscillator_frequency(paramId.c_str(), value); });
}
void VeloranEngine::setOscillatorMinOutput(const std::string& paramId, float value) {
    queued<void>("setOscillatorMinOutput", [&] { vlr_set_oscillator_min_output(paramId.c_str(), value); });
}
void VeloranEngine::setOscillatorMaxOutput(const std::string& paramId, float value) {
    queued<void>("setOscillatorMaxOutput", [&] { vlr_set_oscillator_max_output(paramId.c_str(), value); });
}
void VeloranEngine::setOscillatorWaveShape(const std::string& paramId, WaveShape shape) {
    queued<void>("setOscillatorWaveShape",
                 [&] { vlr_set_oscillator_wave_shape(paramId.c_str(), static_cast<int>(rawValue(shape))); });
}
void VeloranEngine::setParameterDriver(const std::string& paramId, const std::string& driverName) {
    queued<void>("setParameterDriver", [&] { vlr_set_parameter_driver(paramId.c_str(), driverName.c_str()); });
}
void VeloranEngine::removeParameterDriver(const std::string& paramId) {
    queued<void>("removeParameterDriver", [&] { vlr_remove_parameter_driver(paramId.c_str()); });
}
void VeloranEngine::setParameterDriverShift(const std::string& paramId, float value) {
    queued<void>("setParameterDriverShift", [&] { vlr_set_parameter_driver_shift(paramId.c_str(), value); });
}
void VeloranEngine::setParameterDriverScale(const std::string& paramId, float value) {
    queued<void>("setParameterDriverScale", [&] { vlr_set_parameter_driver_scale(paramId.c_str(), value); });
}

// ---------------------------------------------------------------------------------------------
// Shader nodes

VeloranEngine::Text VeloranEngine::getShaderOriginalSource(const std::string& id) {
    return takeText(vlr_get_shader_original_source(id.c_str()));
}
VeloranEngine::Text VeloranEngine::getShaderFragmentSource(const std::string& id) {
    return takeText(vlr_get_shader_fragment_source(id.c_str()));
}
bool VeloranEngine::shaderHasCustomSource(const std::string& id) { return vlr_shader_has_custom_source(id.c_str()); }
bool VeloranEngine::shaderIsAudioReactive(const std::string& id) { return vlr_shader_is_audio_reactive(id.c_str()); }

std::vector<VeloranEngine::OptionalShaderInfo> VeloranEngine::getOptionalShaders(const std::string& id) {
    return readList<OptionalShaderInfo>([&](int* count) { return vlr_get_optional_shaders(id.c_str(), count); },
                                        [](const VLROptionalShaderInfo& r) {
                                            return OptionalShaderInfo{text(r.name), lowestBit(r.enabled), r.index};
                                        },
                                        vlr_free_optional_shader_infos);
}

std::vector<ParameterInfo> VeloranEngine::getOptionalShaderParameters(const std::string& id, int64_t index) {
    return listOf<ParameterInfo>(
        [&](int* count) { return vlr_get_optional_shader_parameters(id.c_str(), narrow(index), count); },
        vlr_free_parameter_infos);
}

VeloranEngine::ShaderCompileResult VeloranEngine::setShaderFragmentSource(const std::string& id,
                                                                          const std::string& source) {
    return queued<ShaderCompileResult>("setShaderFragmentSource", [&] {
        VLRShaderCompileResult record = vlr_set_shader_fragment_source(id.c_str(), source.c_str());
        ShaderCompileResult result{record.ok, optionalText(record.errorLog), record.errorLine, record.refused};
        vlr_free_compile_result(record);
        return result;
    });
}

void VeloranEngine::revertShaderSource(const std::string& id) {
    queued<void>("revertShaderSource", [&] { vlr_revert_shader_source(id.c_str()); });
}

void VeloranEngine::toggleOptionalShader(const std::string& id, int64_t index) {
    queued<void>("toggleOptionalShader", [&] { vlr_toggle_optional_shader(id.c_str(), narrow(index)); });
}

// ---------------------------------------------------------------------------------------------
// Browser previews and shared textures

VeloranEngine::Text VeloranEngine::createPreview(int64_t type, bool isSource) {
    return queued<Text>("createPreview", [&] { return takeText(vlr_create_preview(narrow(type), isSource)); });
}

void VeloranEngine::destroyPreview(const std::string& previewId) {
    queued<void>("destroyPreview", [&] { vlr_destroy_preview(previewId.c_str()); });
}

void VeloranEngine::destroyAllPreviews() {
    queued<void>("destroyAllPreviews", [] { vlr_destroy_all_previews(); });
}

void VeloranEngine::setPreviewSourceId(const Text& sourceId) {
    vlr_set_preview_source_id(sourceId ? sourceId->c_str() : nullptr);
}

void VeloranEngine::registerSharedTexture(const std::string& id) { vlr_register_shared_texture(id.c_str()); }
void VeloranEngine::unregisterSharedTexture(const std::string& id) { vlr_unregister_shared_texture(id.c_str()); }

void VeloranEngine::setShownTextures(const std::vector<TextureLook>& looks) {
    std::vector<VLRTextureLook> list;
    list.reserve(looks.size());
    const auto need = [](PictureNeed need) {
        return need == PictureNeed::inTurn    ? VLR_LOOK_IN_TURN
               : need == PictureNeed::editing ? VLR_LOOK_EDITING
                                              : VLR_LOOK_AUDIENCE;
    };
    for (const auto& look : looks)
        list.push_back({look.id.c_str(), look.width, look.height, look.waits ? 1 : 0, need(look.need)});
    static const VLRTextureLook none{};  // an empty list is not NULL: nothing is shown
    vlr_set_shown_textures(list.empty() ? &none : list.data(), static_cast<int>(list.size()));
}

bool VeloranEngine::picturesRefreshedInTurn() { return vlr_pictures_refreshed_in_turn(); }

namespace {
std::shared_ptr<SharedSurface> adoptSurface(VLRSharedSurface* surface) {
    return surface ? std::make_shared<SharedSurface>(surface) : nullptr;
}
}  // namespace

std::shared_ptr<SharedSurface> VeloranEngine::getSharedTextureSurface(const std::string& id) {
    return adoptSurface(vlr_get_shared_texture_surface(id.c_str()));
}

namespace {
// A look at the pictures shared is queued for the main thread and has not run yet.
std::atomic<bool> picturesSharedQueued{false};
}  // namespace

void VeloranEngine::picturesSharedTrampoline() {
    if (picturesSharedQueued.exchange(true)) return;
    ui::MainQueue::shared().postQuiet([] {
        picturesSharedQueued = false;
        if (auto& handler = shared().picturesSharedHandler_) handler();
    });
}

void VeloranEngine::setPicturesSharedHandler(Handler handler) {
    picturesSharedHandler_ = std::move(handler);
    vlr_register_pictures_shared_callback(picturesSharedHandler_ ? &picturesSharedTrampoline : nullptr);
}

std::shared_ptr<SharedSurface> VeloranEngine::getWholeSharedTextureSurface(const std::string& id) {
    return adoptSurface(vlr_get_shared_texture_whole_surface(id.c_str()));
}

int64_t VeloranEngine::getSharedTextureWidth(const std::string& id) { return vlr_get_shared_texture_width(id.c_str()); }
int64_t VeloranEngine::getSharedTextureHeight(const std::string& id) {
    return vlr_get_shared_texture_height(id.c_str());
}
uint64_t VeloranEngine::getSharedTexturePublishCount() { return vlr_get_shared_texture_publish_count(); }

// ---------------------------------------------------------------------------------------------
// Workspaces and output settings

bool VeloranEngine::loadWorkspace(const std::string& path, WorkspaceLoadReport* report) {
    return queued<bool>("loadWorkspace", [&] {
        int skipped = 0;
        char* refusal = nullptr;
        const bool loaded = vlr_load_workspace_reporting(path.c_str(), &skipped, &refusal);
        Text why = takeText(refusal);
        if (report) *report = {loaded, skipped, std::move(why)};
        return loaded;
    });
}

bool VeloranEngine::saveWorkspaceToPath(const std::string& path, const std::string& name, std::string* reason) {
    return queued<bool>("saveWorkspaceToPath", [&] {
        char* why = nullptr;
        const bool saved = vlr_save_workspace_to_path_reporting(path.c_str(), name.c_str(), &why);
        Text text = takeText(why);
        if (reason) *reason = text.value_or("");
        return saved;
    });
}

VeloranEngine::Text VeloranEngine::getCurrentWorkspacePath() { return takeText(vlr_get_current_workspace_path()); }
VeloranEngine::Text VeloranEngine::getCurrentWorkspaceName() { return takeText(vlr_get_current_workspace_name()); }

void VeloranEngine::setResolution(int64_t presetIndex) {
    queued<void>("setResolution", [&] { vlr_set_resolution(narrow(presetIndex)); });
}

int64_t VeloranEngine::getResolutionIndex() { return vlr_get_resolution_index(); }
float VeloranEngine::getResolutionWidth() { return vlr_get_resolution_width(); }
float VeloranEngine::getResolutionHeight() { return vlr_get_resolution_height(); }
