/*
 * Answers questions about the graph by following the cables in a node's two slot maps, and changes
 * neither map. Upstream searches recurse from input to input with one shared visited set, while
 * the downstream walk loops along first cables and reports whether it was cut short. Slot lookups
 * accept a missing entry or an empty connection pointer and answer with an empty result.
 */
#include "engine/nodes/Connectable.h"

#include "engine/nodes/Connection.h"
#include "platform/kit/ofFbo.h"

Connectable::~Connectable() = default;

std::shared_ptr<Connectable> Connectable::findUpstreamOfType(int type, VisitedSet& visited) {
    auto self = shared_from_this();
    // Marks this node before its inputs are followed, so a cycle leading back here returns empty
    // instead of recursing forever, and a node reached by two paths is searched once.
    if (!visited.insert(self).second) return nullptr;
    for (const auto& [slot, connection] : inputs) {
        if (!connection || !connection->start) continue;
        const auto& start = connection->start;
        // The type is tested before the visited set is consulted, so a node in a cycle can be
        // returned as its own upstream.
        if (static_cast<int>(start->connectableType()) == type) return start;
        if (auto found = start->findUpstreamOfType(type, visited)) return found;
    }
    return nullptr;
}

bool Connectable::hasUpstreamOfType(int type, VisitedSet& visited) {
    return findUpstreamOfType(type, visited) != nullptr;
}

bool Connectable::hasUpstreamOfType(int type) {
    VisitedSet visited;
    return hasUpstreamOfType(type, visited);
}

std::shared_ptr<Connectable> Connectable::findUpstreamOfType(int type) {
    VisitedSet visited;
    return findUpstreamOfType(type, visited);
}

std::set<int> Connectable::connectedSlots() const {
    std::set<int> slots;
    for (const auto& [slot, connection] : inputs) slots.insert(slot);
    return slots;
}

bool Connectable::hasOutputConnections(int slot) const {
    auto it = outputs.find(slot);
    return it != outputs.end() && !it->second.empty();
}

std::shared_ptr<Connectable> Connectable::firstOutputTarget(int slot) const {
    auto it = outputs.find(slot);
    if (it == outputs.end() || it->second.empty() || !it->second.front()) return nullptr;
    return it->second.front()->end;
}

std::shared_ptr<Connectable> Connectable::inputSource(int slot) const {
    auto it = inputs.find(slot);
    return it != inputs.end() && it->second ? it->second->start : nullptr;
}

bool drawableFrame(const std::shared_ptr<ofFbo>& fbo) {
    return fbo && fbo->isAllocated() && fbo->getTexture().getId() != 0;
}

std::shared_ptr<ofFbo> Connectable::drawableInputFrame(int slot) const {
    auto start = inputSource(slot);
    auto frame = start ? start->frame() : nullptr;
    return drawableFrame(frame) ? frame : nullptr;
}

std::shared_ptr<Connectable> Connectable::lastAlongFirstOutputs(const Connectable* avoid, bool& looped, int maxSteps) {
    looped = false;
    std::shared_ptr<Connectable> last = shared_from_this();
    std::set<const Connectable*> met{last.get()};
    // With maxSteps 2, a strand A, B, C, D gives C with looped true; a strand ending at C gives C
    // with looped false, because the missing next node is noticed before the limit.
    for (int step = 0;; ++step) {
        std::shared_ptr<Connectable> next;
        for (const auto& [slot, list] : last->outputs) {
            if (list.empty()) continue;
            if (list.front()) next = list.front()->end;
            // Leaves the loop even when the first cable is an empty pointer: higher slots are not
            // tried.
            break;
        }
        if (!next) return last;
        if (step >= maxSteps || next.get() == avoid || !met.insert(next.get()).second) {
            looped = true;
            return last;
        }
        last = next;
    }
}

std::vector<std::shared_ptr<Connection>> Connectable::connections() const {
    std::vector<std::shared_ptr<Connection>> result;
    for (const auto& [slot, connection] : inputs) result.push_back(connection);
    for (const auto& [slot, list] : outputs) result.insert(result.end(), list.begin(), list.end());
    return result;
}
