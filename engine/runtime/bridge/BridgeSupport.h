#pragma once
// What every bridge implementation file shares (C++ only): the rule by which queued calls run
// their work, the engine-state lock of direct calls and the heap copies handed to the front end.
//
//   Queued call:  return bridge::runOnEngineThread([&] { ...work...; return result; }, failure);
//   Direct call:  bridge::EngineStateLock lock;  ...copy engine state into records...
//
// Never make a queued call, nor stop the engine, while holding the engine-state lock: the engine
// thread takes that lock to run queued work, so the caller would wait for itself.
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/model/ConfigurationChanged.h"
#include "engine/runtime/EngineLoop.h"
#include "platform/kit/GlTurn.h"
#include "platform/kit/ThreadGroup.h"

namespace bridge {

// Logs a queued call whose work failed (module "Bridge").
void reportFailedCall(const std::string& error);

// Runs the work on the engine thread and waits for it, or runs it at once when the caller is the
// engine thread or no engine thread runs. Returns the work's result, or `failure` when the work
// threw or the engine stopped before it ran (the failure is logged). The saves of the
// configuration that the work asks for make one, at its end (ConfigurationSaveHold).
template <class Work, class Result = std::invoke_result_t<Work&>>
    requires(!std::is_void_v<Result>)
Result runOnEngineThread(Work&& work, Result failure) {
    std::optional<Result> result;
    std::string error;
    auto held = [&] {
        ConfigurationSaveHold hold;
        result.emplace(work());
    };
    if (EngineLoop::getInstance()->runSync(held, &error) && result)
        return std::move(*result);
    reportFailedCall(error);
    return failure;
}

// The same for work without a result: true when it ran to its end.
template <class Work>
    requires(std::is_void_v<std::invoke_result_t<Work&>>)
bool runOnEngineThread(Work&& work) {
    std::string error;
    auto held = [&] {
        ConfigurationSaveHold hold;
        work();
    };
    if (EngineLoop::getInstance()->runSync(held, &error)) return true;
    reportFailedCall(error);
    return false;
}

// Held by direct calls while they copy engine state; the engine thread holds it while it changes
// the graph and the services' containers. Another thread gives up the driver's turn
// (platform/kit/GlTurn.h) while it waits for the lock and holds it: the engine thread takes the
// lock in its turn and hands the turn over in the middle of a long queued task.
class EngineStateLock {
public:
    EngineStateLock()
        : turn_(EngineLoop::getInstance()->isEngineThread() ? std::nullopt : std::make_optional<Released>()),
          lock_(EngineLoop::getInstance()->stateMutex()) {}

private:
    struct Released {
        ofkit::GlTurn::Released released;
    };
    std::optional<Released> turn_;  // given up before the lock is taken, taken again after it is let go
    std::lock_guard<std::recursive_mutex> lock_;
};

// A heap copy of the text for the front end (released with free / vlr_free_string).
char* copyString(const std::string& text);

// The threads of the calls that wait on web services (the library's refresh, the community
// calls): the engine's stop ends and joins them. A call's callback goes through its Stop's
// unlessRequested, so none comes once the stop has returned.
ThreadGroup& webRequests();
// Runs the request on one of those threads; `failed` reports at once when none could start.
template <class Work, class Failed>
void startWebRequest(Work&& work, Failed&& failed) {
    if (!webRequests().start(std::forward<Work>(work))) failed();
}

}  // namespace bridge
