#include "engine/nodes/NodeDemand.h"

#include <algorithm>
#include <unordered_set>

#include "engine/nodes/Connectable.h"
#include "engine/nodes/Connection.h"
#include "engine/nodes/FeedbackSource.h"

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
        auto [it, fresh] = byNode.try_emplace(node, Look{node, look.width, look.height, look.waits});
        if (fresh) continue;
        // The larger look; 0 x 0 stands for the full size, which wins. A look that does not wait wins
        // over one that does.
        Look& kept = it->second;
        const bool full = (kept.width == 0 && kept.height == 0) || (look.width == 0 && look.height == 0);
        kept.width = full ? 0 : std::max(kept.width, look.width);
        kept.height = full ? 0 : std::max(kept.height, look.height);
        kept.waits = kept.waits && look.waits;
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

std::unordered_set<const Connectable*> NodeDemand::neededNodes(const std::vector<std::shared_ptr<Connectable>>& nodes,
                                                               const std::vector<std::string>& readers,
                                                               std::unordered_set<const Connectable*>* readFullOut) const {
    std::unordered_map<std::string, Connectable*> byId;
    byId.reserve(nodes.size());
    for (const auto& node : nodes)
        if (node) byId.emplace(node->id(), node.get());
    std::unordered_set<const Connectable*> needed;
    std::vector<Connectable*> work;
    const auto need = [&](Connectable* node) {
        if (node && needed.insert(node).second) work.push_back(node);
    };
    const auto needId = [&](const std::string& id) {
        auto it = byId.find(id);
        if (it != byId.end()) need(it->second);
    };

    // What is shown, read by the engine, read by a feedback effect, or keeps state of its own.
    // The engine's own reads and the strands a node draws inside its pass take the full picture.
    std::unordered_set<const Connectable*> readFull;
    const auto needFull = [&](const std::string& id) {
        auto it = byId.find(id);
        if (it == byId.end()) return;
        need(it->second);
        readFull.insert(it->second);
    };
    for (const auto& [id, look] : looks_)
        if (!look.waits) needId(id);
    for (const auto& id : readers) needFull(id);
    for (const auto& [key, ring] : FeedbackSourceService::getInstance()->assignments)
        if (ring) needFull(ring->id);
    for (const auto& [id, node] : byId)
        if (node->carriesState()) need(node);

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
            readFull.insert(member);
            for (const auto& [slot, cables] : member->outputs)
                for (const auto& cable : cables)
                    if (cable && cable->end && cable->outputSlot == 0 && cable->inputSlot == 0)
                        strand.push_back(cable->end.get());
        }
    }

    if (readFullOut) *readFullOut = std::move(readFull);
    return needed;
}

void NodeDemand::plan(const std::vector<std::shared_ptr<Connectable>>& nodes, const std::vector<std::string>& readers,
                      int outputWidth, int outputHeight) {
    unneeded_.clear();
    reduced_.clear();
    kept_.clear();
    withdrawn_.clear();
    plannedNodes_.clear();
    plannedReaders_.clear();
    if (!skipping()) return idle_.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    if (!looksGiven_) return idle_.clear();  // nobody said what is shown: everything is drawn
    plannedSerial_ = looksSerial_;
    plannedNodes_.assign(nodes.begin(), nodes.end());
    plannedReaders_ = readers;
    std::unordered_set<const Connectable*> readFull;
    const std::unordered_set<const Connectable*> needed = neededNodes(nodes, readers, &readFull);
    std::vector<Connectable*> work;

    for (const auto& node : nodes)
        if (node && !needed.count(node.get())) unneeded_.emplace(node.get(), node);
    const auto now = std::chrono::steady_clock::now();
    // Idle: left out and not shown at all (a card on a canvas being panned still shows its picture).
    // A node needed or shown again, or let go (a new node may have taken its address), starts
    // afresh.
    std::erase_if(idle_, [&](const auto& entry) {
        auto node = entry.second.node.lock();
        return !node || !unneeded_.count(entry.first) || looks_.count(node->id());
    });
    for (const auto& node : nodes)
        if (node && unneeded_.count(node.get()) && !looks_.count(node->id()))
            idle_.try_emplace(node.get(), Idle{node, now});

    // The size each needed node draws at, as the power of two the output size is divided by: the
    // largest its own looks and its needed readers ask for. A node read whole (the engine's reads,
    // strands, feedback rings), shown large, keeping state, paused (its picture is drawn whole in
    // the tick that finds it so) or of a kind that draws only at full size asks for the full size,
    // and so does every node it reads, down the graph, before any of them is drawn.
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
        // Drawn whole: a node seen only small and read only by the walk below it keeps a reduced
        // copy of its picture in place of its frame.
        auto look = looks_.find(node->id());
        if (it->second != 1 || look == looks_.end() || readFull.count(node.get()) || !lendsFrame(*node)) continue;
        const int kept = reduction(outputWidth, outputHeight, look->second.width, look->second.height);
        if (kept > 1) kept_.emplace(node.get(), Reduced{node, kept});
    }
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
            const auto neededNow = looksGiven_ ? neededNodes(nodes, plannedReaders_, nullptr)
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
