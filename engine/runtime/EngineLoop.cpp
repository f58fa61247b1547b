#include "engine/runtime/EngineLoop.h"

#include "platform/kit/ofGLRenderer.h"  // GLEW before GLFW's GL header

#include <GLFW/glfw3.h>
#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioSourceService.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/midi/MidiService.h"
#include "engine/midi/MidiSmoothingService.h"
#include "engine/model/EngineQueue.h"
#include "engine/model/GlobalTimeParameters.h"
#include "engine/model/OscillationService.h"
#include "engine/model/ParameterService.h"
#include "engine/nodes/NodeDemand.h"
#include "engine/nodes/ScratchFrames.h"
#include "engine/nodes/SharedTextureRegistry.h"
#include "engine/persistence/BookmarkService.h"
#include "engine/persistence/FontService.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/persistence/StrandService.h"
#include "engine/runtime/BrowserPreviews.h"
#include "engine/runtime/Recordings.h"
#include "engine/runtime/StringsTable.h"
#include "engine/runtime/TickPacer.h"
#include "platform/kit/GlTurn.h"
#include "platform/kit/ThreadName.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "engine/shaders/PreviewCache.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderCatalogue.h"
#include "engine/shaders/effects/TextureLibrary.h"
#include "engine/sources/ShaderSourceTypes.h"
#include "engine/sources/VideoSource.h"
#include "engine/sources/VideoSourceService.h"
#include "engine/workspace/ConfigService.h"
#include "platform/kit/ofAppGLFWWindow.h"
#include "platform/kit/ofLog.h"
#include "platform/kit/ofShader.h"
#include "platform/kit/ofTexture.h"
#include "platform/kit/ofUtils.h"

namespace {

constexpr const char* Module = "EngineLoop";

// Ticks start sixty times a second.
constexpr std::chrono::nanoseconds FramePeriod{16'666'667};
// A node left out of every plan this long (past the shared pictures' own release) keeps only a
// copy of its picture at this fraction of the output size.
constexpr std::chrono::seconds IdleFramesAfter{3};
constexpr int IdleFrameDivisor = 8;

std::shared_ptr<ofAppBaseWindow>& windowSlot() {
    static auto* window = new std::shared_ptr<ofAppBaseWindow>();  // lives until the process ends
    return *window;
}

// Creates each folder that does not exist yet (any failing status query counts as absence);
// failures to create are left to the later writes into the folder.
void makeFolders(const std::vector<std::string>& paths) {
    for (const auto& path : paths) {
        struct stat info {};
        if (stat(path.c_str(), &info) != 0) mkdir(path.c_str(), 0755);
    }
}

// Runs the callable; true when it returned, false with the exception's message in `error`.
template <class Callable>
bool capture(Callable&& callable, std::string* error) {
    try {
        callable();
        return true;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
    } catch (...) {
        if (error) *error = "unknown exception";
    }
    return false;
}

// Counts a task as running for its scope.
class RunningTask {
public:
    explicit RunningTask(std::atomic<int>& count) : count_(count) { ++count_; }
    ~RunningTask() { --count_; }
    RunningTask(const RunningTask&) = delete;
    RunningTask& operator=(const RunningTask&) = delete;

private:
    std::atomic<int>& count_;
};

// Raised into a waiting caller whose task was still queued when the engine stopped.
std::exception_ptr engineStoppedError() {
    return std::make_exception_ptr(std::runtime_error("the engine stopped before the queued work ran"));
}

}  // namespace

EngineLoop* EngineLoop::getInstance() {
    static EngineLoop* instance = new EngineLoop();  // never destroyed
    return instance;
}

namespace {

// The services below the runtime post their work through the model's queue, which is this loop's.
[[maybe_unused]] const bool engineQueueProvided =
    (provideEngineQueue([](EngineTask task) { EngineLoop::getInstance()->post(std::move(task)); }),
     provideEngineHandOver([] { EngineLoop::getInstance()->handOver(); }), true);

}  // namespace

std::shared_ptr<ofAppBaseWindow> EngineLoop::engineWindow() const { return windowSlot(); }

// ---------------------------------------------------------------------------------------------
// Start-up

std::string EngineLoop::startupError() const {
    std::lock_guard<std::mutex> lock(startupErrorMutex_);
    return startupError_;
}

bool EngineLoop::failStartup(const std::string& reason) {
    ofLogError(Module, "%s", reason.c_str());
    std::lock_guard<std::mutex> lock(startupErrorMutex_);
    startupError_ = reason;
    return false;
}

bool EngineLoop::bootstrap() {
    {
        std::lock_guard<std::mutex> lifecycle(lifecycleMutex);
        joinStartup();  // one begun without waiting ends first
    }
    if (initialized.load()) return true;
    ofkit::GlTurn turn;
    {
        std::lock_guard<std::mutex> lock(startupErrorMutex_);
        startupError_.clear();
    }
    const bool ready = prepareContext() && prepareEngine();
    startupState_ = ready ? StartupState::ready : StartupState::failed;
    return ready;
}

bool EngineLoop::beginBootstrap() {
    std::lock_guard<std::mutex> lifecycle(lifecycleMutex);
    if (initialized.load()) return true;
    if (startupState() == StartupState::running) return true;
    if (startupThread.joinable()) startupThread.join();  // a start-up that failed: try again
    {
        std::lock_guard<std::mutex> lock(startupErrorMutex_);
        startupError_.clear();
    }
    // The engine's window shares with the main window, whose context the caller may hold.
    releaseContext();
    if (!prepareContext()) {
        startupState_ = StartupState::failed;
        return false;
    }
    releaseContext();
    cataloguePreviewProgress().cancelled = false;
    startupState_ = StartupState::running;
    try {
        startupThread = std::thread([this] {
            ofkit::nameThisThread("vlr-engine-init");
            bool ready = false;
            try {
                ofkit::GlTurn turn;  // handed over between the catalogue previews
                makeContextCurrent();
                ready = prepareEngine();
            } catch (const std::exception& e) {
                failStartup(std::string("Engine start-up failed: ") + e.what());
            } catch (...) {
                failStartup("Engine start-up failed with an unknown exception");
            }
            releaseContext();  // the engine thread takes it next
            startupState_ = ready                                  ? StartupState::ready
                            : cataloguePreviewProgress().cancelled ? StartupState::cancelled
                                                                   : StartupState::failed;
        });
    } catch (const std::system_error& e) {
        failStartup(std::string("Could not start the engine's start-up thread: ") + e.what());
        startupState_ = StartupState::failed;
        return false;
    }
    return true;
}

void EngineLoop::cancelBootstrap() {
    std::lock_guard<std::mutex> lifecycle(lifecycleMutex);
    if (!startupThread.joinable()) return;
    if (startupState() == StartupState::running) cataloguePreviewProgress().cancelled = true;
    ofkit::GlTurn::Released released;  // the start-up thread may wait for the turn
    startupThread.join();
}

void EngineLoop::joinStartup() {
    if (!startupThread.joinable()) return;
    ofkit::GlTurn::Released released;
    startupThread.join();
}

bool EngineLoop::prepareContext() {
    // The data root stays the kit's default: the folder "data" beside the executable.

    // The engine's OpenGL context: a hidden window unless the caller already has a context.
    GLFWwindow* current = ofkit::glfwReady() ? glfwGetCurrentContext() : nullptr;
    if (!current && !windowSlot()) {
        ofGLFWWindowSettings settings;
        settings.title = "";
        settings.windowMode = OF_WINDOW;
        settings.setSize(64, 64);
        settings.setGLVersion(3, 2);
        settings.numSamples = 4;
        settings.doubleBuffering = true;
        settings.redBits = settings.greenBits = settings.blueBits = settings.alphaBits = 8;
        settings.depthBits = 24;
        settings.stencilBits = 0;
        settings.visible = false;  // never shown: the kit never draws into it
        settings.decorated = true;
        settings.resizable = true;
        settings.monitor = 0;
        auto window = ofCreateWindow(settings);
        if (!window)
            return failStartup(
                "Failed to create OpenGL context: OpenGL 3.2 is needed (a GPU driver or Mesa's software renderer)");
        windowSlot() = window;
        if (auto glfw = std::dynamic_pointer_cast<ofAppGLFWWindow>(window)) {
            glfwHideWindow(glfw->getGLFWWindow());
            glfwSetWindowRefreshCallback(glfw->getGLFWWindow(), nullptr);
        }
    } else if (!current) {
        makeContextCurrent();  // a start-up retried after a failure: take the window's context again
    }
    return true;
}

bool EngineLoop::prepareEngine() {
    ofDisableArbTex();
    // Nodes of one kind (and the previews of it) share the kind's program: the driver compiles and
    // keeps one program a kind instead of one a node.
    ofShader::sharePrograms(ofShader::ProgramSharing::whileHeld);

    // Every program, font, picture and text of the engine lies in the data folder beside the
    // program: without it nothing could be drawn, so the start-up ends here and says where it looked.
    const std::string dataRoot = ofGetDataPathRoot();
    if (std::error_code ignored; !std::filesystem::is_directory(dataRoot + "shaders", ignored))
        return failStartup("The data folder " + dataRoot +
                           " is missing or incomplete: it belongs beside the program (a build or an install puts it there)");

    if (!servicesReady) {
        if (!prepareServices()) return false;
        servicesReady = true;
    }

    std::string error;
    if (!loadStringsTable(&error)) return failStartup("Could not load the strings table: " + error);

    initialized = true;

    if (const int cycles = leakTestCyclesFromEnvironment(); cycles > 0) {
        ofLogNotice(Module, "VLR_LEAK_TEST=%d \xE2\x80\x94 running leak test in 3s", cycles);
        try {
            std::thread(leakTestThreadMain, cycles).detach();
        } catch (const std::system_error& e) {
            ofLogError(Module, "thread constructor failed: %s", e.what());
        }
    }
    return true;
}

bool EngineLoop::prepareServices() {
    ParameterLinkService::getInstance();
    TextureLibrary::getInstance();  // scans its folder on first use
    BookmarkService::getInstance();
    StrandService::getInstance();
    LayoutStateService::getInstance();
    // The two catalogues and their previews: the sample picture, the shader catalogue's entries,
    // then the source catalogue's generators.
    size_t previews = 1 + offeredShaderSourceTypes().size();
    for (const ShaderCategoryTable& table : shaderCategoryTables()) previews += table.types.size();
    cataloguePreviewProgress().begin(static_cast<int>(previews));
    ShaderChainerService::getInstance();
    VideoSourceService::getInstance();
    // A start-up cancelled meanwhile left catalogues without their pictures: it ends here.
    if (cataloguePreviewProgress().cancelled) return false;
    FontService::getInstance()->loadEditorFonts();

    // The container folder holds config.json and the application folder; a fresh account may not
    // have it (nor its parents) yet.
    std::error_code ignored;
    std::filesystem::create_directories(ConfigService::containerPath(), ignored);
    const std::string appFolder = ConfigService::appFolderPath();
    makeFolders({appFolder, appFolder + "/sentry", appFolder + "/shaders", appFolder + "/videos",
                 appFolder + "/strands", appFolder + "/exports"});
    auto* config = ConfigService::getInstance();
    makeFolders(ConfigService::shaderFolderPaths());

    config->loadConfig();
    StrandService::getInstance()->setup();
    ParameterService::getInstance()->setup();
    GlobalTimeParameters::getInstance()->registerWithServices();
    return true;
}

int EngineLoop::leakTestCyclesFromEnvironment() {
    const char* value = std::getenv("VLR_LEAK_TEST");
    if (!value) return 0;
    const int cycles = std::atoi(value);
    return cycles > 0 ? cycles : 0;
}

// ---------------------------------------------------------------------------------------------
// The tick

void EngineLoop::tick() {
    if (!initialized.load(std::memory_order_acquire)) return;
    // The thread inside the tick, for the hand-overs between its passes.
    struct Ticking {
        std::atomic<std::thread::id>& thread;
        std::thread::id before;
        explicit Ticking(std::atomic<std::thread::id>& thread) : thread(thread), before(thread.exchange(std::this_thread::get_id())) {}
        ~Ticking() { thread.store(before); }
    } ticking(tickingThread_);
    setEngineWalkCut(false);

    ++frameCount;
    const double now = ofGetElapsedTimef();
    if (now - lastFpsTime >= 1.0) {
        fps.store(static_cast<float>(frameCount / (now - lastFpsTime)), std::memory_order_relaxed);
        frameCount = 0;
        lastFpsTime = now;
    }

    drainQueue();

    {
        std::lock_guard<std::recursive_mutex> lock(stateMutex_);
        OscillationService::getInstance()->update();
        ParameterLinkService::getInstance()->update();
        ParameterService::getInstance()->update();
        MidiSmoothingService::getInstance()->update();
    }

    // The tick's own drawing work from its plan on: the turns' budget follows it.
    const ofkit::OwnClock work;
    planNeededPasses();
    VideoSourceService::getInstance()->update();
    ShaderChainerService::getInstance()->processFrame();
    BrowserPreviews::getInstance()->render();  // before the shared frames are published
    ScratchFrames::shared().endTick();  // scratch frames no pass took this tick are freed
    // A frame left undrawn by a stop is neither shared nor recorded.
    if (engineStopping()) return;
    SharedTextureRegistry::getInstance()->publishAll();
    // Nodes drawn whole in turn that every reader has drawn from keep only their cards' copies.
    for (const auto& [node, divisor] : NodeDemand::getInstance()->framesToShrink())
        if (auto shader = std::dynamic_pointer_cast<Shader>(node)) shader->keepOnlyReducedCopy(divisor);
    Recordings::getInstance()->feed();
    // Nodes nobody has needed for a while (cards panned out of view) keep only a small copy of
    // their picture, not a full-size frame each; the memory the frames held goes back to the system
    // (the renderer's storage comes from the heap, which keeps freed pages).
    bool shrank = false;
    for (const auto& node : NodeDemand::getInstance()->idleNodes(IdleFramesAfter)) {
        auto shader = std::dynamic_pointer_cast<Shader>(node);
        if (!shader || shader->drawnReduced()) continue;
        shader->keepOnlyReducedCopy(IdleFrameDivisor);
        shrank = shrank || shader->drawnReduced();
    }
    if (shrank) {
        ofkit::flush();
        glFinish();  // the renderer lets go of the frames' storage once their drawing is done
        malloc_trim(0);
    }

    GlobalTimeParameters::getInstance()->advance();

    autosaveCheck(now);

    AudioSourceService::getInstance()->update();
    // Last: the MIDI ports open on the first tick; later ticks look for port changes.
    MidiService::getInstance()->ensureSetup();
    NodeDemand::getInstance()->endTick(work.seconds());
}

void EngineLoop::planNeededPasses() {
    std::vector<std::shared_ptr<Connectable>> nodes;
    for (auto& source : VideoSourceService::getInstance()->allVideoSources()) nodes.push_back(std::move(source));
    for (auto& shader : ShaderChainerService::getInstance()->allShaders()) nodes.push_back(std::move(shader));
    std::vector<std::string> readers = Recordings::getInstance()->recordedNodes();
    if (std::string input = BrowserPreviews::getInstance()->inputSourceId(); !input.empty())
        readers.push_back(std::move(input));
    const auto [width, height] = LayoutStateService::getInstance()->outputSize();
    NodeDemand::getInstance()->plan(nodes, readers, static_cast<int>(width), static_cast<int>(height));
}

void EngineLoop::autosaveCheck(double now) {
    if (now < 10.0 || now - lastAutosaveCheckTime < 50.0) return;
    lastAutosaveCheckTime = now;
    auto* config = ConfigService::getInstance();
    // JSON inequality: a comparison that meets a NaN or a discarded value counts as equal.
    if (config->currentConfig() != config->lastSavedConfig()) config->saveConfig();
}

// ---------------------------------------------------------------------------------------------
// The task queue

void EngineLoop::post(Task task) {
    const bool nextTick = ticking();
    std::lock_guard<std::mutex> lock(queueMutex);
    taskQueue.push_back(QueuedTask{std::move(task), {}, nextTick});
}

bool EngineLoop::postWaiting(QueuedTask task) {
    std::lock_guard<std::mutex> lock(queueMutex);
    if (!acceptingWaitingTasks) return false;
    taskQueue.push_back(std::move(task));
    return true;
}

void EngineLoop::runTask(const Task& task) {
    std::lock_guard<std::recursive_mutex> lock(stateMutex_);
    const RunningTask running(runningTasks_);
    std::string error;
    if (!capture(task, &error)) ofLogError(Module, "A queued task failed: %s", error.c_str());
}

void EngineLoop::drainQueue() { runQueued(false); }

void EngineLoop::runQueued(bool othersOnly) {
    std::deque<QueuedTask> local;
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        if (!othersOnly) {
            local.swap(taskQueue);
        } else {
            // The ticking thread's own tasks stay queued, in order, for the next tick.
            std::deque<QueuedTask> kept;
            for (auto& task : taskQueue) (task.nextTick ? kept : local).push_back(std::move(task));
            taskQueue.swap(kept);
        }
    }
    while (!local.empty()) {
        QueuedTask task = std::move(local.front());
        local.pop_front();
        runTask(task.run);
        ofkit::GlTurn::yield();
    }
}

void EngineLoop::handOver() {
    if (!ticking() || runningTasks_ > 0 || engineWalkCut()) return;
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        if (std::none_of(taskQueue.begin(), taskQueue.end(), [](const QueuedTask& task) { return !task.nextTick; }))
            return;
    }
    const uint64_t shape = graphShape();
    runQueued(true);
    // A job that reshaped the graph ends the walk: what is still to come is drawn next tick.
    if (graphShape() != shape) setEngineWalkCut(true);
}

void EngineLoop::failWaitingTasks() {
    std::vector<std::function<void()>> failures;
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        acceptingWaitingTasks = false;
        std::deque<QueuedTask> kept;
        for (auto& task : taskQueue) {
            if (task.fail)
                failures.push_back(std::move(task.fail));
            else
                kept.push_back(std::move(task));
        }
        taskQueue.swap(kept);
    }
    for (auto& fail : failures) fail();
}

bool EngineLoop::runSync(const std::function<void()>& work, std::string* error) {
    auto runHere = [&] {
        ofkit::GlTurn turn;  // the work draws in the caller's context
        std::lock_guard<std::recursive_mutex> lock(stateMutex_);
        const RunningTask running(runningTasks_);
        return capture(work, error);
    };
    if (!isRunning() || isEngineThread()) return runHere();

    auto promise = std::make_shared<std::promise<void>>();
    std::future<void> done = promise->get_future();
    QueuedTask task;
    task.run = [&work, promise] {
        try {
            work();
            promise->set_value();
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    };
    task.fail = [promise] { promise->set_exception(engineStoppedError()); };
    // The engine thread ended between the check above and now: the stopped engine runs work inline.
    if (!postWaiting(std::move(task))) return runHere();
    ofkit::GlTurn::Released released;  // the engine thread runs the work in its turn
    return capture([&] { done.get(); }, error);
}

// ---------------------------------------------------------------------------------------------
// Contexts and the engine thread

void EngineLoop::releaseContext() { ofAppGLFWWindow::clearCurrent(); }

void EngineLoop::makeContextCurrent() {
    if (auto glfw = std::dynamic_pointer_cast<ofAppGLFWWindow>(windowSlot())) glfw->makeCurrent();
}

bool EngineLoop::isEngineThread() const {
    return engineThreadId.load(std::memory_order_acquire) == std::this_thread::get_id();
}

void EngineLoop::start() {
    if (isEngineThread()) return;
    std::lock_guard<std::mutex> lifecycle(lifecycleMutex);
    if (engineRunning.load()) return;
    joinStartup();  // the start-up thread has handed the context back
    if (engineThread.joinable()) engineThread.join();  // a loop that ended by itself
    releaseContext();
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        acceptingWaitingTasks = true;
    }
    setEngineStopping(false);
    engineRunning.store(true);
    engineThread = std::thread([this] { threadMain(); });
}

void EngineLoop::stopDrawing() {
    if (isRunning()) setEngineStopping(true);
}

void EngineLoop::stop() {
    if (isEngineThread()) {
        engineRunning.store(false);  // the loop ends after this tick; the next start or stop joins it
        return;
    }
    std::lock_guard<std::mutex> lifecycle(lifecycleMutex);
    stopDrawing();  // the tick in progress leaves its frame undrawn
    engineRunning.store(false);
    ofkit::GlTurn::Released released;  // the last tick may wait for the turn
    if (engineThread.joinable()) engineThread.join();
    setEngineStopping(false);  // ticks run by hand draw again
}

void EngineLoop::threadMain() {
    ofkit::nameThisThread("vlr-engine");
    engineThreadId.store(std::this_thread::get_id(), std::memory_order_release);
    auto report = [](const char* what) {
        if (what)
            std::fprintf(stderr, "VLR: engine thread exception: %s\n", what);
        else
            std::fprintf(stderr, "VLR: engine thread unknown exception\n");
    };
    bool ready = true;
    try {
        makeContextCurrent();
    } catch (const std::exception& e) {
        report(e.what());
        ready = false;
    } catch (...) {
        report(nullptr);
        ready = false;
    }
    TickPacer::wakePromptly();
    TickPacer pacer(FramePeriod);
    while (ready && engineRunning.load(std::memory_order_acquire)) {
        const auto next = pacer.begin(TickPacer::Clock::now());
        try {
            ofkit::GlTurn turn;  // handed over between the node passes and the queued tasks
            tick();
        } catch (const std::exception& e) {
            report(e.what());
            break;
        } catch (...) {
            report(nullptr);
            break;
        }
        TickPacer::sleepUntil(next);  // the thread sleeps, it does not spin
    }
    engineRunning.store(false);
    failWaitingTasks();
    if (ready) {
        // Frames still being read back for recordings reach their files, which the stop finishes
        // on the caller's thread, without this context.
        ofkit::GlTurn turn;
        Recordings::getInstance()->collectFrames();
    }
    releaseContext();  // the next engine thread, or the caller, can take the context
}

// ---------------------------------------------------------------------------------------------
// Terminate handler and leak-test thread

void engineTerminateHandler() {
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "\n*** VLR TERMINATE: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "\n*** VLR TERMINATE: unknown exception type\n");
        }
    } else {
        std::fprintf(stderr, "\n*** VLR TERMINATE: no active exception (direct std::terminate call)\n");
    }
    std::fflush(stderr);
    std::abort();
}

void leakTestThreadMain(int cycles) {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    if (char* report = vlr_run_leak_test(cycles)) {
        ofLogNotice(Module, "Leak test complete");
        std::free(report);
    }
}
