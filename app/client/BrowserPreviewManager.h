#pragma once
// The keeper of the browsers' live previews and stills of effect and generator kinds, one entry
// per kind (the key: the type for an effect, its negation for a generator source), shared by the
// effect and source browsers, the sidebar's tiles and the canvas's inline browser.
//
// Live previews. Every view that shows a kind live holds the kind's preview (PreviewHold): the
// first holder has the engine make it, the others share it, and it is destroyed when the last
// holder lets go. The engine's id comes later (the engine client's worker makes it); a preview
// whose last holder let go before its id came is given back as soon as it comes. Destroying every
// preview (a browser closing, a refresh) is counted by the editor model (previewGeneration): the
// holds of earlier counts are void, their ids name nothing any more, and work begun before the
// count (a snapshot attempt, a preload step) neither draws nor destroys anything.
//
// Stills. A kind's still is a picture of its preview, kept (as a texture, uploaded once) until the
// previews are refreshed: the full picture (TextureProvider::snapshot) when requestSnapshot has one
// taken without a view keeping a preview alive, and the preloads; the last frame as the tiles
// showed it (TextureProvider::picture: the engine draws a tile's preview at the tile's size) when
// a preview is let go or live previews are turned off. refreshPreviews drops every still and
// preloads them all again, two kinds at a time, one sequence at a time.
//
// Views call attach() with the model's browsers part before using the manager in a frame. Main
// thread; delayed work runs on the main queue (the UI clock).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/client/StillTexture.h"

class EditorBrowsers;
class TextureProvider;

class BrowserPreviewManager {
public:
    static BrowserPreviewManager& shared();
    BrowserPreviewManager() = default;
    BrowserPreviewManager(const BrowserPreviewManager&) = delete;
    BrowserPreviewManager& operator=(const BrowserPreviewManager&) = delete;

    // Works for this model from now on (another model than the last: everything is forgotten)
    // and catches up with the previews destroyed meanwhile.
    void attach(EditorBrowsers& browsers, TextureProvider& textures);

    static int64_t previewKey(int64_t shaderTypeRaw, bool isSource) { return isSource ? -shaderTypeRaw : shaderTypeRaw; }

    // The kind's live preview, once its id has come (and while it lives).
    std::optional<std::string> previewId(int64_t shaderTypeRaw, bool isSource) const;
    // Holds taken on the kind's preview now.
    int holders(int64_t shaderTypeRaw, bool isSource) const;
    // The count of destroy-everything the manager has seen.
    uint64_t generation() const { return generation_; }

    // Takes one hold on the kind's preview (the engine makes it for the first); gives one back
    // (the last destroys it). A hold of an earlier generation is void: don't give it back.
    void acquire(int64_t shaderTypeRaw, bool isSource);
    void release(int64_t shaderTypeRaw, bool isSource);
    // Destroys every browser preview in the engine (the model counts it) and forgets them, their
    // pictures kept as the kinds' stills.
    void destroyAllPreviews();

    // The kind's still, or null; drawn as a texture.
    StillTexture* snapshot(int64_t shaderTypeRaw, bool isSource);
    bool hasSnapshot(int64_t shaderTypeRaw, bool isSource) const;
    // A still of the kind's live preview now, when it has one (the preview stays).
    void captureSnapshot(int64_t shaderTypeRaw, bool isSource);
    // Has a still taken when the kind has none and no live preview: a short-lived preview of its
    // own, tried every 0.2 s, at most six times.
    void requestSnapshot(int64_t shaderTypeRaw, bool isSource);
    // The source whose picture feeds the effect previews (none: the engine chooses); drops every
    // still and preview, and preloads the stills again.
    void refreshPreviews(const std::optional<std::string>& sourceId);
    bool isPreloading() const { return isPreloading_; }
    // Where stills come from: TextureProvider::snapshot of the attached provider unless replaced
    // (tests replace it to see every attempt).
    using SnapshotSource = std::function<std::optional<TextureProvider::Image>(const std::string& previewId)>;
    void setSnapshotSource(SnapshotSource source) { snapshotSource_ = std::move(source); }

    static constexpr double SnapshotDelay = 0.2;
    static constexpr int SnapshotRetries = 5;
    static constexpr double BatchDelay = 0.5;
    static constexpr size_t BatchSize = 2;

private:
    struct Entry {
        std::optional<std::string> id;
        int holders = 0;
        bool requested = false;  // the engine was asked; its answer has not come
    };
    using Kind = std::pair<int64_t, bool>;

    bool sync();
    EditorBrowsers* browsers() const;
    void make(int64_t key, int64_t type, bool isSource);
    // Gives back one hold; the last destroys the preview, keeping its picture as the kind's still
    // (unless `keepPicture` is off) so that a tile showing the kind again has it until its new
    // preview's picture comes.
    void dropHold(int64_t key, bool keepPicture = true);
    // Stores the preview's picture now as the kind's still (with a window's context current).
    void keepLastPicture(int64_t key, const std::string& id);
    void scheduleSnapshotAttempt(int64_t key, std::string id, int retries);
    void store(int64_t key, TextureProvider::Image image);
    void preloadSnapshots();
    void preloadBatch(std::shared_ptr<std::vector<Kind>> list, size_t start);
    void endPreload(uint64_t sequence);
    std::optional<TextureProvider::Image> takeSnapshot(const std::string& id);
    // The preview's picture as its tiles show it (drawn at their size): the still a tile keeps of
    // its last live frame. From the snapshot source when one replaces the provider.
    std::optional<TextureProvider::Image> takeShownPicture(const std::string& id);

    std::weak_ptr<EditorBrowsers> browsers_;
    const EditorBrowsers* attached_ = nullptr;
    TextureProvider* textures_ = nullptr;
    uint64_t generation_ = 0;
    std::unordered_map<int64_t, Entry> entries_;
    std::map<int64_t, std::unique_ptr<StillTexture>> snapshots_;
    // Keys whose hold belongs to a snapshot request.
    std::unordered_map<int64_t, std::string> snapshotHolds_;
    bool isPreloading_ = false;
    uint64_t preloadSequence_ = 0;
    SnapshotSource snapshotSource_;
    // Outlives nothing: delayed work checks it is still this manager's.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

// One view's hold on a kind's live preview: wanted while the view is on screen (and, for the
// sidebar's tiles, while live previews are on). A hold of an earlier generation is taken again.
class PreviewHold {
public:
    PreviewHold() = default;
    ~PreviewHold() { let(); }
    PreviewHold(const PreviewHold&) = delete;
    PreviewHold& operator=(const PreviewHold&) = delete;

    void want(BrowserPreviewManager& manager, int64_t shaderTypeRaw, bool isSource, bool wanted);
    void let();
    bool holds() const { return manager_ != nullptr; }
    // The id to draw: the kind's preview while this hold is of the current generation.
    std::optional<std::string> id() const;

private:
    BrowserPreviewManager* manager_ = nullptr;
    int64_t type_ = 0;
    bool isSource_ = false;
    uint64_t generation_ = 0;
};
