#pragma once
// A compact chooser of an effect kind (or, as a source browser, of a generator kind): a search
// field, a row of category chips, a scrolling grid of two columns of live preview tiles and a
// Cancel button. It reports the chosen kind's type through onSelect and knows nothing of what the
// choice is for; its hosts are the node card's swap popover (300 x 420) and the Feedback node's
// auxiliary strand editor (320 x 440, always effects), each lower where the window has no room
// (the grid of tiles gives up the height).
//
// The host makes the view when it shows it (every showing starts with an empty search and "All"),
// draws it every frame while it shows, and destroys it when it stops showing it. The view ends
// once: a tile chosen calls onSelect with its type, Cancel calls onCancel, never both and never
// twice; every engine preview of the browsers is destroyed first. Destroying a view that was
// drawn destroys the previews too, so none outlives it. After its end it draws nothing: the host
// hides it (in its callback or when it sees ended()).
//
// Control table: "inline-browser" (the panel), "inline-browser-search" (text: the search),
// "inline-browser-chip-<category>" (selected: the chosen one), the tiles as PreviewTileView
// records them ("preview-tile-effect-<type>", "preview-tile-source-<type>"), and
// "inline-browser-cancel". Main thread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/client/Mirrors.h"
#include "app/client/View.h"
#include "app/widgets/PreviewGrid.h"

class BrowserPreviewManager;
class EditorBrowsers;

class NodeInlineBrowserView : public View {
public:
    using OnSelect = std::function<void(int64_t shaderTypeRaw)>;
    using OnCancel = std::function<void()>;

    // `previews` are the ones the context hands the views: the browser destroys them as it ends.
    NodeInlineBrowserView(BrowserPreviewManager& previews, bool isShaderBrowser, OnSelect onSelect, OnCancel onCancel);
    ~NodeInlineBrowserView() override;
    NodeInlineBrowserView(const NodeInlineBrowserView&) = delete;
    NodeInlineBrowserView& operator=(const NodeInlineBrowserView&) = delete;

    void draw(ui::Rect area, ViewContext& context) override;

    // What the browser shows, without drawing.
    // The chips: effects "All", "Basic", "Filter", "Glitch", "Transform", "Mix", "Mask"; sources
    // "All" and the generators' distinct categories by character codes.
    static std::vector<std::string> categories(const EditorBrowsers& browsers, bool isShaderBrowser);
    // The engine's category code of an effect chip (VLR_SHADER_CATEGORY_*); "All" and any other
    // text: all effects.
    static int64_t categoryCode(const std::string& category);
    // The grid's entries, in the engine's order: the category's effects, or the generators of
    // exactly that category ("All": every one), whose names contain the search (case ignored).
    static std::vector<AvailableShaderInfo> entries(const EditorBrowsers& browsers, bool isShaderBrowser,
                                                    const std::string& category, const std::string& search);

    // The user's choice and Cancel, as the tiles and the button do them: the first of them ends
    // the browser (previews destroyed, then the callback); later ones do nothing.
    void select(int64_t shaderTypeRaw);
    void cancel();
    bool ended() const { return ended_; }

    bool isShaderBrowser() const { return isShaderBrowser_; }
    std::string searchText;
    std::string selectedCategory = "All";
    size_t tilesOnScreen() const { return tiles_.size(); }

    // The panel's size in the swap popover, and the grid's height (less in a lower area).
    static constexpr float PopoverWidth = 300, PopoverHeight = 420, GridHeight = 300;

private:
    const std::vector<AvailableShaderInfo>& shown(const EditorBrowsers& browsers);
    void end();

    BrowserPreviewManager& previews_;
    bool isShaderBrowser_;
    OnSelect onSelect_;
    OnCancel onCancel_;
    bool ended_ = false;
    // Drawn since the previews were last destroyed: they may hold engine previews.
    bool holdsPreviews_ = false;
    struct Cache {
        bool valid = false;
        std::string category, search;
        uint64_t catalogueRevision = 0;
        std::vector<AvailableShaderInfo> entries;
        std::vector<std::string> categories;
    } cache_;
    PreviewTiles tiles_;
};

// A frame for a floating panel such as the inline browser: it dims the whole area (black at 0.4,
// taking clicks that then do nothing) and shows the panel on a frosted card with corners of 12 and
// a shadow, centred. The panel is offered the area less 40 points on every side and keeps the size
// it chooses (a larger one overflows, still centred); the container neither scrolls nor scales it,
// and shows and hides only as its owner draws it.
class InlineBrowserContainer {
public:
    // The panel's size for the room offered; without one the panel takes the whole offer.
    using Sizing = std::function<ui::Vec2(ui::Vec2 offer)>;
    explicit InlineBrowserContainer(View& content, Sizing sizing = {});

    void draw(ui::Rect area, ViewContext& context);

    static constexpr float Padding = 40, Radius = 12;
    static ui::Vec2 offer(ui::Rect area);
    // Where a panel of that size stands in the area.
    static ui::Rect panelRect(ui::Rect area, ui::Vec2 size);

private:
    View& content_;
    Sizing sizing_;
};
