#pragma once
// The add/swap browser: the floating panel from which the user picks an effect (while
// showShaderBrowser) or a generator source (while showSourceBrowser) to add, or to take the place
// of the swap target's kind. A title by mode, "Cancel", a search field, the effect categories (a
// segmented picker) or the source categories (chips), and a grid of preview tiles of three
// columns whose live previews exist only while they are on screen. Picking a tile or cancelling
// (the button, Escape) closes the browser through the model, which destroys every preview. The
// panel is made anew at each opening: empty search, category "All".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/client/Mirrors.h"
#include "app/client/View.h"
#include "app/widgets/PreviewGrid.h"

class EditorBrowsers;

class BrowserPanelView : public View {
public:
    enum class Kind { effects, sources };

    // What the panel shows, from the model.
    static Kind kind(const EditorBrowsers& browsers);
    static std::string title(const EditorBrowsers& browsers);
    static std::string searchPrompt(Kind kind);
    // The source chips: "All", then the distinct categories by character codes.
    static std::vector<std::string> chips(const EditorBrowsers& browsers);
    // The grid's entries for a category (a code for effects, a text for sources) and a search.
    static std::vector<AvailableShaderInfo> entries(const EditorBrowsers& browsers, Kind kind, int64_t effectCategory,
                                                    const std::string& sourceCategory, const std::string& search);
    // A tile picked: the swap target's kind replaced (swap mode with a target), else a node added
    // where the model places it; then the browser closes.
    static void pick(ViewContext& context, const AvailableShaderInfo& entry);
    static void cancel(ViewContext& context);

    void draw(ui::Rect area, ViewContext& context) override;

    // View state.
    std::string searchText;
    int64_t effectCategory = VLR_SHADER_CATEGORY_ALL;
    std::string sourceCategory = "All";
    // Moves the grid's scroll offset on the next frame (tests).
    std::optional<float> scrollTo;
    size_t tilesOnScreen() const { return tiles_.size(); }

private:
    struct Cache {
        bool valid = false;
        Kind kind = Kind::effects;
        int64_t effectCategory = 0;
        std::string sourceCategory, search;
        uint64_t graphRevision = 0, catalogueRevision = 0;
        std::vector<AvailableShaderInfo> entries;
        std::vector<std::string> chips;
    };
    const Cache& lists(ViewContext& context);
    Cache cache_;
    PreviewTiles tiles_;
};
