#pragma once
// The cards of the sidebar's Effects and Sources catalogues. A SidebarTileView shows an effect or
// a generator source kind: its live preview while live previews are on, else its still, else its
// symbol ("sparkles", "video.fill"), its name and a favourite star. A NonShaderSourceTileView
// shows one of the other source kinds (text, icon, image, camera) by its symbol on a blue card.
// A card has no click action: dragging it onto the canvas offers "shader:", "source:" or
// "nonsrc:" with the type in decimal. The star and the context menu's "Favorite" / "Unfavorite"
// run the favourite toggle the catalogue hands in.
//
// A SidebarTileView looks after its kind's preview: coming on screen it holds the preview (live
// on) or has a still taken (live off); live turned on holds the preview, turned off takes a still
// of the last frame and lets the preview go; leaving the screen (the object going) lets it go. A
// card drawn covered (under the welcome screen) holds nothing and has no still taken: it shows
// the still it has, else its symbol, and comes on screen when it is uncovered.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/client/BrowserPreviewManager.h"
#include "platform/ui/Geometry.h"

class ThemeManager;
struct ViewContext;

namespace sidebartile {
// Height of a card drawn `width` points wide.
float heightFor(float width);
std::string controlId(const std::string& name);
std::string favoriteId(const std::string& name);
const char* starSymbol(bool isFavorited);
const char* menuTitle(bool isFavorited);
}  // namespace sidebartile

class SidebarTileView {
public:
    SidebarTileView(std::string name, int64_t shaderTypeRaw, bool isSource);
    struct Inputs {
        bool isFavorited = false;
        bool livePreview = true;
        bool covered = false;
        std::function<void()> onToggleFavorite;
    };
    // Draws the card with the context's previews, pictures and theme.
    void draw(const ViewContext& context, ui::Rect rect, const Inputs& inputs);

    std::string dragPayload() const;
    int64_t shaderTypeRaw() const { return type_; }
    bool isSource() const { return isSource_; }
    std::optional<std::string> previewId() const { return hold_.id(); }
    // What the picture shows now.
    enum class Picture { live, still, symbol };
    Picture picture(BrowserPreviewManager& manager, bool livePreview) const;

private:
    std::string name_;
    int64_t type_;
    bool isSource_;
    bool appeared_ = false;
    bool lastLive_ = false;
    PreviewHold hold_;
};

namespace nonshadertile {
std::string dragPayload(int64_t sourceType);
void draw(const ThemeManager& theme, ui::Rect rect, const std::string& name, const std::string& icon,
          int64_t sourceType, bool isFavorited, const std::function<void()>& onToggleFavorite);
}  // namespace nonshadertile
