/*
 * Draws the sidebar's catalogue cards and works out, frame by frame, what a card's picture shows.
 * SidebarTileView::draw first brings its hold on the preview in line with the inputs, then settles
 * on live picture, still or symbol and hands drawCard a function that paints it.
 * nonshadertile::draw keeps no state between frames and hands the same drawCard a plain symbol
 * painter, so both kinds of card share frame, name, star and menu. drawCard lays a card out from
 * the same measures heightFor adds up, and the two have to agree for the name to fit.
 */
#include "app/browsers/SidebarTiles.h"

#include <algorithm>

#include "app/client/TextureProvider.h"
#include "app/client/View.h"
#include "app/design/DSSupport.h"
#include "app/design/SystemColors.h"
#include "app/widgets/PreviewTile.h"
#include "app/design/TextStyles.h"
#include "app/widgets/TileButton.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Symbols.h"

namespace {
constexpr float Padding = 6, Spacing = 4, CardRadius = 8, PictureRadius = 6, NameSize = 10, StarSize = 10, StarPad = 3;

// What both cards share: the card, its name, the star over the picture's top trailing corner
// and the context menu. `picture` paints the picture area.
void drawCard(const ColorTokens& colors, ui::Rect rect, const std::string& name,
              const std::optional<std::string>& payload, bool isFavorited,
              const std::function<void()>& onToggleFavorite, const std::function<void(ImVec2, ImVec2)>& picture) {
    // The picture's height follows from the card's width, not from rect.h, so a rect shorter than
    // heightFor(rect.w) cuts into the name. The clamp keeps a card narrower than its two paddings
    // from getting a negative picture size.
    const float inner = std::max(0.f, rect.w - 2 * Padding);
    const ImVec2 pictureMin(rect.x + Padding, rect.y + Padding);
    const ImVec2 pictureMax(pictureMin.x + inner, pictureMin.y + inner * 9.f / 16.f);
    ImDrawList* list = ImGui::GetWindowDrawList();

    // The star takes the pointer before the card beneath it.
    ImFont* symbols = ds::symbols(StarSize);
    const std::string star = ui::symbolText(sidebartile::starSymbol(isFavorited));
    const ImVec2 starSize = ds::textSize(symbols, star);
    // The star's hit box is the glyph plus StarPad on each side, flush with the picture's top
    // right corner.
    const ImVec2 starMin(pictureMax.x - starSize.x - 2 * StarPad, pictureMin.y);
    const ImVec2 starMax(pictureMax.x, pictureMin.y + starSize.y + 2 * StarPad);
    ImGui::SetCursorScreenPos(starMin);
    // Each star's button has the same label, so the card's name on the id stack is what tells one
    // star from another.
    ImGui::PushID(name.c_str());
    const bool starClicked = ImGui::InvisibleButton("##favorite", ImVec2(starMax.x - starMin.x, starMax.y - starMin.y));
    const bool starHeld = ImGui::IsItemActive();
    ui::ControlTable::shared().record(sidebartile::favoriteId(name),
                                      ui::Rect{starMin.x, starMin.y, starMax.x - starMin.x, starMax.y - starMin.y},
                                      sidebartile::starSymbol(isFavorited), true, isFavorited);
    ImGui::PopID();

    // The star's button moved the layout cursor, so it goes back to the card's corner before the
    // card itself is submitted.
    ImGui::SetCursorScreenPos(ImVec2(rect.x, rect.y));
    tileButton(sidebartile::controlId(name), name, ui::Vec2{rect.w, rect.h}, [&](ui::Vec2 origin) {
        const ImVec2 min(origin.x, origin.y), max(min.x + rect.w, min.y + rect.h);
        ui::draw::fillRoundedRect(list, min, max, CardRadius, ds::u32(colors.surface));
        ui::draw::strokeRoundedRectInside(list, min, max, CardRadius, ds::u32(colors.borderSubtle), 0.5f);
        picture(pictureMin, pictureMax);
        ImFont* font = ds::font(Font::system(NameSize, FontWeight::regular));
        const ImVec2 nameSize = ds::textSize(font, name);
        const float top = pictureMax.y + Spacing;
        list->PushClipRect(ImVec2(pictureMin.x, top), ImVec2(pictureMax.x, max.y), true);
        // A name that fits is centred on the card; a longer one starts at the picture's left edge
        // and loses its end to the clip. On a card 100 wide at x = 0, a name 120 wide would centre
        // at -10, so it starts at 6 instead.
        ds::drawText(list, font, ImVec2(std::max(pictureMin.x, min.x + (rect.w - nameSize.x) / 2), top),
                     ds::u32(colors.textPrimary), name);
        list->PopClipRect();
    }, payload, name);
    if (ImGui::BeginPopupContextItem("##menu")) {
        const std::string title = sidebartile::menuTitle(isFavorited);
        const std::string symbol = isFavorited ? "star.slash" : "star.fill";
        const ImVec2 at = ImGui::GetCursorScreenPos();
        if (ImGui::Selectable((title + "##favorite").c_str()) && onToggleFavorite) onToggleFavorite();
        ui::setNextControlId("sidebar-tile-menu-" + title);
        ds::recordControl(at, ImGui::GetItemRectMax(), title + " (" + symbol + ")", true);
        ImGui::EndPopup();
    }

    // The star, drawn over the picture with its soft shadow.
    const ImVec2 glyphAt(starMin.x + StarPad, starMin.y + StarPad);
    // The glyph is painted after the card, or the picture would cover it, although its button came
    // first. The shadow sits half a point lower and has to go down before the ink.
    ds::drawText(list, symbols, ImVec2(glyphAt.x, glyphAt.y + 0.5f), ds::u32(Color::black(0.5)), star);
    const Color ink = isFavorited ? colors.warning : Color::white(0.7);
    // While pressed the star keeps 60% of its opacity: the white of an unmarked star goes from 0.7
    // to 0.42.
    ds::drawText(list, symbols, glyphAt, ds::u32(starHeld ? ink.withOpacity(ink.opacity * 0.6) : ink), star);
    // The click was noted before the card was drawn but the toggle runs only here, so this card is
    // painted throughout with the state it was given. An empty callback makes the click do
    // nothing.
    if (starClicked && onToggleFavorite) onToggleFavorite();
}

}  // namespace

namespace sidebartile {
// Padding, 16:9 picture, gap, one line of name at 1.25 times its size, padding. A width of 172
// leaves 160 for the picture, so 90 high, and gives 6 + 90 + 4 + 12.5 + 6 = 118.5. At 12 or less
// the picture has no height and 28.5 remains.
float heightFor(float width) {
    const float inner = std::max(0.f, width - 2 * Padding);
    return Padding + inner * 9.f / 16.f + Spacing + NameSize * 1.25f + Padding;
}
std::string controlId(const std::string& name) { return "sidebar-tile-" + name; }
std::string favoriteId(const std::string& name) { return "sidebar-tile-favorite-" + name; }
const char* starSymbol(bool isFavorited) { return isFavorited ? "star.fill" : "star"; }
const char* menuTitle(bool isFavorited) { return isFavorited ? "Unfavorite" : "Favorite"; }
}  // namespace sidebartile

SidebarTileView::SidebarTileView(std::string name, int64_t shaderTypeRaw, bool isSource)
    : name_(std::move(name)), type_(shaderTypeRaw), isSource_(isSource) {}

// The prefix carries isSource_, since the number alone does not: type 7 gives "source:7" for a
// generator and "shader:7" for an effect.
std::string SidebarTileView::dragPayload() const {
    return std::string(isSource_ ? "source:" : "shader:") + std::to_string(type_);
}

SidebarTileView::Picture SidebarTileView::picture(BrowserPreviewManager& manager, bool livePreview) const {
    if (livePreview && hold_.id()) return Picture::live;
    // A live tile whose preview is on its way shows the kind's still meanwhile.
    if (manager.hasSnapshot(type_, isSource_)) return Picture::still;
    return Picture::symbol;
}

// Compares this frame's inputs with appeared_ and lastLive_ and acts on the change. Being covered
// clears appeared_, so the first uncovered frame counts as coming on screen again and takes a hold
// or asks for a still afresh. With live previews off, the still is asked for on that first frame
// only, not on the frames that follow.
void SidebarTileView::draw(const ViewContext& context, ui::Rect rect, const Inputs& inputs) {
    BrowserPreviewManager& manager = context.previews;
    const bool live = inputs.livePreview;
    if (inputs.covered) {
        hold_.let();
        appeared_ = false;
    } else if (!appeared_) {
        appeared_ = true;
        lastLive_ = live;
        if (live)
            hold_.want(manager, type_, isSource_, true);
        else
            manager.requestSnapshot(type_, isSource_);
    } else if (live != lastLive_) {
        // Stored before acting, so the switch is handled in one frame and the next one falls
        // through to the steady state.
        lastLive_ = live;
        if (live) {
            hold_.want(manager, type_, isSource_, true);
        } else {
            // The last live frame stays as the card's still.
            manager.captureSnapshot(type_, isSource_);
            // Let go only after the capture, which needs the preview still held to have a last
            // frame to take.
            hold_.let();
        }
    } else if (live) {
        // A hold that went with every other preview (a refresh) is taken again.
        hold_.want(manager, type_, isSource_, true);
    }

    TextureProvider& textures = context.textures;
    const ColorTokens& colors = context.theme.colors();
    // Chosen after the hold was updated, so a switch or a cover made this frame already shows in
    // this frame's picture.
    const Picture shown = picture(manager, live);
    // Captures locals by reference, so it has to run before draw returns. The background is filled
    // first and stays visible behind a symbol.
    const auto paint = [&](ImVec2 min, ImVec2 max) {
        ImDrawList* list = ImGui::GetWindowDrawList();
        ui::draw::fillRoundedRect(list, min, max, PictureRadius, ds::u32(colors.backgroundTertiary));
        // The live picture, else the kind's still (the last picture of its preview, until the new
        // preview's comes), else its symbol on its own colour.
        if (shown == Picture::live && drawLivePicture(list, textures, *hold_.id(), min, max, PictureRadius)) return;
        // Also reached when the live picture could not be drawn, so a held preview without a frame
        // falls back to the still. A null still, or one that fails to draw, falls through to the
        // symbol.
        if (shown != Picture::symbol)
            if (StillTexture* still = manager.snapshot(type_, isSource_); still && drawStillPicture(list, *still, min, max, PictureRadius))
                return;
        ImFont* font = ds::symbols(ds::pointSize(ds::font(systemTextFont(SystemTextStyle::caption))));
        const std::string glyph = ui::symbolText(isSource_ ? "video.fill" : "sparkles");
        const ImVec2 size = ds::textSize(font, glyph);
        ds::drawText(list, font, ImVec2((min.x + max.x - size.x) / 2, (min.y + max.y - size.y) / 2),
                     ds::u32(colors.textTertiary), glyph);
    };
    drawCard(colors, rect, name_, dragPayload(), inputs.isFavorited, inputs.onToggleFavorite, paint);
}

namespace nonshadertile {

std::string dragPayload(int64_t sourceType) { return "nonsrc:" + std::to_string(sourceType); }

// No preview is held or requested here, so the caller may draw these cards without keeping an
// object for each. The blue follows the theme's colour scheme, at 15% for the ground and in full
// for the glyph.
void draw(const ThemeManager& theme, ui::Rect rect, const std::string& name, const std::string& icon,
          int64_t sourceType, bool isFavorited, const std::function<void()>& onToggleFavorite) {
    const Color blue = systemColor(SystemColor::blue, theme.colorScheme());
    const auto paint = [&](ImVec2 min, ImVec2 max) {
        ImDrawList* list = ImGui::GetWindowDrawList();
        ui::draw::fillRoundedRect(list, min, max, PictureRadius, ds::u32(blue.withOpacity(0.15)));
        ImFont* font = ds::symbols(ds::pointSize(ds::font(systemTextFont(SystemTextStyle::title2))));
        const std::string glyph = ui::symbolText(icon);
        const ImVec2 size = ds::textSize(font, glyph);
        ds::drawText(list, font, ImVec2((min.x + max.x - size.x) / 2, (min.y + max.y - size.y) / 2), ds::u32(blue),
                     glyph);
    };
    drawCard(theme.colors(), rect, name, dragPayload(sourceType), isFavorited, onToggleFavorite, paint);
}

}  // namespace nonshadertile
