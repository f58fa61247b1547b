#pragma once
// Drawing the canvas's layers into the window's draw list: the dot grid, the cables, the gestures'
// overlay, the drop outline and the download overlay of a card; text that grows with the zoom
// drawn from a few baked sizes. Used by the canvas's own sources only (it includes imgui.h).
#include <imgui.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/canvas/CanvasGeometry.h"
#include "app/canvas/CanvasGestures.h"
#include "app/design/SystemColors.h"
#include "app/design/Theme.h"

namespace canvas {

// What every layer of one frame draws with.
struct Paint {
    ImDrawList* list = nullptr;
    ImVec2 origin;  // the canvas area's top-left corner in window points
    const ColorTokens* colors = nullptr;
    ColorScheme scheme = ColorScheme::dark;

    ImVec2 at(EditorPoint p) const { return ImVec2(origin.x + float(p.x), origin.y + float(p.y)); }
    Color system(SystemColor color) const { return systemColor(color, scheme); }
};

ImU32 ink(const Color& color, double opacity);
inline ImU32 ink(const Color& color) { return ink(color, color.opacity); }

// ---- Text that follows the zoom: a font baked at one of the style's sizes × 0.5, 1, 2 or 3,
// drawn at the exact size; all of them are asked for the first time any is, so zooming bakes
// nothing.
enum class CanvasText { nodeName, connectCaption, audioCaption, hintIcon, buttonIcon, pinLabel };
struct ScaledFont {
    ImFont* font = nullptr;
    float size = 0;
    ImVec2 measure(const std::string& text) const;
    void draw(ImDrawList* list, ImVec2 at, ImU32 color, const std::string& text, const ImVec4* clip = nullptr) const;
};
ScaledFont scaledFont(CanvasText text, double scale);

// The outline of a rounded rectangle as points.
std::vector<ImVec2> roundedRectPoints(ImDrawList* list, ImVec2 min, ImVec2 max, float radius);
std::vector<ImVec2> cablePoints(const Paint& paint, const Cable& cable, int segments);

// ---- Layers
void drawGrid(const Paint& paint, const GridLayout& grid, ImVec2 size);

struct CableLayer {
    const std::vector<ConnectionModel>* connections = nullptr;
    const std::unordered_map<PinKey, EditorPoint>* pins = nullptr;
    bool dragging = false;
    const std::unordered_set<PinKey>* validPins = nullptr;
    std::optional<std::string> dropHoverCableId;
    std::optional<EditorPoint> insertionPoint;
    // The selected cable's highlight and how much of it shows (it fades over 0.1 s).
    std::optional<std::string> highlightedCableId;
    float highlight = 0;
};
void drawCables(const Paint& paint, const CableLayer& layer);

// The gestures' overlay; `marqueeRects` are the screen rectangles of the nodes the band touches.
void drawOverlay(const Paint& paint, const OverlayState& overlay, const std::vector<Box>& marqueeRects,
                 const std::optional<EditorPoint>& snapPin);

// The canvas outlined while a drag hovers it, at `opacity` of its look.
void drawDropOutline(const Paint& paint, ImVec2 size, float opacity);

// A library clip still downloading: its card covered, a ring and a status line.
void drawDownloadOverlay(const Paint& paint, const Box& card, float radius, float progress, bool paused);

}  // namespace canvas
