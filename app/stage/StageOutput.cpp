/*
 * Draws the stage's output column and the bar under it. The header picks, unsolos or pops out the
 * output; the picture shows the texture of whatever effectiveOutputId() gives, framed more
 * strongly during a solo and overlaid by the screenshot flash; the open preview windows are listed
 * at the foot. Names and frame come from small queries that read the model at each call. The bar
 * works differently for its tempo: between appear() and disappear() a repeating timer writes bpm,
 * and draw() shows the last value written.
 */
#include "app/stage/StageOutput.h"

#include <algorithm>
#include <cmath>

#include "app/client/EditorGraph.h"
#include "app/client/EditorServices.h"
#include "app/client/EditorStage.h"
#include "app/client/TextureProvider.h"
#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "app/design/SystemColors.h"
#include "app/stage/ScreenshotFlash.h"
#include "app/stage/StageStyle.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Draw.h"
#include "platform/ui/MainQueue.h"
#include "platform/ui/Symbols.h"

namespace {

constexpr float Radius = 6, PicturePad = 12;
constexpr double Aspect = 1.7777777777777777;

// Null both for an absent id and for one whose node is gone from the graph, so callers need a
// single test.
const NodeModel* nodeOf(const ViewContext& context, const std::optional<std::string>& id) {
    return id ? context.graph.findNode(*id) : nullptr;
}

Color yellow(const ViewContext& context) { return systemColor(SystemColor::yellow, context.theme.colorScheme()); }

// A capsule or rounded button made of a row of pieces (symbol and text), padded.
struct Piece {
    ImFont* font;
    std::string text;
};
// Widths of 10, 30 and 8 with a spacing of 5 give 58; the height is that of the tallest piece.
// drawRow must be given the same spacing, or the row will not fill the box measured for it.
ImVec2 rowSize(const std::vector<Piece>& pieces, float spacing) {
    ImVec2 size(0, 0);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const ImVec2 s = ds::textSize(pieces[i].font, pieces[i].text);
        size.x += s.x + (i ? spacing : 0);
        size.y = std::max(size.y, s.y);
    }
    return size;
}
void drawRow(ImDrawList* list, const std::vector<Piece>& pieces, float spacing, ImVec2 at, float height, ImU32 ink) {
    float x = at.x;
    for (const Piece& piece : pieces) {
        const ImVec2 s = ds::textSize(piece.font, piece.text);
        // Each piece is centred by its own height, since symbols and text come from fonts of
        // different sizes.
        ds::drawText(list, piece.font, ImVec2(x, at.y + (height - s.y) / 2), ink, piece.text);
        x += s.x + spacing;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// StageOutputView: queries

StageOutputView::StageOutputView() = default;
StageOutputView::~StageOutputView() = default;

std::string StageOutputView::pickerLabel(const ViewContext& context) {
    // A pinned id whose node no longer exists reads "Auto" here, although the id is still set.
    const NodeModel* pinned = nodeOf(context, *context.stage.pinnedOutputId);
    return pinned ? pinned->name : "Auto";
}

std::optional<std::string> StageOutputView::soloName(const ViewContext& context) {
    const NodeModel* soloed = nodeOf(context, *context.stage.soloedNodeId);
    return soloed ? std::optional<std::string>(soloed->name) : std::nullopt;
}

std::optional<std::string> StageOutputView::outputName(const ViewContext& context) {
    const auto output = context.stage.effectiveOutputId();
    // Nothing at all means that there is no output, while "No Output" means there is an id but no
    // node for it.
    if (!output) return std::nullopt;
    const NodeModel* node = nodeOf(context, output);
    return node ? node->name : "No Output";
}

std::vector<std::pair<std::string, std::string>> StageOutputView::windowRows(const ViewContext& context) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& id : *context.stage.openPreviewWindowIds) {  // a std::set: ascending already
        const NodeModel* node = context.graph.findNode(id);
        // A window whose node is gone is listed under its id, so that it can still be closed from
        // here.
        rows.emplace_back(id, node ? node->name : id);
    }
    return rows;
}

bool StageOutputView::canPopOut(const ViewContext& context) { return context.stage.effectiveOutputId().has_value(); }

StageOutputView::Frame StageOutputView::frame(const ViewContext& context) {
    // Depends on the id alone, while the solo badge also needs the node to exist.
    if (context.stage.soloedNodeId->has_value()) return {context.theme.colors().warning.withOpacity(0.8), 2, true};
    return {Color::white(0.08), 1, false};
}

// ---------------------------------------------------------------------------------------------
// StageOutputView: drawing

void StageOutputView::drawHeader(ui::Rect row, ViewContext& context) {
    const ColorTokens& colors = context.theme.colors();
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(ImVec2(row.x, row.y), ImVec2(row.x + row.w, row.y + row.h), ds::u32(colors.backgroundSecondary));
    const float centre = row.y + row.h / 2;
    float x = row.x + 12;

    // The output picker.
    {
        const std::string label = pickerLabel(context);
        const std::vector<Piece> pieces = {
            {ds::symbols(10), ui::symbolText("tv")},
            {stage::imFont(stage::TextStyle::caption, FontWeight::semibold), label},
            {ds::symbols(8), ui::symbolText("chevron.down")}};
        const ImVec2 content = rowSize(pieces, 5);
        // Padding of 10 at the sides and 5 above and below: contents of 58 by 14 make a button of
        // 78 by 24, and a radius of 12 rounds it to a capsule.
        const ImVec2 size(content.x + 20, content.y + 10);
        const ImVec2 min(x, centre - size.y / 2), max(min.x + size.x, min.y + size.y);
        bool hovered = false, held = false;
        // OpenPopup and BeginPopup must use the same name at the same level of the id stack, or
        // the menu would not open.
        if (ds::hitArea("##output-picker", min, max, true, &hovered, &held)) ImGui::OpenPopup("##output-picker-menu");
        ui::draw::fillRoundedRect(list, min, max, size.y / 2, ds::u32(colors.surface));
        drawRow(list, pieces, 5, ImVec2(min.x + 10, min.y + 5), content.y, ds::u32(colors.textPrimary));
        ui::setNextControlId("output-picker");
        ds::recordControl(min, max, label, true);
        ImGui::SetNextWindowPos(ImVec2(min.x, max.y + 4));
        if (ImGui::BeginPopup("##output-picker-menu")) {
            const auto entry = [&](const std::string& id, const std::string& text, bool checked) {
                // Selectable takes its id from the label, so without this two strips of the same
                // name would clash, and the check mark would change an entry's id.
                ImGui::PushID(id.c_str());
                // The joined string is a temporary that lives until the whole expression ends, so
                // its c_str() holds during the call.
                const bool chosen = ImGui::Selectable(checked ? (text + "  \u2713").c_str() : text.c_str(), false);
                ui::setNextControlId(id);
                ds::recordControl(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), text, true, checked);
                ImGui::PopID();
                return chosen;
            };
            if (entry("output-picker-auto", "Auto (deepest output)", !context.stage.pinnedOutputId->has_value()))
                context.stage.pinnedOutputId.set(std::nullopt);
            ImGui::Separator();
            for (const ChainStrip& strip : *context.stage.orderedChainStrips)
                if (entry("output-picker-" + strip.id(), strip.node.name, *context.stage.pinnedOutputId == strip.id()))
                    context.stage.pinnedOutputId.set(strip.id());
            ImGui::EndPopup();
        }
        // The badge, if there is one, starts 8 after the picker.
        x = max.x + 8;
    }

    // The solo badge while the soloed node exists.
    if (const auto name = soloName(context)) {
        ImFont* font = stage::imFont(stage::TextStyle::caption2, FontWeight::bold);
        const std::string text = "SOLO: " + *name;
        const ImVec2 textSize = ds::textSize(font, text);
        // 8 at the left, a dot of 6, a gap of 4, the text and 8 at the right: a text 60 wide makes
        // 86 and starts at 18.
        const ImVec2 size(6 + 4 + textSize.x + 16, std::max(6.f, textSize.y) + 8);
        const ImVec2 min(x, centre - size.y / 2), max(min.x + size.x, min.y + size.y);
        bool hovered = false, held = false;
        // Asked before the drawing, because the badge is dimmed while it is held.
        const bool clicked = ds::hitArea("##solo-badge", min, max, true, &hovered, &held);
        ui::draw::Group group(list);
        ui::draw::fillRoundedRect(list, min, max, size.y / 2, ds::u32(yellow(context)));
        ui::draw::fillCircle(list, ImVec2(min.x + 8 + 3, centre), 3, ds::u32(Color::black(0.5)));
        ds::drawText(list, font, ImVec2(min.x + 8 + 6 + 4, centre - textSize.y / 2), ds::u32(Color::black()), text);
        group.end(held ? 0.6f : 1.f, 1.f, min);
        ui::draw::tooltip("Click to clear solo");
        ui::setNextControlId("solo-badge");
        ds::recordControl(min, max, text, true);
        // A name was found, so the id is present and may be dereferenced.
        if (clicked) context.stage.toggleSolo(**context.stage.soloedNodeId);
    }

    // Pop Out at the trailing end.
    {
        const bool enabled = canPopOut(context);
        const std::vector<Piece> pieces = {{ds::symbols(10), ui::symbolText("pip.enter")},
                                           {stage::imFont(stage::TextStyle::caption2, FontWeight::medium), "Pop Out"}};
        const ImVec2 content = rowSize(pieces, 4);
        const ImVec2 size(content.x + 16, content.y + 8);
        // Placed from the right edge, whatever width the picker and badge took.
        const ImVec2 min(row.x + row.w - 12 - size.x, centre - size.y / 2), max(min.x + size.x, min.y + size.y);
        bool hovered = false, held = false;
        const bool clicked = ds::hitArea("##pop-out", min, max, enabled, &hovered, &held);
        ui::draw::Group group(list);
        ui::draw::fillRoundedRect(list, min, max, Radius, ds::u32(colors.surface));
        drawRow(list, pieces, 4, ImVec2(min.x + 8, min.y + 4), content.y, ds::u32(colors.textPrimary));
        // Disabled comes before held, so a button that cannot be used looks the same when pressed.
        group.end(!enabled ? 0.4f : held ? 0.6f : 1.f, 1.f, min);
        ui::draw::tooltip("Open in a separate window");
        ui::setNextControlId("pop-out-button");
        ds::recordControl(min, max, "Pop Out", enabled);
        if (clicked && enabled)
            if (const auto output = context.stage.effectiveOutputId()) context.stage.openPreviewWindow(*output);
    }
}

void StageOutputView::draw(ui::Rect area, ViewContext& context) {
    const ColorTokens& colors = context.theme.colors();
    ImDrawList* list = ImGui::GetWindowDrawList();
    // Made at the first draw and then kept, as it remembers the counter value it last saw; a new
    // overlay each frame would take every value as already seen. It holds the counter by
    // reference, so the service's counter must outlive it.
    if (!flash_) flash_ = std::make_unique<ScreenshotFlashOverlay>(ScreenshotService::shared().flashTick());

    const float headerHeight = 8 + 22 + 8;
    drawHeader(ui::Rect{area.x, area.y, area.w, headerHeight}, context);
    float y = area.y + headerHeight;
    list->AddRectFilled(ImVec2(area.x, y), ImVec2(area.x + area.w, y + 1), ds::u32(colors.border));
    y += 1;

    // The window list at the foot (measured first: the picture takes the room above it).
    const auto rows = windowRows(context);
    ImFont* heading = ds::font(Font::mono(9, FontWeight::bold));
    ImFont* rowFont = stage::imFont(stage::TextStyle::caption);
    const float rowHeight = std::max(ds::textSize(rowFont, "Ag").y, stage::symbolSize("xmark.circle.fill", 10).y) + 8;
    // A heading of 11 over two rows of 22 gives 11 + 6 + 2 * 24 + 12 = 77, and no rows give 0. The
    // drawing at the end of this method must advance by the same amounts.
    const float listHeight =
        rows.empty() ? 0 : ds::textSize(heading, "WINDOWS").y + 6 + float(rows.size()) * (rowHeight + 2) + 12;

    // The picture, 16:9, fitted and centred in the room left.
    const ui::Rect room{area.x + PicturePad, y + PicturePad, std::max(0.f, area.w - 2 * PicturePad),
                        std::max(0.f, area.y + area.h - listHeight - y - 2 * PicturePad)};
    // Fits the width first and falls back to the height: a room of 400 by 300 gives 400 by 225,
    // while 400 by 180 would need 225, so it becomes 320 by 180.
    float w = room.w, h = float(w / Aspect);
    if (h > room.h) {
        h = room.h;
        w = float(h * Aspect);
    }
    const ImVec2 min(room.x + (room.w - w) / 2, room.y + (room.h - h) / 2), max(min.x + w, min.y + h);
    const Frame look = frame(context);
    // Drawn ahead of the picture so that the glow lies under it and shows only around the edge.
    if (look.glow) ui::draw::softShadow(list, min, max, Radius, ds::u32(colors.warning.withOpacity(0.3)), 8, ImVec2(0, 0));
    const auto output = context.stage.effectiveOutputId();
    if (output) {
        // Stays visible as a plain grey panel while the output has no texture.
        ui::draw::fillRoundedRect(list, min, max, Radius,
                                  ds::u32(Color{TextureDisplayView::Grey, TextureDisplayView::Grey, TextureDisplayView::Grey, 1}));
        if (const auto texture = context.textures.texture(*output))
            ui::draw::picture(list, reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture->name)), min, max,
                              Radius);
        ImFont* font = ds::font(Font::mono(10, FontWeight::bold));
        // output is set, so outputName() has a value: either the node's name or "No Output".
        const std::string name = *outputName(context);
        const ImVec2 size = ds::textSize(font, name);
        // The label sits 8 in from the picture's lower left corner, with 6 beside its text and 3
        // above and below.
        const ImVec2 lmin(min.x + 8, max.y - 8 - size.y - 6), lmax(lmin.x + size.x + 12, max.y - 8);
        ui::draw::fillRoundedRect(list, lmin, lmax, 4, ds::u32(Color::black(0.6)));
        stage::text(list, font, ImVec2(lmin.x + 6, lmin.y + 3), Color::white(), name, "output-name");
    } else {
        ui::draw::fillRoundedRect(list, min, max, Radius, ds::u32(Color::black()));
        ImFont* font = stage::imFont(stage::TextStyle::callout);
        const ImVec2 size = ds::textSize(font, "No output");
        stage::text(list, font, ImVec2((min.x + max.x - size.x) / 2, (min.y + max.y - size.y) / 2), colors.textTertiary,
                    "No output", "output-empty");
    }
    // Comes after the picture, which would otherwise cover the frame, since the stroke runs inside
    // the edge.
    ui::draw::strokeRoundedRectInside(list, min, max, Radius, ds::u32(look.color), look.width);
    // update() is used without the overlay's own draw(), so that the flash gets the picture's
    // rounded corners. It runs with or without an output, which keeps the watched counter up to
    // date.
    if (const double flash = flash_->update(); flash > 0)
        ui::draw::fillRoundedRect(list, min, max, Radius, ds::u32(Color::white(flash)));
    ui::setNextControlId("output-picture");
    ds::recordControl(min, max, output.value_or(""), true, look.glow);

    if (rows.empty()) return;
    float ly = area.y + area.h - listHeight;
    const float lx = area.x + 12, lw = area.w - 24;
    stage::text(list, heading, ImVec2(lx, ly), colors.textTertiary, "WINDOWS", "windows-heading");
    ly += ds::textSize(heading, "WINDOWS").y + 6;
    for (const auto& [id, name] : rows) {
        const ImVec2 rmin(lx, ly), rmax(lx + lw, ly + rowHeight);
        ui::draw::fillRoundedRect(list, rmin, rmax, 5, ds::u32(colors.surface.withOpacity(0.5)));
        const float centre = ly + rowHeight / 2;
        const ImVec2 icon = stage::symbolSize("rectangle.on.rectangle", 10);
        stage::symbol(list, "rectangle.on.rectangle", 10, ImVec2(lx + 8, centre - icon.y / 2), colors.textSecondary);
        const ImVec2 close = stage::symbolSize("xmark.circle.fill", 10);
        // Leaves 8 to the row's edge and 8 for the button's own padding, 4 on each side.
        const float closeX = rmax.x - 8 - close.x - 8;
        // The name gets what lies between the icon and the close button, less 6. With the row
        // ending at 300, a close symbol of 10 puts closeX at 274; a name starting at 38 then has
        // 230.
        const std::string shown = ds::fittedText(rowFont, name, closeX - (lx + 8 + icon.x + 6) - 6);
        stage::text(list, rowFont, ImVec2(lx + 8 + icon.x + 6, centre - ds::textSize(rowFont, shown).y / 2),
                    colors.textPrimary, shown, "window-name-" + id);
        ImGui::SetCursorScreenPos(ImVec2(closeX, centre - close.y / 2 - 4));
        // rows holds its own copies of the ids and names, so closing a window here does not
        // disturb the loop.
        if (stage::symbolButton("window-close-" + id, "xmark.circle.fill", 10, colors.textSecondary, "Close"))
            context.stage.closePreviewWindow(id);
        ui::setNextControlId("window-row-" + id);
        ds::recordControl(rmin, rmax, name, true);
        ly += rowHeight + 2;
    }
}

// ---------------------------------------------------------------------------------------------
// StageBottomBarView

StageBottomBarView::~StageBottomBarView() { disappear(); }

std::string StageBottomBarView::tempoText(float bpm) { return stage::wholeNumber(bpm) + " BPM"; }

// The timer object may still be held after it was cancelled, so both its presence and its validity
// count.
bool StageBottomBarView::isPolling() const { return poll_ && poll_->isValid(); }

float StageBottomBarView::height() {
    // Derived from the font, so the stage can reserve the bar's room before drawing it.
    return ds::textSize(stage::imFont(stage::TextStyle::body, FontWeight::regular, true), "Ag").y + 16 + 8;
}

void StageBottomBarView::appear(std::function<float()> read) {
    // Makes the call cheap to repeat each frame. While a poll runs, a newly passed reader is
    // ignored; disappear() has to come first for another one to take over.
    if (isPolling()) return;
    std::weak_ptr<bool> alive = alive_;
    poll_ = ui::MainQueue::shared().schedule(PollInterval, true, [this, alive, read](ui::Timer& timer) {
        // Must stay ahead of the write to bpm: the callback holds a plain this, and the expired
        // pointer is how it learns that the bar is gone.
        if (alive.expired()) {
            timer.cancel();
            return;
        }
        bpm = read();
    });
}

void StageBottomBarView::disappear() {
    // Cancelled before it is released, as dropping the pointer alone need not stop the timer. A
    // second call finds nothing to do, and bpm keeps its last value.
    if (poll_) poll_->cancel();
    poll_.reset();
}

void StageBottomBarView::draw(ui::Rect bar, ViewContext& context) {
    const ColorTokens& colors = context.theme.colors();
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(ImVec2(bar.x, bar.y), ImVec2(bar.x + bar.w, bar.y + bar.h), ds::u32(colors.backgroundSecondary));
    ImFont* font = stage::imFont(stage::TextStyle::body, FontWeight::regular, true);
    const std::string text = tempoText(bpm);
    const float centre = bar.y + bar.h / 2;
    stage::text(list, font, ImVec2(bar.x + 16, centre - ds::textSize(font, text).y / 2), colors.textSecondary, text,
                "stage-bpm");
    // Undo and redo at the trailing end, 8 apart; asked of the model each time they are drawn.
    const float side = float(context.theme.sizing().buttonHeightSm);
    // Steps leftwards from the edge, redo first: with the bar ending at 600 and buttons of 24,
    // redo stands at 560 and undo at 528.
    float x = bar.x + bar.w - 16 - side;
    struct Action {
        const char* id;
        const char* symbol;
        const char* help;
        bool enabled;
        void (EditorGraph::*perform)();
    };
    // Both enabled states are read before either button is drawn, so a redo pressed in this frame
    // changes the undo button only in the next.
    const Action actions[] = {{"stage-redo", "arrow.uturn.forward", "Redo (Ctrl+Shift+Z)", context.graph.canRedo(),
                               &EditorGraph::redo},
                              {"stage-undo", "arrow.uturn.backward", "Undo (Ctrl+Z)", context.graph.canUndo(),
                               &EditorGraph::undo}};
    for (const Action& action : actions) {
        ImGui::SetCursorScreenPos(ImVec2(x, centre - side / 2));
        // Lasts to the end of this pass, so one button's state does not reach the other.
        DSEnabledScope enabled(action.enabled);
        ui::setNextControlId(action.id);
        if (DSIconButton(action.symbol, DSIconButtonVariant::standard, DSIconButtonSize::sm, false, std::string(action.help)))
            (context.graph.*action.perform)();
        x -= side + 8;
    }
}
