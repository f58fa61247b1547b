/*
 * Finds node layouts by id and unmarks those of removed nodes, leaving their entries in
 * nodeLayouts.
 */
#include "engine/tilebrowser/UiLayoutState.h"

UiLayoutState* UiLayoutState::getInstance() {
    static UiLayoutState* instance = new UiLayoutState();
    return instance;
}

std::shared_ptr<NodeLayout> UiLayoutState::nodeLayoutForId(const std::string& id) const {
    auto it = nodeLayouts.find(id);
    return it == nodeLayouts.end() ? nullptr : it->second;
}

void UiLayoutState::forgetNode(const std::string& nodeId) {
    auto layout = nodeLayoutForId(nodeId);
    // The set compares pointers, so an equal position in another object stays marked.
    if (layout) markedNodeLayouts.erase(layout);
}
