#pragma once
// What the sidebar's Effects and Sources tabs list: the effect categories, the lists filtered by
// favourites, category and search, grouped into sections, and the sources' categories. Each list
// asks the engine (through the browsers part) afresh; the sidebar keeps the result until one of
// its inputs changes. Plain functions: tests call them without drawing.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/client/Mirrors.h"

class EditorBrowsers;

struct EffectCategory {
    const char* name;
    int64_t code;  // VLR_SHADER_CATEGORY_*
};
// "All", "Basic", "Filter", "Glitch", "Transform", "Mix", "Mask", in the order the user sees them.
const std::array<EffectCategory, 7>& effectCategories();
// The category's name ("All" for a code the table lacks).
std::string effectCategoryName(int64_t code);

template <class Entry>
struct CategoryGroup {
    std::string name;
    std::vector<Entry> items;
};

inline constexpr const char* AllCategory = "All";
inline constexpr const char* InputSection = "Input";

// The sidebar's inputs of the lists.
struct CatalogueFilters {
    std::string searchText;
    int64_t shaderCategory = VLR_SHADER_CATEGORY_ALL;
    std::string sourceCategory = AllCategory;
    bool favoriteShadersOnly = false;
    bool favoriteSourcesOnly = false;
    bool operator==(const CatalogueFilters&) const = default;
};

namespace catalogue {

std::vector<AvailableShaderInfo> filteredShaders(const EditorBrowsers& browsers, const CatalogueFilters& filters);
std::vector<CategoryGroup<AvailableShaderInfo>> shaderCategoryGroups(const EditorBrowsers& browsers,
                                                                     const CatalogueFilters& filters);
// The distinct categories of the generator sources, sorted by character codes (capitals first).
std::vector<std::string> sourceCategories(const std::vector<AvailableShaderInfo>& sources);
// The Sources menu: "All", "Input", then the sorted categories.
std::vector<std::string> sourceMenu(const EditorBrowsers& browsers);
std::vector<AvailableShaderInfo> filteredSources(const EditorBrowsers& browsers, const CatalogueFilters& filters);
std::vector<CategoryGroup<AvailableShaderInfo>> sourceCategoryGroups(const EditorBrowsers& browsers,
                                                                     const CatalogueFilters& filters);
std::vector<AvailableNonShaderSourceInfo> filteredNonShaderSources(const EditorBrowsers& browsers,
                                                                   const CatalogueFilters& filters);
// The key of an other source's favourite: 1000 + its source type.
inline int64_t otherSourceFavoriteKey(int64_t sourceType) { return 1000 + sourceType; }

}  // namespace catalogue
