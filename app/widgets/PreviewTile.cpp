/*
 * Draws a browser tile as one button: a card, a 16:9 picture area and a name beneath it. Each draw
 * first asks for the kind's preview, then shows its live texture if there is one and a symbol
 * otherwise. The two picture helpers share a contract: they return false and draw nothing when
 * there is no texture, which leaves the placeholder to the caller.
 */
#include "app/widgets/PreviewTile.h"

#include <algorithm>

#include "app/client/TextureProvider.h"
#include "app/client/View.h"
#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "app/design/TextStyles.h"
#include "app/widgets/TileButton.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Symbols.h"

namespace {
constexpr float Padding = 8, Spacing = 6, CardRadius = 10, PictureRadius = 8;
// The desktop's fixed dark grey under the picture.
const Color DarkGrey{1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0, 1.0};

// Room for one line of caption text, a quarter taller than the font's point size: 12 points would
// give 15.
float nameHeight() { return ds::pointSize(ds::font(systemTextFont(SystemTextStyle::caption))) * 1.25f; }
}  // namespace

bool drawLivePicture(ImDrawList* list, TextureProvider& textures, const std::string& id, ImVec2 min, ImVec2 max,
                     float radius) {
    // Browser tiles are refreshed in turn.
    const auto texture = textures.texture(id, max.x - min.x, max.y - min.y, false, PictureNeed::inTurn);
    if (!texture) return false;
    // The texture's name is an integer, so it is widened to pointer size before it becomes ImGui's
    // texture ID.
    ui::draw::picture(list, reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture->name)), min, max, radius);
    return true;
}

bool drawStillPicture(ImDrawList* list, StillTexture& still, ImVec2 min, ImVec2 max, float radius) {
    void* texture = still.texture();
    if (!texture) return false;
    ui::draw::picture(list, reinterpret_cast<ImTextureID>(texture), min, max, radius);
    return true;
}

PreviewTileView::PreviewTileView(std::string name, int64_t shaderTypeRaw, bool isSource)
    : name_(std::move(name)), type_(shaderTypeRaw), isSource_(isSource) {}

std::string PreviewTileView::controlId() const {
    return std::string("preview-tile-") + (isSource_ ? "source-" : "effect-") + std::to_string(type_);
}

// The grid takes its row height from this, and draw uses it for the card. At a width of 144 the
// inner width is 128 and the picture 72 high, so the tile is 94 plus the name's height. Widths
// below 16 leave an inner width of 0, not a negative one.
float PreviewTileView::heightFor(float width) {
    const float inner = std::max(0.f, width - 2 * Padding);
    return Padding + inner * 9.f / 16.f + Spacing + nameHeight() + Padding;
}

bool PreviewTileView::draw(const ViewContext& context, float width) {
    // Asked again on each draw, before the id is read below; the id may still be absent then.
    hold_.want(context.previews, type_, isSource_, true);
    const ColorTokens& colors = context.theme.colors();
    const float inner = std::max(0.f, width - 2 * Padding);
    const float height = heightFor(width);
    ImDrawList* list = ImGui::GetWindowDrawList();
    const auto tile = tileButton(controlId(), name_, ui::Vec2{width, height}, [&](ui::Vec2 origin) {
        const ImVec2 min(origin.x, origin.y), max(min.x + width, min.y + height);
        ui::draw::fillRoundedRect(list, min, max, CardRadius, ds::u32(colors.surface));
        ui::draw::strokeRoundedRectInside(list, min, max, CardRadius, ds::u32(colors.border), 0.5f);
        const ImVec2 pictureMin(min.x + Padding, min.y + Padding);
        // Repeats the picture height used in heightFor; change both together, or the name no
        // longer fits the card.
        const ImVec2 pictureMax(pictureMin.x + inner, pictureMin.y + inner * 9.f / 16.f);
        ui::draw::fillRoundedRect(list, pictureMin, pictureMax, PictureRadius, ds::u32(DarkGrey.withOpacity(0.5)));
        const auto preview = hold_.id();
        // The symbol covers two cases: the preview has no id yet, or it has one but no texture is
        // available under it.
        if (!preview || !drawLivePicture(list, context.textures, *preview, pictureMin, pictureMax, PictureRadius)) {
            ImFont* symbols = ds::symbols(ds::pointSize(ds::font(systemTextFont(SystemTextStyle::title2))));
            const std::string glyph = ui::symbolText(symbol());
            const ImVec2 size = ds::textSize(symbols, glyph);
            ds::drawText(list, symbols,
                         ImVec2((pictureMin.x + pictureMax.x - size.x) / 2, (pictureMin.y + pictureMax.y - size.y) / 2),
                         ds::u32(colors.textSecondary), glyph);
        }
        ImFont* font = ds::font(systemTextFont(SystemTextStyle::caption));
        const ImVec2 nameSize = ds::textSize(font, name_);
        const float top = pictureMax.y + Spacing;
        // The name is centred while it fits. A longer one starts at the picture's left edge and is
        // cut at its right: at a width of 144, a name 200 wide would start at -28, is moved to 8
        // and is clipped at 136.
        list->PushClipRect(ImVec2(pictureMin.x, top), ImVec2(pictureMax.x, max.y), true);
        ds::drawText(list, font, ImVec2(std::max(pictureMin.x, min.x + (width - nameSize.x) / 2), top),
                     ds::u32(colors.textPrimary), name_);
        list->PopClipRect();
    });
    const bool clicked = tile.clicked;
    return clicked;
}
