#pragma once
// The engine's life: the start-up inside a hidden OpenGL window, the engine thread that ticks the
// whole engine sixty times a second, and the task queue through which other threads hand work to
// that thread.
//
// Threads and shared state:
//   - The engine thread is the only writer of engine state while it runs. It holds the engine-state
//     mutex (stateMutex) while it runs each queued task and while the per-tick parameter steps
//     change their lists; threads that read engine state directly (the bridge's direct calls) take
//     the same mutex while they copy what they need. Between start-up and the thread's start, and
//     after it stops, work that would be queued runs on its caller's thread under the same mutex.
//   - The task queue is guarded by queueMutex, held only to append and to swap the queue out.
//   - Queued tasks run at a tick's start, and those other threads queued run also at the hand-over
//     points between the tick's passes (handOver), so that a job waits at most one pass; a task
//     the ticking thread itself queues (a step that re-posts itself) waits for the next tick.
//   - A task that throws is reported and the loop goes on; a caller waiting for its task (runSync)
//     receives the failure. When the loop ends, every task with a waiting caller that is still
//     queued is failed; plain tasks stay queued for a later start.
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class ofAppBaseWindow;

class EngineLoop {
public:
    using Task = std::function<void()>;

    // The process-wide loop, made on first use and never destroyed.
    static EngineLoop* getInstance();

    // The start-up on the calling thread; returns whether the engine is initialised. Idempotent
    // once it succeeded.
    bool bootstrap();

    // The start-up without waiting for it. On the calling thread (the main thread: windows are
    // made there) the caller's context is released and the hidden window made; the rest (services,
    // catalogue previews, configuration, strings) runs on a start-up thread of its own, which
    // hands the context back when it ends. False, with state failed, when the window cannot be
    // made; true when the start-up runs or already succeeded.
    // The numbers are the bridge's VLR_STARTUP_* values.
    enum class StartupState { idle = 0, running = 1, ready = 2, failed = 3, cancelled = 4 };
    bool beginBootstrap();
    StartupState startupState() const { return startupState_.load(std::memory_order_acquire); }
    // What made the last start-up fail, in words a user can act on ("The data folder ... is
    // missing"); empty while none failed. Any thread.
    std::string startupError() const;
    // Logs the failure and keeps it for startupError(); false, for `return failStartup(...)`.
    bool failStartup(const std::string& reason);
    // Asks a running start-up to stop (no more preview is rendered; the engine stays
    // uninitialised, state cancelled) and waits for its thread, at most the preview in progress.
    // Nothing when none runs.
    void cancelBootstrap();
    // One frame of the engine; called by the engine thread (and by tests and benchmarks holding
    // the engine's context).
    void tick();
    // Appends a task for the engine thread; any thread, never runs the task itself.
    void post(Task task);
    // Runs the tasks queued before the call, each under the engine-state mutex.
    void drainQueue();
    // A hand-over point between two of a tick's passes (engineHandOver): runs the tasks other
    // threads queued before the call; when one of them reshaped the graph, the rest of the tick's
    // walk is left undrawn (engineWalkCut). Nothing outside a tick, or inside a task.
    void handOver();

    // Makes no OpenGL context current on the calling thread.
    static void releaseContext();
    // Makes the engine window's context current on the calling thread (nothing without a window).
    void makeContextCurrent();
    // The hidden window made by the start-up; empty when a context was already current then.
    std::shared_ptr<ofAppBaseWindow> engineWindow() const;

    // The engine thread. start hands the OpenGL context from the caller to the new thread and does
    // nothing while the thread runs; stop ends the loop after the tick in progress, whose frame is
    // left undrawn, and joins the thread (from the engine thread itself it only asks the loop to
    // end). stopDrawing, the first step of a stop, leaves frames undrawn from now on while the
    // thread still runs queued tasks, until the next start (nothing when no thread runs).
    void start();
    void stopDrawing();
    void stop();
    bool isRunning() const { return engineRunning.load(std::memory_order_acquire); }
    bool isEngineThread() const;
    bool isInitialized() const { return initialized.load(std::memory_order_acquire); }
    float getFps() const { return fps.load(std::memory_order_relaxed); }

    // Runs the work on the engine thread and waits for it; runs it at once on the calling thread
    // (under the engine-state mutex) when the caller is the engine thread or no engine thread
    // runs. Returns true when the work ran to its end; false, with `error` set when given, when it
    // threw or when the engine stopped before it ran.
    bool runSync(const std::function<void()>& work, std::string* error = nullptr);

    // The engine-state mutex (recursive: work run under it may read engine state through calls
    // that take it again).
    std::recursive_mutex& stateMutex() { return stateMutex_; }

    // The tick's first drawing step: which node passes are needed (NodeDemand), from what the
    // front end shows and what the engine reads itself (recordings, the browser previews' input).
    void planNeededPasses();

    // The tick's autosave step at kit time `now` (seconds): from 10 s on, at most once every 50 s,
    // writes the configuration when it differs from the copy last written.
    void autosaveCheck(double now);

    // Where the leak test starts from, after the start-up read "VLR_LEAK_TEST": the number of
    // cycles when it holds a positive number (leading decimal digits), otherwise 0.
    static int leakTestCyclesFromEnvironment();

    // One queued task; `fail` is set for a task whose caller waits, and tells that caller the
    // task will not run. `nextTick`: queued by the thread running the tick, for the next one.
    struct QueuedTask {
        Task run;
        std::function<void()> fail;
        bool nextTick = false;
    };

    std::atomic<bool> initialized{false};
    std::deque<QueuedTask> taskQueue;  // first in, first out; guarded by queueMutex
    std::mutex queueMutex;
    std::atomic<float> fps{0.0f};
    int frameCount = 0;
    double lastFpsTime = 0.0;
    double lastAutosaveCheckTime = 0.0;

private:
    EngineLoop() = default;

    // The two halves of the start-up: the OpenGL context (the hidden window unless one is current),
    // then everything that runs inside it.
    bool prepareContext();
    bool prepareEngine();
    bool prepareServices();
    // Joins a start-up thread that has ended (or waits for one that runs).
    void joinStartup();
    void threadMain();
    // Queues a task whose caller waits; false when no engine thread accepts tasks any more.
    bool postWaiting(QueuedTask task);
    // After the loop ended: fails the queued tasks whose callers wait, keeps the plain ones.
    void failWaitingTasks();
    void runTask(const Task& task);
    // Runs the queued tasks (only those other threads queued when `othersOnly`).
    void runQueued(bool othersOnly);
    // Whether the calling thread runs a tick now.
    bool ticking() const { return tickingThread_.load(std::memory_order_acquire) == std::this_thread::get_id(); }

    std::atomic<bool> engineRunning{false};
    std::atomic<std::thread::id> tickingThread_{};  // the thread inside tick(), none between ticks
    // Tasks running now: the passes they draw hand over nothing (no task runs inside another).
    std::atomic<int> runningTasks_{0};
    std::atomic<std::thread::id> engineThreadId{};
    std::thread engineThread;
    std::mutex lifecycleMutex;  // serialises start and stop
    bool acceptingWaitingTasks = false;  // guarded by queueMutex
    std::recursive_mutex stateMutex_;
    bool servicesReady = false;
    std::atomic<StartupState> startupState_{StartupState::idle};
    mutable std::mutex startupErrorMutex_;
    std::string startupError_;  // guarded by startupErrorMutex_
    std::thread startupThread;  // started and joined on the main thread, under lifecycleMutex
};

// The process's terminate handler, installed by the bridge's initialisation: prints
// "*** VLR TERMINATE: ..." with the uncaught exception's message on the standard error stream
// and aborts.
[[noreturn]] void engineTerminateHandler();
// The body of the leak-test thread: waits 3 s, runs the leak test with the cycle count and logs
// its completion.
void leakTestThreadMain(int cycles);
