#pragma once
// The in-engine interface's state that the rest of the engine touches: the node layout store. For
// a node id it may hold the position where the interface placed the node; saving a graph prefers
// that position, and removing a node drops its layout from the interface's marked set.
#include <map>
#include <memory>
#include <set>
#include <string>

struct NodeLayout {
    float x = 0.0f;
    float y = 0.0f;
};

class UiLayoutState {
public:
    // Made on first use and never destroyed. Engine thread only.
    static UiLayoutState* getInstance();

    // The layout stored under the id, or empty (also for an entry holding an empty reference).
    std::shared_ptr<NodeLayout> nodeLayoutForId(const std::string& id) const;
    // Drops the layout of the node with that id from the marked set, when it has one there.
    void forgetNode(const std::string& nodeId);

    std::map<std::string, std::shared_ptr<NodeLayout>> nodeLayouts;
    std::set<std::shared_ptr<NodeLayout>> markedNodeLayouts;

private:
    UiLayoutState() = default;
};
