#pragma once
// The sidebar's Library tab: the online clip library's clips as cards (LibraryTileView), grouped
// by category under folding pinned headers, or one flat grid for a category chosen from the menu,
// with a search row; a spinner while the first index loads and a text when the library is empty.
// Coming on screen with nothing listed it asks for the index; while a clip downloads (and for a
// few seconds after a click, until its download shows) it keeps the model's download poll
// running, so the cards' rings move. A click on a card adds the clip as a
// library source where the model places it; a drag offers "library:" and the clip's id.
//
// A card shows the clip's thumbnail (decoded off the main thread from the file the engine names,
// through the pictures' bounded cache; the "film" symbol until then or when it cannot be read).
// The engine fetches the thumbnails after it lists the clips, so a card on screen whose thumbnail
// could not be read tries again once a second, at most ThumbnailRetries times. It shows too,
// the download state over it (a ring while downloading, a cloud badge while not on disk) and the
// name.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/widgets/Catalogue.h"
#include "app/widgets/TileGrid.h"
#include "app/client/Mirrors.h"
#include "app/client/View.h"
#include "app/widgets/OnScreen.h"

class EditorBrowsers;

class LibraryTileView {
public:
    // Draws the card into the rectangle; returns whether it was clicked.
    bool draw(const LibraryFileInfo& file, ui::Rect rect, const ViewContext& context);
    static float heightFor(float width);
    static std::string dragPayload(const LibraryFileInfo& file) { return "library:" + file.id; }
    static std::string controlId(const LibraryFileInfo& file) { return "library-tile-" + file.name; }
    enum class StateLayer { ring, none, badge };
    static StateLayer stateLayer(const LibraryFileInfo& file);
    bool hasThumbnail() const { return hasThumbnail_; }
    static constexpr int ThumbnailRetries = 10;

private:
    std::optional<std::string> shownPath_;  // the file whose picture the card shows or waits for
    bool hasThumbnail_ = false;
    double lastTry_ = 0;
    int retries_ = 0;
};

class LibrarySidebarView : public View {
public:
    LibrarySidebarView() = default;
    ~LibrarySidebarView() override;

    // "All" and the clips' distinct categories by character codes.
    static std::vector<std::string> categories(const std::vector<LibraryFileInfo>& files);
    static bool hasActiveDownloads(const std::vector<LibraryFileInfo>& files);
    std::vector<LibraryFileInfo> flatList(const std::vector<LibraryFileInfo>& files) const;
    std::vector<CategoryGroup<LibraryFileInfo>> groups(const std::vector<LibraryFileInfo>& files) const;
    enum class Content { loading, empty, notConfigured, grid };
    static Content content(const EditorBrowsers& browsers);

    void toggleSearch();
    void clearSearch();
    void toggleSection(const std::string& name);

    void draw(ui::Rect area, ViewContext& context) override;

    std::string searchText;
    bool searchVisible = false;
    std::string selectedCategory = AllCategory;
    std::set<std::string> collapsedSections;
    std::optional<float> scrollTo;

private:
    std::weak_ptr<EditorBrowsers> browsers_;
    SectionFolds folds_;
    bool appeared_ = false;
    // After a click the clip's download starts in the engine: the poll runs meanwhile, to see it.
    double awaitDownloadUntil_ = -1;
    std::optional<bool> downloads_;
    static constexpr double AwaitDownload = 3.0;
    OnScreen<std::string, LibraryTileView> tiles_;
};
