#pragma once
// The in-engine grid of tiles: items with a title and a picture (shaders, library clips), grouped by
// category under collapsible headers, three tiles to a row, with a favourite toggle on shader tiles,
// a download badge on library tiles, a credit badge and an optional right-click menu. Drawn with
// Dear ImGui inside a frame and window begun by a host, with the interface's context current.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct CommunityCredit;

struct TileItem {
    static constexpr int ShaderTile = 0;   // favourite toggle
    static constexpr int LibraryTile = 2;  // download badge; always a LibraryTileItem

    TileItem(std::string title, std::string category, std::string name, void* texture, int shaderType, int kind);
    virtual ~TileItem() = default;

    std::string title;     // shown on the tile, sort key inside its category
    std::string category;  // the group
    std::string name;      // unique key: part of the tile's ids, passed to onDraw
    void* texture = nullptr;  // Dear ImGui texture handle of the picture; null for none
    int shaderType = 0;    // key of the favourite toggle and of the credit lookup
    int kind = 0;
    std::function<void(const std::string& name)> onDraw;  // called each time the tile is drawn
};

// A library clip's download state as the library's download workers publish it; the tile browser
// reads it from the interface thread, so every field is an atomic.
struct LibraryDownloadState {
    std::atomic<bool> downloaded{false};
    std::atomic<int> state{0};  // 1 while downloading
    std::atomic<float> progress{0.0f};  // 0..1
};

struct LibraryTileItem : TileItem {
    LibraryTileItem(std::string title, std::string category, std::string name, void* texture, int shaderType,
                    std::string fileId, std::shared_ptr<const LibraryDownloadState> download);

    std::string fileId;
    std::shared_ptr<const LibraryDownloadState> download;  // empty: not downloaded, not downloading
};

class AbstractTileBrowserView {
public:
    virtual ~AbstractTileBrowserView() = default;
    virtual void draw() = 0;
    virtual void setTiles(const std::vector<std::shared_ptr<TileItem>>& tiles) = 0;
    virtual void setTileSelectedHandler(std::function<void(std::shared_ptr<TileItem>)> handler) = 0;
};

class TileBrowserView : public AbstractTileBrowserView {
public:
    static constexpr int Grouped = 0;  // one collapsible header per category
    static constexpr int Flat = 1;     // only the first category, without a header

    TileBrowserView(const std::vector<std::shared_ptr<TileItem>>& tiles, int mode);

    void draw() override;
    // Groups the tiles by category: categories by tile count, largest first (equal counts keep
    // their order of first appearance), tiles by title (byte-wise, equal titles keep their order);
    // the first category becomes the open one.
    void setTiles(const std::vector<std::shared_ptr<TileItem>>& tiles) override;
    void setTileSelectedHandler(std::function<void(std::shared_ptr<TileItem>)> handler) override;

    // The tile size for a content width and a horizontal item spacing: three tiles and two gaps fill
    // the width less 4, and a tile is 0.625 times as high as it is wide.
    static std::pair<float, float> tileSize(float availableWidth, float itemSpacing);

    const std::string id;
    const int mode;
    std::map<std::string, std::vector<std::shared_ptr<TileItem>>> tilesByCategory;
    std::vector<std::string> categories;
    std::string selectedCategory;
    std::function<void(std::shared_ptr<TileItem>)> onTileSelected;
    std::vector<std::pair<std::string, std::function<void(std::shared_ptr<TileItem>)>>> contextActions;

private:
    void drawGrouped();
    void drawCategory(const std::string& category);
    void drawTile(const std::shared_ptr<TileItem>& tile);

    float tileWidth_ = 0.0f;
    float tileHeight_ = 0.0f;
};

// The modal with a shader's community credit; the caller opens it with OpenPopup under popupId.
void drawCommunityCreditPopup(const std::string& popupId, const std::shared_ptr<const CommunityCredit>& credit);
