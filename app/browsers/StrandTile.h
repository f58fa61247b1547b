#pragma once
// A tile for one strand saved on this machine: its preview image (or an orange placeholder with
// the "rectangle.stack" symbol) over its name. A click adds the strand's nodes at their stored
// positions; dragging the tile offers the text "strand:<id>" (app/design/DragPayload.h) for the
// canvas to load at the drop point. The preview file is decoded off the main thread each time the
// tile comes on screen. Used by the welcome screen and the strands sidebar. Main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/widgets/Pictures.h"
#include "app/client/Mirrors.h"
#include "app/client/TextureProvider.h"
#include "app/client/StillTexture.h"

struct ViewContext;

class StrandTileView {
public:
    // Turns a decoded picture into a texture to draw (and back): the default uploads a GL texture.
    using TextureMaker = StillTexture::Maker;

    explicit StrandTileView(StrandInfo strand, TextureMaker maker = {});
    ~StrandTileView();
    StrandTileView(const StrandTileView&) = delete;
    StrandTileView& operator=(const StrandTileView&) = delete;

    // Draws the tile at the cursor, `width` points wide; a click loads the strand. Returns
    // whether it was clicked. The card is recorded as "strand-tile-" and the strand's id.
    bool draw(ViewContext& context, float width);
    // Starts decoding the preview (what coming on screen does).
    void appear();

    const StrandInfo& strand() const { return strand_; }
    bool hasThumbnail() const { return texture_ != nullptr; }
    // No decode of its preview runs and none waits to be shown: the tile shows what it will show.
    bool thumbnailSettled() const { return !decoding_ && !pending_; }
    // The payload a drag offers.
    std::string dragPayload() const { return "strand:" + strand_.id; }
    // Height of a tile drawn `width` points wide.
    static float heightFor(float width);

    static constexpr const char* PlaceholderSymbol = "rectangle.stack";

private:
    void thumbnailArrived(DecodedPicture image);
    void takePending();

    StrandInfo strand_;
    TextureMaker maker_;
    void* texture_ = nullptr;
    std::optional<TextureProvider::Image> pending_;
    bool decoding_ = false;
    float imageAspect_ = 16.f / 9.f;
    std::shared_ptr<StrandTileView*> self_;
    int lastFrame_ = -2;
};
