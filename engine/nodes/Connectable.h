#pragma once
// The abstract node of the graph. Every shader and every video source is one: it holds its cable
// ends (input connections by slot, output connections by slot), the user's active and bypassed
// flags, and a counter that moves whenever its output picture is rewritten.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class Connection;
class Settings;
class VideoSourceSettings;
class ofFbo;

// 0: a video source, 1: a shader.
enum ConnectableType : int {
    ConnectableType_Source = 0,
    ConnectableType_Shader = 1,
};

// The auxiliary output slot (feedback and mask effects); ordinary cables leave slot 0.
inline constexpr int AuxOutputSlot = 10;

// A frame buffer that is present, allocated and has a texture: one that can be drawn or bound.
bool drawableFrame(const std::shared_ptr<ofFbo>& fbo);

class Connectable : public std::enable_shared_from_this<Connectable> {
public:
    using VisitedSet = std::set<std::shared_ptr<Connectable>>;

    virtual ~Connectable();

    virtual std::string id() = 0;
    virtual std::string name() = 0;
    virtual std::shared_ptr<Settings> settings() = 0;
    virtual std::shared_ptr<ofFbo> inputFrame() = 0;
    virtual int inputCount() = 0;
    // The input pins (slots 0 to the count - 1) the node shows with cables in these slots: its
    // inputCount() for the kinds whose pins do not follow their cables. A load asks it for a
    // document's cables before it plugs any in.
    virtual int inputCountWith(const std::set<int>& slots) {
        (void)slots;
        return inputCount();
    }
    virtual void drawSettings() = 0;
    virtual void drawOptionalSettings() = 0;
    virtual std::shared_ptr<VideoSourceSettings> sourceSettings() = 0;
    virtual std::shared_ptr<ofFbo> frame() = 0;
    virtual ConnectableType connectableType() = 0;
    // True for kinds whose picture depends on the passes before it (feedback, simulations, movies,
    // clocks and counters advanced by each pass): their pass runs every tick, shown or not.
    virtual bool carriesState() { return false; }
    // True for kinds whose pass draws the same picture, scaled, into a frame smaller than the
    // output (a node shown only small may then draw reduced; see NodeDemand).
    virtual bool mayDrawReduced() { return false; }
    // True while the node's frame holds a picture its last pass drew reduced.
    virtual bool drawnReduced() { return false; }

    // Depth-first search upstream through the input connections, lowest slot first. The visited
    // set (empty from the caller) ends cycles. The node must be owned by a shared_ptr.
    bool hasUpstreamOfType(int type, VisitedSet& visited);
    std::shared_ptr<Connectable> findUpstreamOfType(int type, VisitedSet& visited);
    bool hasUpstreamOfType(int type);
    std::shared_ptr<Connectable> findUpstreamOfType(int type);

    // The input slots that hold a cable.
    std::set<int> connectedSlots() const;
    // True when the output slot has at least one cable.
    bool hasOutputConnections(int slot) const;
    // The end node of the first cable of an output slot; empty when the slot has none.
    std::shared_ptr<Connectable> firstOutputTarget(int slot) const;
    // The start node of the cable into an input slot; empty when the slot has none.
    std::shared_ptr<Connectable> inputSource(int slot) const;
    // That start node's output when it is drawable (below); empty otherwise.
    std::shared_ptr<ofFbo> drawableInputFrame(int slot) const;

    // The node an auxiliary strand starting at this node ends at: from node to node, the first
    // cable of the lowest output slot that has cables, until a node without any. The walk stops
    // before a node it met already or `avoid`, and after `maxSteps` nodes; `looped` then tells.
    std::shared_ptr<Connectable> lastAlongFirstOutputs(const Connectable* avoid, bool& looped, int maxSteps = 256);

    // Input connections by ascending slot, then output connections by ascending slot, each slot's
    // cables in the order they were made.
    std::vector<std::shared_ptr<Connection>> connections() const;

    std::map<int, std::shared_ptr<Connection>> inputs;
    std::map<int, std::vector<std::shared_ptr<Connection>>> outputs;
    uint64_t frameCounter = 0;
    // Written from the front end's thread, read by the engine thread.
    std::atomic<bool> active{true};
    std::atomic<bool> bypassed{false};
};
