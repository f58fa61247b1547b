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
// Until the front end first says what it shows, every node is drawn, as for clients that never
// tell.
//
// Threads: setLooks and setSkipping from any thread; plan and isNeeded on the engine thread only.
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

class NodeDemand {
public:
    static NodeDemand* getInstance();

    // One picture shown by the front end: the id it is shared under ("<owner>:<node id>" counts
    // as a look at the node) and the largest size it is shown at, in pixels (0 x 0: full size).
    struct Look {
        std::string id;
        int width = 0;
        int height = 0;
        bool waits = false;  // shown on a view in motion: the picture may wait until it rests
    };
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

    NodeDemand(const NodeDemand&) = delete;
    NodeDemand& operator=(const NodeDemand&) = delete;

private:
    NodeDemand() = default;

    // The nodes needed by the looks (those that do not wait), the readers, the feedback rings,
    // the kinds that carry state and every input of a needed node; `readFull` gets those read
    // whole. Called with mutex_ held.
    std::unordered_set<const Connectable*> neededNodes(const std::vector<std::shared_ptr<Connectable>>& nodes,
                                                       const std::vector<std::string>& readers,
                                                       std::unordered_set<const Connectable*>* readFull) const;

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
};
