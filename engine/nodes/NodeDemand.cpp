#include "engine/nodes/NodeDemand.h"

#include <algorithm>
#include <chrono>
#include <unordered_set>

#include "engine/nodes/Connectable.h"
#include "engine/nodes/Connection.h"
#include "engine/nodes/FeedbackSource.h"
#include "platform/kit/ofFbo.h"

NodeDemand* NodeDemand::getInstance() {
    static NodeDemand* instance = new NodeDemand();  // never destroyed
    return instance;
}

void NodeDemand::setLooks(const std::vector<Look>& looks) {
    std::unordered_map<std::string, Look> byNode;
    for (const Look& look : looks) {
        // "transformCrop:<id>" and "sourceRaw:<id>" are drawn by the node's own pass.
        const size_t colon = look.id.rfind(':');
        const std::string node = colon == std::string::npos ? look.id : look.id.substr(colon + 1);
        auto [it, fresh] = byNode.try_emplace(node, Look{node, look.width, look.height, look.waits, look.need});
        if (fresh) continue;
        // The larger look; 0 x 0 stands for the full size, which wins. A look that does not wait wins
        // over one that does, and the more urgent need wins.
        Look& kept = it->second;
        const bool full = (kept.width == 0 && kept.height == 0) || (look.width == 0 && look.height == 0);
        kept.width = full ? 0 : std::max(kept.width, look.width);
        kept.height = full ? 0 : std::max(kept.height, look.height);
        kept.waits = kept.waits && look.waits;
        kept.need = std::min(kept.need, look.need);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    looks_ = std::move(byNode);
    looksGiven_ = true;
    ++looksSerial_;
}

void NodeDemand::clearLooks() {
    std::lock_guard<std::mutex> lock(mutex_);
    looks_.clear();
    looksGiven_ = false;
    ++looksSerial_;
}

std::optional<std::unordered_map<std::string, std::pair<int, int>>> NodeDemand::shownSizes() {
    if (!skipping()) return std::nullopt;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!looksGiven_) return std::nullopt;
    std::unordered_map<std::string, std::pair<int, int>> sizes;
    sizes.reserve(looks_.size());
    for (const auto& [id, look] : looks_) sizes.emplace(id, std::pair{look.width, look.height});
    return sizes;
}

int NodeDemand::reduction(int outputWidth, int outputHeight, int lookWidth, int lookHeight) {
    if (lookWidth <= 0 || lookHeight <= 0) return 1;  // a full-size look
    int divisor = 1;
    while (divisor < 1024 && outputWidth / (divisor * 2) >= lookWidth && outputHeight / (divisor * 2) >= lookHeight)
        divisor *= 2;
    return divisor;
}

NodeDemand::Demand NodeDemand::demandOf(const std::vector<std::shared_ptr<Connectable>>& nodes,
                                        const std::vector<std::string>& readers, int outputWidth,
                                        int outputHeight) const {
    std::unordered_map<std::string, Connectable*> byId;
    byId.reserve(nodes.size());
    for (const auto& node : nodes)
        if (node) byId.emplace(node->id(), node.get());
    Demand demand;
    std::vector<Connectable*> work;
    // Marks the node needed in the set, and the strands it draws inside, and queues it to have what
    // it reads marked too.
    std::unordered_set<const Connectable*>* into = nullptr;
    const auto need = [&](Connectable* node) {
        if (node && into->insert(node).second) work.push_back(node);
    };
    const auto closeOver = [&] {
        // Everything a needed node reads, and the auxiliary strands it draws inside its own pass: a
        // strand is drawn from its head down every slot-0 cable, as the traversal does.
        std::unordered_set<const Connectable*> strandVisited;
        std::vector<Connectable*> strand;
        while (!work.empty()) {
            Connectable* node = work.back();
            work.pop_back();
            for (const auto& [slot, cable] : node->inputs)
                if (cable) need(cable->start.get());
            auto aux = node->outputs.find(AuxOutputSlot);
            if (aux == node->outputs.end()) continue;
            for (const auto& cable : aux->second)
                if (cable && cable->end) strand.push_back(cable->end.get());
            while (!strand.empty()) {
                Connectable* member = strand.back();
                strand.pop_back();
                if (!strandVisited.insert(member).second) continue;
                need(member);
                demand.readFull.insert(member);
                for (const auto& [slot, cables] : member->outputs)
                    for (const auto& cable : cables)
                        if (cable && cable->end && cable->outputSlot == 0 && cable->inputSlot == 0)
                            strand.push_back(cable->end.get());
            }
        }
    };

    // Drawn every tick: what is shown other than in turn, read by the engine, read by a feedback
    // effect, or keeps state of its own. The engine's own reads and the strands a node draws inside
    // its pass take the full picture.
    into = &demand.everyTick;
    const auto needFull = [&](const std::string& id) {
        auto it = byId.find(id);
        if (it == byId.end()) return;
        need(it->second);
        demand.readFull.insert(it->second);
    };
    const auto inTurn = [&](const Look& look) {
        return look.need == Need::inTurn &&
               reduction(outputWidth, outputHeight, look.width, look.height) > LargeDivisor;
    };
    for (const auto& [id, look] : looks_)
        if (!look.waits && !inTurn(look))
            if (auto it = byId.find(id); it != byId.end()) need(it->second);
    for (const auto& id : readers) needFull(id);
    for (const auto& [key, ring] : FeedbackSourceService::getInstance()->assignments)
        if (ring) needFull(ring->id);
    for (const auto& [id, node] : byId)
        if (node->carriesState()) need(node);
    closeOver();

    // Then what the looks in turn add.
    demand.all = demand.everyTick;
    into = &demand.all;
    for (const auto& [id, look] : looks_)
        if (!look.waits && inTurn(look))
            if (auto it = byId.find(id); it != byId.end()) need(it->second);
    closeOver();
    return demand;
}

void NodeDemand::plan(const std::vector<std::shared_ptr<Connectable>>& nodes, const std::vector<std::string>& readers,
                      int outputWidth, int outputHeight) {
    ++tick_;
    unneeded_.clear();
    reduced_.clear();
    kept_.clear();
    withdrawn_.clear();
    plannedNodes_.clear();
    plannedReaders_.clear();
    turns_.clear();
    through_.clear();
    shrinkable_.clear();
    plannedAll_.clear();
    turnSpent_ = 0;
    turnsDrawn_ = turnsWaiting_ = 0;
    budget_.begin();
    // Every node's entry for its passes' notes (a new node at the address of one let go starts
    // afresh).
    std::erase_if(drawn_, [](const auto& entry) { return entry.second.node.expired(); });
    for (const auto& node : nodes)
        if (node) drawn_.try_emplace(node.get(), Drawn{node});
    if (!skipping()) return idle_.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    if (!looksGiven_) return idle_.clear();  // nobody said what is shown: everything is drawn
    plannedSerial_ = looksSerial_;
    plannedNodes_.assign(nodes.begin(), nodes.end());
    plannedReaders_ = readers;
    plannedWidth_ = outputWidth;
    plannedHeight_ = outputHeight;
    const Demand demand = demandOf(nodes, readers, outputWidth, outputHeight);
    const auto& needed = demand.all;
    const auto& readFull = demand.readFull;
    std::vector<Connectable*> work;

    const auto now = std::chrono::steady_clock::now();
    // Idle: not needed at all, not even in turn, and not shown (a card on a canvas being panned
    // still shows its picture). A node needed or shown again, or let go (a new node may have taken
    // its address), starts afresh.
    std::erase_if(idle_, [&](const auto& entry) {
        auto node = entry.second.node.lock();
        return !node || needed.count(entry.first) || looks_.count(node->id());
    });
    for (const auto& node : nodes)
        if (node && !needed.count(node.get()) && !looks_.count(node->id()))
            idle_.try_emplace(node.get(), Idle{node, now});

    // The size each needed node draws at, as the power of two the output size is divided by: the
    // largest its own looks and its needed readers ask for. A node read whole (the engine's reads,
    // strands, feedback rings), shown large, keeping state, paused (its picture is drawn whole in
    // the tick that finds it so) or of a kind that draws only at full size asks for the full size,
    // and so does every node it reads, down the graph, before any of them is drawn. Sizes follow
    // every needed node, drawn this tick or in a later turn, so a node draws at the same size
    // whichever tick draws it.
    constexpr int Unasked = 1 << 30;  // no look and no needed reader asks for a size yet
    std::unordered_map<const Connectable*, int> divisors;
    divisors.reserve(needed.size());
    for (const auto& node : nodes) {
        if (!node || !needed.count(node.get())) continue;
        int divisor = Unasked;
        if (auto look = looks_.find(node->id()); look != looks_.end())
            divisor = reduction(outputWidth, outputHeight, look->second.width, look->second.height);
        if (readFull.count(node.get()) || !node->active.load(std::memory_order_relaxed) || node->carriesState() ||
            !node->mayDrawReduced())
            divisor = 1;
        divisors.emplace(node.get(), divisor);
        work.push_back(node.get());
    }
    // Readers hand their size to what they read (any slot) until nothing grows: sizes only grow,
    // so a loop through a feedback ring or a strand ends too.
    while (!work.empty()) {
        Connectable* reader = work.back();
        work.pop_back();
        const int size = divisors.at(reader);
        for (const auto& [slot, cable] : reader->inputs) {
            if (!cable || !cable->start) continue;
            auto input = divisors.find(cable->start.get());
            if (input == divisors.end() || input->second <= size) continue;
            input->second = size;
            work.push_back(cable->start.get());
        }
    }
    for (const auto& node : nodes) {
        if (!node) continue;
        auto it = divisors.find(node.get());
        if (it == divisors.end()) continue;
        if (it->second > 1 && it->second != Unasked) {
            reduced_.emplace(node.get(), Reduced{node, it->second});
            continue;
        }
        // Drawn whole every tick: a node seen only small and read only by the walk below it keeps
        // a reduced copy of its picture in place of its frame (a node drawn in turn keeps its
        // frame: what reads it may draw in a later tick).
        auto look = looks_.find(node->id());
        if (it->second != 1 || look == looks_.end() || readFull.count(node.get()) || !lendsFrame(*node)) continue;
        const int kept = reduction(outputWidth, outputHeight, look->second.width, look->second.height);
        if (kept <= 1) continue;
        (demand.everyTick.count(node.get()) ? kept_ : shrinkable_).emplace(node.get(), Reduced{node, kept});
    }
    plannedAll_ = needed;

    std::unordered_set<const Connectable*> drawn = demand.everyTick;
    chooseTurns(nodes, demand, divisors, outputWidth, outputHeight, drawn);
    for (const auto& node : nodes)
        if (node && !drawn.count(node.get())) unneeded_.emplace(node.get(), node);
}

void NodeDemand::chooseTurns(const std::vector<std::shared_ptr<Connectable>>& nodes, const Demand& demand,
                             const std::unordered_map<const Connectable*, int>& divisors, int outputWidth,
                             int outputHeight, std::unordered_set<const Connectable*>& drawn) {
    std::vector<std::shared_ptr<Connectable>> waiting;
    for (const auto& node : nodes)
        if (node && demand.all.count(node.get()) && !demand.everyTick.count(node.get())) waiting.push_back(node);
    if (waiting.empty()) return;

    // How deep each node stands below the sources (the longest path of cables into it), so that
    // among nodes drawn equally long ago those above go first. A cycle counts once.
    std::unordered_map<const Connectable*, int> depths;
    const auto depthOf = [&](Connectable* node) {
        std::vector<std::pair<Connectable*, bool>> stack{{node, false}};
        while (!stack.empty()) {
            auto [at, expanded] = stack.back();
            stack.pop_back();
            if (expanded) {
                int depth = 0;
                for (const auto& [slot, cable] : at->inputs)
                    if (cable && cable->start)
                        if (auto d = depths.find(cable->start.get()); d != depths.end() && d->second >= 0)
                            depth = std::max(depth, d->second + 1);
                depths[at] = depth;
                continue;
            }
            if (depths.count(at)) continue;
            depths[at] = -1;  // on the way: a cable back to it is not followed
            stack.push_back({at, true});
            for (const auto& [slot, cable] : at->inputs)
                if (cable && cable->start && !depths.count(cable->start.get())) stack.push_back({cable->start.get(), false});
        }
        return depths[node];
    };
    const auto lastTick = [&](const Connectable* node) {
        auto it = drawn_.find(node);
        return it == drawn_.end() || it->second.node.expired() ? uint64_t(0) : it->second.tick;
    };
    struct Waiting {
        std::shared_ptr<Connectable> node;
        uint64_t tick;
        int depth;
    };
    std::vector<Waiting> order;
    order.reserve(waiting.size());
    for (auto& node : waiting) order.push_back({node, lastTick(node.get()), depthOf(node.get())});
    std::sort(order.begin(), order.end(), [](const Waiting& a, const Waiting& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.depth < b.depth;
    });

    // What a turn is expected to cost: its measured cost, else the mean of those measured, else the
    // whole budget (one such turn a tick until it is measured).
    double known = 0;
    int measured = 0;
    for (const auto& [node, entry] : drawn_)
        if (entry.cost >= 0) {
            known += entry.cost;
            ++measured;
        }
    const double unknown = measured > 0 ? known / measured : budget_.budget();
    const auto costOf = [&](const Connectable* node) {
        auto it = drawn_.find(node);
        return it != drawn_.end() && it->second.cost >= 0 ? it->second.cost : unknown;
    };
    // An input whose frame cannot serve a reader drawn from it now: none yet, or smaller than the
    // size planned for it (drawn before at a smaller size, or kept only as a reduced copy).
    const auto serves = [&](Connectable& node) {
        auto frame = node.frame();
        if (!frame || !frame->isAllocated()) return false;
        auto divisor = divisors.find(&node);
        const int d = divisor == divisors.end() || divisor->second <= 0 || divisor->second >= (1 << 30) ? 1 : divisor->second;
        return static_cast<int>(frame->getWidth()) >= std::max(1, outputWidth / d) &&
               static_cast<int>(frame->getHeight()) >= std::max(1, outputHeight / d);
    };
    std::unordered_map<const Connectable*, std::shared_ptr<Connectable>> byPointer;
    for (const auto& node : nodes)
        if (node) byPointer.emplace(node.get(), node);
    // Adds a turn and what it must draw with it; the expected cost of what it added.
    const auto take = [&](const std::shared_ptr<Connectable>& first) {
        double cost = 0;
        std::vector<Connectable*> work{first.get()};
        while (!work.empty()) {
            Connectable* node = work.back();
            work.pop_back();
            if (!drawn.insert(node).second) continue;
            if (auto held = byPointer.find(node); held != byPointer.end()) turns_.emplace(node, held->second);
            cost += costOf(node);
            for (const auto& [slot, cable] : node->inputs)
                if (cable && cable->start && !drawn.count(cable->start.get()) && !serves(*cable->start))
                    work.push_back(cable->start.get());
            // The strands it draws inside its pass.
            auto aux = node->outputs.find(AuxOutputSlot);
            if (aux == node->outputs.end()) continue;
            std::vector<Connectable*> strand;
            for (const auto& cable : aux->second)
                if (cable && cable->end) strand.push_back(cable->end.get());
            std::unordered_set<const Connectable*> visited;
            while (!strand.empty()) {
                Connectable* member = strand.back();
                strand.pop_back();
                if (!visited.insert(member).second) continue;
                if (!drawn.count(member)) work.push_back(member);
                for (const auto& [slot, cables] : member->outputs)
                    for (const auto& cable : cables)
                        if (cable && cable->end && cable->outputSlot == 0 && cable->inputSlot == 0)
                            strand.push_back(cable->end.get());
            }
        }
        return cost;
    };

    double left = budget_.credit();
    int taken = 0;
    for (const Waiting& next : order) {
        if (drawn.count(next.node.get())) continue;  // drawn for a turn before it
        if (fixedTurns_ ? taken >= *fixedTurns_ : left <= 0) break;
        left -= take(next.node);
        ++taken;
    }
    // The walk reaches a turn down the slot-0 cables from its source: the nodes above it on that
    // way, not drawn themselves, hand on what they hold.
    for (const auto& [node, held] : turns_) {
        const Connectable* at = node;
        while (true) {
            auto input = at->inputs.find(0);
            if (input == at->inputs.end() || !input->second || !input->second->start || input->second->outputSlot != 0)
                break;
            Connectable* above = input->second->start.get();
            if (drawn.count(above) || !byPointer.count(above) || !through_.emplace(above, byPointer.at(above)).second)
                break;
            at = above;
        }
    }
    for (const Waiting& node : order) (drawn.count(node.node.get()) ? turnsDrawn_ : turnsWaiting_)++;
    if (turnsWaiting_ > 0)
        lastLeftOut_.store(std::chrono::steady_clock::now().time_since_epoch().count(), std::memory_order_relaxed);
}

std::vector<std::shared_ptr<Connectable>> NodeDemand::idleNodes(std::chrono::steady_clock::duration after) {
    std::vector<std::shared_ptr<Connectable>> idle;
    const auto now = std::chrono::steady_clock::now();
    // Whether the node and everything it reads play (a node below a paused one keeps its picture).
    const auto playing = [](Connectable& node) {
        std::unordered_set<const Connectable*> seen;
        std::vector<Connectable*> work{&node};
        while (!work.empty()) {
            Connectable* at = work.back();
            work.pop_back();
            if (!seen.insert(at).second) continue;
            if (!at->active.load(std::memory_order_relaxed)) return false;
            for (const auto& [slot, cable] : at->inputs)
                if (cable && cable->start) work.push_back(cable->start.get());
        }
        return true;
    };
    for (auto& [pointer, entry] : idle_) {
        if (entry.told || now - entry.since < after) continue;
        entry.told = true;
        auto node = entry.node.lock();
        if (node && playing(*node)) idle.push_back(std::move(node));
    }
    return idle;
}

bool NodeDemand::lendsFrame(Connectable& node) {
    if (node.connectableType() != ConnectableType_Shader || !node.active.load(std::memory_order_relaxed) ||
        node.carriesState())
        return false;
    // Every reader is a node below it on a slot-0 cable, drawn by its walk from the frame it is given.
    for (const auto& [slot, cables] : node.outputs)
        for (const auto& cable : cables)
            if (!cable || !cable->end || cable->outputSlot != 0 || cable->inputSlot != 0 ||
                cable->end->connectableType() != ConnectableType_Shader)
                return false;
    return true;
}

int NodeDemand::keptDivisor(const Connectable& node) const {
    if (!node.active.load(std::memory_order_relaxed)) return 1;
    auto it = kept_.find(&node);
    return it == kept_.end() || it->second.node.expired() ? 1 : it->second.divisor;
}

std::pair<int, int> NodeDemand::frameSize(const Connectable& node, int fullWidth, int fullHeight) const {
    if (!node.active.load(std::memory_order_relaxed)) return {fullWidth, fullHeight};
    auto it = reduced_.find(&node);
    if (it == reduced_.end() || it->second.node.expired()) return {fullWidth, fullHeight};
    const int divisor = it->second.divisor;
    return {std::max(1, fullWidth / divisor), std::max(1, fullHeight / divisor)};
}

bool NodeDemand::isNeeded(const Connectable& node) {
    {
        // Looks given since the plan: the nodes they no longer need are left out from now on.
        std::lock_guard<std::mutex> lock(mutex_);
        if (!plannedNodes_.empty() && looksSerial_ != plannedSerial_) {
            plannedSerial_ = looksSerial_;
            std::vector<std::shared_ptr<Connectable>> nodes;
            nodes.reserve(plannedNodes_.size());
            for (const auto& planned : plannedNodes_)
                if (auto held = planned.lock()) nodes.push_back(std::move(held));
            // Without looks (cleared) every node is needed again: nothing is withdrawn.
            const auto neededNow = looksGiven_ ? demandOf(nodes, plannedReaders_, plannedWidth_, plannedHeight_).all
                                               : std::unordered_set<const Connectable*>{};
            withdrawn_.clear();
            if (looksGiven_)
                for (const auto& held : nodes)
                    if (!neededNow.count(held.get())) withdrawn_.emplace(held.get(), held);
        }
    }
    if (auto it = withdrawn_.find(&node); it != withdrawn_.end() && !it->second.expired()) return false;
    if (unneeded_.empty()) return true;
    auto it = unneeded_.find(&node);
    // An expired reference: the planned node was let go and a new one took its address.
    return it == unneeded_.end() || it->second.expired();
}

bool NodeDemand::leadsToTurn(const Connectable& node) const {
    auto it = through_.find(&node);
    return it != through_.end() && !it->second.expired();
}

void NodeDemand::notePass(const Connectable& node, double seconds) {
    auto it = drawn_.find(&node);
    if (it == drawn_.end() || it->second.node.expired()) return;  // made after the plan: from its next on
    Drawn& entry = it->second;
    // A node drawn twice in a tick (caught up for a mixer) costs both passes.
    if (entry.tick == tick_ && entry.cost >= 0)
        entry.cost += seconds;
    else
        entry.cost = entry.cost < 0 ? seconds : 0.7 * entry.cost + 0.3 * seconds;
    entry.tick = tick_;
    if (auto turn = turns_.find(&node); turn != turns_.end() && !turn->second.expired()) turnSpent_ += seconds;
}

double NodeDemand::turnSecondsLeft() const { return std::max(0.0, budget_.credit() - turnSpent_); }

void NodeDemand::endTick(double workSeconds) { budget_.end(workSeconds, turnSpent_); }

std::vector<std::pair<std::shared_ptr<Connectable>, int>> NodeDemand::framesToShrink() const {
    std::vector<std::pair<std::shared_ptr<Connectable>, int>> shrink;
    const auto tickOf = [&](const Connectable* node) {
        auto it = drawn_.find(node);
        return it == drawn_.end() || it->second.node.expired() ? uint64_t(0) : it->second.tick;
    };
    for (const auto& [pointer, entry] : shrinkable_) {
        auto node = entry.node.lock();
        const uint64_t drawnAt = node ? tickOf(pointer) : 0;
        if (!drawnAt) continue;
        bool read = true;
        for (const auto& [slot, cables] : node->outputs)
            for (const auto& cable : cables)
                if (cable && cable->end && plannedAll_.count(cable->end.get()) && tickOf(cable->end.get()) < drawnAt)
                    read = false;
        if (read) shrink.emplace_back(std::move(node), entry.divisor);
    }
    return shrink;
}

bool NodeDemand::refreshesInTurn() const {
    const int64_t last = lastLeftOut_.load(std::memory_order_relaxed);
    if (last == 0) return false;
    const auto since = std::chrono::steady_clock::now().time_since_epoch() - std::chrono::steady_clock::duration(last);
    return since < std::chrono::seconds(1);
}

// ---------------------------------------------------------------------------------------------
// TurnBudget

double TurnBudget::budget() const {
    if (fixed_) return *fixed_;
    const double work = std::max(work_, 0.0);
    return std::max(TurnShare * work, IdleShare * (FramePeriod - work));
}

double TurnBudget::begin() {
    const double budget = this->budget();
    credit_ = std::min(credit_ + budget, budget);
    return credit_;
}

void TurnBudget::end(double work, double turns) {
    credit_ -= turns;
    const double own = std::clamp(work - turns, 0.0, LongestTick);
    work_ = work_ < 0 ? own : 0.8 * work_ + 0.2 * own;
}
