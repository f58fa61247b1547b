#pragma once
// Work for the engine thread, from any thread, for the services below the runtime (MIDI input, the
// clip library's completions, library sources): postToEngine appends a task to the engine loop's
// queue, which runs it on the engine thread at the start of a tick and never on the caller's
// thread. The loop provides its queue here (provideEngineQueue) as soon as the program holds it;
// tasks posted before then wait here and are handed over then.
#include <functional>

using EngineTask = std::function<void()>;

void postToEngine(EngineTask task);
void provideEngineQueue(void (*post)(EngineTask task));
