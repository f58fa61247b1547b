/*
 * Builds the sidebar's lists by asking the browsers part for entries and then dropping those that
 * fail the filters. Flat and grouped lists share one filter step, so favourites and search act
 * alike in both. Generator sources are grouped by their own optional category names, effects by
 * the codes of a fixed table. Results are returned by value, and none are held between calls.
 */
#include "app/widgets/Catalogue.h"

#include <algorithm>
#include <set>

#include "app/widgets/Search.h"
#include "app/client/EditorBrowsers.h"

const std::array<EffectCategory, 7>& effectCategories() {
    static const std::array<EffectCategory, 7> table = {{
        {"All", VLR_SHADER_CATEGORY_ALL},
        {"Basic", VLR_SHADER_CATEGORY_BASIC},
        {"Filter", VLR_SHADER_CATEGORY_FILTER},
        {"Glitch", VLR_SHADER_CATEGORY_GLITCH},
        {"Transform", VLR_SHADER_CATEGORY_TRANSFORM},
        {"Mix", VLR_SHADER_CATEGORY_MIX},
        {"Mask", VLR_SHADER_CATEGORY_MASK},
    }};
    return table;
}

std::string effectCategoryName(int64_t code) {
    for (const auto& category : effectCategories())
        if (category.code == code) return category.name;
    return AllCategory;
}

namespace catalogue {
namespace {

template <class Entry>
std::vector<Entry> keep(std::vector<Entry> list, bool favoritesOnly, const std::string& search) {
    // An entry goes when it fails either test: with favourites only, an unmarked entry is dropped
    // even if its name matches. The rest keep their order.
    std::erase_if(list, [&](const Entry& e) { return (favoritesOnly && !e.isFavorited) || !nameMatches(e.name, search); });
    return list;
}

}  // namespace

std::vector<AvailableShaderInfo> filteredShaders(const EditorBrowsers& browsers, const CatalogueFilters& filters) {
    return keep(browsers.availableShaders(filters.shaderCategory), filters.favoriteShadersOnly, filters.searchText);
}

std::vector<CategoryGroup<AvailableShaderInfo>> shaderCategoryGroups(const EditorBrowsers& browsers,
                                                                     const CatalogueFilters& filters) {
    std::vector<CategoryGroup<AvailableShaderInfo>> groups;
    // The filters' shader category is not consulted here. Each table row except All is asked for
    // in turn, so the sections follow the table's order, and those left empty by the filters are
    // skipped.
    for (const auto& category : effectCategories()) {
        if (category.code == VLR_SHADER_CATEGORY_ALL) continue;
        auto items = keep(browsers.availableShaders(category.code), filters.favoriteShadersOnly, filters.searchText);
        if (!items.empty()) groups.push_back({category.name, std::move(items)});
    }
    return groups;
}

std::vector<std::string> sourceCategories(const std::vector<AvailableShaderInfo>& sources) {
    std::set<std::string> distinct;  // ordered by character codes
    // A source without a category adds no name, so it has no section in the grouped list, though
    // the flat list can still show it under All.
    for (const auto& source : sources)
        if (source.category) distinct.insert(*source.category);
    return {distinct.begin(), distinct.end()};
}

std::vector<std::string> sourceMenu(const EditorBrowsers& browsers) {
    std::vector<std::string> menu = {AllCategory, InputSection};
    for (auto& category : sourceCategories(browsers.availableShaderSources())) menu.push_back(std::move(category));
    return menu;
}

std::vector<AvailableShaderInfo> filteredSources(const EditorBrowsers& browsers, const CatalogueFilters& filters) {
    auto list = browsers.availableShaderSources();
    // The category is optional, and an empty optional differs from every string, so a source
    // without one is dropped as soon as a category other than All is chosen.
    if (filters.sourceCategory != AllCategory)
        std::erase_if(list, [&](const AvailableShaderInfo& e) { return e.category != filters.sourceCategory; });
    return keep(std::move(list), filters.favoriteSourcesOnly, filters.searchText);
}

std::vector<CategoryGroup<AvailableShaderInfo>> sourceCategoryGroups(const EditorBrowsers& browsers,
                                                                     const CatalogueFilters& filters) {
    // Read once, so that the category names and the entries sorted under them come from the same
    // list.
    const auto sources = browsers.availableShaderSources();
    std::vector<CategoryGroup<AvailableShaderInfo>> groups;
    for (const auto& category : sourceCategories(sources)) {
        std::vector<AvailableShaderInfo> items;
        for (const auto& source : sources)
            if (source.category == category) items.push_back(source);
        items = keep(std::move(items), filters.favoriteSourcesOnly, filters.searchText);
        if (!items.empty()) groups.push_back({category, std::move(items)});
    }
    return groups;
}

std::vector<AvailableNonShaderSourceInfo> filteredNonShaderSources(const EditorBrowsers& browsers,
                                                                   const CatalogueFilters& filters) {
    // Neither the search nor the category filter applies to the other sources.
    return keep(browsers.availableNonShaderSources(), filters.favoriteSourcesOnly, std::string());
}

}  // namespace catalogue
