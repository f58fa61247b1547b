#pragma once
// The pane of an icon source: category chips, a search field and a grid of the catalogue's icons
// as thumbnails; a click on a tile makes the node draw that icon. The thumbnails come from one
// shared cache: the pictures' small fixed pool of threads decodes each icon's file once and scales
// it into a 48 × 48 square (transparent around it), and the main thread makes the texture when it
// next draws the tile. Only the tiles scrolled into view ask for their thumbnails.
//
// The chips, the search and the thumbnail's geometry are plain functions.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/client/Mirrors.h"
#include "app/client/TextureProvider.h"
#include "app/inspector/InspectorKit.h"
#include "app/client/StillTexture.h"

namespace inspector {

// ---- Chips and search

struct IconChip {
    std::optional<std::string> category;  // none: "All"
    std::string title;
    bool selected = false;
    bool operator==(const IconChip&) const = default;
};
// "ui elements" shows as "Ui Elements": each word's first letter up, the rest down.
std::string categoryTitle(const std::string& category);
// "All", then each category once, sorted by the stored text's code points.
std::vector<IconChip> iconChips(const std::vector<IconInfo>& icons, const std::optional<std::string>& selected);
// In the category (none: any), and the name holds the search ignoring case (empty: any).
bool iconShown(const IconInfo& icon, const std::optional<std::string>& category, const std::string& search);
std::vector<const IconInfo*> shownIcons(const std::vector<IconInfo>& icons, const std::optional<std::string>& category,
                                        const std::string& search);

// The grid's columns across `width` points: as many of 52 to 60 points as fit, 4 apart.
struct IconColumns {
    int count = 1;
    float width = 52;
};
IconColumns iconColumns(float width);

// ---- Thumbnails

// Where a picture of that size lands in the square: scaled to fit (up or down), centred.
struct ThumbnailPlacement {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ThumbnailPlacement&) const = default;
};
ThumbnailPlacement thumbnailPlacement(int sourceWidth, int sourceHeight, float edge);
// The square `edge` pixels wide with the picture drawn at its placement, clear elsewhere.
TextureProvider::Image makeThumbnail(const TextureProvider::Image& source, int edge);

class IconThumbnailCache {
public:
    static constexpr int ThumbnailSize = 48;
    static IconThumbnailCache& shared();
    IconThumbnailCache();
    ~IconThumbnailCache();
    IconThumbnailCache(const IconThumbnailCache&) = delete;
    IconThumbnailCache& operator=(const IconThumbnailCache&) = delete;

    // Asks for the file's thumbnail; nothing when it has one or one is on its way.
    void load(const std::string& path);
    // The path's thumbnail, its texture made now when it has just arrived (main thread, in a
    // frame of the window that draws it); null while it has none.
    void* texture(const std::string& path);
    bool isLoading(const std::string& path) const { return loading_.count(path) != 0; }
    bool has(const std::string& path) const { return textures_.count(path) || arrived_.count(path); }
    // Files decoded so far (each at most once while it is in the cache).
    int decodes() const { return decodes_; }

    // Tests: textures from this maker from now on (those made go first).
    void setTextureMaker(StillTexture::Maker maker);
    // Forgets every thumbnail (textures released) and the decodes on their way.
    void clear();

private:
    void arrived(const std::string& path, std::optional<TextureProvider::Image> image);

    std::shared_ptr<IconThumbnailCache*> self_;
    StillTexture::Maker maker_;
    std::map<std::string, void*> textures_;
    std::map<std::string, TextureProvider::Image> arrived_;
    std::set<std::string> loading_;
    uint64_t generation_ = 0;  // raised by clear()
    int decodes_ = 0;
};

class IconSourceControlsView {
public:
    explicit IconSourceControlsView(std::string nodeId) : nodeId_(std::move(nodeId)) {}
    void draw(const IconSourceState& state, InspectorContext& c);
    const std::string& nodeId() const { return nodeId_; }

    std::string searchText;
    std::optional<std::string> selectedCategory;

private:
    void drawGrid(const IconSourceState& state, InspectorContext& c, float width);
    std::string nodeId_;
    // The frame each tile was last drawn in: a tile coming on screen asks for its thumbnail.
    std::unordered_map<int64_t, int> seen_;
};

}  // namespace inspector
