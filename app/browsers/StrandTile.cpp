/*
 * Draws a strand's card and brings in its thumbnail without decoding on the drawing path. draw
 * notices from the frame count that the card has come on screen and has appear start a background
 * decode; thumbnailArrived parks the result, and the next draw turns it into a texture. Until a
 * texture exists the card shows a placeholder symbol. A click loads the strand into the canvas.
 */
#include "app/browsers/StrandTile.h"

#include <algorithm>
#include <filesystem>

#include "app/client/EditorCanvas.h"
#include "app/client/View.h"
#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "app/widgets/TileButton.h"
#include "platform/ui/MainQueue.h"
#include "platform/ui/Symbols.h"

namespace {
constexpr float Padding = 6.f, Spacing = 4.f, CardRadius = 8.f, ThumbRadius = 6.f, NameSize = 10.f;
const Color Orange = Color::hex(0xFF9500);

}  // namespace

// self_ holds this object's address for late decodes to find, so a tile has to stay where it was
// built; a moved one would leave the old address behind.
StrandTileView::StrandTileView(StrandInfo strand, TextureMaker maker)
    : strand_(std::move(strand)), maker_(std::move(maker)), self_(std::make_shared<StrandTileView*>(this)) {
    if (!maker_.make) maker_ = StillTexture::glMaker();
}

// self_ goes with the tile, so a decode that finishes later finds its weak pointer empty and drops
// the picture.
StrandTileView::~StrandTileView() {
    if (texture_ && maker_.release) maker_.release(texture_);
}

// Without an image path nothing starts and the placeholder stays. The job gets its own copy of the
// path, so it does not touch the tile while decoding.
void StrandTileView::appear() {
    if (!strand_.imagePath || strand_.imagePath->empty()) return;
    std::weak_ptr<StrandTileView*> weak = self_;
    decoding_ = true;
    decodeInBackground([path = *strand_.imagePath] { return decodeStrandThumbnail(path, MaxThumbnailSide); },
                       [weak](DecodedPicture image) {
                           auto tile = weak.lock();
                           if (tile) (*tile)->thumbnailArrived(std::move(image));
                       });
}

void StrandTileView::thumbnailArrived(DecodedPicture image) {
    decoding_ = false;
    // A failed decode leaves pending_ and any earlier texture as they were.
    if (image) pending_ = std::move(image);
}

// The texture is made while drawing, with the drawing window's context current.
void StrandTileView::takePending() {
    if (!pending_) return;
    const TextureProvider::Image image = std::move(*pending_);
    // Cleared before the texture is made, so a picture that fails to become one is not tried again
    // on each frame. The old texture is released only once the new one exists, which keeps the
    // earlier thumbnail after a failure.
    pending_.reset();
    void* texture = maker_.make(image);
    if (!texture) return;
    if (texture_ && maker_.release) maker_.release(texture_);
    texture_ = texture;
    imageAspect_ = float(image.width) / float(image.height);
}

float StrandTileView::heightFor(float width) {
    const float inner = std::max(0.f, width - 2 * Padding);
    return Padding + inner * 9.f / 16.f + Spacing + NameSize * 1.25f + Padding;
}

bool StrandTileView::draw(ViewContext& context, float width) {
    // Coming on screen (not drawn in the previous frame) starts a fresh decode.
    const int frame = ImGui::GetFrameCount();
    // One missed frame counts as having left: last drawn in frame 10 and now in 12, 10 is not 11
    // and a new decode starts. A second draw within one frame would also start one, so draw a tile
    // once per frame. The old texture stays up until the new picture arrives.
    if (lastFrame_ != frame - 1) appear();
    lastFrame_ = frame;
    takePending();

    const ColorTokens& colors = context.theme.colors();
    const float inner = std::max(0.f, width - 2 * Padding);
    const float thumbHeight = inner * 9.f / 16.f;
    const float height = heightFor(width);
    ImDrawList* list = ImGui::GetWindowDrawList();
    const auto tile = tileButton("strand-tile-" + strand_.id, strand_.name, ui::Vec2{width, height},
                                 [&](ui::Vec2 origin) {
        const ImVec2 min(origin.x, origin.y), max(min.x + width, min.y + height);
        list->AddRectFilled(min, max, ds::u32(colors.surface), CardRadius);
        // Inset by a quarter point so that the half-point stroke lies wholly inside the card.
        list->AddRect(ImVec2(min.x + 0.25f, min.y + 0.25f), ImVec2(max.x - 0.25f, max.y - 0.25f), ds::u32(colors.border),
                      CardRadius, 0, 0.5f);
        const ImVec2 thumbMin(min.x + Padding, min.y + Padding), thumbMax(thumbMin.x + inner, thumbMin.y + thumbHeight);
        list->AddRectFilled(thumbMin, thumbMax, ds::u32(Orange.withOpacity(0.15)), ThumbRadius);
        if (texture_) {
            // Fitted into the 16:9 frame, keeping its own proportions.
            float w = inner, h = inner / imageAspect_;
            // Width is tried first, then height if that overflows. In a 160 by 90 frame a square
            // picture would be 160 high, so it becomes 90 by 90 with 35 free on each side; a 2:1
            // picture stays 160 by 80 with 5 above and below.
            if (h > thumbHeight) h = thumbHeight, w = thumbHeight * imageAspect_;
            const ImVec2 a(thumbMin.x + (inner - w) / 2, thumbMin.y + (thumbHeight - h) / 2);
            list->AddImageRounded(reinterpret_cast<ImTextureID>(texture_), a, ImVec2(a.x + w, a.y + h), ImVec2(0, 0),
                                  ImVec2(1, 1), IM_COL32_WHITE, ThumbRadius);
        } else {
            ImFont* symbols = ds::symbols(12.0);
            const std::string symbol = ui::symbolText(PlaceholderSymbol);
            const ImVec2 size = ds::textSize(symbols, symbol);
            ds::drawText(list, symbols,
                         ImVec2((thumbMin.x + thumbMax.x - size.x) / 2, (thumbMin.y + thumbMax.y - size.y) / 2),
                         ds::u32(Orange), symbol);
        }
        // The name on one line, cut to the card.
        ImFont* font = ds::font(Font::system(NameSize, FontWeight::regular));
        const float nameTop = thumbMax.y + Spacing;
        const ImVec2 nameSize = ds::textSize(font, strand_.name);
        const float nameLeft = std::max(thumbMin.x, min.x + (width - nameSize.x) / 2);
        list->PushClipRect(ImVec2(thumbMin.x, nameTop), ImVec2(thumbMax.x, max.y), true);
        ds::drawText(list, font, ImVec2(nameLeft, nameTop), ds::u32(colors.textPrimary), strand_.name);
        list->PopClipRect();
    }, dragPayload(), strand_.name);
    const bool clicked = tile.clicked;
    // The load has already been asked for when true is returned, so the caller need not start it.
    if (clicked) context.canvas.loadStrand(strand_.id, EditorPoint{0, 0}, true);
    return clicked;
}
