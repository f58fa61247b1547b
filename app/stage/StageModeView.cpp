/*
 * Lays out and runs the stage anew each frame. Queued parameter steps are applied first, state of
 * strips and parameters no longer shown is dropped, and then the header, the scrolling strips and
 * the output column are drawn. Strip heights measured in one frame are kept by node id and used in
 * the next to centre the list, place its rows and skip those out of view. A drag works across
 * frames too: drawStrip is its source, drawList finds the row under the pointer at the end of one
 * frame and makes room for the indicator in the next.
 */
#include "app/stage/StageModeView.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <any>
#include <unordered_set>

#include "app/client/EditorEdits.h"
#include "app/client/EditorGraph.h"
#include "app/client/EditorStage.h"
#include "app/client/TextureProvider.h"
#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "app/design/SystemColors.h"
#include "app/stage/StageStyle.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Notifications.h"

namespace {

constexpr float StripPad = 10, StripSpacing = 6, Thumbnail = 64, HeaderSpacing = 10, HandleWidth = 20;
constexpr float CellSpacing = 8, GridRowSpacing = 4, RowPad = 4, ListPadX = 12, ListPadY = 4;
// Height the drop indicator takes up between rows. drawList adds it both to the total it centres
// by and to the running y, and the two must agree.
constexpr float IndicatorHeight = 10;

// ImGui pairs a drag with its target by this string, so the source in drawStrip and the target in
// drawList must share it.
const char* const PayloadType = StripDropDelegate::PayloadType;

// Splits the text into lines no wider than the width, at spaces.
std::vector<std::string> wrapped(ImFont* font, const std::string& text, float width) {
    std::vector<std::string> lines;
    std::string line;
    size_t start = 0;
    // The last word ends at text.size(), which puts start one past it and stops the loop. An empty
    // text makes one pass with an empty word and gives no lines.
    while (start <= text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        const std::string candidate = line.empty() ? word : line + " " + word;
        // A line is broken only when it already holds something, so a word wider than the width
        // gets a line of its own instead of an empty line before it.
        if (!line.empty() && ds::textSize(font, candidate).x > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = candidate;
        }
        start = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace

StageModeView::StageModeView() {
    // Steps are only queued here, because applying one needs the edits of a ViewContext, which the
    // next draw brings. The pointer form of any_cast gives null for a payload of another type, and
    // such a notification is ignored.
    stepToken_ = ui::NotificationCenter::shared().observe(ParameterStepAnimated::Name, [this](const ui::Notification& n) {
        if (const auto* step = std::any_cast<ParameterStepAnimated>(&n.payload)) pendingSteps_.push_back(*step);
    });
}

StageModeView::~StageModeView() = default;

// Leaves 300 for the output column and 1 for the rule where it can: an area of 700 gives 399, 1000
// gives 699 held to 450, and 600 gives 299 raised to 350, so there the output column is what
// shrinks.
float StageModeView::stripsColumnWidth(float areaWidth) { return std::clamp(areaWidth - 1 - 300, 350.f, 450.f); }

// Null until drawStrip has drawn the parameter once, since that is where controls are made. The
// pointer holds only until pruneControls drops the entry.
CompactParameterControl* StageModeView::control(const std::string& paramId) {
    auto it = controls_.find(paramId);
    return it == controls_.end() ? nullptr : it->second.get();
}

void StageModeView::applySteps(ViewContext& context) {
    // The queue is taken out whole before the loop, so a step that arrives while these are applied
    // waits for the next frame and does not disturb the iteration. A step whose parameter has no
    // control is dropped.
    auto steps = std::move(pendingSteps_);
    pendingSteps_.clear();
    for (const auto& step : steps)
        if (CompactParameterControl* c = control(step.paramId)) c->applyStep(step, step.paramId, context.edits);
}

void StageModeView::pruneControls(ViewContext& context) {
    const bool showAll = *context.stage.stageShowAllParams;
    const uint64_t revision = context.stage.orderedChainStrips.revision();
    // The sets below are rebuilt only when the strips or the favourites switch changed. prunedAt_
    // starts empty, so the first call gets past this test.
    if (prunedAt_ == revision && prunedShowAll_ == showAll) return;
    prunedAt_ = revision;
    prunedShowAll_ = showAll;
    std::unordered_set<std::string> shown, strips;
    for (const ChainStrip& strip : *context.stage.orderedChainStrips) {
        strips.insert(strip.id());
        for (const auto& p : showAll ? strip.allParams : strip.favoriteParams)
            if (!p.hiddenFromNode) shown.insert(p.id);
    }
    // Controls are kept for what the present mode shows, so switching to favourites discards the
    // other controls with their local values. They are made again when next drawn.
    std::erase_if(controls_, [&](const auto& entry) { return !shown.count(entry.first); });
    std::erase_if(stripHeights_, [&](const auto& entry) { return !strips.count(entry.first); });
}

void StageModeView::draw(ui::Rect area, ViewContext& context) {
    const ColorTokens& colors = context.theme.colors();
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(ImVec2(area.x, area.y), ImVec2(area.x + area.w, area.y + area.h), ds::u32(colors.background));
    // Comes before the controls are drawn, so that a step shows in this same frame.
    applySteps(context);
    // The strips come with their parameters, read a moment after the stage opened; till then the
    // stage shows without them.
    if (context.stage.orderedChainStrips->empty() && !context.stage.stripsPending()) {
        // The bar is not drawn on this path, so its tempo polling stops. appear() further down
        // starts it again once there are strips.
        bar_.disappear();
        drawEmpty(area, context);
        return;
    }
    pruneControls(context);
    stills_.refresh(*context.stage.orderedChainStrips, context.stage.orderedChainStrips.revision(), context.textures);

    // In an area narrower than the column's minimum the strips take the full width, and the output
    // column's width falls to 0.
    const float stripsWidth = std::min(area.w, stripsColumnWidth(area.w));
    // Room for the taller of the caption's 16 and the heart button, whose padding adds 4 above and
    // 4 below the symbol, with 8 over and under it.
    const float headerHeight = 8 + std::max(stage::symbolSize("heart", 13).y + 8, 16.f) + 8;
    drawHeader(ui::Rect{area.x, area.y, stripsWidth, headerHeight}, context);
    list->AddRectFilled(ImVec2(area.x, area.y + headerHeight), ImVec2(area.x + stripsWidth, area.y + headerHeight + 1),
                        ds::u32(colors.border));
    drawList(ui::Rect{area.x, area.y + headerHeight + 1, stripsWidth, std::max(0.f, area.h - headerHeight - 1)}, context);

    // The vertical rule, then the output column over the bottom bar.
    const float ox = area.x + stripsWidth;
    list->AddRectFilled(ImVec2(ox, area.y), ImVec2(ox + 1, area.y + area.h), ds::u32(colors.border));
    const float ow = std::max(0.f, area.w - stripsWidth - 1);
    const float barHeight = StageBottomBarView::height();
    const float outputHeight = std::max(0.f, area.h - barHeight - 1);
    output_.draw(ui::Rect{ox + 1, area.y, ow, outputHeight}, context);
    list->AddRectFilled(ImVec2(ox + 1, area.y + outputHeight), ImVec2(ox + 1 + ow, area.y + outputHeight + 1),
                        ds::u32(colors.border));
    EditorStage& stage = context.stage;
    // Called each frame, but it does nothing while the poll runs. The timer keeps the lambda and
    // with it a reference to the stage, so the stage must outlive the polling.
    bar_.appear([&stage] { return stage.stageTempo(); });
    bar_.draw(ui::Rect{ox + 1, area.y + outputHeight + 1, ow, barHeight}, context);
}

void StageModeView::drawEmpty(ui::Rect area, ViewContext& context) {
    const ColorTokens& colors = context.theme.colors();
    ImDrawList* list = ImGui::GetWindowDrawList();
    ImFont* font = stage::imFont(stage::TextStyle::callout);
    const auto lines = wrapped(font, EmptyMessage, std::max(100.f, area.w - 40));
    const ImVec2 symbol = stage::symbolSize("slider.horizontal.3", 40);
    const float lineHeight = ds::textSize(font, "Ag").y;
    ImFont* buttonFont = stage::imFont(stage::TextStyle::body);
    const ImVec2 buttonText = ds::textSize(buttonFont, "Exit Stage Mode");
    const ImVec2 button(buttonText.x + 24, buttonText.y + 12);
    // The whole block is measured before anything is drawn, to centre it. The steps of y below
    // must add up to this same sum.
    const float height = symbol.y + 12 + lineHeight * float(lines.size()) + 12 + button.y;
    const float cx = area.x + area.w / 2;
    float y = area.y + (area.h - height) / 2;
    stage::symbol(list, "slider.horizontal.3", 40, ImVec2(cx - symbol.x / 2, y), colors.textTertiary);
    y += symbol.y + 12;
    const float top = y;
    float widest = 0;
    for (const auto& line : lines) {
        const ImVec2 size = ds::textSize(font, line);
        stage::text(list, font, ImVec2(cx - size.x / 2, y), colors.textSecondary, line);
        widest = std::max(widest, size.x);
        y += lineHeight;
    }
    ui::setNextControlId("stage-empty-message");
    ds::recordControl(ImVec2(cx - widest / 2, top), ImVec2(cx + widest / 2, y), EmptyMessage, true);
    y += 12;
    // A plain button with its own padding on the surface (the plain style adds 4 of its own).
    ImGui::SetCursorScreenPos(ImVec2(cx - button.x / 2 - 4, y - 4));
    if (stage::plainButton(
            "stage-exit-button", button,
            [&](ImVec2 o) {
                ui::draw::fillRoundedRect(list, o, ImVec2(o.x + button.x, o.y + button.y), 6, ds::u32(colors.surface));
                ds::drawText(list, buttonFont, ImVec2(o.x + 12, o.y + 6), ds::u32(colors.textPrimary), "Exit Stage Mode");
            },
            "Exit Stage Mode"))
        context.stage.toggleStageMode();
}

void StageModeView::drawHeader(ui::Rect row, ViewContext& context) {
    const ColorTokens& colors = context.theme.colors();
    ImDrawList* list = ImGui::GetWindowDrawList();
    // Read once, so in the frame of a click the symbol, help and caption still agree on the old
    // mode; the new one shows in the next frame.
    const bool showAll = *context.stage.stageShowAllParams;
    const float centre = row.y + row.h / 2;
    const char* heart = favoritesSymbol(showAll);
    const ImVec2 heartSize = stage::symbolSize(heart, 13);
    ImGui::SetCursorScreenPos(ImVec2(row.x + 12, centre - heartSize.y / 2 - 4));
    if (stage::symbolButton("stage-favorites-toggle", heart, 13, showAll ? colors.textSecondary : colors.accent,
                            favoritesHelp(showAll), !showAll))
        context.stage.stageShowAllParams.set(!showAll);
    ImFont* caption = stage::imFont(stage::TextStyle::caption);
    const ImVec2 captionSize = ds::textSize(caption, modeCaption(showAll));
    // Starts after the margin of 12, the heart, the button's padding of 4 on both sides and a gap
    // of 6: a heart 14 wide puts the caption at 40.
    stage::text(list, caption, ImVec2(row.x + 12 + heartSize.x + 8 + 6, centre - captionSize.y / 2), colors.textSecondary,
                modeCaption(showAll), "stage-mode-caption");
    // Offered only while a strip order of its own is stored; without one there is nothing to
    // reset.
    if (context.stage.stageStripOrder->has_value()) {
        const ImVec2 reset = stage::symbolSize("arrow.counterclockwise", 11);
        ImGui::SetCursorScreenPos(ImVec2(row.x + row.w - 12 - reset.x - 8, centre - reset.y / 2 - 4));
        if (stage::symbolButton("stage-reset-order", "arrow.counterclockwise", 11, colors.textSecondary,
                                "Reset to default order"))
            context.stage.resetStripOrder();
    }
}

void StageModeView::drawList(ui::Rect area, ViewContext& context) {
    const auto& strips = *context.stage.orderedChainStrips;
    ImGui::SetCursorScreenPos(ImVec2(area.x, area.y));
    // Stays pushed until after EndChild. The background colour is popped at once, since only
    // BeginChild needs it.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
    // ImGui takes a child size of 0 as the room that remains, hence the minimum of 1. The
    // scrollbar stays visible so that the strips keep their width when the list grows past the
    // view.
    ImGui::BeginChild("##stage-strips", ImVec2(std::max(1.f, area.w), std::max(1.f, area.h)), false,
                      ImGuiWindowFlags_AlwaysVerticalScrollbar);
    ImGui::PopStyleColor();
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 origin = ImGui::GetCursorStartPos();
    const ImVec2 windowPos = ImGui::GetWindowPos();
    const float scroll = ImGui::GetScrollY();
    const float visible = ImGui::GetWindowHeight();
    const float width = ImGui::GetWindowContentRegionMax().x - origin.x;
    const float stripWidth = std::max(0.f, width - 2 * ListPadX);

    // The rows' heights (measured when last drawn), to centre a short list and skip rows off screen.
    float total = 2 * ListPadY;
    // A strip not drawn yet counts as 200 high until its real height is known.
    for (size_t i = 0; i < strips.size(); ++i) {
        if (dropTargetIndex == i) total += IndicatorHeight;
        auto known = stripHeights_.find(strips[i].id());
        total += 2 * RowPad + (known == stripHeights_.end() ? 200.f : known->second);
    }
    // Three strips of 190 make 8 + 3 * (8 + 190) = 602; in a view 800 high they start 99 down. A
    // list taller than the view starts at the top.
    const float offset = total < visible ? (visible - total) / 2 : 0;
    const float contentTop = windowPos.y + origin.y - scroll;  // screen y of the content's top

    // The drop indicator fades in where it appears.
    if (indicatorIndex_ != dropTargetIndex) {
        indicatorIndex_ = dropTargetIndex;
        indicator_.set(0.f);
        indicator_.animateTo(1.f, ui::Animation::easeInOut(0.15));
    }

    // Gathered apart from dropTargetIndex, which the total above was computed with: moving the
    // indicator during the loop would make the rows disagree with that total.
    std::optional<size_t> dragOver;
    float y = offset + ListPadY;
    for (size_t i = 0; i < strips.size(); ++i) {
        const ChainStrip& strip = strips[i];
        const float rowTop = y;
        if (dropTargetIndex == i) {
            const float cy = contentTop + y + IndicatorHeight / 2;
            const float x0 = windowPos.x + ListPadX + 4, x1 = windowPos.x + ListPadX + stripWidth - 4;
            const ImU32 accent = ui::draw::withOpacity(ds::u32(context.theme.colors().accent), indicator_.value());
            ui::draw::fillCircle(list, ImVec2(x0 + 3, cy), 3, accent);
            list->AddRectFilled(ImVec2(x0 + 6 + 4, cy - 1), ImVec2(x1 - 6 - 4, cy + 1), accent);
            ui::draw::fillCircle(list, ImVec2(x1 - 3, cy), 3, accent);
            ui::setNextControlId("stage-drop-indicator-" + std::to_string(i));
            ds::recordControl(ImVec2(x0, cy - IndicatorHeight / 2), ImVec2(x1, cy + IndicatorHeight / 2), "", true);
            y += IndicatorHeight;
        }
        auto known = stripHeights_.find(strip.id());
        float height = known == stripHeights_.end() ? 200.f : known->second;
        const float stripTop = contentTop + y + RowPad;
        // The margin of 50 draws rows slightly before they scroll into view.
        const bool onScreen = stripTop + height >= windowPos.y - 50 && stripTop <= windowPos.y + visible + 50;
        // A strip without a height is drawn wherever it lies, to replace the assumed 200. A
        // skipped one keeps the height it last had, so the rows after it stay in place.
        if (known == stripHeights_.end() || onScreen) {
            height = drawStrip(ui::Vec2{windowPos.x + ListPadX, stripTop}, stripWidth, strip, i, context);
            stripHeights_[strip.id()] = height;
        }
        y += RowPad + height + RowPad;
        // The whole row (with its indicator) takes drops of strips.
        const ImRect row(ImVec2(windowPos.x, contentTop + rowTop), ImVec2(windowPos.x + width, contentTop + y));
        // The row is not an ImGui item, so the target is given as a rectangle, with an id made
        // from the strip's id to tell the rows apart.
        if (ImGui::BeginDragDropTargetCustom(row, ImGui::GetID(("##drop-" + strip.id()).c_str()))) {
            // AcceptBeforeDelivery hands over the payload while the drag still hovers, which is
            // how the row under the pointer is found; the other flag turns off ImGui's own
            // highlight in favour of the indicator.
            if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(
                    PayloadType, ImGuiDragDropFlags_AcceptBeforeDelivery | ImGuiDragDropFlags_AcceptNoDrawDefaultRect)) {
                if (payload->IsDelivery()) {
                    dropTargetIndex.reset();
                    // Built from the size, as the bytes were stored without a closing null.
                    const std::string text(static_cast<const char*>(payload->Data), size_t(payload->DataSize));
                    StripDropDelegate::performDrop(context.stage, text, i);
                } else {
                    dragOver = i;
                }
            }
            ImGui::EndDragDropTarget();
        }
    }
    y += ListPadY;
    // Entering a row moves the indicator there; leaving every row (or the end of the drag) takes it away.
    if (!ImGui::GetDragDropPayload() || dragOver) dropTargetIndex = dragOver;

    // Rows are placed by screen position and skipped ones submit nothing, so ImGui cannot tell how
    // tall the content is. An empty item at the bottom sets the scroll range.
    ImGui::SetCursorPos(ImVec2(origin.x, origin.y + std::max(y, visible)));
    ImGui::Dummy(ImVec2(1, 0));

    // A newly selected parameter is scrolled to the middle of the list (not at first display, not
    // when the selection is cleared).
    const uint64_t selection = context.graph.selectedParameterId.revision();
    // selectionSeen_ is empty in the first draw, which keeps the list still then. A parameter with
    // no recorded centre causes no scrolling either.
    if (selectionSeen_ && *selectionSeen_ != selection && context.graph.selectedParameterId->has_value()) {
        auto centre = controlCentres_.find(**context.graph.selectedParameterId);
        if (centre != controlCentres_.end()) {
            // With a view of 600 and content of 1500, a centre at 900 gives 600, while a centre at
            // 100 gives -200, held to 0. The largest offset is 900.
            const float target = std::clamp(centre->second - visible / 2, 0.f, std::max(0.f, y - visible));
            scroll_.set(scroll);
            scroll_.animateTo(target, ui::Animation::easeInOut(0.2));
            scrolling_ = true;
        }
    }
    // Stored even if nothing scrolled, so that one change is handled once.
    selectionSeen_ = selection;
    if (scrolling_) {
        // Set before asking whether the animation still runs, so the final value is applied too.
        // Until then it overrides scrolling by hand.
        ImGui::SetScrollY(scroll_.value());
        scrolling_ = scroll_.isAnimating();
    }
    scrollY_ = ImGui::GetScrollY();
    scrollMax_ = ImGui::GetScrollMaxY();
    ImGui::EndChild();
    ImGui::PopStyleVar();
}

float StageModeView::drawStrip(ui::Vec2 at, float width, const ChainStrip& strip, size_t index, ViewContext& context) {
    const ColorTokens& colors = context.theme.colors();
    ImDrawList* list = ImGui::GetWindowDrawList();
    const std::string& id = strip.id();
    const bool bypassed = strip.node.isBypassed;
    const bool showAll = *context.stage.stageShowAllParams;
    // Lets "##strip-drag" be the same text in each strip without the ids clashing.
    ImGui::PushID(id.c_str());
    ImDrawListSplitter splitter;
    // The background needs the strip's height, which is known only after the contents are laid
    // out. The contents go to channel 1 now and the background to channel 0 later, and Merge puts
    // it beneath them.
    splitter.Split(list, 2);
    splitter.SetCurrentChannel(list, 1);
    ui::draw::Group group(list);

    const float left = at.x + StripPad, right = at.x + width - StripPad;
    float y = at.y + StripPad;
    // The header: handle, still, titles, then S and B at the trailing end.
    const ImVec2 handle = stage::symbolSize("line.3.horizontal", 14);
    stage::symbol(list, "line.3.horizontal", 14, ImVec2(left + (HandleWidth - handle.x) / 2, y + (Thumbnail - handle.y) / 2),
                  colors.textTertiary);
    ui::setNextControlId("strip-handle-" + id);
    ds::recordControl(ImVec2(left, y), ImVec2(left + HandleWidth, y + Thumbnail), "", true);
    const ImVec2 tmin(left + HandleWidth + HeaderSpacing, y), tmax(tmin.x + Thumbnail, y + Thumbnail);
    if (const auto still = stills_.still(id))
        ui::draw::picture(list, reinterpret_cast<ImTextureID>(static_cast<intptr_t>(*still)), tmin, tmax, 6);
    else
        ui::draw::fillRoundedRect(list, tmin, tmax, 6, ds::u32(colors.surface));
    ui::setNextControlId("strip-thumbnail-" + id);
    ds::recordControl(tmin, tmax, "", true, stills_.still(id).has_value());

    // The buttons are placed from the right edge inwards, each taking 28 and a gap of 10. With
    // right at 400, B stands at 372 and S at 334, and the titles may reach 324.
    float bx = right;
    const auto button = [&](const char* title, const std::string& buttonId, bool active, SystemColor colour,
                            const char* help) {
        bx -= 28;
        ImGui::SetCursorScreenPos(ImVec2(bx, y + (Thumbnail - 28) / 2));
        const bool clicked =
            stageButton(context.theme, buttonId, title, active, systemColor(colour, context.theme.colorScheme()), help);
        bx -= HeaderSpacing;
        return clicked;
    };
    // Without a bypass the second call is not made, so no room is taken and S moves to the edge.
    if (ChannelStripView::hasBypass(strip.node) &&
        button("B", "strip-bypass-" + id, bypassed, SystemColor::orange, ChannelStripView::BypassHelp))
        context.stage.toggleBypass(id);
    if (button("S", "strip-solo-" + id, *context.stage.soloedNodeId == id, SystemColor::yellow, ChannelStripView::SoloHelp))
        context.stage.toggleSolo(id);

    ImFont* headline = stage::imFont(stage::TextStyle::headline);
    ImFont* caption2 = stage::imFont(stage::TextStyle::caption2);
    const float titleX = tmax.x + HeaderSpacing;
    const float titleWidth = std::max(0.f, bx - titleX);
    const ImVec2 nameSize = ds::textSize(headline, "Ag"), kindSize = ds::textSize(caption2, "Ag");
    // Centres both lines beside the still: heights of 17 and 13 with a gap of 2 leave (64 - 32) /
    // 2 = 16 above.
    const float titleTop = y + (Thumbnail - nameSize.y - 2 - kindSize.y) / 2;
    stage::text(list, headline, ImVec2(titleX, titleTop), colors.textPrimary,
                ds::fittedText(headline, strip.node.name, titleWidth), "strip-name-" + id);
    stage::text(list, caption2, ImVec2(titleX, titleTop + nameSize.y + 2), colors.textSecondary,
                ChannelStripView::kindText(strip.node), "strip-kind-" + id);
    y += Thumbnail + StripSpacing;

    // The parameters: two columns, 8 apart, rows 4 apart.
    const auto params = ChannelStripView::visibleParams(strip, showAll);
    if (!params.empty()) {
        // An inner width of 400 gives cells of 196, the second starting at 204. An odd count
        // leaves the last right-hand cell empty.
        const float cell = std::max(10.f, (right - left - CellSpacing) / 2);
        for (size_t i = 0; i < params.size(); i += 2) {
            float rowHeight = 0;
            for (size_t c = 0; c < 2 && i + c < params.size(); ++c) {
                const ParameterInfo& p = params[i + c];
                // The control outlives the frame so that its local values do, while the parameter
                // itself is handed in afresh at each draw.
                auto& slot = controls_[p.id];
                if (!slot) slot = std::make_unique<CompactParameterControl>(p);
                const ui::Vec2 cellAt{left + float(c) * (cell + CellSpacing), y};
                const float h = slot->draw(cellAt, cell, p, context);
                // Turned from screen to content coordinates, so it stays true while the list
                // scrolls: 500 on screen, with the window at 100 and scrolled by 300, is 700.
                // drawList uses it to bring a selected parameter to the middle.
                controlCentres_[p.id] = (y + h / 2) - (ImGui::GetWindowPos().y - ImGui::GetScrollY());
                rowHeight = std::max(rowHeight, h);
            }
            y += rowHeight + GridRowSpacing;
        }
        // Takes back the gap added after the last row.
        y -= GridRowSpacing;
    } else if (!showAll) {
        stage::text(list, caption2, ImVec2(left + 4, y), colors.textTertiary, ChannelStripView::NoFavorites,
                    "strip-no-favorites-" + id);
        y += kindSize.y;
    } else {
        // With no parameters there is nothing under the header, so the spacing after it is taken
        // back.
        y -= StripSpacing;
    }
    y += StripPad;
    const ImVec2 min(at.x, at.y), max(at.x + width, y);
    // Fades the contents of a bypassed strip to half. The background is drawn after the group ends
    // and so has its own factor.
    group.end(bypassed ? 0.5f : 1.f, 1.f, min);

    splitter.SetCurrentChannel(list, 0);
    ui::draw::fillRoundedRect(list, min, max, 8,
                              ds::u32(colors.surface.withOpacity(colors.surface.opacity * (bypassed ? 0.25 : 1.0))));
    splitter.Merge(list);

    // The whole strip drags its node (where no control takes the pointer first).
    ImGui::SetCursorScreenPos(min);
    // Must stay behind the controls, since ImGui gives the pointer to the item that claims it
    // first. It also asserts on a size of 0, hence the minimum of 1.
    ImGui::InvisibleButton("##strip-drag", ImVec2(std::max(1.f, max.x - min.x), std::max(1.f, max.y - min.y)));
    ImGui::SetItemAllowOverlap();
    if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_None)) {
        const std::string payload = StripDropDelegate::payload(id);
        // ImGui copies the bytes, so the local string may end with this block. performDrop gets
        // the same text back on delivery.
        ImGui::SetDragDropPayload(PayloadType, payload.data(), payload.size());
        ImGui::TextUnformatted(ds::fittedText(ImGui::GetFont(), strip.node.name, ds::MenuTitleWidth).c_str());
        ImGui::EndDragDropSource();
    }
    ui::setNextControlId("strip-" + id);
    ds::recordControl(min, max, strip.node.name, true, *context.stage.soloedNodeId == id);
    (void)index;
    ImGui::PopID();
    // drawList stores this as the strip's height for the next frame.
    return max.y - min.y;
}
