#pragma once
// Bounds quitting. Once armed (by SIGTERM or SIGINT from the signal handler, or by the main thread
// when its loop ends), the process has a few seconds to finish. When it has not finished by then,
// an engine call that does not return holds the engine's thread, the gateway's worker or the main
// thread, and waiting longer would never end: the watchdog gives up on them. By default it writes
// the user defaults (what the main thread holds; the engine's configuration stays as its last save
// left it, since the engine's state cannot be read while its thread is stuck inside a change), says
// so on standard error and ends the process with HungExitCode.
#include <functional>

class QuitWatchdog {
public:
    static constexpr double DefaultSeconds = 5;
    static constexpr int HungExitCode = 3;

    // `giveUp` runs on the watchdog's thread when the time is up; the default ends the process.
    explicit QuitWatchdog(double seconds = DefaultSeconds, std::function<void()> giveUp = {});
    // The process finished in time: the watchdog ends without giving up.
    ~QuitWatchdog();
    QuitWatchdog(const QuitWatchdog&) = delete;
    QuitWatchdog& operator=(const QuitWatchdog&) = delete;

    // Starts the count (once; later calls do nothing). Safe inside a signal handler.
    void arm();
    // Arms the watchdog that lives at the moment, if any. Safe inside a signal handler.
    static void armCurrent();

private:
    struct State;
    State* state_;
};
