/*
 * Draws the editor's sidebar: a tab bar, and below it either the catalogue of sources or effects
 * or the view of the chosen tab. The active tab lives in the browsers model, while search,
 * category, favourites and folded sections are fields here. For the catalogue these fields pass
 * through catalogueSections, which filters and groups the entries, into drawCatalogue, which lays
 * them out as a grid of tiles. The tab bar and the toolbar take the remaining area by reference
 * and cut off what they used, so their order is the layout from top to bottom.
 */
#include "app/browsers/SidebarBrowser.h"

#include <imgui.h>

#include <algorithm>

#include "app/browsers/LibrarySidebar.h"
#include "app/browsers/OscillatorsSidebar.h"
#include "app/browsers/StrandsSidebar.h"
#include "app/widgets/TileGrid.h"
#include "app/browsers/BrowserControls.h"
#include "app/client/EditorGraph.h"
#include "app/client/TextureProvider.h"
#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "app/client/BrowserPreviewManager.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Symbols.h"

namespace {
constexpr const char* LivePreviewKey = "sidebarLivePreview";
constexpr float ToolbarIcon = 12, HeaderHeight = 21;
}  // namespace

const std::vector<SidebarBrowserView::TabRow>& SidebarBrowserView::tabs() {
    static const std::vector<TabRow> rows = {
        {Tab::sources, "video", "Sources"},
        {Tab::shaders, "sparkles", "Effects"},
        {Tab::oscillators, "waveform.path", "Osc"},
        {Tab::library, "books.vertical", "Library"},
        {Tab::strands, "rectangle.stack", "Strands"},
    };
    return rows;
}

const char* SidebarBrowserView::tabLabel(Tab tab) {
    for (const auto& row : tabs())
        if (row.tab == tab) return row.label;
    return "";
}

// Live preview counts as on until the user has stored a choice.
SidebarBrowserView::SidebarBrowserView(const ui::UserDefaults& defaults)
    : livePreview(defaults.boolForKey(LivePreviewKey, true)) {}

// Stands here, where the headers of the tabs' views are included, because destroying a unique_ptr
// needs the complete type.
SidebarBrowserView::~SidebarBrowserView() = default;

// ---------------------------------------------------------------------------------------------
// The toolbar's actions

void SidebarBrowserView::toggleSearch() {
    // Closing drops the text as well, since catalogueSections filters by it whether or not the row
    // shows. Opening asks for the keyboard focus, which is handed to the search row when that is
    // drawn.
    searchVisible = !searchVisible;
    if (searchVisible)
        focusSearch_.request();
    else
        searchText.clear();
}

void SidebarBrowserView::clearSearch() {
    searchText.clear();
    searchVisible = false;
}

// Effects have a flag of their own; every other tab would answer with the sources' flag, though
// draw shows the toolbar for those two tabs alone.
bool SidebarBrowserView::favoritesOnly(Tab tab) const {
    return tab == Tab::shaders ? showFavoriteShadersOnly : showFavoriteSourcesOnly;
}

void SidebarBrowserView::toggleFavoritesOnly(Tab tab) {
    bool& flag = tab == Tab::shaders ? showFavoriteShadersOnly : showFavoriteSourcesOnly;
    flag = !flag;
}

void SidebarBrowserView::setLivePreview(ViewContext& context, bool on) {
    livePreview = on;
    context.defaults.setBool(LivePreviewKey, on);
}

// erase returns how many names it removed: 1 means the section was folded and is now open, 0 that
// it was open and has to be added.
void SidebarBrowserView::toggleSection(const std::string& name) {
    if (!collapsedSections.erase(name)) collapsedSections.insert(name);
}

// otherKind is tested first, because such an entry comes with isSource true as well but is stored
// under a key made from its type.
void SidebarBrowserView::toggleFavorite(ViewContext& context, int64_t type, bool isSource, bool otherKind) {
    // The catalogues are read again once the engine has the change; the sections follow them.
    if (otherKind)
        context.browsers.toggleFavoriteSourceType(catalogue::otherSourceFavoriteKey(type));
    else if (isSource)
        context.browsers.toggleFavoriteSourceType(type);
    else
        context.browsers.toggleFavoriteShaderType(type);
}

// The selected node's id if it is a source. No selection, a selected id no longer in the graph,
// and a node of another kind all give nullopt.
std::optional<std::string> SidebarBrowserView::refreshSource(const ViewContext& context) {
    const auto selected = context.graph.selectedNodeId();
    if (!selected) return std::nullopt;
    const NodeModel* node = context.graph.findNode(*selected);
    if (!node || !node->isSource()) return std::nullopt;
    return node->id;
}

void SidebarBrowserView::refreshPreviews(ViewContext& context) {
    context.previews.attach(context.browsers, context.textures);
    context.previews.refreshPreviews(refreshSource(context));
}

std::string SidebarBrowserView::categoryLabel(Tab tab) const {
    return tab == Tab::shaders ? effectCategoryName(selectedShaderCategory) : selectedSourceCategory;
}

std::vector<std::string> SidebarBrowserView::categoryItems(const ViewContext& context, Tab tab) const {
    if (tab == Tab::shaders) {
        std::vector<std::string> items;
        for (const auto& category : effectCategories()) items.push_back(category.name);
        return items;
    }
    return catalogue::sourceMenu(context.browsers);
}

// The way back from a menu name to the stored choice. An effect name that matches no category
// leaves the choice as it was.
void SidebarBrowserView::chooseCategory(Tab tab, const std::string& item) {
    if (tab == Tab::shaders) {
        for (const auto& category : effectCategories())
            if (item == category.name) selectedShaderCategory = category.code;
    } else {
        selectedSourceCategory = item;
    }
}

std::vector<std::pair<int64_t, bool>> SidebarBrowserView::kindsOnScreen() {
    std::vector<std::pair<int64_t, bool>> kinds;
    tiles_.forEach([&](int64_t, SidebarTileView& tile) { kinds.emplace_back(tile.shaderTypeRaw(), tile.isSource()); });
    return kinds;
}

// ---------------------------------------------------------------------------------------------
// The catalogue's sections

std::vector<SidebarBrowserView::Section> SidebarBrowserView::catalogueSections(ViewContext& context, Tab tab) {
    CatalogueFilters filters{searchText, selectedShaderCategory, selectedSourceCategory, showFavoriteShadersOnly,
                             showFavoriteSourcesOnly};
    // Revisions stand in for the content: comparing two numbers tells whether the catalogues or
    // the nodes changed, without walking them. Together with tab, filters and folded sections they
    // form the cache's key, so anything new that influences the result has to join both the
    // comparison and the Cache built at the end.
    const uint64_t graph = context.graph.nodes.revision(), read = context.browsers.catalogues.revision();
    if (cache_.valid && cache_.tab == tab && cache_.filters == filters && cache_.catalogues == read &&
        cache_.graph == graph && cache_.collapsed == collapsedSections)
        return cache_.sections;
    std::vector<Section> sections;
    const EditorBrowsers& browsers = context.browsers;
    if (tab == Tab::shaders) {
        // With all categories each group gets a header. A single category gives one section
        // without a header, which cannot be folded and which is there even when no entry passes
        // the filters.
        if (selectedShaderCategory == VLR_SHADER_CATEGORY_ALL) {
            for (auto& group : catalogue::shaderCategoryGroups(browsers, filters))
                sections.push_back({group.name, std::move(group.items), {}});
        } else {
            sections.push_back({std::nullopt, catalogue::filteredShaders(browsers, filters), {}});
        }
    } else {
        // The sources have a section for entries that are not shaders. With everything chosen it
        // comes first and the category groups follow; with InputSection chosen it stands alone,
        // and if no entry matches there is no section at all; with another category it is left
        // out.
        if (selectedSourceCategory == AllCategory || selectedSourceCategory == InputSection) {
            auto others = catalogue::filteredNonShaderSources(browsers, filters);
            if (!others.empty()) sections.push_back({std::string(InputSection), {}, std::move(others)});
        }
        if (selectedSourceCategory == AllCategory) {
            for (auto& group : catalogue::sourceCategoryGroups(browsers, filters))
                sections.push_back({group.name, std::move(group.items), {}});
        } else if (selectedSourceCategory != InputSection) {
            sections.push_back({std::nullopt, catalogue::filteredSources(browsers, filters), {}});
        }
    }
    cache_ = Cache{true, tab, filters, read, graph, collapsedSections, sections};
    return sections;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void SidebarBrowserView::drawTabBar(ui::Rect& area, ViewContext& context) {
    const ColorTokens& colors = context.theme.colors();
    // The tabs share the width between two margins of 8: an area 266 wide leaves 250, or 50 for
    // each of the five.
    const float top = area.y + 8, width = (area.w - 16) / float(tabs().size());
    const float iconFrame = 18, labelHeight = ds::pointSize(ds::font(Font::system(9, FontWeight::regular))) * 1.25f;
    const float height = 4 + iconFrame + 3 + labelHeight + 4;
    float x = area.x + 8;
    for (const auto& row : tabs()) {
        const bool active = *context.browsers.sidebarActiveTab == row.tab;
        const Color ink = active ? colors.accent : colors.textSecondary;
        ImGui::SetCursorScreenPos(ImVec2(x, top));
        // Each hit area is called "##tab", so the label on the id stack keeps them apart.
        ImGui::PushID(row.label);
        bool hovered = false, held = false;
        const bool clicked = ds::hitArea("##tab", ImVec2(x, top), ImVec2(x + width, top + height), true, &hovered, &held);
        ImGui::PopID();
        ImDrawList* list = ImGui::GetWindowDrawList();
        const Color shown = held ? ink.withOpacity(0.6) : ink;
        ImFont* icon = ds::symbols(16);
        const std::string glyph = ui::symbolText(row.symbol);
        const ImVec2 iconSize = ds::textSize(icon, glyph);
        ds::drawText(list, icon, ImVec2(x + (width - iconSize.x) / 2, top + 4 + (iconFrame - iconSize.y) / 2),
                     ds::u32(shown), glyph);
        ImFont* font = ds::font(Font::system(9, active ? FontWeight::semibold : FontWeight::regular));
        const ImVec2 labelSize = ds::textSize(font, row.label);
        ds::drawText(list, font, ImVec2(x + (width - labelSize.x) / 2, top + 4 + iconFrame + 3), ds::u32(shown),
                     row.label);
        ui::ControlTable::shared().record(std::string("sidebar-tab-") + row.label, ui::Rect{x, top, width, height},
                                          row.label, true, active);
        if (clicked) context.browsers.sidebarActiveTab.set(row.tab);
        x += width;
    }
    ui::ControlTable::shared().record("sidebar-tab-picker", ui::Rect{area.x, area.y, area.w, 8 + height + 6}, "", true);
    const float used = 8 + height + 6;
    area.y += used;
    area.h -= used;
}

void SidebarBrowserView::drawToolbar(ui::Rect& area, ViewContext& context, Tab tab) {
    const ColorTokens& colors = context.theme.colors();
    const float rowHeight = browserui::symbolButtonSize("magnifyingglass", ToolbarIcon).y;
    float x = area.x + 10;
    const float y = area.y + 4;
    const auto next = [&](ui::Vec2 size) { x += size.x + 6; };
    if (browserui::symbolButton("sidebar-search-toggle", ui::Vec2{x, y}, "magnifyingglass", ToolbarIcon,
                                searchVisible ? colors.accent : colors.textSecondary))
        toggleSearch();
    next(browserui::symbolButtonSize("magnifyingglass", ToolbarIcon));
    const bool favorites = favoritesOnly(tab);
    const char* star = favorites ? "star.fill" : "star";
    if (browserui::symbolButton("sidebar-favorites-toggle", ui::Vec2{x, y}, star, ToolbarIcon,
                                favorites ? colors.warning : colors.textSecondary,
                                favorites ? "Showing Favorites" : "Show Favorites"))
        toggleFavoritesOnly(tab);
    next(browserui::symbolButtonSize(star, ToolbarIcon));
    browserui::MenuLabel label{categoryLabel(tab), Font::system(11, FontWeight::regular), colors.textPrimary};
    const ui::Vec2 labelSize = browserui::menuLabelSize(label);
    const auto items = categoryItems(context, tab);
    const int chosen =
        browserui::menuButton(context.theme, "sidebar-category-menu", ui::Vec2{x, y + (rowHeight - labelSize.y) / 2},
                              label, items, categoryLabel(tab));
    // A negative index means nothing was chosen in this frame, so it has to be ruled out before
    // the cast to size_t.
    if (chosen >= 0) chooseCategory(tab, items[size_t(chosen)]);

    // Trailing: the live switch, and "Refresh Previews" before it.
    const float toggleSide = float(context.theme.sizing().checkboxSize) * 0.85f;
    const float toggleX = area.x + area.w - 10 - toggleSide;
    ImGui::SetCursorScreenPos(ImVec2(toggleX, y + (rowHeight - toggleSide) / 2));
    // The toggle changes a copy, so the stored default is written only in the frame in which the
    // value differs.
    bool on = livePreview;
    ui::setNextControlId("live-preview-toggle");
    DSToggle(on, std::nullopt, DSToggleStyle::checkbox, DSToggleSize::sm);
    ui::draw::tooltip(livePreview ? "Live Preview On" : "Live Preview Off");
    if (on != livePreview) setLivePreview(context, on);
    const ui::Vec2 refreshSize = browserui::symbolButtonSize("arrow.clockwise", ToolbarIcon);
    if (browserui::symbolButton("sidebar-refresh-previews", ui::Vec2{toggleX - 6 - refreshSize.x, y},
                                "arrow.clockwise", ToolbarIcon, colors.textSecondary, "Refresh Previews"))
        refreshPreviews(context);
    area.y += rowHeight + 8;
    area.h -= rowHeight + 8;

    // Tested after the toggle above, so the row appears in the frame of the click. A true from
    // searchRow closes the search, but the row's height is still taken off in this frame, since
    // the row has been drawn.
    if (searchVisible) {
        if (browserui::searchRow(context.theme, "sidebar-search", ui::Vec2{area.x + 10, area.y}, area.w - 20,
                                 searchText, tab == Tab::shaders ? "Search effects..." : "Search sources...",
                                 &focusSearch_))
            clearSearch();
        area.y += browserui::searchRowHeight();
        area.h -= browserui::searchRowHeight();
    }
}

// Turns the sections into a grid description and lets drawTileGrid call back for the tiles and
// headers it wants drawn. The callbacks get indices into sections, so this local copy has to stay
// unchanged until the grid is done.
void SidebarBrowserView::drawCatalogue(ui::Rect area, ViewContext& context, Tab tab) {
    const ColorTokens& colors = context.theme.colors();
    const auto sections = catalogueSections(context, tab);
    std::vector<GridSection> grid;
    for (const auto& s : sections) {
        const bool collapsed = s.header && collapsedSections.count(*s.header) != 0;
        grid.push_back({s.header, collapsed, s.generators.size() + s.others.size(),
                        s.header ? std::optional<float>(folds_.openness(*s.header, collapsed)) : std::nullopt});
    }
    context.previews.attach(context.browsers, context.textures);
    GridStyle style;
    style.minColumnWidth = 78;
    style.columnSpacing = style.rowSpacing = 4;
    style.headerHeight = HeaderHeight;
    style.tileHeight = [](float width) { return sidebartile::heightFor(width); };
    const bool isSource = tab == Tab::sources;
    // A click on a header is kept until the grid is done, so that collapsedSections does not
    // change while later headers still read it.
    std::optional<std::string> toggled;
    // scrollTo is emptied as it is passed, so one request reaches one grid only.
    drawTileGrid(
        isSource ? "sidebar-sources" : "sidebar-effects", area, grid, style,
        {[&](size_t s, size_t index, ui::Rect rect) {
             const Section& section = sections[s];
             // The index runs through the others first and then the generators: with 2 others,
             // index 1 is the second of them and index 3 is generator 1, the second.
             if (index < section.others.size()) {
                 const auto& other = section.others[index];
                 nonshadertile::draw(context.theme, rect, other.name, other.icon, other.sourceType, other.isFavorited,
                                     [&, type = other.sourceType] { toggleFavorite(context, type, true, true); });
                 return;
             }
             const auto& entry = section.generators[index - section.others.size()];
             auto& tile = tiles_.show(BrowserPreviewManager::previewKey(entry.shaderTypeRaw, isSource), [&] {
                 return new SidebarTileView(entry.name, entry.shaderTypeRaw, isSource);
             });
             tile.draw(context, rect,
                       {entry.isFavorited, livePreview, context.covered,
                        [&, type = entry.shaderTypeRaw] { toggleFavorite(context, type, isSource, false); }});
         },
         [&](size_t s, ui::Rect rect) {
             const std::string& title = *sections[s].header;
             if (browserui::sectionHeader(context.theme, "sidebar-section-" + title, rect, title,
                                          collapsedSections.count(title) != 0,
                                          colors.backgroundSecondary.withOpacity(0.95)))
                 toggled = title;
         }},
        std::exchange(scrollTo, std::nullopt));
    // Ends the frame for the tiles shown above; it has to follow the grid, or tiles still in use
    // would count as gone.
    tiles_.endFrame();
    if (toggled) toggleSection(*toggled);
}

// Background and clip come first, then the tab bar, then the content of the one active tab. The
// tab is read once, before the bar is drawn, so a click in the bar takes effect with the next
// frame and cannot mix two tabs in one.
void SidebarBrowserView::draw(ui::Rect area, ViewContext& context) {
    const ColorTokens& colors = context.theme.colors();
    DSThemeScope theme(context.theme);
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(ImVec2(area.x, area.y), ImVec2(area.x + area.w, area.y + area.h),
                        ds::u32(colors.backgroundSecondary));
    list->PushClipRect(ImVec2(area.x, area.y), ImVec2(area.x + area.w, area.y + area.h), true);
    ImGui::PushID("sidebar");
    const Tab tab = *context.browsers.sidebarActiveTab;
    // A change of tab closes the search.
    if (lastTab_ && *lastTab_ != tab) clearSearch();
    // Empty until the first draw, so that one clears no search.
    lastTab_ = tab;
    ui::Rect rest = area;
    drawTabBar(rest, context);
    // A tab's own view lives while its tab is shown.
    if (tab != Tab::oscillators) oscillators_.reset();
    if (tab != Tab::library) library_.reset();
    if (tab != Tab::strands) strands_.reset();
    if (tab == Tab::shaders || tab == Tab::sources) {
        drawToolbar(rest, context, tab);
        browserui::rule(ui::Vec2{rest.x, rest.y}, rest.w, colors.border);
        // One pixel goes to the rule. The minimum of 1 keeps the height positive when the bar and
        // toolbar have used up the area: a rest.h of 0 would otherwise give -1.
        drawCatalogue(ui::Rect{rest.x, rest.y + 1, rest.w, std::max(1.f, rest.h - 1)}, context, tab);
    } else {
        tiles_.endFrame();  // the catalogue's cards left the screen
        browserui::rule(ui::Vec2{rest.x, rest.y}, rest.w, colors.border);
        const ui::Rect content{rest.x, rest.y + 1, rest.w, std::max(1.f, rest.h - 1)};
        if (tab == Tab::oscillators) {
            // Made on the first frame of its tab, and again after each return to it, because the
            // resets above destroyed the earlier one.
            if (!oscillators_) oscillators_ = std::make_unique<OscillatorsSidebarView>();
            oscillators_->draw(content, context);
        } else if (tab == Tab::library) {
            if (!library_) library_ = std::make_unique<LibrarySidebarView>();
            library_->draw(content, context);
        } else {
            if (!strands_) strands_ = std::make_unique<StrandsSidebarView>();
            strands_->draw(content, context);
        }
    }
    // The id and the clip rectangle were pushed at the top; a return added in between would leave
    // both on ImGui's stacks.
    ImGui::PopID();
    list->PopClipRect();
}
