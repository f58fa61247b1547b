// The picker grid and the texture and icon pickers.
#include "engine/tilebrowser/Pickers.h"

#include <imgui.h>

#include <algorithm>
#include <map>
#include <numeric>

#include "engine/model/Identifiers.h"
#include "engine/model/Parameter.h"
#include "engine/persistence/IconLibrary.h"
#include "engine/tilebrowser/CommonViews.h"
#include "engine/tilebrowser/UiContext.h"

ParameterTileItem::ParameterTileItem(std::string title, std::uint64_t texture)
    : title(std::move(title)), texture(texture) {}

ParameterTileItem::ParameterTileItem(std::string title, std::uint64_t texture, std::string category)
    : title(std::move(title)), category(std::move(category)), texture(texture) {}

namespace CommonViews {

namespace {

// Side of the square cell. Picture, button and row stepping in PickerGrid() share it, so that a
// button covers its picture exactly.
constexpr float CellSize = 75.0f;

ImTextureID textureId(std::uint64_t texture) {
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture));
}

// The stored index may not fit the current list, for example after the library has become shorter,
// so it is checked on both sides before the access.
std::string nameAt(const std::vector<std::shared_ptr<ParameterTileItem>>& items, int index) {
    if (index < 0 || index >= static_cast<int>(items.size())) return "";
    return items[static_cast<size_t>(index)]->title;
}

// The open state of each parameter's picker window, by paramId.
bool pickerWindow(std::map<std::string, bool>& windows, const std::shared_ptr<Parameter>& parameter,
                  const std::vector<std::shared_ptr<ParameterTileItem>>& items, const char* caption,
                  ImGuiWindowFlags flags, bool drawWhenHidden) {
    // The first lookup inserts false, so a picker starts closed. The reference points into the
    // caller's static map, which is how a toggle survives to the next frame.
    bool& open = windows[parameter->paramId];
    ImGui::Text("%s", caption);
    ImGui::SameLine();
    // The button's label is the chosen item's name, so two parameters with the same choice would
    // share one ImGui id without this scope.
    ImGui::PushID(parameter->paramId.c_str());
    if (ImGui::Button(nameAt(items, parameter->intValue).c_str(), ImVec2(0, 0))) {
        open = !open;
        // Set just on the frame that opens the window and used by the Begin() below in that same
        // frame. Later frames leave the size alone.
        if (open) ImGui::SetNextWindowSize(ImVec2(400, 300));
    }
    ImGui::PopID();
    bool picked = false;
    if (open) {
        ImGui::SameLine();
        // Placed anew each frame, so the window follows its button when the surrounding layout
        // moves or scrolls.
        ImGui::SetNextWindowPos(ImGui::GetCursorScreenPos(), ImGuiCond_Always, ImVec2(0, 0));
        // One window per parameter, even where parameters of one name sit on several nodes.
        const std::string window = formatString("##%s_%s", parameter->name.c_str(), parameter->paramId.c_str());
        // Begin() returns false when the window is collapsed or fully clipped, yet End() must
        // still be called. Hence the test guards the grid alone.
        const bool visible = ImGui::Begin(window.c_str(), nullptr, flags);
        if (visible || drawWhenHidden) picked = PickerGrid(items, parameter, false);
        ImGui::End();
        ImGui::NewLine();
    }
    return picked;
}

}  // namespace

// Draws the items in category order while reporting positions in the caller's order. Entries must
// not be null, as neither the sort nor the loop checks them.
bool PickerGrid(const std::vector<std::shared_ptr<ParameterTileItem>>& items,
                const std::shared_ptr<Parameter>& parameter, bool showLabels) {
    const float available = ImGui::GetContentRegionAvail().x;
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // Grouped by category, keeping the caller's order inside a group; a press reports the item's
    // index in the caller's list, which is what the caller reads back.
    std::vector<size_t> order(items.size());
    // Sorting indices leaves `items` untouched. Categories B, A, B give the order 1, 0, 2, so a
    // press on the first cell drawn stores 1.
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return items[a]->category < items[b]->category; });

    // Starts empty, so items without a category, which sort to the front, get no subtitle.
    std::string previousCategory;
    bool result = false;
    for (size_t position = 0; position < order.size(); ++position) {
        const size_t index = order[position];
        const ParameterTileItem& item = *items[index];
        if (item.category != previousCategory) {
            Subtitle(item.category, true);
            previousCategory = item.category;
        }
        const float x0 = ImGui::GetCursorPosX();
        // The picture goes down first and the cursor returns to x0, so the button lands on top of
        // it. Without a texture the button stands alone.
        if (item.texture != 0) {
            ImGui::Image(textureId(item.texture), ImVec2(CellSize, CellSize), ImVec2(0, 0), ImVec2(1, 1),
                         ImVec4(1, 1, 1, 1), ImVec4(0, 0, 0, 0));
            ImGui::SameLine();
            ImGui::SetCursorPosX(x0);
        }
        ImGui::PushFont(UiFonts::current().small);
        // Items of one title (icons of one file name in two folders) must stay apart.
        ImGui::PushID(static_cast<int>(index));
        // ImGui hides what follows "##" but still uses it for the id.
        const std::string label = showLabels ? item.title : "##" + item.title;
        if (ImGui::Button(label.c_str(), ImVec2(CellSize, CellSize))) {
            parameter->setIntValue(static_cast<int>(index));
            // The loop carries on after a press, so the rest of the grid is still drawn in this
            // frame.
            result = true;
        }
        ImGui::PopID();
        ImGui::PopFont();
        ImGui::SameLine();
        ImGui::SetCursorPosX(x0);
        ImGui::SetItemAllowOverlap();
        // The next cell stays in this row while its left edge lies below `available`. With a
        // spacing of 8 and x0 at 91 that edge is 91 + 8 + 75 = 174. The last item ends its row in
        // any case.
        if (position + 1 < order.size() && x0 + spacing + CellSize < available) {
            ImGui::SameLine();
            ImGui::SetCursorPosX(x0 + CellSize + spacing);
        } else {
            ImGui::NewLine();
        }
    }
    ImGui::NewLine();
    return result;
}

// The list is rebuilt on every call, even with the window closed, because the button needs the
// current item's name. An unset shaderTextures callback leaves the list empty.
bool TexturePicker(const std::shared_ptr<Parameter>& parameter) {
    static std::map<std::string, bool> windows;
    const UiInputs& inputs = UiContext::currentInputs();
    std::vector<std::shared_ptr<ParameterTileItem>> items;
    if (inputs.shaderTextures)
        for (const PictureEntry& entry : inputs.shaderTextures())
            items.push_back(std::make_shared<ParameterTileItem>(entry.name, entry.texture));
    return pickerWindow(windows, parameter, items, "Current Texture: ",
                        ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                            ImGuiWindowFlags_NoCollapse,
                        false);
}

// Has its own map of open windows, apart from the one in TexturePicker(). Items carry the icon's
// category, so this grid shows subtitles.
bool IconPicker(const std::shared_ptr<Parameter>& parameter) {
    static std::map<std::string, bool> windows;
    const UiInputs& inputs = UiContext::currentInputs();
    std::vector<std::shared_ptr<ParameterTileItem>> items;
    for (const std::shared_ptr<Icon>& icon : IconLibrary::getInstance()->icons) {
        // Without a pictureTexture callback the texture is 0 and the grid falls back to plain
        // buttons.
        const std::uint64_t texture = inputs.pictureTexture ? inputs.pictureTexture(icon->previewPath) : 0;
        items.push_back(std::make_shared<ParameterTileItem>(icon->name, texture, icon->category));
    }
    return pickerWindow(windows, parameter, items, "Current Icon: ", 0, true);
}

}  // namespace CommonViews
