#pragma once
// One tile of a browser grid (the effect and source browsers, the canvas's inline browser): the
// kind's live preview in a 16:9 picture, or its symbol ("video.fill" for a source, "sparkles" for
// an effect) until the preview's id has come, above the kind's name; the whole tile is a button.
// While it is drawn it holds the kind's preview; when it leaves the screen (its list lets go of
// it) it gives the preview back. It never shows stills.
#include <cstdint>
#include <optional>
#include <string>

#include "app/client/BrowserPreviewManager.h"

struct ImDrawList;
struct ImVec2;
class TextureProvider;
struct ViewContext;

class PreviewTileView {
public:
    PreviewTileView(std::string name, int64_t shaderTypeRaw, bool isSource);

    // Draws the tile at the cursor, `width` points wide, holding the kind's preview among the
    // context's; returns whether it was clicked.
    bool draw(const ViewContext& context, float width);
    static float heightFor(float width);

    const std::string& name() const { return name_; }
    int64_t shaderTypeRaw() const { return type_; }
    bool isSource() const { return isSource_; }
    std::optional<std::string> previewId() const { return hold_.id(); }
    // The control's id: "preview-tile-" with "effect-" or "source-" and the type.
    std::string controlId() const;
    const char* symbol() const { return isSource_ ? "video.fill" : "sparkles"; }

private:
    std::string name_;
    int64_t type_;
    bool isSource_;
    PreviewHold hold_;
};

// A node's live picture filling the rectangle (opaque), clipped to its rounded corners; nothing
// while the engine shares no picture under the id (the caller shows its placeholder). Returns
// whether a picture was drawn.
bool drawLivePicture(ImDrawList* list, TextureProvider& textures, const std::string& id, ImVec2 min, ImVec2 max,
                     float radius);
// A still stretched over the rectangle, clipped to its rounded corners; false when it has no
// texture to draw.
bool drawStillPicture(ImDrawList* list, StillTexture& still, ImVec2 min, ImVec2 max, float radius);
