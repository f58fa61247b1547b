#include "engine/tilebrowser/UiLayoutState.h"

#include "engine/graph/Connectable.h"

UiLayoutState* UiLayoutState::getInstance() {
    static UiLayoutState* instance = new UiLayoutState();
    return instance;
}

std::shared_ptr<NodeLayout> UiLayoutState::nodeLayoutForId(const std::string& id) const {
    auto it = nodeLayouts.find(id);
    return it == nodeLayouts.end() ? nullptr : it->second;
}

void UiLayoutState::forgetNode(const std::shared_ptr<Connectable>& node) {
    if (!node) return;
    auto layout = nodeLayoutForId(node->id());
    if (layout) markedNodeLayouts.erase(layout);
}
