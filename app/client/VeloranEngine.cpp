// The gateway's life cycle, its events, its community requests and the operations of the graph,
// shader sources, previews and workspaces that do more than one bridge call (the others are
// defined with their declarations, VeloranEngine.h; more families in EngineFamilies.cpp).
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
    // The pointers lead into the strings of `ids`; no characters are copied, so changing or
    // destroying a string leaves its entry dangling.
    for (const auto& id : ids) texts.push_back(id.c_str());
    return texts;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Instance, threads and life cycle

VeloranEngine& VeloranEngine::shared() {
    // Created by the first call and never deleted, so tasks and callbacks that come late in the
    // program's exit still find an instance.
    static VeloranEngine* const instance = new VeloranEngine();
    return *instance;
}

void VeloranEngine::postToMain(std::function<void()> task) { ui::MainQueue::shared().post(std::move(task)); }

// Only writes the log line; it neither throws nor aborts, so the caller goes on after it.
void VeloranEngine::refuseOffWorker(const char* operation) {
    ofLogError(Module, "%s waits for the engine and runs only inside a gateway job; use its form with a completion",
               operation);
}

bool VeloranEngine::initialize() {
    // A repeated call after a success does not reach the bridge again. A failure leaves the flag
    // false, so a later call tries again.
    if (isInitialized_) return true;
    isInitialized_ = vlr_initialize();
    return isInitialized_;
}

// Does not set isInitialized_ itself: that happens when startup() sees the ready state, so start()
// does nothing until startup() has been called and has seen it.
bool VeloranEngine::beginInitialize() { return isInitialized_ || vlr_begin_initialize(); }

VeloranEngine::Startup VeloranEngine::startup() {
    const VLRStartupProgress progress = vlr_get_startup_progress();
    Startup startup;
    // Indexed by the bridge's state number (2 gives ready, 4 gives cancelled), so the order must
    // follow the bridge's numbering.
    constexpr Startup::State States[] = {Startup::State::idle, Startup::State::running, Startup::State::ready,
                                         Startup::State::failed, Startup::State::cancelled};
    // A number outside the table, such as -1 or 5, leaves the state at the default of Startup.
    if (progress.state >= 0 && progress.state < int(std::size(States))) startup.state = States[progress.state];
    startup.previewsDone = progress.previewsDone;
    startup.previewsTotal = progress.previewsTotal;
    startup.previewsRendered = progress.previewsRendered;
    // Polling has this side effect: it completes what beginInitialize() began and lets start() and
    // saveConfiguration() pass their checks.
    if (startup.state == Startup::State::ready) isInitialized_ = true;
    return startup;
}

std::string VeloranEngine::startupError() { return takeText(vlr_get_startup_error()).value_or(""); }

void VeloranEngine::start() {
    // Does nothing before initialization or while running. Below, the engine thread is started
    // before the worker opens, so the worker's jobs are let in only after it.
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
    // abandonAll() is called now and the task it returns is posted, so the completions run from
    // the main queue and not inside stop(). Shares and fetches get the error; feeds and votes get
    // a value-initialized result.
    postToMain(shares_.abandonAll(stopped));
    postToMain(feeds_.abandonAll({}));
    postToMain(votes_.abandonAll({}));
    postToMain(fetches_.abandonAll(stopped));
    vlr_stop_engine_thread();
    // Cleared only after the engine thread has been stopped, so saveConfiguration() refuses until
    // then.
    isRunning_ = false;
}

bool VeloranEngine::saveConfiguration() {
    // Configuration can be saved only while the engine thread is not running: between
    // initialization and start(), or after stop().
    if (!isInitialized_ || isRunning_) return false;
    return vlr_save_configuration();
}

// ---------------------------------------------------------------------------------------------
// Events

void VeloranEngine::graphChangedTrampoline() {
    postToMain([] { shared().deliverGraphChanged(); });
}

// Takes over `text`: it is copied and then freed before the check, so the early return leaks
// nothing. `handler` names a member and not a function, so the task calls whatever is registered
// when it runs, or nothing if that is empty.
void VeloranEngine::postText(char* text, TextHandler VeloranEngine::*handler) {
    Text copy = optionalText(text);
    vlr_free_string(text);
    if (!copy) return;
    postToMain([handler, message = std::move(*copy)] {
        if (auto& registered = shared().*handler) registered(message);
    });
}

void VeloranEngine::midiLearnedTrampoline(const char* paramId, const char* descriptor) {
    if (!paramId || !descriptor) return;
    // Both strings are copied because the task runs after this call has returned, when the
    // caller's pointers may no longer be valid. Unlike in postText(), they are not freed here.
    postToMain([id = text(paramId), midi = text(descriptor)] {
        if (auto& handler = shared().midiLearnedHandler_) handler(id, midi);
    });
}

void VeloranEngine::deliverGraphChanged() {
    if (graphChangedHandler_) {
        Handler handler = graphChangedHandler_;  // the handler may register another one
        handler();
    }
    // Strong references are gathered before any listener is called. A listener may then add
    // another one without disturbing the loop, and one whose token is dropped meanwhile still gets
    // this call.
    std::vector<std::shared_ptr<Handler>> listeners;
    for (const auto& weak : graphListeners_)
        if (auto listener = weak.lock()) listeners.push_back(std::move(listener));
    // Dropped listeners are removed here, at the next delivery, and not at the moment their token
    // goes.
    std::erase_if(graphListeners_, [](const auto& weak) { return weak.expired(); });
    for (const auto& listener : listeners) (*listener)();
}

// The returned token is the only lasting owner of the listener, since the list holds a weak
// reference. The caller must keep it for as long as it wants calls; dropping it ends them.
std::shared_ptr<void> VeloranEngine::observeGraphChanged(Handler listener) {
    auto token = std::make_shared<Handler>(std::move(listener));
    graphListeners_.push_back(token);
    // The same trampoline serves the single handler and all the listeners, as
    // deliverGraphChanged() calls both.
    vlr_register_graph_changed_callback(&graphChangedTrampoline);
    return token;
}

// ---------------------------------------------------------------------------------------------
// Community jobs: one request of a job at the bridge at a time; its reply answers it.

void VeloranEngine::shareStrand(const std::string& nodeId, const std::string& title, const std::string& description,
                                const std::string& author, std::optional<std::vector<uint8_t>> previewPng,
                                std::function<void(TextResult)> completion) {
    // The arguments are captured by value because the request may be sent later, when its turn
    // comes and the caller's strings are gone.
    shares_.add([=, this] { sendShare(nodeId, title, description, author, previewPng); }, std::move(completion));
}

void VeloranEngine::fetchStrandFeed(int64_t page, int64_t pageSize, const std::string& voterId,
                                    FeedCompletion completion) {
    // The queue passes one value per reply, so the page is unpacked here into the two arguments of
    // the completion. An empty completion is allowed.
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

// Success needs both a nonzero `ok` and a text. With `ok` 0 the text becomes the error's
// description; without a text the error reads "Unknown error", even when `ok` is 1. The reply is
// freed in each case, after the copy.
VeloranEngine::TextResult VeloranEngine::textReply(int ok, char* replyText) {
    Text copy = optionalText(replyText);
    vlr_free_string(replyText);
    if (ok && copy) return *copy;
    return Error{.localizedDescription = copy ? *copy : "Unknown error"};
}

// The records are released on both paths: through the function given to takeList(), or directly
// when the request failed. A failed page has no strands but keeps the total it came with.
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
    // The vote's text is copied into the result before the next line frees it.
    VoteResult result{ok != 0, upvotes, downvotes, score, nonEmptyText(userVote)};
    vlr_free_string(userVote);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Graph edits

void VeloranEngine::removeConnectables(const std::vector<std::string>& ids) {
    // The job captures `ids` by reference, so it must not outlive this call. The pointer list is
    // built inside the job and lives just long enough for the bridge call.
    queued<void>("removeConnectables", [&] {
        auto texts = idTexts(ids);
        vlr_remove_connectables(texts.data(), narrow(static_cast<int64_t>(texts.size())));
    });
}

void VeloranEngine::copyConnectables(const std::vector<std::string>& ids) {
    queued<void>("copyConnectables", [&] {
        auto texts = idTexts(ids);
        vlr_copy_connectables(texts.data(), narrow(static_cast<int64_t>(texts.size())));
    });
}

// ---------------------------------------------------------------------------------------------
// Shader nodes

std::vector<VeloranEngine::OptionalShaderInfo> VeloranEngine::getOptionalShaders(const std::string& id) {
    return readList<OptionalShaderInfo>([&](int* count) { return vlr_get_optional_shaders(id.c_str(), count); },
                                        [](const VLROptionalShaderInfo& r) {
                                            // The index is the one the bridge reports, not the
                                            // position in this list.
                                            return OptionalShaderInfo{text(r.name), lowestBit(r.enabled), r.index};
                                        },
                                        vlr_free_optional_shader_infos);
}

VeloranEngine::ShaderCompileResult VeloranEngine::setShaderFragmentSource(const std::string& id,
                                                                          const std::string& source) {
    return queued<ShaderCompileResult>("setShaderFragmentSource", [&] {
        VLRShaderCompileResult record = vlr_set_shader_fragment_source(id.c_str(), source.c_str());
        // The error log is copied out before the record is freed; reading the record after that
        // would touch released memory.
        ShaderCompileResult result{record.ok, optionalText(record.errorLog), record.errorLine, record.refused};
        vlr_free_compile_result(record);
        return result;
    });
}

// ---------------------------------------------------------------------------------------------
// Browser previews and shared textures

void VeloranEngine::setShownTextures(const std::vector<TextureLook>& looks) {
    std::vector<VLRTextureLook> list;
    list.reserve(looks.size());
    // The needs are matched by name and not cast, so the two enums may be numbered differently. A
    // value that is neither inTurn nor editing counts as audience.
    const auto need = [](PictureNeed need) {
        return need == PictureNeed::inTurn    ? VLR_LOOK_IN_TURN
               : need == PictureNeed::editing ? VLR_LOOK_EDITING
                                              : VLR_LOOK_AUDIENCE;
    };
    // The entries point into the id strings of `looks`, so the list is good only during this call.
    for (const auto& look : looks)
        list.push_back({look.id.c_str(), look.width, look.height, look.waits ? 1 : 0, need(look.need)});
    static const VLRTextureLook none{};  // an empty list is not NULL: nothing is shown
    vlr_set_shown_textures(list.empty() ? &none : list.data(), static_cast<int>(list.size()));
}

namespace {
// No surface gives a null pointer and not an empty wrapper, so callers can test the result itself.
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
    // Joins bursts: the first call sets the flag and queues a look, and those that follow return
    // until it runs. Five calls before the main thread gets to it make one handler call.
    if (picturesSharedQueued.exchange(true)) return;
    ui::MainQueue::shared().postQuiet([] {
        // Cleared before the handler runs, so pictures shared during the handler queue another
        // look. Cleared afterwards, that news would be lost.
        picturesSharedQueued = false;
        if (auto& handler = shared().picturesSharedHandler_) handler();
    });
}

void VeloranEngine::setPicturesSharedHandler(Handler handler) {
    picturesSharedHandler_ = std::move(handler);
    // An empty handler unregisters the callback. A look already queued then finds no handler and
    // does nothing.
    vlr_register_pictures_shared_callback(picturesSharedHandler_ ? &picturesSharedTrampoline : nullptr);
}

std::shared_ptr<SharedSurface> VeloranEngine::getWholeSharedTextureSurface(const std::string& id) {
    return adoptSurface(vlr_get_shared_texture_whole_surface(id.c_str()));
}

// ---------------------------------------------------------------------------------------------
// Workspaces and output settings

bool VeloranEngine::loadWorkspace(const std::string& path, WorkspaceLoadReport* report) {
    return queued<bool>("loadWorkspace", [&] {
        int skipped = 0;
        char* refusal = nullptr;
        const bool loaded = vlr_load_workspace_reporting(path.c_str(), &skipped, &refusal);
        Text why = takeText(refusal);
        // Filled on failure as well as on success, with the refusal's text if there is one. It is
        // written only inside the job, so a job that never runs leaves the caller's report as it
        // was.
        if (report) *report = {loaded, skipped, std::move(why)};
        return loaded;
    });
}

bool VeloranEngine::saveWorkspaceToPath(const std::string& path, const std::string& name, std::string* reason) {
    return queued<bool>("saveWorkspaceToPath", [&] {
        char* why = nullptr;
        const bool saved = vlr_save_workspace_to_path_reporting(path.c_str(), name.c_str(), &why);
        Text text = takeText(why);
        // Overwritten on success too, so a text left from an earlier save does not remain.
        if (reason) *reason = text.value_or("");
        return saved;
    });
}

