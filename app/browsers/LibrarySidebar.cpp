#include "app/browsers/LibrarySidebar.h"

#include <imgui.h>

#include <algorithm>

#include "app/browsers/PictureCache.h"
#include "app/widgets/Search.h"
#include "app/widgets/TileGrid.h"
#include "app/browsers/BrowserControls.h"
#include "app/client/EditorBrowsers.h"
#include "app/client/EditorCanvas.h"
#include "app/client/EditorGraph.h"
#include "app/design/DSSupport.h"
#include "app/design/SystemColors.h"
#include "app/widgets/PreviewTile.h"
#include "app/design/TextStyles.h"
#include "app/widgets/TileButton.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Symbols.h"

namespace {
constexpr float HitPad = 4, Inset = 6, CardRadius = 8, PictureRadius = 6, Spacing = 4, NameSize = 10;
constexpr float HeaderHeight = 21;

// The desktop's thin material over a picture: the window's background, mostly see-through.
Color material(const ColorTokens& colors) { return colors.background.withOpacity(0.55); }
}  // namespace

// ---------------------------------------------------------------------------------------------
// The card

float LibraryTileView::heightFor(float width) {
    const float inner = std::max(0.f, width - 2 * HitPad - 2 * Inset);
    return 2 * HitPad + 2 * Inset + inner * 9.f / 16.f + Spacing + NameSize * 1.25f;
}

LibraryTileView::StateLayer LibraryTileView::stateLayer(const LibraryFileInfo& file) {
    if (file.isDownloading) return StateLayer::ring;
    if (file.isDownloaded) return StateLayer::none;
    return StateLayer::badge;
}

bool LibraryTileView::draw(const LibraryFileInfo& file, ui::Rect rect, const ViewContext& context) {
    const double now = context.now;
    // The thumbnail: asked for when the card comes on screen and when its path changes; a
    // failure is tried again only then.
    PictureCache& cache = PictureCache::shared();
    StillTexture* thumbnail = nullptr;
    bool ask = false;
    // A path that changes after a picture came keeps the picture.
    if (file.thumbnailPath && (!shownPath_ || (*shownPath_ != *file.thumbnailPath && !hasThumbnail_))) {
        shownPath_ = file.thumbnailPath;
        ask = true;
    }
    if (ask) retries_ = 0, lastTry_ = now;
    // Not there yet (the engine fetches it after listing the clip): asked again now and then.
    if (shownPath_ && !ask && cache.state(*shownPath_) == PictureCache::State::failed && retries_ < ThumbnailRetries &&
        now - lastTry_ >= 1.0) {
        ask = true;
        ++retries_;
        lastTry_ = now;
    }
    if (shownPath_) thumbnail = cache.file(*shownPath_, ask);
    hasThumbnail_ = hasThumbnail_ || thumbnail != nullptr;

    const ColorTokens& colors = context.theme.colors();
    const Color green = systemColor(SystemColor::green, context.theme.colorScheme());
    ImDrawList* list = ImGui::GetWindowDrawList();
    const auto tile = tileButton(controlId(file), file.name, ui::Vec2{rect.w, rect.h}, [&](ui::Vec2 origin) {
        const ImVec2 min(origin.x + HitPad, origin.y + HitPad), max(origin.x + rect.w - HitPad, origin.y + rect.h - HitPad);
        ui::draw::fillRoundedRect(list, min, max, CardRadius, ds::u32(colors.surface));
        ui::draw::strokeRoundedRectInside(list, min, max, CardRadius, ds::u32(colors.border), 0.5f);
        const float inner = max.x - min.x - 2 * Inset;
        const ImVec2 pictureMin(min.x + Inset, min.y + Inset), pictureMax(pictureMin.x + inner, pictureMin.y + inner * 9.f / 16.f);
        ui::draw::fillRoundedRect(list, pictureMin, pictureMax, PictureRadius, ds::u32(green.withOpacity(0.15)));
        if (!(thumbnail && drawStillPicture(list, *thumbnail, pictureMin, pictureMax, PictureRadius))) {
            ImFont* font = ds::symbols(ds::pointSize(ds::font(systemTextFont(SystemTextStyle::caption))));
            const std::string glyph = ui::symbolText("film");
            const ImVec2 s = ds::textSize(font, glyph);
            ds::drawText(list, font, ImVec2((pictureMin.x + pictureMax.x - s.x) / 2, (pictureMin.y + pictureMax.y - s.y) / 2),
                         ds::u32(green), glyph);
        }
        switch (stateLayer(file)) {
            case StateLayer::ring: {
                const ui::Vec2 c{(pictureMin.x + pictureMax.x) / 2, (pictureMin.y + pictureMax.y) / 2};
                ui::draw::fillCircle(list, ImVec2(c.x, c.y), 14, ds::u32(material(colors)));
                browserui::progressRing(c, 12 * 0.7f, file.downloadProgress, colors.textTertiary.withOpacity(0.4),
                                        colors.accent, 2.5f);
                break;
            }
            case StateLayer::badge: {
                ImFont* font = ds::symbols(10);
                const std::string glyph = ui::symbolText("icloud.and.arrow.down");
                const ImVec2 s = ds::textSize(font, glyph);
                const float side = std::max(s.x, s.y) + 8;
                const ImVec2 badgeMax(pictureMax.x - 4, pictureMax.y - 4), badgeMin(badgeMax.x - side, badgeMax.y - side);
                ui::draw::fillCircle(list, ImVec2((badgeMin.x + badgeMax.x) / 2, (badgeMin.y + badgeMax.y) / 2), side / 2,
                                     ds::u32(material(colors)));
                ds::drawText(list, font, ImVec2(badgeMin.x + (side - s.x) / 2, badgeMin.y + (side - s.y) / 2),
                             ds::u32(colors.textPrimary), glyph);
                break;
            }
            case StateLayer::none: break;
        }
        ImFont* nameFont = ds::font(Font::system(NameSize, FontWeight::regular));
        const ImVec2 nameSize = ds::textSize(nameFont, file.name);
        const float top = pictureMax.y + Spacing;
        list->PushClipRect(ImVec2(pictureMin.x, top), ImVec2(pictureMax.x, max.y), true);
        ds::drawText(list, nameFont, ImVec2(std::max(pictureMin.x, min.x + (max.x - min.x - nameSize.x) / 2), top),
                     ds::u32(colors.textPrimary), file.name);
        list->PopClipRect();
    }, dragPayload(file), file.name);
    static constexpr const char* Layers[] = {"ring", "none", "badge"};
    ui::ControlTable::shared().record("library-tile-state-" + file.name, rect, Layers[int(stateLayer(file))], true);
    return tile.clicked;
}

// ---------------------------------------------------------------------------------------------
// The tab

LibrarySidebarView::~LibrarySidebarView() {
    if (auto browsers = browsers_.lock()) browsers->stopDownloadPolling();
}

std::vector<std::string> LibrarySidebarView::categories(const std::vector<LibraryFileInfo>& files) {
    std::set<std::string> distinct;
    for (const auto& file : files) distinct.insert(file.category);
    std::vector<std::string> list = {AllCategory};
    list.insert(list.end(), distinct.begin(), distinct.end());
    return list;
}

bool LibrarySidebarView::hasActiveDownloads(const std::vector<LibraryFileInfo>& files) {
    return std::any_of(files.begin(), files.end(), [](const LibraryFileInfo& f) { return f.isDownloading; });
}

std::vector<LibraryFileInfo> LibrarySidebarView::flatList(const std::vector<LibraryFileInfo>& files) const {
    std::vector<LibraryFileInfo> list;
    for (const auto& file : files)
        if (file.category == selectedCategory && nameMatches(file.name, searchText)) list.push_back(file);
    return list;
}

std::vector<CategoryGroup<LibraryFileInfo>> LibrarySidebarView::groups(const std::vector<LibraryFileInfo>& files) const {
    std::vector<CategoryGroup<LibraryFileInfo>> list;
    const auto names = categories(files);
    for (size_t i = 1; i < names.size(); ++i) {
        CategoryGroup<LibraryFileInfo> group{names[i], {}};
        for (const auto& file : files)
            if (file.category == names[i] && nameMatches(file.name, searchText)) group.items.push_back(file);
        if (!group.items.empty()) list.push_back(std::move(group));
    }
    return list;
}

LibrarySidebarView::Content LibrarySidebarView::content(const EditorBrowsers& browsers) {
    if (browsers.libraryFiles->empty())
        return *browsers.libraryLoading      ? Content::loading
               : !*browsers.libraryConfigured ? Content::notConfigured
                                              : Content::empty;
    return Content::grid;
}

void LibrarySidebarView::toggleSearch() {
    searchVisible = !searchVisible;
    if (!searchVisible) searchText.clear();
}

void LibrarySidebarView::clearSearch() {
    searchText.clear();
    searchVisible = false;
}

void LibrarySidebarView::toggleSection(const std::string& name) {
    if (!collapsedSections.erase(name)) collapsedSections.insert(name);
}

void LibrarySidebarView::draw(ui::Rect area, ViewContext& context) {
    EditorBrowsers& browsers = context.browsers;
    const ColorTokens& colors = context.theme.colors();
    if (!appeared_) {
        appeared_ = true;
        browsers_ = browsers.weakBrowsers();
        if (browsers.libraryFiles->empty() && !*browsers.libraryLoading) browsers.refreshLibrary();
    }
    // The download poll runs while a clip downloads.
    const auto& files = *browsers.libraryFiles;
    // The engine's library lists a clip's download once it runs; a clip node on the canvas shows
    // one that is about to (the model watches those).
    const auto& nodes = *context.graph.nodes;
    const bool downloading =
        hasActiveDownloads(files) || context.now < awaitDownloadUntil_ ||
        std::any_of(nodes.begin(), nodes.end(), [](const NodeModel& n) { return n.downloadProgress.has_value(); });
    if (downloads_ != downloading) {
        downloads_ = downloading;
        if (downloading)
            browsers.startDownloadPolling();
        else
            browsers.stopDownloadPolling();
    }

    // 1. The header row.
    const float icon = 12;
    const float rowHeight = browserui::symbolButtonSize("magnifyingglass", icon).y;
    float x = area.x + 10, y = area.y + 4;
    if (browserui::symbolButton("library-search-toggle", ui::Vec2{x, y}, "magnifyingglass", icon,
                                searchVisible ? colors.accent : colors.textSecondary))
        toggleSearch();
    x += browserui::symbolButtonSize("magnifyingglass", icon).x + 6;
    const auto menu = categories(files);
    if (menu.size() >= 2) {
        browserui::MenuLabel label{selectedCategory, Font::system(11, FontWeight::regular), colors.textPrimary};
        label.trailingSymbol = "chevron.down";
        const ui::Vec2 size = browserui::menuLabelSize(label);
        const int chosen =
            browserui::menuButton(context.theme, "library-category-menu", ui::Vec2{x, y + (rowHeight - size.y) / 2},
                                  label, menu, selectedCategory);
        if (chosen >= 0) selectedCategory = menu[size_t(chosen)];
    }
    y += rowHeight + 4;
    // 2. The search row.
    if (searchVisible) {
        if (browserui::searchRow(context.theme, "library-search", ui::Vec2{area.x + 10, y}, area.w - 20, searchText,
                                 "Search library..."))
            clearSearch();
        y += browserui::searchRowHeight();
    }
    // 3. The divider.
    browserui::rule(ui::Vec2{area.x, y}, area.w, colors.border);
    y += 1;
    const ui::Rect rest{area.x, y, area.w, std::max(1.f, area.y + area.h - y)};

    // 4. The content.
    const Content shown = content(browsers);
    if (shown != Content::grid) {
        tiles_.endFrame();
        const Font caption = systemTextFont(SystemTextStyle::caption);
        const std::string text = shown == Content::loading         ? "Loading library..."
                                 : shown == Content::notConfigured ? "No clip library is configured"
                                                                   : "No library items available";
        const ImVec2 size = ds::textSize(ds::font(caption), text);
        float top = rest.y + rest.h / 2 - size.y / 2;
        if (shown == Content::loading) {
            browserui::spinner(ui::Vec2{rest.x + rest.w / 2, top - 8 - 8}, 8, colors.textSecondary, context.now);
            top += 8;
        }
        browserui::label("library-status", ui::Vec2{rest.x + (rest.w - size.x) / 2, top}, text, caption, colors.textSecondary);
        if (shown == Content::notConfigured) {
            // How to get one, below.
            const Font small = systemTextFont(SystemTextStyle::caption2);
            const std::string how = "Set VELORAN_LIBRARY_URL to its https address";
            const ImVec2 howSize = ds::textSize(ds::font(small), how);
            browserui::label("library-status-hint", ui::Vec2{rest.x + (rest.w - howSize.x) / 2, top + size.y + 6}, how,
                             small, colors.textTertiary);
        }
        return;
    }
    const bool grouped = selectedCategory == AllCategory;
    std::vector<CategoryGroup<LibraryFileInfo>> sections;
    if (grouped)
        sections = groups(files);
    else
        sections.push_back({"", flatList(files)});
    std::vector<GridSection> grid;
    for (const auto& s : sections) {
        const bool collapsed = grouped && collapsedSections.count(s.name) != 0;
        grid.push_back({grouped ? std::optional<std::string>(s.name) : std::nullopt, collapsed, s.items.size(),
                        grouped ? std::optional<float>(folds_.openness(s.name, collapsed)) : std::nullopt});
    }
    GridStyle style;
    style.minColumnWidth = 76;
    style.headerHeight = HeaderHeight;
    style.pinnedHeaders = grouped;
    style.tileHeight = [](float width) { return LibraryTileView::heightFor(width); };
    std::optional<std::string> toggled;
    std::optional<std::string> clicked;
    drawTileGrid("library-grid", rest, grid, style,
                 {[&](size_t s, size_t index, ui::Rect rect) {
                      const auto& file = sections[s].items[index];
                      auto& tile = tiles_.show(file.id, [] { return new LibraryTileView(); });
                      if (tile.draw(file, rect, context)) clicked = file.id;
                  },
                  [&](size_t s, ui::Rect rect) {
                      const std::string& title = sections[s].name;
                      if (browserui::sectionHeader(context.theme, "library-section-" + title, rect, title,
                                                   collapsedSections.count(title) != 0,
                                                   colors.backgroundSecondary.withOpacity(0.85)))
                          toggled = title;
                  }},
                 std::exchange(scrollTo, std::nullopt));
    tiles_.endFrame();
    if (toggled) toggleSection(*toggled);
    if (clicked) {
        context.canvas.addLibrarySource(*clicked, EditorPoint{}, true);
        awaitDownloadUntil_ = context.now + AwaitDownload;
    }
}
