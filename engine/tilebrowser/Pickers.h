#pragma once
// Pickers that choose an entry of a picture library by its picture: the grid of picture buttons and
// the texture and icon pickers built on it. The chosen entry's index in the library's list is
// written into the parameter (value, intValue and boolValue together).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Parameter;

// One choice shown in a picker grid.
struct ParameterTileItem {
    ParameterTileItem(std::string title, std::uint64_t texture);
    ParameterTileItem(std::string title, std::uint64_t texture, std::string category);
    virtual ~ParameterTileItem() = default;

    std::string title;     // the item's name in its library
    std::string category;  // grouping text; empty for none
    std::uint64_t texture = 0;  // GL texture name of its picture, 0 for none
};

namespace CommonViews {

// A wrapping grid of 75 x 75 picture buttons grouped by category (a subtitle before each group).
// A press writes the item's index in `items` into the parameter and returns true.
bool PickerGrid(const std::vector<std::shared_ptr<ParameterTileItem>>& items,
                const std::shared_ptr<Parameter>& parameter, bool showLabels);
// The current choice's name on a button that opens and closes a grid window beside it.
bool TexturePicker(const std::shared_ptr<Parameter>& parameter);
bool IconPicker(const std::shared_ptr<Parameter>& parameter);

}  // namespace CommonViews
