#pragma once
// The sidebar at the editor's leading edge: a bar of five tabs (Sources, Effects, Osc, Library,
// Strands) over the tab's content. The Effects and Sources tabs add a toolbar (search, favourites
// only, category menu, "Refresh Previews", the live-preview switch) over their catalogues: grids
// of cards under folding section headers that stay pinned while their section scrolls. The
// sidebar's own state lives as long as it is shown; the active tab is the model's and the live
// switch is stored ("sidebarLivePreview", on when never stored).
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/widgets/Catalogue.h"
#include "app/browsers/SidebarTiles.h"
#include "app/widgets/TileGrid.h"
#include "app/client/EditorBrowsers.h"
#include "app/client/View.h"
#include "app/widgets/OnScreen.h"
#include "platform/ui/FieldFocus.h"

namespace ui {
class UserDefaults;
}
class OscillatorsSidebarView;
class LibrarySidebarView;
class StrandsSidebarView;

class SidebarBrowserView : public View {
public:
    using Tab = EditorBrowsers::SidebarTab;
    struct TabRow {
        Tab tab;
        const char* symbol;
        const char* label;
    };
    // The tab bar, in order.
    static const std::vector<TabRow>& tabs();

    // The live switch as the preferences store it.
    explicit SidebarBrowserView(const ui::UserDefaults& defaults);
    ~SidebarBrowserView() override;

    // ---- What the toolbar does (tests call these without drawing)
    void toggleSearch();
    void clearSearch();
    void toggleFavoritesOnly(Tab tab);
    bool favoritesOnly(Tab tab) const;
    void setLivePreview(ViewContext& context, bool on);
    void toggleSection(const std::string& name);
    // The favourite toggle of an effect, a generator source or another source kind's card.
    void toggleFavorite(ViewContext& context, int64_t shaderTypeRaw, bool isSource, bool otherKind);
    // The source "Refresh Previews" feeds the effect previews from: the selected node when it is
    // the one node selected and a source; none otherwise.
    static std::optional<std::string> refreshSource(const ViewContext& context);
    void refreshPreviews(ViewContext& context);
    // The category menu's label and items on a tab.
    std::string categoryLabel(Tab tab) const;
    std::vector<std::string> categoryItems(const ViewContext& context, Tab tab) const;
    void chooseCategory(Tab tab, const std::string& item);
    static const char* tabLabel(Tab tab);

    // The sections of the catalogue on a tab as the grid shows them (headers and counts).
    struct Section {
        std::optional<std::string> header;
        std::vector<AvailableShaderInfo> generators;
        std::vector<AvailableNonShaderSourceInfo> others;
    };
    std::vector<Section> catalogueSections(ViewContext& context, Tab tab);

    void draw(ui::Rect area, ViewContext& context) override;

    // ---- State
    std::string searchText;
    bool searchVisible = false;
    int64_t selectedShaderCategory = VLR_SHADER_CATEGORY_ALL;
    std::string selectedSourceCategory = AllCategory;
    std::set<std::string> collapsedSections;
    bool showFavoriteShadersOnly = false;
    bool showFavoriteSourcesOnly = false;
    bool livePreview = true;
    std::optional<float> scrollTo;  // the catalogue's scroll offset on the next frame (tests)
    size_t cardsOnScreen() const { return tiles_.size(); }
    // The effect and generator kinds whose cards are on screen: (type, isSource).
    std::vector<std::pair<int64_t, bool>> kindsOnScreen();

    OscillatorsSidebarView* oscillators() const { return oscillators_.get(); }
    LibrarySidebarView* library() const { return library_.get(); }
    StrandsSidebarView* strands() const { return strands_.get(); }

private:
    void drawTabBar(ui::Rect& area, ViewContext& context);
    void drawToolbar(ui::Rect& area, ViewContext& context, Tab tab);
    void drawCatalogue(ui::Rect area, ViewContext& context, Tab tab);

    struct Cache {
        bool valid = false;
        Tab tab = Tab::sources;
        CatalogueFilters filters;
        uint64_t catalogues = 0, graph = 0;  // the revisions the sections were made from
        std::set<std::string> collapsed;
        std::vector<Section> sections;
    };
    Cache cache_;
    std::optional<Tab> lastTab_;
    ui::FieldFocus focusSearch_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    OnScreen<int64_t, SidebarTileView> tiles_;
    SectionFolds folds_;
    std::unique_ptr<OscillatorsSidebarView> oscillators_;
    std::unique_ptr<LibrarySidebarView> library_;
    std::unique_ptr<StrandsSidebarView> strands_;
};
