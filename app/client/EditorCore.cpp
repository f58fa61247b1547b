// The editor model's core: the jobs, edits and timers every part runs through.
#include "app/client/EditorCore.h"

#include "app/client/VeloranEngine.h"
#include "platform/ui/MainQueue.h"

// Carries engine steps to the worker and their outcome back, and keeps timers ticking while the
// model is in use. Both run and edit go through runJob, which tells the completion whether the
// steps ran: run drops its completion when they did not, edit passes the answer on. Callbacks that
// touch the core lock the owner first, since the raw pointer does not keep it alive.
void EditorCore::runJob(std::function<void(VeloranEngine&)> steps, std::function<void(bool)> then,
                        bool background) {
    ++pending_;
    auto job = [cancelled = cancelled_, steps = std::move(steps)](VeloranEngine& e) {
        if (*cancelled) return false;
        steps(e);
        return true;
    };
    VeloranEngine::Completion<bool> done([owner = owner_, core = this, then = std::move(then)](bool ran) {
        auto kept = owner.lock();
        if (!kept) return;
        // Counted down even after a clean-up, when the completion itself is left out, so that
        // pendingWork can still reach 0.
        --core->pending_;
        if (!core->cleanedUp_ && then) then(ran);
    });
    if (background)
        engine.submitBackground(std::move(job), std::move(done));
    else
        engine.submit(std::move(job), std::move(done));
}

void EditorCore::run(std::function<void(VeloranEngine&)> steps, std::function<void()> then) {
    runJob(std::move(steps),
           [then = std::move(then)](bool ran) {
               if (ran && then) then();
           },
           false);
}

void EditorCore::edit(std::function<void(VeloranEngine&)> step, EditorDone done) {
    // Counted when asked for, so an edit whose job is later skipped counts too.
    ++editsSent_;
    runJob(std::move(step),
           [done = std::move(done)](bool ran) {
               if (done) done(ran);
           },
           false);
}

EditorTimer EditorCore::scheduleTimer(double interval, std::function<void()> tick) {
    return ui::MainQueue::shared().schedule(interval, true,
                                            [owner = owner_, core = this, tick = std::move(tick)](ui::Timer& timer) {
                                                auto kept = owner.lock();
                                                if (!kept || core->cleanedUp_) {
                                                    // The timer ends itself at its first tick after the
                                                    // model is gone or cleaned up.
                                                    timer.cancel();
                                                    return;
                                                }
                                                tick();
                                            });
}

void EditorCore::cancelTimer(Published<EditorTimer>& timer) {
    if (timer.get()) timer.get()->cancel();
    timer.set(nullptr);
}
