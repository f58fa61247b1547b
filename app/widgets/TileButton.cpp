/*
 * Places an invisible ImGui button over the tile first and paints second, because the opacity
 * depends on whether that button is held or dragged. The caller's painting runs inside a draw
 * group closed with that opacity, and the rectangle is recorded whether or not the tile is
 * enabled.
 */
#include "app/widgets/TileButton.h"

#include <imgui.h>

#include <algorithm>

#include "app/design/DragPayload.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Draw.h"

TileButtonResult tileButton(const std::string& id, const std::string& text, ui::Vec2 size,
                            const std::function<void(ui::Vec2)>& draw, const std::optional<std::string>& payload,
                            const std::string& dragLabel, bool enabled) {
    TileButtonResult result;
    const ImVec2 min = ImGui::GetCursorScreenPos();
    // ImGui's InvisibleButton asserts on a zero size, so each side is at least one point.
    const ImVec2 extent(std::max(1.f, size.x), std::max(1.f, size.y));
    ImGui::PushID(id.c_str());
    bool held = false;
    if (enabled) {
        result.clicked = ImGui::InvisibleButton("##tile", extent);
        result.hovered = ImGui::IsItemHovered();
        held = ImGui::IsItemActive() && ImGui::IsMouseDown(0);
        if (payload && ImGui::BeginDragDropSource()) {
            ds::offerDragPayload(*payload);
            ImGui::TextUnformatted(dragLabel.empty() ? payload->c_str() : dragLabel.c_str());
            ImGui::EndDragDropSource();
            result.dragging = true;
            // A drag is not also a click, even when the button reports one.
            result.clicked = false;
        }
    } else {
        ImGui::Dummy(extent);
    }
    ImDrawList* list = ImGui::GetWindowDrawList();
    ui::draw::Group group(list);
    if (draw) draw(ui::Vec2{min.x, min.y});
    group.end(held && !result.dragging ? 0.6f : 1.f, 1.f, min);
    ui::ControlTable::shared().record(id, ui::Rect{min.x, min.y, extent.x, extent.y}, text, enabled);
    ImGui::PopID();
    return result;
}
