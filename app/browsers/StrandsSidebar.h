#pragma once
// The sidebar's Strands tab: a Local / Community switch (the model keeps the mode). Local shows
// the number of saved strands, a search row and the saved strands' cards (StrandTileView), each
// with a context menu to rename or delete it behind an alert; with nothing to show it says how to
// save one. Community is the feed (CommunityStrandListView). The saved strands are read again when
// the tab comes on screen.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/browsers/CommunityStrands.h"
#include "app/browsers/StrandTile.h"
#include "app/client/Mirrors.h"
#include "app/client/View.h"
#include "app/widgets/OnScreen.h"
#include "platform/ui/FieldFocus.h"

class EditorBrowsers;

class StrandsSidebarView : public View {
public:
    std::vector<StrandInfo> filteredStrands(const EditorBrowsers& browsers) const;
    static std::string countText(const EditorBrowsers& browsers);

    void toggleSearch();
    void clearSearch();
    // The context menu's entries and the alerts' buttons.
    void beginRename(const StrandInfo& strand);
    void confirmRename(EditorBrowsers& browsers);
    void cancelRename() { renameStrandId.reset(); }
    void beginDelete(const StrandInfo& strand);
    void confirmDelete(EditorBrowsers& browsers);
    void cancelDelete();

    void draw(ui::Rect area, ViewContext& context) override;

    std::string searchText;
    bool searchVisible = false;
    std::optional<std::string> renameStrandId;
    std::string renameText;
    bool showDeleteConfirm = false;
    std::optional<std::string> deleteStrandId;
    CommunityStrandListView* community() const { return community_.get(); }

private:
    void drawLocal(ui::Rect area, ViewContext& context);
    void drawAlerts(ViewContext& context);

    bool appeared_ = false;
    ui::FieldFocus focusRename_;
    OnScreen<std::string, StrandTileView> tiles_;
    std::unique_ptr<CommunityStrandListView> community_;
};
