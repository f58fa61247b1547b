#pragma once
// The lazily drawn grids of the browsers and sidebars: sections of tiles, each under an optional
// header that may be folded and may stay pinned to the top while its section scrolls beneath it,
// laid out in columns (a fixed count, or as many of a minimum width as fit), inside a scrolling
// child window. Only the rows and headers that lie in view are drawn, so tiles exist only while
// they are on screen. Main thread, inside an ImGui window.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Tween.h"

struct GridSection {
    std::optional<std::string> header;  // none: no header row
    bool collapsed = false;
    size_t count = 0;
    // How much of the body shows while it folds or unfolds (0 to 1); none: all of it, or none of
    // it when collapsed.
    std::optional<float> openness;
};

// The folding of sections by name: a section eases open or shut over 0.2 s when its state
// changes; one seen for the first time shows as it is.
class SectionFolds {
public:
    float openness(const std::string& name, bool collapsed);

private:
    std::map<std::string, ui::Animated<float>> folds_;
};

struct GridStyle {
    int columns = 0;             // a fixed count; 0: as many of minColumnWidth as fit
    float minColumnWidth = 78;
    float columnSpacing = 4;
    float rowSpacing = 4;
    float padTop = 6, padLeading = 6, padBottom = 6, padTrailing = 6;
    float headerHeight = 22;
    bool pinnedHeaders = true;
    // A tile's height for a column width.
    std::function<float(float width)> tileHeight;
};

// Where things go, for a width: computed without drawing (tests read it).
struct GridLayout {
    int columns = 1;
    float columnWidth = 0;
    float tileHeight = 0;
    float contentHeight = 0;
    float left = 0, columnSpacing = 0, rowSpacing = 0;
    struct Section {
        float headerTop = 0;  // in content coordinates
        float bodyTop = 0;
        float bodyBottom = 0;  // what shows of the body ends here (part of it while it folds)
        float bottom = 0;
        size_t rows = 0;
    };
    std::vector<Section> sections;
    static GridLayout of(const std::vector<GridSection>& sections, const GridStyle& style, float width);
    // The item's rectangle in content coordinates.
    ui::Rect item(size_t section, size_t index) const;
};

struct GridCallbacks {
    std::function<void(size_t section, size_t index, ui::Rect rect)> item;
    std::function<void(size_t section, ui::Rect rect)> header;
};

// Draws the grid in a scrolling child window over `area` (screen points). `scrollTo`, when set,
// moves the scroll offset there first (tests). Returns the layout drawn.
GridLayout drawTileGrid(const char* id, ui::Rect area, const std::vector<GridSection>& sections,
                        const GridStyle& style, const GridCallbacks& callbacks,
                        std::optional<float> scrollTo = std::nullopt);
