#pragma once
// Work for the engine thread, from any thread, for the services below the runtime (MIDI input, the
// clip library's completions, library sources): postToEngine appends a task to the engine loop's
// queue, which runs it on the engine thread at the start of a tick, or at a hand-over between the
// tick's passes when another thread queued it, and never on the caller's thread. The loop provides its queue here (provideEngineQueue) as soon as the program holds it;
// tasks posted before then wait here and are handed over then.
//
// While the engine is being stopped, the steps of a tick that draw (the sources, the graph's
// passes, the previews) test engineStopping() between their passes and leave the rest of the
// frame undrawn: a stop never waits for a whole frame of a big graph. The loop sets it.
#include <cstdint>
#include <functional>

using EngineTask = std::function<void()>;

void postToEngine(EngineTask task);
void provideEngineQueue(void (*post)(EngineTask task));

bool engineStopping();
void setEngineStopping(bool stopping);

// Between two of a tick's passes the drawing steps hand over (engineHandOver): the loop runs there
// the jobs other threads queued meanwhile (it provides the step, provideEngineHandOver), so an
// edit, a save or a query waits at most one pass, not a whole tick. A job that reshaped what the
// engine draws (its nodes, its cables, the output's size: the services call noteGraphReshaped)
// ends the tick's walk: engineWalkCut() holds until the next tick, the drawing steps leave the
// passes still to come undrawn (their nodes keep their last pictures), and the next tick plans
// afresh. A hand-over inside another node's pass (a strand drawn inside it) runs nothing.
void engineHandOver();
void provideEngineHandOver(void (*handOver)());
bool engineWalkCut();
void setEngineWalkCut(bool cut);
void noteGraphReshaped();
uint64_t graphShape();  // counts the reshapes
