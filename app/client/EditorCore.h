#pragma once
// The editor model is one object made of parts, each a member with a header of its own: the graph
// and its selection (EditorGraph), the canvas (EditorCanvas), the stage (EditorStage), the
// browsers and sidebar (EditorBrowsers), the community feed (EditorCommunity), the editor's frame
// and open workspace (EditorPanels), the engine edits that are not graph gestures (EditorEdits)
// and what the engine hears (EditorAudio). NodeEditorViewModel (NodeEditorViewModel.h) owns them.
//
// What every part shares is the EditorCore below: the engine client, the jobs of its worker
// (`run` for reads and gestures, `edit` for edits), the count of work in flight, the timers and the
// sync of the graph. Where a part needs another, it is handed that part (a reference) when the
// model is made; no part reaches the whole model. A view includes the parts it uses, and edits the
// engine through a part's edit (EditingPart below) or the part's named operations.
// Main thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "app/client/EditorModels.h"
#include "app/client/Published.h"
#include "app/client/VeloranEngine.h"

namespace ui {
class Timer;
}

// A point in view points or canvas units.
using EditorPoint = CanvasPoint;
// A repeating timer of the main queue held by the model.
using EditorTimer = std::shared_ptr<ui::Timer>;
// The completion of an operation, run on the main thread while the model lives and is not cleaned
// up: whether the engine did what was asked (false also when the job did not run: the engine
// stopped).
using EditorDone = std::function<void(bool)>;
// What runs once a sync read of the graph has been applied.
using AfterSync = std::function<void()>;

class EditorCore {
public:
    explicit EditorCore(VeloranEngine& engine) : engine(engine) {}
    EditorCore(const EditorCore&) = delete;
    EditorCore& operator=(const EditorCore&) = delete;

    // The engine client: only the parts reach it, each queued call inside a job of the worker.
    VeloranEngine& engine;

    // Submits a job of engine steps (as background work: it waits while other jobs do); `then`
    // runs its state steps on the main thread, with the job's result (the empty result when it did
    // not run), while the model lives and is not cleaned up.
    template <class R>
    void run(std::function<R(VeloranEngine&)> steps, std::function<void(R)> then, bool background = false) {
        auto out = std::make_shared<R>();
        runJob([out, steps = std::move(steps)](VeloranEngine& e) { *out = steps(e); },
               [out, then = std::move(then)](bool ran) {
                   if (then) then(ran ? std::move(*out) : R());
               },
               background);
    }
    // A job whose state steps run only when its engine steps ran.
    void run(std::function<void(VeloranEngine&)> steps, std::function<void()> then);
    // An edit of the engine: one job whose completion tells whether it ran; counted in editsSent.
    void edit(std::function<void(VeloranEngine&)> step, EditorDone done);
    // Counts an edit that goes by another road (a favourite with the catalogues read after it).
    void countEdit() { ++editsSent_; }

    // Reads the engine's graph on the worker and applies it (joining a read that has not started
    // yet); `then` runs after the read is applied. The model sets how (setSync).
    void syncFromEngine(AfterSync then = {}) {
        if (sync_) sync_(std::move(then));
    }
    void setSync(std::function<void(AfterSync)> sync) { sync_ = std::move(sync); }

    // A repeating timer of the main queue that ticks while the model lives and is not cleaned up.
    EditorTimer scheduleTimer(double interval, std::function<void()> tick);
    static void cancelTimer(Published<EditorTimer>& timer);

    // Later work of a part (a reply, a timer, a toast's end) that must not outlive the model: `f`
    // runs only while the model lives (`whileAlive`), and also is not cleaned up (`whileActive`).
    template <class F>
    auto whileAlive(F f) const {
        return [owner = owner_, f = std::move(f)](auto&&... args) {
            if (auto kept = owner.lock()) f(std::forward<decltype(args)>(args)...);
        };
    }
    template <class F>
    auto whileActive(F f) const {
        return [owner = owner_, core = this, f = std::move(f)](auto&&... args) {
            if (auto kept = owner.lock(); kept && !core->cleanedUp_) f(std::forward<decltype(args)>(args)...);
        };
    }
    // Tells, when called later on the main thread, whether the model still lives and is not
    // cleaned up.
    std::function<bool()> activeCheck() const {
        return [owner = owner_, core = this] {
            auto kept = owner.lock();
            return kept && !core->cleanedUp_;
        };
    }
    // The model as a whole, for a part's own weak pointer (EditorBrowsers::weakBrowsers).
    std::shared_ptr<void> owner() const { return owner_.lock(); }
    void setOwner(std::weak_ptr<void> owner) { owner_ = std::move(owner); }

    // Operations in flight: jobs submitted and reads not applied yet (tests pump until 0).
    int pendingWork() const { return pending_; }
    // Edits sent to the engine so far, reads left out.
    uint64_t editsSent() const { return editsSent_; }
    // Changes of the nodes made here (moves, flags): a sync read asked for before one is read again.
    void noteLocalEdit() { ++localEdits_; }
    uint64_t localEdits() const { return localEdits_; }

    bool cleanedUp() const { return cleanedUp_; }
    // From now on jobs not yet run skip their engine steps and no completion runs.
    void cleanUp() {
        *cancelled_ = true;
        cleanedUp_ = true;
    }
    // Jobs not yet run skip their engine steps (the model is going).
    void cancelJobs() { *cancelled_ = true; }

private:
    void runJob(std::function<void(VeloranEngine&)> steps, std::function<void(bool)> then, bool background);

    std::weak_ptr<void> owner_;
    std::function<void(AfterSync)> sync_;
    int pending_ = 0;
    uint64_t editsSent_ = 0;
    uint64_t localEdits_ = 0;
    bool cleanedUp_ = false;
    std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
};

// An operation of the engine client that a view hands to a part's edit, as
// `&VeloranEngine::setBpmValue` (EngineOp<float>).
template <class... Params>
using EngineOp = void (VeloranEngine::*)(Params...);

// A part through which views edit the engine (EditorEdits, EditorAudio). Its edit runs one
// operation of the engine client, named by its member pointer, with the arguments given:
//   edits.edit(&VeloranEngine::setParameterValue, paramId, 0.5f);
//   edits.edit(&VeloranEngine::setBpmValue, 120.f, [](bool ran) { ... });
// It is one edit of the core (EditorCore::edit): a job of the worker that runs after every job
// asked for before it, counted in editsSent, skipped once the model is going; the completion, when
// given as the last argument, gets true once the engine has the edit (false when the job did not
// run). The arguments are copied when the edit is asked for, as the operation takes them (a text
// as a std::string).
class EditingPart {
public:
    explicit EditingPart(EditorCore& core) : core_(core) {}

    template <class R, class... Params, class... Args>
    void edit(R (VeloranEngine::*op)(Params...), Args&&... args) {
        static_assert(sizeof...(Args) == sizeof...(Params) || sizeof...(Args) == sizeof...(Params) + 1,
                      "an edit takes the operation's arguments and, last, its completion if any");
        editWith(op, std::forward_as_tuple(std::forward<Args>(args)...), std::index_sequence_for<Params...>());
    }

protected:
    EditorCore& core_;

private:
    template <class R, class... Params, class Given, size_t... I>
    void editWith(R (VeloranEngine::*op)(Params...), Given given, std::index_sequence<I...>) {
        EditorDone done;
        if constexpr (std::tuple_size_v<Given> > sizeof...(Params))
            done = std::get<sizeof...(Params)>(std::move(given));
        std::tuple<std::decay_t<Params>...> values(std::get<I>(std::move(given))...);
        core_.edit([op, values = std::move(values)](VeloranEngine& e) {
            std::apply([&](const auto&... value) { (e.*op)(value...); }, values);
        }, std::move(done));
    }
};
