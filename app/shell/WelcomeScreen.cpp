/*
 * Draws the welcome screen over the whole editor area: dimmed backdrop, centred panel, rising
 * title, three action cards, two columns of strand tiles and the launch checkbox.
 * WelcomeView::draw runs the parts from back to front each frame, after comeIntoView has set the
 * start time that the title and settled() count from. Most ways out end in dismissWelcomeScreen()
 * on the panels, whose showWelcomeScreen then stops the drawing. Opening a file takes several
 * steps: perform() presents the dialog, its callback stores the path, and openChosenWorkspace
 * loads it from a draw. Texts and tiles are recorded in the ControlTable under ids made from their
 * names.
 */
#include "app/shell/WelcomeScreen.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "app/client/NodeEditorViewModel.h"
#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Draw.h"
#include "platform/ui/FrameRequests.h"
#include "platform/ui/MainQueue.h"
#include "platform/ui/Symbols.h"
#include "platform/ui/Tween.h"

namespace {
constexpr float SidePadding = 28.f, TitleTop = 32.f, TitleMinHeight = 160.f, CardSpacing = 14.f, StrandGap = 24.f;
constexpr float RowPadding = 16.f, ColumnSpacing = 16.f, TileMinWidth = 120.f, TileSpacing = 8.f, GridPadding = 8.f;
// A card is 62 high: 34 for its content and 14 above and below.
constexpr float CardHeight = 14.f + 34.f + 14.f, CheckboxBottom = 14.f, CheckboxHeight = 20.f;
// The subtitle starts 0.2 s after the title and takes as long, so the whole intro lasts 0.75 s.
// drawTitle and settled() both use that sum.
constexpr double IntroSeconds = 0.55, SubtitleDelay = 0.2;
constexpr float PanelRadius = 12.f, ShadowBlur = 20.f;

float easeOutAt(double seconds) {
    // Times before the start give 0, which lets the subtitle pass a negative time during its
    // delay.
    if (seconds <= 0) return 0.f;
    if (seconds >= IntroSeconds) return 1.f;
    return float(ui::curveProgress(ui::Curve::easeOut, seconds / IntroSeconds));
}
ImVec2 v(ui::Vec2 p) { return ImVec2(p.x, p.y); }
ImU32 faded(const Color& c, float opacity) { return ds::u32(c.withOpacity(c.opacity * opacity)); }

// Fills `area` but the hole inside it, as four bands sharing their edges (each pixel drawn once);
// the whole area when the hole is empty.
void fillAround(ImDrawList* list, ui::Rect area, ui::Rect hole, ImU32 color) {
    if (hole.w <= 0 || hole.h <= 0) {
        list->AddRectFilled(v({area.x, area.y}), v({area.maxX(), area.maxY()}), color);
        return;
    }
    // The top and bottom bands take the full width, the side bands only the hole's height, so no
    // pixel gets a translucent colour twice. For an area of 1000 × 800 and a hole at (212, 92)
    // sized 576 × 616, the bands are y 0 to 92, y 708 to 800, and between them x 0 to 212 and x
    // 788 to 1000. The hole must lie within the area.
    list->AddRectFilled(v({area.x, area.y}), v({area.maxX(), hole.y}), color);
    list->AddRectFilled(v({area.x, hole.maxY()}), v({area.maxX(), area.maxY()}), color);
    list->AddRectFilled(v({area.x, hole.y}), v({hole.x, hole.maxY()}), color);
    list->AddRectFilled(v({hole.maxX(), hole.y}), v({area.maxX(), hole.maxY()}), color);
}

// Draws the text cut to `width` (with "…" when it does not fit) and records what it shows under
// the id; returns its height.
float fittedLine(ImDrawList* list, ImFont* font, ImVec2 at, ImU32 color, const std::string& text, float width,
                 const std::string& id) {
    // In a narrow panel the caller's width can fall below zero, hence the floor.
    const std::string shown = ds::fittedText(font, text, std::max(0.f, width));
    const ImVec2 size = ds::textSize(font, shown);
    ds::drawText(list, font, at, color, shown);
    if (!shown.empty()) ui::ControlTable::shared().record(id, {at.x, at.y, size.x, size.y}, shown);
    // The height of the full text, not of the cut one, so what is placed below does not move when
    // the line is shortened or vanishes.
    return ds::textSize(font, text).y;
}
}  // namespace

// With nodes in the graph, Resume is the highlighted card; without them it is disabled and New
// Workspace is highlighted instead. The order must match the actions in drawCards, and the titles
// are also part of the control ids, so renaming a card changes its id.
std::array<WelcomeCard, 3> welcomeCards(bool hasNodes) {
    return {{
        {"arrow.uturn.backward", "Resume", "Continue where you left off", hasNodes, hasNodes},
        {"plus.square.dashed", "New Workspace", "Start with a blank canvas", !hasNodes, true},
        {"folder", "Open Workspace", "Pick a saved file", false, true},
    }};
}

ui::Rect welcomePanelRect(ui::Rect area) {
    // An area of 1000 × 800 gives a panel of 600 × 640 at (200, 80).
    const float w = area.w * 0.6f, h = area.h * 0.8f;
    return {area.x + (area.w - w) / 2, area.y + (area.h - h) / 2, w, h};
}

int welcomeGridColumns(float width) {
    const float inner = width - 2 * GridPadding;
    // n tiles have n - 1 gaps between them, so one gap is added to the width before dividing. A
    // width of 400 leaves 384 inside, and 392 / 128 = 3.06 gives 3 columns. The floor of 1 keeps
    // the caller's division by the count valid in a very narrow column.
    return std::max(1, int(std::floor((inner + TileSpacing) / (TileMinWidth + TileSpacing))));
}

WelcomeIntro welcomeIntroAt(double seconds) {
    // Opacity and offset come from the same progress: at 0 s the title is transparent and 8 low,
    // at 0.2 s the subtitle is still transparent and 6 low, and from 0.75 s both are opaque and in
    // place.
    const float title = easeOutAt(seconds), subtitle = easeOutAt(seconds - SubtitleDelay);
    return {title, 8.f * (1 - title), subtitle, 6.f * (1 - subtitle)};
}

WelcomeView::WelcomeView() = default;
WelcomeView::~WelcomeView() = default;

void WelcomeView::perform(WelcomeAction action, ViewContext& context) {
    switch (action) {
    case WelcomeAction::resume:
        // The workspace is still there beneath the screen, so resuming only means leaving it.
        context.panels.dismissWelcomeScreen();
        break;
    case WelcomeAction::newWorkspace:
        context.panels.newWorkspace();
        context.panels.dismissWelcomeScreen();
        break;
    case WelcomeAction::openWorkspace: {
        ui::FileDialogOptions options;
        options.mode = ui::FileDialogMode::open;
        options.extensions = {"json"};
        // Opened by the draw that shows the panel, once a file is chosen; cancelled, the screen stays.
        openPanel_.present(options, [this](std::optional<std::filesystem::path> chosen) {
            // The context belongs to the call and is not kept, so the callback just stores the
            // path; openChosenWorkspace picks it up in a draw that has a context. The callback
            // holds `this`, so the view must live as long as the dialog may answer.
            if (chosen) chosenWorkspace_ = chosen->string();
        });
        break;
    }
    }
}

void WelcomeView::drawCard(ViewContext& context, const WelcomeCard& card, WelcomeAction action, ui::Rect r) {
    const ColorTokens& colors = context.theme.colors();
    // Keeps the "card" and "hover" ids of the three cards apart; without it they would share one
    // hover animation.
    ImGui::PushID(card.title);
    bool hovered = false, held = false;
    ui::setNextControlId(std::string("welcome.card.") + card.title);
    // Hit testing uses the card's resting rectangle, not the enlarged one, so the growth on hover
    // does not shift the edge under the pointer and make the hover flicker.
    const bool clicked = ds::hitArea("card", ImVec2(r.x, r.y), ImVec2(r.maxX(), r.maxY()), card.isEnabled, &hovered, &held);
    ds::recordControl(ImVec2(r.x, r.y), ImVec2(r.maxX(), r.maxY()), card.title, card.isEnabled);
    // The hover look eases in and out; a disabled card keeps its plain look.
    auto& hover = ds::stateFor<ui::Animated<float>>(ImGui::GetID("hover"));
    // The target is set anew each frame, and the animation object lives in per-id state, so the
    // look eases back from where it stands when the pointer leaves.
    hover.animateTo(card.isEnabled && hovered ? 1.f : 0.f, ui::Animation::easeOut(0.12));
    const float h = card.isEnabled ? hover.value() : 0.f;
    // At full hover a card 200 wide is drawn 203 wide, growing evenly around its centre.
    const float scale = 1.f + 0.015f * h, opacity = card.isEnabled ? 1.f : 0.45f;
    const ui::Vec2 c = r.center();
    const ImVec2 min(c.x - r.w * scale / 2, c.y - r.h * scale / 2), max(c.x + r.w * scale / 2, c.y + r.h * scale / 2);
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ui::TweenColor fill = ui::mix(ds::tween(colors.surface), ds::tween(colors.surfaceHover), h);
    list->AddRectFilled(min, max, faded(ds::color(fill), opacity), 10.f);
    if (card.isPrimary)
        list->AddRect(min, max, faded(colors.accent.withOpacity(0.5), opacity), 10.f, 0, 1.f);
    else
        list->AddRect(min, max, faded(colors.borderSubtle, opacity), 10.f, 0, 0.5f);
    // Icon in a 28-point frame, then the title over the subtitle.
    ImFont* symbols = ds::symbols(20.0);
    const std::string icon = ui::symbolText(card.icon);
    const ImVec2 iconSize = ds::textSize(symbols, icon);
    // Taken from the enlarged rectangle, so icon and text move with the card.
    const float left = min.x + 16.f, mid = (min.y + max.y) / 2;
    ds::drawText(list, symbols, ImVec2(left + (28 - iconSize.x) / 2, mid - iconSize.y / 2),
                 faded(card.isPrimary ? colors.accent : colors.textSecondary, opacity), icon);
    ImFont* title = ds::font(Font::system(14, FontWeight::semibold));
    ImFont* subtitle = ds::font(Font::system(11, FontWeight::regular));
    // The text begins 58 from the card's left edge (16 + 28 + 14) and stops 16 before the right
    // one: a card 172 wide leaves 98. Title, a gap of 3 and subtitle are centred as one block.
    const float textLeft = left + 28 + 14, textHeight = ds::textSize(title, card.title).y + 3 + ds::textSize(subtitle, card.subtitle).y;
    const float textWidth = max.x - 16.f - textLeft;
    const std::string id = std::string("welcome.card.") + card.title;
    fittedLine(list, title, ImVec2(textLeft, mid - textHeight / 2), faded(colors.textPrimary, opacity), card.title,
               textWidth, id + ".title");
    fittedLine(list, subtitle, ImVec2(textLeft, mid - textHeight / 2 + ds::textSize(title, card.title).y + 3),
               faded(colors.textTertiary, opacity), card.subtitle, textWidth, id + ".subtitle");
    ImGui::PopID();
    // Runs last, once the card is drawn and its id popped, because the action can change the
    // workspace or dismiss the screen.
    if (clicked) perform(action, context);
}

void WelcomeView::drawColumn(ViewContext& context, const char* heading, const char* tileId,
                             const std::vector<StrandInfo>& strands, bool placeholderWhenEmpty, ui::Rect r) {
    const ColorTokens& colors = context.theme.colors();
    ImDrawList* list = ImGui::GetWindowDrawList();
    ImFont* headline = ds::font(Font::system(13, FontWeight::semibold));
    // The heading's height plus a gap of 8 fixes where the tiles or the placeholder begin.
    const float top =
        r.y + fittedLine(list, headline, ImVec2(r.x + 8, r.y), ds::u32(colors.textPrimary), heading, r.w - 16,
                         std::string("welcome.heading.") + heading) +
        8;
    // Without the flag an empty list goes on to an empty child, leaving just the heading.
    if (strands.empty() && placeholderWhenEmpty) {
        drawPlaceholder(context, {r.x, top, r.w, r.maxY() - top});
        return;
    }
    ImGui::SetCursorScreenPos(ImVec2(r.x, top));
    // ImGui reads a child height of 0 as the rest of the window and a negative one as a distance
    // from its end, so at least 1 is passed.
    const float visible = std::max(1.f, r.maxY() - top);
    // The heading serves as the child's id, so the columns must have different headings to scroll
    // separately.
    ImGui::BeginChild(heading, ImVec2(r.w, visible), false, ImGuiWindowFlags_NoBackground);
    // Tiles share the width the scroll bar leaves once they no longer fit the height.
    const auto layout = [&](float width) {
        const int columns = welcomeGridColumns(width);
        const float tileWidth = (width - 2 * GridPadding - float(columns - 1) * TileSpacing) / float(columns);
        // Rounds up: 7 tiles in 3 columns need (7 + 2) / 3 = 3 rows.
        const int rows = (int(strands.size()) + columns - 1) / columns;
        const float height = float(rows) * StrandTileView::heightFor(tileWidth) + float(std::max(0, rows - 1)) * TileSpacing;
        return std::tuple{columns, tileWidth, height};
    };
    auto [columns, tileWidth, height] = layout(r.w);
    // The first layout assumes no scroll bar. If the rows are too tall, everything is worked out
    // again for the narrower width, which can cost a column: with a bar 14 wide, 400 becomes 386
    // and 3 columns become 2.
    if (height > visible) std::tie(columns, tileWidth, height) = layout(r.w - ImGui::GetStyle().ScrollbarSize);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    for (size_t i = 0; i < strands.size(); ++i) {
        // Tiles are kept by strand id from frame to frame and built when first met, so what they
        // hold is not built again at each draw. A strand found in both lists shares one tile.
        auto& tile = tiles_[strands[i].id];
        if (!tile) tile = std::make_unique<StrandTileView>(strands[i], tileTextures);
        // Fills row by row: with 3 columns, index 4 lands in row 1, column 1, both counted from 0.
        const int row = int(i) / columns, col = int(i) % columns;
        const ImVec2 at(origin.x + GridPadding + float(col) * (tileWidth + TileSpacing),
                        origin.y + float(row) * (StrandTileView::heightFor(tileWidth) + TileSpacing));
        ImGui::SetCursorScreenPos(at);
        // The loop goes on after a dismissal, so the remaining tiles are still drawn and the child
        // is closed properly.
        if (tile->draw(context, tileWidth)) context.panels.dismissWelcomeScreen();
        // "welcome.template.<name>" or "welcome.strand.<name>", with the name as its text.
        ui::ControlTable::shared().record(std::string("welcome.") + tileId + "." + strands[i].name,
                                          {at.x, at.y, tileWidth, StrandTileView::heightFor(tileWidth)}, strands[i].name);
    }
    ImGui::EndChild();
}

bool WelcomeView::settled() const {
    // The intro must be over and the thumbnails of the tiles held must have settled. With no tiles
    // the second condition holds by itself, leaving only the 0.75 s.
    return ui::UiClock::now() - shownAt_ >= SubtitleDelay + IntroSeconds &&
           std::all_of(tiles_.begin(), tiles_.end(), [](const auto& tile) { return tile.second->thumbnailSettled(); });
}

void WelcomeView::drawPlaceholder(ViewContext& context, ui::Rect r) {
    // The symbol, the title and the description, centred; in a low column only what fits, the
    // title last of all, so nothing runs into the heading above or the checkbox below.
    const ColorTokens& colors = context.theme.colors();
    ImDrawList* list = ImGui::GetWindowDrawList();
    ImFont* symbols = ds::symbols(28.0);
    ImFont* title = ds::font(Font::system(15, FontWeight::semibold));
    ImFont* body = ds::font(Font::system(12, FontWeight::regular));
    const std::string symbol = ui::symbolText("rectangle.stack");
    const std::string titleText = "No Recent Strands", bodyText = "Saved strands will appear here.";
    const float symbolHeight = ds::textSize(symbols, symbol).y, titleHeight = ds::textSize(title, titleText).y,
                bodyHeight = ds::textSize(body, bodyText).y;
    constexpr float Gap = 6;
    // Parts are dropped in steps: with heights of 28 for the symbol, 18 for the title and 14 for
    // the description, all three need 72, title and description 38. A height of 60 therefore shows
    // those two, 30 the title alone, and less than 18 nothing.
    const bool withBody = titleHeight + Gap + bodyHeight <= r.h;
    const bool withSymbol = withBody && symbolHeight + Gap + titleHeight + Gap + bodyHeight <= r.h;
    if (titleHeight > r.h) return;
    // Counts just the gaps between the parts shown, so the block is truly centred; in a height of
    // 60 the 38 of title and description start 11 down.
    const float height = titleHeight + (withBody ? Gap + bodyHeight : 0) + (withSymbol ? symbolHeight + Gap : 0);
    float y = r.y + (r.h - height) / 2;
    // Each call draws at y and then moves y down, so the order of the calls below is the order on
    // screen. A null id leaves the text out of the ControlTable, as for the symbol.
    const auto line = [&](ImFont* font, const std::string& text, ImU32 color, const char* id) {
        const std::string shown = ds::fittedText(font, text, r.w - 16);
        const ImVec2 size = ds::textSize(font, shown);
        const ImVec2 at(r.x + (r.w - size.x) / 2, y);
        ds::drawText(list, font, at, color, shown);
        if (id && !shown.empty()) ui::ControlTable::shared().record(id, {at.x, at.y, size.x, size.y}, shown);
        y += size.y + Gap;
    };
    if (withSymbol) line(symbols, symbol, ds::u32(colors.textTertiary), nullptr);
    line(title, titleText, ds::u32(colors.textSecondary), "welcome.placeholder.title");
    if (withBody) line(body, bodyText, ds::u32(colors.textTertiary), "welcome.placeholder.description");
}

void WelcomeView::draw(ui::Rect area, ViewContext& context) {
    if (!*context.panels.showWelcomeScreen) {
        // No frame number minus one equals -2, so the next draw with the screen shown counts as
        // coming into view.
        lastFrame_ = -2;
        return;
    }
    // Comes before the drawing, which reads the start time set here and the lists refreshed here.
    comeIntoView(context);
    const ui::Rect panel = welcomePanelRect(area);
    ImGui::SetNextWindowPos(ImVec2(area.x, area.y));
    ImGui::SetNextWindowSize(ImVec2(area.w, area.h));
    // Begin reads both values, so they are pushed ahead of it and popped after End.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.f);
    ImGui::Begin("##welcome", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollWithMouse);
    // Over the editor's floating layers (the tour's cards are windows of their own); menus and
    // dialogs stay over it.
    if (!ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    // What lies beneath is not looked at: its animations stand still.
    ui::coverBelow();
    drawBackdrop(area, panel, context);
    // Keeps cards, columns and text inside the panel when the window is too small for them.
    ImGui::PushClipRect(v({panel.x, panel.y}), v({panel.maxX(), panel.maxY()}), true);
    const float rowTop = panel.y + drawTitle(panel, context);
    drawCards(context, panel, rowTop);
    // The columns begin below the title block, the cards and a gap: with the title block at its
    // minimum that is 160 + 62 + 24 = 246 under the panel's top.
    drawStrandColumns(context, panel, rowTop + CardHeight + StrandGap);
    // After the columns, because the checkbox overlaps the foot of the right one and has to lie on
    // top.
    drawLaunchCheckbox(context, panel);
    ImGui::PopClipRect();
    if (openPanel_.isOpen()) openPanel_.draw();
    // After the screen's own parts, so a load does not change the workspace between two of them
    // within one frame.
    openChosenWorkspace(context);
    ImGui::End();
    ImGui::PopStyleVar(2);
}

void WelcomeView::comeIntoView(ViewContext& context) {
    const int frame = ImGui::GetFrameCount();
    // The screen counts as newly shown when the frame before did not draw it, whether it was
    // hidden or draw was not called at all. The lists are refreshed and the intro restarted at
    // that moment alone, not at every frame.
    if (lastFrame_ != frame - 1) {  // came into view
        shownAt_ = ui::UiClock::now();
        context.browsers.refreshTemplateStrands();
        context.browsers.refreshStrands();
    }
    lastFrame_ = frame;
}

// Draws dimming, shadow and panel in that order, so the panel's fill covers the shadow's inner
// edge. It has to precede the panel's contents, which share this window's draw list.
void WelcomeView::drawBackdrop(ui::Rect area, ui::Rect panel, ViewContext& context) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    // The opaque panel hides what lies under it: the dimming leaves out the panel inset by its
    // corners' radius and the shadow its inside, the software renderer paying for every pixel of a
    // screen that redraws while its title rises.
    const ui::Rect hidden{panel.x + PanelRadius, panel.y + PanelRadius, panel.w - 2 * PanelRadius, panel.h - 2 * PanelRadius};
    // The hole is inset by the corner radius because the rounded corners leave bits of the
    // background visible that need dimming too. A panel no more than 24 wide or high leaves no
    // hole, and the whole area is dimmed.
    fillAround(list, area, hidden, IM_COL32(0, 0, 0, 128));
    ui::setNextControlId("welcome-scrim");
    ds::recordControl(ImVec2(area.x, area.y), ImVec2(area.maxX(), area.maxY()), "", true);
    // A click outside the panel leaves the screen, and so does Escape, unless it closed a menu or
    // a list over the screen.
    const ImGuiIO& io = ImGui::GetIO();
    // By default ImGui reports no hover while some item is active; the flag lifts that. Child
    // windows do not count as this window here.
    const bool overWindow = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    // Both the press and the release must lie outside the panel, so a drag that starts inside and
    // ends outside, or the reverse, does not close the screen. While the file dialog is open,
    // clicks do not close it either.
    if (!openPanel_.isOpen() && overWindow && ImGui::IsMouseReleased(0) &&
        !panel.contains({io.MouseClickedPos[0].x, io.MouseClickedPos[0].y}) && !panel.contains({io.MousePos.x, io.MousePos.y}))
        context.panels.dismissWelcomeScreen();
    const bool popupOpen = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
    const bool popupLately = popupOpen || std::exchange(popupWasOpen_, popupOpen);
    if (!openPanel_.isOpen() && !popupLately && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false))
        context.panels.dismissWelcomeScreen();
    // The panel and its soft shadow.
    ui::draw::softShadow(list, v({panel.x, panel.y}), v({panel.maxX(), panel.maxY()}), PanelRadius, IM_COL32(0, 0, 0, 77),
                         ShadowBlur, ImVec2(0, 0), ui::draw::ShadowInside::hidden);
    list->AddRectFilled(v({panel.x, panel.y}), v({panel.maxX(), panel.maxY()}),
                        ds::u32(context.theme.colors().backgroundSecondary), PanelRadius);
}

float WelcomeView::drawTitle(ui::Rect panel, ViewContext& context) {
    const ColorTokens& colors = context.theme.colors();
    ImDrawList* list = ImGui::GetWindowDrawList();
    const double shownFor = ui::UiClock::now() - shownAt_;
    const WelcomeIntro intro = welcomeIntroAt(shownFor);
    // Asks for frames only until the intro ends, so a screen at rest causes no more redraws from
    // here.
    if (shownFor < SubtitleDelay + IntroSeconds) ui::requestFrame();  // the title still rises
    ImFont* titleFont = ds::font(Font::system(38, FontWeight::semibold));
    ImFont* subtitleFont = ds::font(Font::system(17, FontWeight::regular));
    const char* title = "Welcome to Veloran.";
    const char* subtitle = "Make something cool.";
    const float titleHeight = ds::textSize(titleFont, title).y;
    // Usually the minimum of 160: heights of 46 and 20 add up to 64 + 46 + 8 + 20 = 138. Larger
    // text makes the block grow and pushes the cards down. The intro offsets are left out, so the
    // cards stand still while the title rises.
    const float blockHeight = std::max(TitleMinHeight, TitleTop * 2 + titleHeight + 8 + ds::textSize(subtitleFont, subtitle).y);
    fittedLine(list, titleFont, ImVec2(panel.x + SidePadding, panel.y + TitleTop + intro.titleOffset),
               faded(colors.textPrimary, intro.titleOpacity), title, panel.w - 2 * SidePadding, "welcome.title");
    // Placed from the title's measured height without the title's own offset, so the two lines
    // rise independently.
    fittedLine(list, subtitleFont, ImVec2(panel.x + SidePadding, panel.y + TitleTop + titleHeight + 8 + intro.subtitleOffset),
               faded(colors.textSecondary, intro.subtitleOpacity), subtitle, panel.w - 2 * SidePadding, "welcome.subtitle");
    return blockHeight;
}

void WelcomeView::drawCards(ViewContext& context, ui::Rect panel, float top) {
    const auto cards = welcomeCards(!context.graph.nodes->empty());
    // Three cards and the two gaps between them fill the panel inside its side padding: a panel
    // 600 wide gives (600 - 56 - 28) / 3 = 172 for each.
    const float cardWidth = (panel.w - 2 * SidePadding - 2 * CardSpacing) / 3;
    // Paired with welcomeCards by index; a change of order there must be made here too, or a card
    // would run another's action.
    constexpr WelcomeAction actions[3] = {WelcomeAction::resume, WelcomeAction::newWorkspace, WelcomeAction::openWorkspace};
    for (int i = 0; i < 3; ++i)
        drawCard(context, cards[size_t(i)], actions[i],
                 {panel.x + SidePadding + float(i) * (cardWidth + CardSpacing), top, cardWidth, CardHeight});
}

void WelcomeView::drawStrandColumns(ViewContext& context, ui::Rect panel, float top) {
    const ui::Rect row{panel.x + RowPadding, top, panel.w - 2 * RowPadding, panel.maxY() - RowPadding - top};
    // The 1 taken off is the divider between the columns. In a panel 600 wide the row is 568 and
    // each column (568 - 32 - 1) / 2 = 267.5, with the right one starting at 300.5 and ending
    // exactly at the row's edge.
    const float columnWidth = (row.w - 2 * ColumnSpacing - 1) / 2;
    // Templates by name, so they keep their places from one launch to the next.
    std::vector<StrandInfo> templates = *context.browsers.templateStrandsList;
    // Sorts a copy, so the shared list keeps its order; templates with equal names stay in the
    // order they had there.
    std::stable_sort(templates.begin(), templates.end(), [](const StrandInfo& a, const StrandInfo& b) { return a.name < b.name; });
    drawColumn(context, "Templates", "template", templates, false, {row.x, row.y, columnWidth, row.h});
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(row.x + columnWidth + ColumnSpacing, row.y),
                                              ImVec2(row.x + columnWidth + ColumnSpacing + 1, row.maxY()),
                                              ds::u32(context.theme.colors().border));
    // The launch checkbox lies over the Recent column's foot: its placeholder ends above it.
    const bool recentEmpty = context.browsers.strandsList->empty();
    // The placeholder ends 38 above the panel's bottom (14 + 20 + 4) instead of the row's 16.
    // Tiles use the full height, as they can be scrolled out from under the checkbox.
    const float recentBottom = recentEmpty ? std::min(row.maxY(), panel.maxY() - CheckboxBottom - CheckboxHeight - 4) : row.maxY();
    drawColumn(context, "Recent", "strand", *context.browsers.strandsList, true,
               {row.x + columnWidth + 2 * ColumnSpacing + 1, row.y, columnWidth, std::max(0.f, recentBottom - row.y)});
    // Tiles of strands no longer listed go.
    std::erase_if(tiles_, [&](const auto& entry) {
        auto listed = [&](const std::vector<StrandInfo>& strands) {
            return std::any_of(strands.begin(), strands.end(), [&](const StrandInfo& s) { return s.id == entry.first; });
        };
        // Both lists share tiles_, so a tile goes only when neither holds its id. Checking one
        // list alone would throw away the other column's tiles at each frame and build them again.
        return !listed(*context.browsers.templateStrandsList) && !listed(*context.browsers.strandsList);
    });
}

void WelcomeView::drawLaunchCheckbox(ViewContext& context, ui::Rect panel) {
    const char* label = "Always show at launch";
    // The 28 added to the label's width leaves room for the box and its gap; the child's right
    // edge then stands 20 inside the panel.
    const float labelWidth = ds::textSize(ds::font(Font::system(12, FontWeight::regular)), label).x + 28.f;
    // In a layer of its own, so it takes clicks over the strand columns beneath it.
    ImGui::SetCursorScreenPos(ImVec2(panel.maxX() - 20.f - labelWidth, panel.maxY() - CheckboxBottom - CheckboxHeight));
    ImGui::BeginChild("launch", ImVec2(labelWidth, CheckboxHeight), false,
                      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, 0.6f);
    // A local copy that the toggle may change. It is compared with the stored setting afterwards,
    // so the setter runs only when the user has switched it and not at every frame.
    bool enabled = *context.panels.welcomeScreenEnabled();
    ui::setNextControlId("welcome.launchCheckbox");
    DSToggle(enabled, std::string(label), DSToggleStyle::checkbox, DSToggleSize::sm);
    ImGui::PopStyleVar();
    ImGui::EndChild();
    if (enabled != *context.panels.welcomeScreenEnabled()) context.panels.setWelcomeScreenEnabled(enabled);
}

void WelcomeView::openChosenWorkspace(ViewContext& context) {
    if (!chosenWorkspace_) return;
    // Opened, the screen goes; a file that cannot be opened is told (by the load) and the screen
    // stays.
    EditorPanels& panels = context.panels;
    // The callback takes the panels and not the context, which belongs to this call; the panels
    // must still exist when it runs.
    panels.loadWorkspace(*chosenWorkspace_, [&panels](bool ok) {
        if (ok) panels.dismissWelcomeScreen();
    });
    // Cleared after the call, which reads the path, so one choice is loaded once and a failed file
    // is not tried again at the next draw.
    chosenWorkspace_.reset();
}
