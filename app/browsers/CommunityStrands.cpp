/*
 * Draws shared strands as tiles and the scrolling list that holds them. The list view reads its
 * strands, page numbers and loading flag from the community model, asks for the first page on its
 * first draw if there are no strands, and sends refresh, sort and paging back to the model. It
 * measures each strand with heightFor() and calls the tile's draw() only for those in view. A tile
 * computes its layout first, lets its parts record clicks in a TileInput, and passes these to the
 * model when drawing is over. Heights must therefore be known without drawing.
 */
#include "app/browsers/CommunityStrands.h"

#include <imgui.h>

#include <algorithm>

#include "app/browsers/PictureCache.h"
#include "app/browsers/BrowserControls.h"
#include "app/client/EditorCommunity.h"
#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "app/design/SystemColors.h"
#include "app/widgets/TileButton.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Symbols.h"

namespace communitytile {

namespace {
constexpr float Pad = 8, Spacing = 6, PreviewHeight = 100, Radius = 8, PreviewRadius = 6;

// Green and red come from the system palette for the current scheme, while secondary leaves the
// switch and takes the theme's text colour.
Color inkOf(const ThemeManager& theme, VoteLook::Ink ink) {
    const auto scheme = theme.colorScheme();
    switch (ink) {
        case VoteLook::Ink::green: return systemColor(SystemColor::green, scheme);
        case VoteLook::Ink::red: return systemColor(SystemColor::red, scheme);
        case VoteLook::Ink::secondary: break;
    }
    return theme.colors().textSecondary;
}

// A missing author and an empty one count the same. The height, the layout and the drawing all ask
// here, so they agree on whether the author line takes room.
bool hasAuthor(const SharedStrandInfo& strand) { return strand.author && !strand.author->empty(); }
}  // namespace

// An absent vote compares unequal to "up", so no vote, a down vote and an unknown text all give
// the outlined symbol in the secondary ink. downLook() mirrors this for "down".
VoteLook upLook(const std::optional<std::string>& vote) {
    if (vote == "up") return {"arrow.up.circle.fill", VoteLook::Ink::green};
    return {"arrow.up.circle", VoteLook::Ink::secondary};
}

VoteLook downLook(const std::optional<std::string>& vote) {
    if (vote == "down") return {"arrow.down.circle.fill", VoteLook::Ink::red};
    return {"arrow.down.circle", VoteLook::Ink::secondary};
}

// The prefix tells a drop target what kind of thing is dragged, and the slug says which strand.
// Both the picture and the title block carry this payload, so a drag can start on either.
std::string dragPayload(const SharedStrandInfo& strand) { return "shared_strand:" + strand.slug; }

// Works the height out from font sizes alone, so the list can place tiles it does not draw. With
// point sizes of 12, 10 and 12 the title takes 15, the author 2 + 12.5 and the votes 15 + 8, so a
// tile is 8 + 100 + 6 + 15 + 14.5 + 6 + 23 + 8 = 180.5 points high, or 166 without an author. A
// change to the parts must be made in layoutOf() as well.
float heightFor(const SharedStrandInfo& strand) {
    const float title = ds::pointSize(ds::font(Font::system(12, FontWeight::semibold))) * 1.25f;
    const float author = hasAuthor(strand) ? 2 + ds::pointSize(ds::font(Font::system(10, FontWeight::regular))) * 1.25f : 0;
    const float votes = ds::pointSize(ds::symbols(12)) * 1.25f + 8;
    return Pad + PreviewHeight + Spacing + title + author + Spacing + votes + Pad;
}

namespace {

// Where the tile's regions stand, from the cursor and the width alone.
struct TileLayout {
    ImVec2 min, max;                // the tile
    float width, height;
    float inner;                    // the width inside the padding
    ImVec2 previewMin, previewMax;  // the picture
    float titleTop, titleHeight, blockHeight;  // the title and the author under it
    float votesTop;
};

// Stacks the regions downwards from the tile's top left corner, with the same terms as
// heightFor(). For a tile of 180.5 points the votes start 149.5 below the top, which leaves their
// 23 points and the bottom padding of 8.
TileLayout layoutOf(const SharedStrandInfo& strand, ImVec2 min, float width) {
    TileLayout l;
    l.min = min;
    l.width = width;
    l.height = heightFor(strand);
    l.max = ImVec2(min.x + width, min.y + l.height);
    // There is no lower bound here, so the caller has to give a width above 16 for the picture and
    // the texts to have room.
    l.inner = width - 2 * Pad;
    l.previewMin = ImVec2(min.x + Pad, min.y + Pad);
    l.previewMax = ImVec2(l.previewMin.x + l.inner, l.previewMin.y + PreviewHeight);
    l.titleTop = l.previewMax.y + Spacing;
    l.titleHeight = ds::pointSize(ds::font(Font::system(12, FontWeight::semibold))) * 1.25f;
    l.blockHeight = l.titleHeight +
                    (hasAuthor(strand) ? 2 + ds::pointSize(ds::font(Font::system(10, FontWeight::regular))) * 1.25f : 0);
    l.votesTop = l.titleTop + l.blockHeight + Spacing;
    return l;
}

// What the user asked for on the tile in a frame.
struct TileInput {
    // The parts only set these fields. draw() reads them after its last widget, so the model is
    // not changed while the strand is still being drawn.
    bool open = false, up = false, down = false;
    std::optional<std::string> copiedLink;
};

// The picture filling the frame, cropped to keep its proportions; or the placeholder (with a
// spinner while the picture loads). Returns whether it was clicked.
bool drawPreview(ViewContext& context, const SharedStrandInfo& strand, const TileLayout& l) {
    const ColorTokens& colors = context.theme.colors();
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 pMin = l.previewMin, pMax = l.previewMax;
    const float inner = l.inner;
    const bool fetchable = strand.previewUrl && EditorCommunity::isFetchablePreviewUrl(*strand.previewUrl);
    StillTexture* picture = nullptr;
    bool loading = false;
    // A strand without a preview address, or with one the model does not accept, never reaches the
    // cache and shows the plain placeholder. The state is read after remote(), so it describes
    // what that call left behind.
    if (fetchable) {
        PictureCache& cache = PictureCache::shared();
        picture = cache.remote(*strand.previewUrl, context.community);
        loading = cache.state(*strand.previewUrl) == PictureCache::State::loading;
    }
    ImGui::SetCursorScreenPos(pMin);
    const auto preview = tileButton("community-preview-" + strand.slug, "", ui::Vec2{inner, PreviewHeight},
                                    [&](ui::Vec2) {
        void* texture = picture ? picture->texture() : nullptr;
        if (texture) {
            const float frame = inner / PreviewHeight, image = picture->aspect();
            ImVec2 uv0(0, 0), uv1(1, 1);
            // The texture coordinates cut the longer side evenly at both ends. For a frame of 200
            // by 100 the ratio is 2: a picture with ratio 4 keeps 2 / 4 = 0.5 of its width, from
            // 0.25 to 0.75, and a square one keeps half its height in the same way. Equal ratios
            // keep everything.
            if (image > frame) {
                const float keep = frame / image;
                uv0.x = (1 - keep) / 2, uv1.x = 1 - uv0.x;
            } else {
                const float keep = image / frame;
                uv0.y = (1 - keep) / 2, uv1.y = 1 - uv0.y;
            }
            list->AddImageRounded(reinterpret_cast<ImTextureID>(texture), pMin, pMax, uv0, uv1, IM_COL32_WHITE,
                                  PreviewRadius);
            return;
        }
        // Reached also when the cache gave a picture whose texture is null, so the frame is not
        // left blank.
        ui::draw::fillRoundedRect(list, pMin, pMax, PreviewRadius, ds::u32(colors.surface));
        ImFont* symbol = ds::symbols(24);
        const std::string glyph = ui::symbolText("rectangle.stack");
        const ImVec2 s = ds::textSize(symbol, glyph);
        ds::drawText(list, symbol, ImVec2((pMin.x + pMax.x - s.x) / 2, (pMin.y + pMax.y - s.y) / 2),
                     ds::u32(colors.textTertiary), glyph);
        if (loading) browserui::spinner(ui::Vec2{(pMin.x + pMax.x) / 2, pMax.y - 14}, 6, colors.textSecondary, context.now);
    }, dragPayload(strand), strand.title);
    // This looks at the last item submitted, so it must stay right behind the tile button. The
    // title block opens the same popup name, and both rely on the slug pushed in draw() to reach
    // the menu that drawMenu() begins.
    ImGui::OpenPopupOnItemClick("##strand-menu", ImGuiPopupFlags_MouseButtonRight);
    ui::ControlTable::shared().record("community-preview-state-" + strand.slug, ui::Rect{pMin.x, pMin.y, inner, PreviewHeight},
                                      picture ? "picture" : loading ? "loading" : "placeholder", true);
    return preview.clicked;
}

// The title over "by <author>", each cut to the width; returns whether it was clicked.
bool drawTitleBlock(const SharedStrandInfo& strand, const TileLayout& l, const ColorTokens& colors) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    const Font titleFont = Font::system(12, FontWeight::semibold), authorFont = Font::system(10, FontWeight::regular);
    const float titleHeight = l.titleHeight;
    ImGui::SetCursorScreenPos(ImVec2(l.previewMin.x, l.titleTop));
    // The texts are cut before the button is made, so the drawing callback just places them. The
    // button and the records below keep the full title and author.
    const std::string title = ds::fittedText(ds::font(titleFont), strand.title, l.inner);
    const std::string author = hasAuthor(strand) ? ds::fittedText(ds::font(authorFont), "by " + *strand.author, l.inner) : "";
    const auto block = tileButton("community-title-" + strand.slug, strand.title, ui::Vec2{l.inner, l.blockHeight},
                                  [&](ui::Vec2 at) {
        ds::drawText(list, ds::font(titleFont), ImVec2(at.x, at.y), ds::u32(colors.textPrimary), title);
        if (!author.empty())
            ds::drawText(list, ds::font(authorFont), ImVec2(at.x, at.y + titleHeight + 2), ds::u32(colors.textSecondary),
                         author);
    }, dragPayload(strand), strand.title);
    ImGui::OpenPopupOnItemClick("##strand-menu", ImGuiPopupFlags_MouseButtonRight);
    if (!author.empty())
        ui::ControlTable::shared().record("community-author-" + strand.slug,
                                          ui::Rect{l.previewMin.x, l.titleTop + titleHeight + 2, l.inner,
                                                   l.blockHeight - titleHeight - 2},
                                          "by " + *strand.author, true);
    return block.clicked;
}

// A vote's symbol and count at (x, y) as a plain button; x moves past it. Returns whether it was
// clicked.
bool voteButton(const ThemeManager& theme, const char* what, const VoteLook& look, int64_t count,
                const std::string& slug, float& x, float y) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    ImFont* symbol = ds::symbols(12);
    ImFont* countFont = ds::font(Font::system(10, FontWeight::regular));
    const std::string glyph = ui::symbolText(look.symbol), number = std::to_string(count);
    const ImVec2 gs = ds::textSize(symbol, glyph), ns = ds::textSize(countFont, number);
    // The size has 8 more than the contents each way: a glyph 12 wide and a number 6 wide give 12
    // + 2 + 6 + 8 = 28. The button is handed the contents' size without that 8, while the recorded
    // rectangle and the step of x use the full size.
    const float w = gs.x + 2 + ns.x + 8, h = std::max(gs.y, ns.y) + 8;
    const Color ink = inkOf(theme, look.ink);
    ImGui::SetCursorScreenPos(ImVec2(x, y));
    ui::setNextControlId(std::string("community-") + what + "-" + slug);
    // The callback only raises a flag in this frame's stack. It must run before the function
    // returns, which is also why the vote itself is left to draw().
    bool clicked = false;
    DSPlainHitAreaButton(what, ui::Vec2{w - 8, h - 8}, [&](ui::Vec2 at) {
        ds::drawText(list, symbol, ImVec2(at.x, at.y + (h - 8 - gs.y) / 2), ds::u32(ink), glyph);
        ds::drawText(list, countFont, ImVec2(at.x + gs.x + 2, at.y + (h - 8 - ns.y) / 2), ds::u32(ink), number);
    }, [&] { clicked = true; });
    ui::ControlTable::shared().record(std::string("community-") + what + "-count-" + slug, ui::Rect{x, y, w, h},
                                      std::string(look.symbol) + " " + number, true);
    // x is the caller's variable, so the next part of the row starts 8 points after this one,
    // however many digits the count has.
    x += w + 8;
    return clicked;
}

// Up, the score, down, from the leading edge.
void drawVotes(const SharedStrandInfo& strand, const TileLayout& l, const ThemeManager& theme, TileInput& input) {
    // x runs through the whole row: each vote button moves it by reference, and the score moves it
    // by its own width plus 8. The order of the calls is thus the order on screen.
    float x = l.previewMin.x;
    const float y = l.votesTop;
    input.up = voteButton(theme, "up", upLook(strand.userVote), strand.upvotes, strand.slug, x, y);
    {
        ImFont* font = ds::font(Font::system(11, FontWeight::medium));
        const std::string score = std::to_string(strand.score);
        const ImVec2 s = ds::textSize(font, score);
        // The same height as the votes term in heightFor(), used to centre the smaller score text
        // on the row of symbols.
        const float h = ds::pointSize(ds::symbols(12)) * 1.25f + 8;
        browserui::label("community-score-" + strand.slug, ui::Vec2{x, y + (h - s.y) / 2}, score,
                         Font::system(11, FontWeight::medium), theme.colors().textPrimary);
        x += s.x + 8;
    }
    input.down = voteButton(theme, "down", downLook(strand.userVote), strand.downvotes, strand.slug, x, y);
}

// The context menu: "Copy Link" (for a plain slug only, while a web address is configured).
void drawMenu(const EditorCommunity& community, const SharedStrandInfo& strand, TileInput& input) {
    // The popup counts as open only under the ID it was opened with, so this must run while the
    // slug is still pushed. EndPopup is due only when BeginPopup returned true, hence the early
    // return.
    if (!ImGui::BeginPopup("##strand-menu")) return;
    const auto base = community.communityWebUrl();
    const auto link = base ? EditorCommunity::strandLink(*base, strand.slug) : std::nullopt;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Without a link the item is shown but disabled. The link is handed on through input and goes
    // to the clipboard once the tile is done.
    if (ImGui::MenuItem("Copy Link", nullptr, false, link.has_value()) && link) input.copiedLink = link;
    const ImVec2 itemMax = ImGui::GetItemRectMax();
    ui::ControlTable::shared().record("community-copy-link-" + strand.slug,
                                      ui::Rect{at.x, at.y, itemMax.x - at.x, itemMax.y - at.y}, "Copy Link",
                                      link.has_value());
    ImGui::EndPopup();
}

}  // namespace

// Draws one tile at the cursor and leaves the cursor below it as after a single item. The caller
// chooses the width, and the height follows from the strand.
void draw(ViewContext& context, const SharedStrandInfo& strand, float width) {
    const ColorTokens& colors = context.theme.colors();
    const TileLayout l = layoutOf(strand, ImGui::GetCursorScreenPos(), width);
    ui::draw::fillRoundedRect(ImGui::GetWindowDrawList(), l.min, l.max, Radius, ds::u32(colors.surface.withOpacity(0.5)));
    // The vote buttons and the menu have the same names in each tile, and the slug keeps them
    // apart. It also means that two strands with one slug in the same list would share their IDs.
    ImGui::PushID(strand.slug.c_str());
    TileInput input;
    const bool previewClicked = drawPreview(context, strand, l);
    const bool titleClicked = drawTitleBlock(strand, l, colors);
    input.open = previewClicked || titleClicked;
    drawVotes(strand, l, context.theme, input);
    drawMenu(context.community, strand, input);
    ImGui::PopID();
    ui::ControlTable::shared().record("community-tile-" + strand.slug,
                                      ui::Rect{l.min.x, l.min.y, l.width, l.height}, strand.title, true);
    // The parts were placed by hand, so the cursor goes back to the corner and one empty item
    // claims the tile's full size. The window's layout then sees the tile as one block, whatever
    // its parts did to the cursor.
    ImGui::SetCursorScreenPos(l.min);
    ImGui::Dummy(ImVec2(l.width, l.height));
    // What was asked for, through the model, once the tile is drawn.
    EditorCommunity& community = context.community;
    if (input.copiedLink) ImGui::SetClipboardText(input.copiedLink->c_str());
    if (input.open) community.openSharedStrand(strand.slug);
    if (input.up) community.voteOnStrand(strand.slug, "up");
    if (input.down) community.voteOnStrand(strand.slug, "down");
}

}  // namespace communitytile

// ---------------------------------------------------------------------------------------------

CommunityStrandListView::Body CommunityStrandListView::body(const EditorCommunity& community) {
    // An empty list still counts as a list while loading, so the "No shared strands yet" text does
    // not flash up before the first page has arrived.
    return community.communityStrands->empty() && !*community.communityLoading ? Body::emptyState : Body::list;
}

bool CommunityStrandListView::showsLoadMore(const EditorCommunity& community) {
    // On page 1 of 3 there is more to load, on page 3 of 3 there is not. Equal numbers, zeros
    // among them, hide the button.
    return *community.communityPage < *community.communityTotalPages;
}

std::string CommunityStrandListView::countText(const EditorCommunity& community) {
    // Counts the strands the model holds now, which is not the total over all pages while more can
    // be loaded.
    return std::to_string(community.communityStrands->size()) + " strands";
}

void CommunityStrandListView::draw(ui::Rect area, ViewContext& context) {
    EditorCommunity& community = context.community;
    const ColorTokens& colors = context.theme.colors();
    // Runs on the first draw of this view only. Strands the model already holds are shown without
    // a new request, and an empty answer does not lead to a request on every frame.
    if (!appeared_) {
        appeared_ = true;
        if (community.communityStrands->empty()) community.loadCommunityPage(1);
    }
    // 1. The header.
    const float rowHeight = browserui::symbolButtonSize("arrow.clockwise", 12).y;
    float y = area.y + 6;
    const Font countFont = Font::system(11, FontWeight::regular);
    const std::string count = countText(community);
    const ImVec2 countSize = ds::textSize(ds::font(countFont), count);
    browserui::label("community-count", ui::Vec2{area.x + 10, y + (rowHeight - countSize.y) / 2}, count, countFont,
                     colors.textSecondary);
    const ui::Vec2 refreshSize = browserui::symbolButtonSize("arrow.clockwise", 12);
    // The right side is laid out from the edge inwards: first the refresh button, then the sort
    // menu 6 points to its left, whose width depends on the name of the current order.
    const float refreshX = area.x + area.w - 10 - refreshSize.x;
    if (browserui::symbolButton("community-refresh", ui::Vec2{refreshX, y}, "arrow.clockwise", 12, colors.textSecondary,
                                "", !*community.communityLoading))
        community.loadCommunityPage(1);
    {
        std::vector<std::string> orders;
        for (auto order : EditorCommunity::allCommunitySortOrders) orders.push_back(EditorCommunity::rawValue(order));
        const std::string current = EditorCommunity::rawValue(*community.communitySortOrder);
        browserui::MenuLabel label(current, Font::system(11, FontWeight::regular), colors.textSecondary);
        label.leadingSymbol = "arrow.up.arrow.down";
        label.leadingSymbolSize = 10;
        const ui::Vec2 size = browserui::menuLabelSize(label);
        const int chosen = browserui::menuButton(context.theme, "community-sort-menu",
                                                 ui::Vec2{refreshX - 6 - size.x, y + (rowHeight - size.y) / 2}, label,
                                                 orders, current);
        // A negative result means nothing was chosen in this frame. Otherwise it is an index into
        // orders, and the text is turned back into an order, with a text that names none being
        // ignored.
        if (chosen >= 0)
            if (auto order = EditorCommunity::sortOrderFromRawValue(orders[size_t(chosen)]))
                community.communitySortOrder.set(*order);
    }
    y += rowHeight + 6;
    // 2. The divider.
    browserui::rule(ui::Vec2{area.x, y}, area.w, colors.border);
    y += 1;
    // Read once, after the header, so a refresh clicked above is taken into account. The room kept
    // below and the loading row at the end use this one value: if "Load More" starts a load in
    // between, the row waits for the next frame instead of being drawn where no room was kept.
    const bool loading = *community.communityLoading;
    // One line of text with 6 points above and below: with an 11-point font, 13.75 + 12 = 25.75.
    const float loadingRow = loading ? ds::pointSize(ds::font(countFont)) * 1.25f + 12 : 0;
    const ui::Rect bodyRect{area.x, y, area.w, std::max(1.f, area.y + area.h - y - loadingRow)};

    // 3. The body.
    if (body(community) == Body::emptyState) {
        browserui::emptyState("community-empty", bodyRect,
                              {"globe", 32, colors.textTertiary, "No shared strands yet",
                               Font::system(13, FontWeight::medium), colors.textSecondary,
                               {"Share your creations with", "the community!"}, Font::system(11, FontWeight::regular),
                               colors.textTertiary});
    } else {
        ImGui::SetCursorScreenPos(ImVec2(bodyRect.x, bodyRect.y));
        // Both style values stay pushed until the child has ended, and the PopStyleVar(2) after it
        // must match their number.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8, 8));
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 8));
        ImGui::BeginChild("community-list", ImVec2(bodyRect.w, bodyRect.h), false, ImGuiWindowFlags_NoBackground);
        // Used once and cleared, so it does not fight the user's scrolling. ImGui applies the
        // offset when the child next begins, so this frame is still drawn at the old one.
        if (scrollTo) ImGui::SetScrollY(*std::exchange(scrollTo, std::nullopt));
        const float width = ImGui::GetContentRegionAvail().x;
        const float viewTop = ImGui::GetScrollY(), viewBottom = viewTop + bodyRect.h;
        const ImVec2 start = ImGui::GetCursorScreenPos();
        // The cursor already includes the scroll offset, and adding the offset back gives the
        // place of the content's top when unscrolled. With a start of -200 and a scroll of 300
        // that is 100, and a tile at top 350 is drawn at 100 - 300 + 350 = 150.
        const float originY = start.y + ImGui::GetScrollY();
        float top = 0;
        // Only the tiles in view are drawn; the others keep their room.
        for (const auto& strand : community.sortedCommunityStrands()) {
            const float h = communitytile::heightFor(strand);
            // Both values are in content coordinates. With a view from 300 to 700, a tile from 100
            // to 280.5 is skipped, and the next one, from 288.5 to 469, is drawn though its upper
            // part is cut off. A skipped tile does not ask the picture cache for its preview
            // either.
            if (top + h >= viewTop && top <= viewBottom) {
                ImGui::SetCursorScreenPos(ImVec2(start.x, originY - viewTop + top));
                communitytile::draw(context, strand, width);
            }
            // Advanced for skipped tiles too, as the place of each later tile and the total height
            // depend on it.
            top += h + 8;
        }
        if (showsLoadMore(community)) {
            ImGui::SetCursorScreenPos(ImVec2(start.x, originY - viewTop + top));
            const Font font = Font::system(12, FontWeight::medium);
            const std::string text = "Load More";
            const ImVec2 s = ds::textSize(ds::font(font), text);
            // Ignored while a page is loading.
            DSEnabledScope enabled(!loading);
            // The label is centred in a row of s.y + 16, with 8 points above it. The 4 taken off
            // each way allows for the margin the button has around its contents, so that the text
            // itself ends up centred.
            ImGui::SetCursorScreenPos(ImVec2(start.x + (width - s.x) / 2 - 4, originY - viewTop + top + 8 - 4));
            ui::setNextControlId("community-load-more");
            DSPlainHitAreaButton("load-more", ui::Vec2{s.x, s.y}, [&](ui::Vec2 at) {
                ds::drawText(ImGui::GetWindowDrawList(), ds::font(font), ImVec2(at.x, at.y),
                             ds::u32(loading ? colors.accent.withOpacity(0.4) : colors.accent), text);
            }, [&] { community.loadNextCommunityPage(); });
            ui::ControlTable::shared().record("community-load-more-text",
                                              ui::Rect{start.x, originY - viewTop + top, width, s.y + 16}, text, !loading);
            top += s.y + 16;
        }
        // One item as tall as all the content gives the child its scroll range. Without it the
        // range would depend on which tiles happened to be drawn, and the scroll position would
        // jump.
        ImGui::SetCursorScreenPos(ImVec2(start.x, originY - viewTop));
        ImGui::Dummy(ImVec2(1, top));
        ImGui::EndChild();
        ImGui::PopStyleVar(2);
    }
    // 4. The loading row.
    if (loading) {
        const std::string text = "Loading...";
        const ImVec2 s = ds::textSize(ds::font(countFont), text);
        // The row uses the room taken from the body above, starting 6 points under it.
        const float rowY = bodyRect.y + bodyRect.h + 6;
        // The spinner is 12 wide, then comes a gap of 6, then the text. In an area 300 wide with a
        // text of 50 the total is 68 and left is 116 from the edge, so the spinner's centre is at
        // 122 and the text starts at 134.
        const float total = 12 + 6 + s.x, left = area.x + (area.w - total) / 2;
        browserui::spinner(ui::Vec2{left + 6, rowY + s.y / 2}, 6, colors.textSecondary, context.now);
        browserui::label("community-loading", ui::Vec2{left + 18, rowY}, text, countFont, colors.textSecondary);
    }
}
