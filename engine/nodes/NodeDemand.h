#pragma once
// Which node pictures the engine draws this tick. A node's pass is needed when its picture is
// shown (the front end's looks: cards, the inspector, stage strips, output windows, browser tiles),
// read by the engine itself (a recording, the browser previews' input), read by a feedback effect
// (its ring is assigned), when its kind carries state from frame to frame, or when it feeds a
// needed node (any input slot; a needed node's auxiliary strands are drawn inside it, so they are
// needed too). The passes of every other node are skipped: their frames keep their last picture,
// which is shown again as it is until the next pass draws a fresh one.
//
// A needed node whose looks, if any, are all small (each below the output size) and whose
// needed readers all draw reduced draws its pass into a reduced frame: the smallest power-of-two
// fraction of the output size that still covers its largest look and the frames of its readers,
// so a chain seen only on small cards shrinks as a whole. Only kinds that draw the same picture
// at any size (mayDrawReduced) shrink; a node read whole (a recording, the browser previews'
// input, a feedback ring, a strand), shown large, keeping state or paused draws at full size, and
// so does everything it reads. A node needed at full size again is drawn at full size in that
// tick, before anything reads it.
//
// A needed node drawn at full size that nothing reads whole after its walk (seen only on small
// cards, read only by the nodes below it on slot-0 cables, which its walk draws; not paused, read
// whole or carrying state) keeps no full-size frame between ticks: its pass draws into a frame
// lent from the scratch frames for the walk, it keeps a copy scaled down to its largest look (as
// the picture shared for small cards is), and the lent frame goes back to the pool once the last
// node below it has drawn from it. It then holds a reduced picture like a node drawn reduced, and
// is pulled back to full size the same way when anything needs it whole.
//
// A paused node, and one below a paused node, draws
// no pass, but a picture it drew reduced is drawn once more at full size in the tick that finds
// it paused (the picture of that moment, sharp): whoever looks at it whole later finds it so.
//
// A look may wait (a card on a canvas being panned): it keeps the node's shared picture, but
// does not make the node needed by itself; the card shows the node's last picture until the
// canvas rests and its look no longer waits. Looks that stop or start waiting in the middle of a
// tick (a large graph's tick may last seconds) take effect at once for the passes still to come:
// a node the new looks no longer need is skipped from then on; needs that the new looks add wait
// for the next tick's plan, so that every pass of a tick draws at the size planned for it.
//
// The order of need. Each look says how much its picture is needed: what the audience sees or what
// is being written (output windows, the stage output, screenshots and share snapshots; recordings
// and the engine's other readers count so too) and what the performer edits (the inspector's
// pictures, the selected node's card, and any look of a large picture, over a quarter of the output
// across or down) are drawn every tick, with everything they read, at the engine's full rate. The
// pictures refreshed in turn (small cards, stage strips' stills, browser tiles) take what the tick
// leaves: the nodes needed only by such looks, and by nothing drawn every tick, are drawn a few a
// tick, those drawn longest ago first (upstream first among equals), while the tick's turn budget
// lasts. A node drawn in turn draws from what its inputs hold, their pictures of this tick or of
// their own last turn (so a chain refreshes from the top down, a wave of turns), as every node reads
// an input it does not draw; an input that cannot serve (never drawn, drawn smaller than planned, or
// keeping only a reduced copy) is drawn in the same tick first, and the walk goes through the
// nodes not drawn to reach those below them that are. A node drawn whole in turn lends no frame
// (its readers may draw in a later tick): it keeps its full-size frame until every reader needed
// has drawn from that picture, and then, seen only small and read only on slot-0 cables as a
// lender is, only the copy its cards show (framesToShrink), so a long chain in turn holds full-size
// frames only where the wave of turns stands. Kinds that carry state are drawn every tick, as
// before, whatever their looks.
//
// The turn budget (TurnBudget): a share of the engine's own work in a tick besides the turns, or
// half of the time the frame period leaves idle when that is more, so that the audience's pictures
// keep at least 1 / (1 + TurnShare) of the rate they have alone. What the turns cost is measured
// pass by pass (notePass) and charged: a turn that overran is paid back by the next ticks, and
// every tick not in debt draws at least one turn, so no picture waits long. The browser previews
// take what the tick's budget has left after the graph (turnSecondsLeft, noteTurnWork).
//
// Until the front end first says what it shows, every node is drawn, as for clients that never
// tell.
//
// Threads: setLooks, setSkipping and refreshesInTurn from any thread; plan, isNeeded, the passes'
// notes and endTick on the engine thread only.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class Connectable;

// The time a tick's pictures in turn may take, from what the ticks actually cost: the budget of a
// tick is TurnShare of the engine's own work in a tick besides the turns (smoothed over the last
// ticks), or IdleShare of what the frame period leaves idle when that is more. A tick may spend
// its credit: the budget, less what earlier ticks' turns took beyond theirs (credit unspent is not
// saved up). Plain arithmetic, no clock: the engine loop hands it the measured seconds.
class TurnBudget {
public:
    // The audience keeps 1 / 1.15 (87%) of its rate in the arithmetic, and over 80% with what a
    // tick with cards costs besides their passes (5-10% in bench_audience).
    static constexpr double TurnShare = 0.15;
    static constexpr double IdleShare = 0.5;
    static constexpr double FramePeriod = 1.0 / 60.0;
    // A tick's work counts at most this much (a tick that compiled a workspace's programs).
    static constexpr double LongestTick = 1.0;

    // The budget of the next tick.
    double budget() const;
    // A tick starts: the credit it may spend on turns.
    double begin();
    double credit() const { return credit_; }
    // It ended: its own work (seconds, the turns' included) and what its turns took of it.
    void end(double work, double turns);
    void setFixedBudget(std::optional<double> seconds) { fixed_ = seconds; }

private:
    double work_ = -1;  // the engine's own work per tick besides the turns, smoothed; -1: none yet
    double credit_ = 0;
    std::optional<double> fixed_;
};

class NodeDemand {
public:
    static NodeDemand* getInstance();

    // How much a look's picture is needed, most urgent first (see the order of need above).
    enum class Need : uint8_t { audience = 0, editing = 1, inTurn = 2 };
    // One picture shown by the front end: the id it is shared under ("<owner>:<node id>" counts
    // as a look at the node) and the largest size it is shown at, in pixels (0 x 0: full size).
    struct Look {
        std::string id;
        int width = 0;
        int height = 0;
        bool waits = false;  // shown on a view in motion: the picture may wait until it rests
        Need need = Need::audience;
    };
    // A look in turn at a picture this large, or larger, is drawn every tick: the output's size
    // divided by at most this.
    static constexpr int LargeDivisor = 2;
    // The pictures the front end shows now, replacing the list it gave last.
    void setLooks(const std::vector<Look>& looks);
    // Forgets the front end's looks: every node is drawn again.
    void clearLooks();
    // Off, every node is drawn every tick (as it was before demand was tracked). On by default.
    void setSkipping(bool on) { skipping_.store(on, std::memory_order_relaxed); }
    bool skipping() const { return skipping_.load(std::memory_order_relaxed); }
    // The nodes the front end shows now, each with the largest size it is shown at (0 x 0: full
    // size); none while every node is drawn (before the front end first says what it shows, or
    // with skipping off).
    std::optional<std::unordered_map<std::string, std::pair<int, int>>> shownSizes();

    // Once a tick, before the graph is drawn: the needed nodes among `nodes` (every node of the
    // graph), with `readers` the ids of nodes the engine reads itself this tick, and which of them
    // draw reduced from an output of the size (in pixels).
    void plan(const std::vector<std::shared_ptr<Connectable>>& nodes, const std::vector<std::string>& readers,
              int outputWidth, int outputHeight);
    // Whether the node's pass runs this tick: true unless the last plan found the node unneeded,
    // or looks given since then no longer need it (a node made after the plan is drawn).
    bool isNeeded(const Connectable& node);
    // The size the node's pass draws at this tick, from its full size: reduced by the fraction the
    // last plan chose for it, else (and always while the node is paused) the full size.
    std::pair<int, int> frameSize(const Connectable& node, int fullWidth, int fullHeight) const;
    // The power of two a node drawn at full size this tick divides the output size by for the copy
    // it keeps once its walk is done, drawing into a lent frame; 1 for a node that keeps its frame
    // as it drew it (reduced, or whole for a reader after its walk).
    int keptDivisor(const Connectable& node) const;
    // The power of two the output size is divided by for a node shown at most at the look's size
    // (1: full size).
    static int reduction(int outputWidth, int outputHeight, int lookWidth, int lookHeight);
    // After the tick's passes: the nodes every plan has left out for at least `after` (nothing
    // shows them, not even on a view in motion, reads them or needs them), each playing and below no paused node, so that it is
    // drawn again whenever it is next needed; each once until it is needed again. Their full-size
    // frames may go: their cards, when they come back into view, show a reduced copy until that
    // pass.
    std::vector<std::shared_ptr<Connectable>> idleNodes(std::chrono::steady_clock::duration after);

    // Whether the walk goes on below the node, not drawn this tick, to nodes drawn in turn that
    // read what it holds.
    bool leadsToTurn(const Connectable& node) const;
    // A pass of the node ran (its own work, seconds; engine thread): what its turns cost from now on.
    void notePass(const Connectable& node, double seconds);
    // Pictures in turn drawn outside the graph (the browser previews) took this long.
    void noteTurnWork(double seconds) { turnSpent_ += seconds; }
    // What is left of this tick's turn budget, seconds (0 when spent).
    double turnSecondsLeft() const;
    // The tick's drawing ended: its own work in seconds, from the plan on (wall time less the
    // waits for the driver's turn). Settles what its turns cost and lays the next tick's budget.
    void endTick(double workSeconds);
    // True while pictures are refreshed in turn: a plan of the last second left some out.
    bool refreshesInTurn() const;
    // After the tick's passes: the nodes drawn whole in turn whose every needed reader has drawn
    // from their picture since, each with the power of two its cards' copy is scaled down by.
    std::vector<std::pair<std::shared_ptr<Connectable>, int>> framesToShrink() const;
    // Of the last plan: the nodes drawn in turn, and those left for later ticks.
    size_t turnsDrawn() const { return turnsDrawn_; }
    size_t turnsWaiting() const { return turnsWaiting_; }
    // Tests: a fixed turn budget (seconds a tick) in place of the measured one; or exactly this
    // many nodes a tick drawn in turn (each with what it must draw first), whatever they cost.
    void setFixedTurnBudget(std::optional<double> seconds) { budget_.setFixedBudget(seconds); }
    void setFixedTurns(std::optional<int> perTick) { fixedTurns_ = perTick; }

    NodeDemand(const NodeDemand&) = delete;
    NodeDemand& operator=(const NodeDemand&) = delete;

private:
    NodeDemand() = default;

    // What the looks (those that do not wait), the readers, the feedback rings and the kinds that
    // carry state need, each with every input of a needed node and the strands it draws inside:
    // `all` of them, those drawn `everyTick` (all but what only looks in turn need) and those
    // `readFull` (read whole). Called with mutex_ held.
    struct Demand {
        std::unordered_set<const Connectable*> all, everyTick, readFull;
    };
    Demand demandOf(const std::vector<std::shared_ptr<Connectable>>& nodes, const std::vector<std::string>& readers,
                    int outputWidth, int outputHeight) const;
    // Chooses this tick's turns among the nodes `all` needs and `everyTick` does not, adding them
    // (and what they must draw first) to `drawn`. `divisors`: the planned size of every needed node.
    void chooseTurns(const std::vector<std::shared_ptr<Connectable>>& nodes, const Demand& demand,
                     const std::unordered_map<const Connectable*, int>& divisors, int outputWidth, int outputHeight,
                     std::unordered_set<const Connectable*>& drawn);

    // Whether a node drawn whole may draw into a lent frame: a shader, not paused nor carrying
    // state, whose every reader is a shader below it on a slot-0 cable.
    static bool lendsFrame(Connectable& node);

    // The front end's looks by node id (an owner's prefix removed); guarded by mutex_.
    std::mutex mutex_;
    std::unordered_map<std::string, Look> looks_;
    bool looksGiven_ = false;
    uint64_t looksSerial_ = 0;  // counts the looks given (guarded by mutex_)
    // What the last plan was made from (engine thread): the looks' serial, the graph's nodes and
    // the engine's own readers, to find the nodes that looks given since no longer need.
    uint64_t plannedSerial_ = 0;
    std::vector<std::weak_ptr<Connectable>> plannedNodes_;
    std::vector<std::string> plannedReaders_;
    // Needed by the plan, no longer needed by the looks given since (engine thread).
    std::unordered_map<const Connectable*, std::weak_ptr<Connectable>> withdrawn_;
    std::atomic<bool> skipping_{true};
    // The nodes the last plan left out (engine thread). The weak reference tells a node that was
    // let go, whose address a new node may have taken, from the node planned for.
    std::unordered_map<const Connectable*, std::weak_ptr<Connectable>> unneeded_;
    // Since when each node of unneeded_ has been left out by every plan (engine thread).
    struct Idle {
        std::weak_ptr<Connectable> node;
        std::chrono::steady_clock::time_point since;
        bool told = false;  // handed out by idleNodes
    };
    std::unordered_map<const Connectable*, Idle> idle_;
    // The needed nodes the last plan reduced, with the power of two their size is divided by.
    struct Reduced {
        std::weak_ptr<Connectable> node;
        int divisor = 1;
    };
    std::unordered_map<const Connectable*, Reduced> reduced_;
    // The nodes of the last plan that draw into a lent frame and keep a reduced copy (keptDivisor).
    std::unordered_map<const Connectable*, Reduced> kept_;
    int plannedWidth_ = 0, plannedHeight_ = 0;

    // The turns (engine thread). Each node's measured pass cost (smoothed) and the tick of its
    // last pass; the nodes this tick draws in turn and those the walk passes through to them.
    struct Drawn {
        std::weak_ptr<Connectable> node;
        double cost = -1;  // seconds; -1: never measured
        uint64_t tick = 0;  // 0: never drawn
    };
    std::unordered_map<const Connectable*, Drawn> drawn_;
    std::unordered_map<const Connectable*, std::weak_ptr<Connectable>> turns_, through_;
    // The nodes in turn drawn whole that may keep only their cards' copy once read (the copy's
    // divisor), and every node the plan needs.
    std::unordered_map<const Connectable*, Reduced> shrinkable_;
    std::unordered_set<const Connectable*> plannedAll_;
    uint64_t tick_ = 0;
    TurnBudget budget_;
    double turnSpent_ = 0;  // what this tick's turns took so far
    size_t turnsDrawn_ = 0, turnsWaiting_ = 0;
    std::optional<int> fixedTurns_;
    std::atomic<int64_t> lastLeftOut_{0};  // steady clock, nanoseconds: a plan last left turns out
};
