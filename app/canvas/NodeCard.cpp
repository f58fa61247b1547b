/*
 * Turns a node of the graph into a card on the canvas in two steps: nodeCardState gathers what the
 * models say about the node this frame, and drawNodeCard paints it and records its parts in the
 * control table. Between frames the card's animated values live in the CardLook the caller passes
 * in, which the painting code both eases and writes back to. The painting runs back to front:
 * shadow and glows, picture, hint, download overlay, footer, outlines, pin strips. Clicks on the
 * footer's buttons leave through performCardButton, which changes the graph or the swap target,
 * and the next nodeCardState reads the result back.
 */
#include "app/canvas/NodeCard.h"

#include <algorithm>
#include <cmath>

#include "app/client/EditorBrowsers.h"
#include "app/client/EditorCanvas.h"
#include "app/client/EditorGraph.h"
#include "app/client/EditorPanels.h"
#include "app/client/TextureProvider.h"
#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Symbols.h"

namespace canvas {

namespace {

// The footer's look, unselected and selected (eased between over 0.2 s).
struct FooterLook {
    // Opacities of the black shade at a fifth of the footer's height and at its bottom edge, then
    // of the title group as a whole, then the unscaled space above the name.
    double shadeMid, shadeEnd, opacity, topPadding;
};
// The shade behind the name keeps its white readable on any picture (4.5:1 over white).
constexpr FooterLook Unselected{0.6, 0.8, 1.0, 4};
// Halfway through the easing the two looks average: 12 points of top padding and a bottom shade of
// 0.825.
constexpr FooterLook Selected{0.6, 0.85, 1.0, 20};

ImVec2 operator+(ImVec2 a, ImVec2 b) { return ImVec2(a.x + b.x, a.y + b.y); }

// Takes two corners, as the drawing calls do, and hands the table an origin and a size.
void record(const std::string& id, ImVec2 min, ImVec2 max, const std::string& text, bool selected = false) {
    ui::ControlTable::shared().record(id, ui::Rect{min.x, min.y, max.x - min.x, max.y - min.y}, text, true, selected);
}

}  // namespace

// Only reads the models, so it can be called before anything is drawn. It does not fill in
// pictureMayWait, which drawNodeCard passes on when it asks for the texture.
NodeCardState nodeCardState(const ViewContext& context, const NodeModel& node, bool showNodeHints) {
    const auto& connections = *context.graph.connections;
    NodeCardState state;
    state.offset = *context.canvas.canvasOffset;
    state.scale = *context.canvas.canvasScale;
    state.inputs = inputSlots(node, connections);
    state.outputs = outputSlots(node, connections);
    state.isSelected = context.graph.selectedNodeIds->count(node.id) > 0;
    state.isDropTarget = *context.canvas.dropHoverNodeId == node.id;
    state.isSwapTarget = *context.browsers.swapTargetNodeId == node.id;
    const bool anyInput =
        std::any_of(connections.begin(), connections.end(), [&](const ConnectionModel& c) { return c.endNodeId == node.id; });
    // One cable into any slot is enough to clear this: an effect with two inputs and one of them
    // wired no longer needs a source. Sources never need one, whatever their inputCount.
    state.needsSource = node.isEffect() && node.inputCount >= 1 && !anyInput;
    // A card shows one hint at most, and the missing source comes before the missing audio.
    // needsSource itself is set whether or not hints are shown.
    if (showNodeHints) {
        if (state.needsSource)
            state.hint = CardHint::connect;
        else if (node.isAudioReactive && !*context.panels.isAudioActive)
            state.hint = CardHint::audio;
    }
    return state;
}

// Inactivity outranks the kind of node: a paused source gets the grey dot, not the green one.
Color statusDotColor(const ViewContext& context, const NodeModel& node) {
    const ColorTokens& colors = context.theme.colors();
    if (!node.isActive) return colors.textTertiary;
    return node.isSource() ? systemColor(SystemColor::green, context.theme.colorScheme()) : colors.accent;
}

// The order is the order on the card, left to right. The remove button has to stay last, because
// drawFooter moves it to the right edge and would place whatever followed it beyond the footer's
// padding.
std::vector<CardButtonLook> cardButtons(const ViewContext& context, const NodeModel& node, const NodeCardState& state) {
    const ColorTokens& colors = context.theme.colors();
    const Color plain = Color::white(0.85);  // over the footer's black shade
    return {
        {CardButton::playPause, node.isActive ? "pause.fill" : "play.fill", plain, "node-play-" + node.id, std::nullopt},
        {CardButton::swap, "arrow.triangle.2.circlepath", state.isSwapTarget ? colors.accent : plain,
         "node-swap-" + node.id, std::string(node.isEffect() ? "Swap effect type" : "Swap source type")},
        {CardButton::remove, "trash", systemColor(SystemColor::red, context.theme.colorScheme()).withOpacity(0.7),
         "node-delete-" + node.id, std::nullopt},
    };
}

// The swap button is a toggle on a single target shared by the whole canvas: pressing it on a
// second card moves the target there, and pressing it again on the same card clears it.
void performCardButton(ViewContext& context, const NodeModel& node, CardButton button) {
    switch (button) {
        case CardButton::playPause: context.graph.toggleNodeActive(node.id); break;
        case CardButton::swap:
            if (*context.browsers.swapTargetNodeId == node.id)
                context.browsers.swapTargetNodeId.set(std::nullopt);
            else
                context.browsers.swapTargetNodeId.set(node.id);
            break;
        case CardButton::remove: context.graph.deleteNode(node.id); break;
    }
}

const char* hintCaption(CardHint hint) {
    switch (hint) {
        case CardHint::connect: return "Connect a source";
        case CardHint::audio: return "Enable audio from the menu bar";
        case CardHint::none: break;
    }
    return "";
}

// ---------------------------------------------------------------------------------------------
// Drawing

namespace {

// Covers the whole card with the hint's backdrop, then centres the icon and caption as one stack.
// With an icon 20 high, a caption 12 high and a gap of 4, the stack is 36 high and starts 18 above
// the card's middle.
void drawHint(const Paint& paint, const NodeModel& node, CardHint hint, ImVec2 min, ImVec2 max, float radius, double s) {
    const ColorTokens& colors = *paint.colors;
    ImDrawList* list = paint.list;
    // Nearly opaque: the caption reads on any picture beneath.
    ui::draw::fillRoundedRect(list, min, max, radius, ink(colors.background, 0.96));
    const bool connect = hint == CardHint::connect;
    const ScaledFont icon = scaledFont(CanvasText::hintIcon, s);
    const ScaledFont caption = scaledFont(connect ? CanvasText::connectCaption : CanvasText::audioCaption, s);
    const std::string glyph = ui::symbolText(connect ? "cable.connector.horizontal" : "waveform");
    const std::string text = hintCaption(hint);
    const ImVec2 iconSize = icon.measure(glyph), captionSize = caption.measure(text);
    const float spacing = float(4 * s);
    const float top = (min.y + max.y) / 2 - (iconSize.y + spacing + captionSize.y) / 2;
    const float cx = (min.x + max.x) / 2;
    icon.draw(list, ImVec2(cx - iconSize.x / 2, top),
              connect ? ink(colors.textTertiary) : ink(colors.textSecondary, 0.3), glyph);
    const ImVec2 captionAt(cx - captionSize.x / 2, top + iconSize.y + spacing);
    // A caption wider than a small card is cut at the card's edges. The record below still holds
    // its full, uncut extent.
    const ImVec4 clip(min.x, min.y, max.x, max.y);
    caption.draw(list, captionAt, ink(colors.textSecondary), text, &clip);
    record("node-hint-" + node.id, captionAt, captionAt + captionSize, text);
}

// The footer: gradient, status dot and name, and while selected the buttons.
void drawFooter(const Paint& paint, ViewContext& context, const NodeModel& node, const NodeCardState& state,
                CardLook& look, ImVec2 min, ImVec2 max, float radius, double s) {
    ImDrawList* list = paint.list;
    // The eased selection, 0 to 1, drives the shade, the padding, the height and the buttons'
    // opacity together, so the footer opens and closes as one movement.
    const float t = look.selected.value();
    const auto mix = [t](double a, double b) { return float(a + (b - a) * t); };
    const ScaledFont nameFont = scaledFont(CanvasText::nodeName, s);
    const ScaledFont iconFont = scaledFont(CanvasText::buttonIcon, s);
    const float pad = float(10 * s), spacing = float(4 * s), dot = float(6 * s);
    // The row is never lower than the status dot, so the dot fits even beside a very small name.
    const float nameHeight = std::max(dot, nameFont.size * 1.2f);
    const float buttonHeight = iconFont.size + 8;  // the plain style pads its label 4 points
    const float top = mix(Unselected.topPadding, Selected.topPadding) * float(s);
    // The footer is anchored to the card's bottom edge and grows upwards. At scale 1 with a 10
    // point name and an 11 point icon it is 4 + 12 + 6 = 22 high unselected, and 20 + 12 + (4 +
    // 19) + 6 = 61 selected.
    const float height = top + nameHeight + t * (spacing + buttonHeight) + float(6 * s);
    const ImVec2 fmin(min.x, max.y - height);

    ui::draw::Group footer(list);
    ui::draw::linearGradient(list, fmin, max, radius, fmin, ImVec2(fmin.x, max.y),
                             {{0, IM_COL32(0, 0, 0, 0)},
                              {0.2f, ink(Color::black(), mix(Unselected.shadeMid, Selected.shadeMid))},
                              {1, ink(Color::black(), mix(Unselected.shadeEnd, Selected.shadeEnd))}});
    // The title row.
    const float rowY = fmin.y + top;
    const float rowCentre = rowY + nameHeight / 2;
    list->AddCircleFilled(ImVec2(min.x + pad + dot / 2, rowCentre), dot / 2, ink(statusDotColor(context, node)),
                          ui::draw::circleSegments(dot / 2, 16));
    const float nameX = min.x + pad + dot + spacing;
    // The name is shortened at its end to the width left between the dot and the right padding, so
    // a long name cannot run out of the card.
    const std::string name = ds::fittedText(nameFont.font, node.name, max.x - pad - nameX, ds::TextCut::end, nameFont.size);
    const ImVec2 nameSize = nameFont.measure(name);
    const ImVec2 nameAt(nameX, rowCentre - nameSize.y / 2);
    const ImVec4 clip(nameAt.x, fmin.y, max.x - pad, max.y);
    // The shade beneath the name, a point lower: none for a name of a few pixels (a zoomed-out canvas), whose
    // letters it would only smear.
    if (nameFont.size >= 4.f) nameFont.draw(list, ImVec2(nameAt.x, nameAt.y + 1), ink(Color::black(), 0.8), name, &clip);
    // White over the footer's black shade, whatever the theme's text colours.
    nameFont.draw(list, nameAt, ink(Color::white()), name, &clip);
    // Records the name as it is shown, possibly shortened; the card's own record carries the full
    // one.
    record("node-name-" + node.id, nameAt, nameAt + nameSize, name);
    footer.end(mix(Unselected.opacity, Selected.opacity), 1.f, fmin);

    // The button row fades in and out with the selection.
    if (!state.isSelected && t <= 0.01f) return;
    // A card just selected gets here even at t = 0, so its buttons are laid out from the first
    // frame. One just deselected keeps its row until t has fallen to 0.01, which lets it fade out.
    const float rowTop = rowY + nameHeight + spacing;
    ui::draw::Group buttons(list);
    float x = min.x + pad;
    for (const CardButtonLook& button : cardButtons(context, node, state)) {
        const std::string glyph = ui::symbolText(button.symbol);
        const ImVec2 size = iconFont.measure(glyph);
        // Right-aligned by its full width: the glyph plus the 4 points of padding on either side.
        if (button.button == CardButton::remove) x = max.x - pad - (size.x + 8);
        // The button is laid out at ImGui's cursor, so the cursor must be moved before each one.
        ImGui::SetCursorScreenPos(ImVec2(x, rowTop));
        ui::setNextControlId(button.controlId);
        const Color color = button.color;
        // While the row fades out after a deselection its buttons are still drawn but disabled, so
        // a late click on them does nothing.
        const bool enabled = state.isSelected;
        DSEnabledScope scope(enabled);
        DSPlainHitAreaButton(
            button.controlId, ui::Vec2{size.x, size.y},
            [&](ui::Vec2 at) { iconFont.draw(list, ImVec2(at.x, at.y), ink(color), glyph); },
            [&] { performCardButton(context, node, button.button); }, button.symbol);
        if (button.help) ui::draw::tooltip(*button.help);
        // Keeps the swap button's place in window coordinates, padding included, for use outside
        // this function. It is refreshed only while the card is selected and otherwise keeps its
        // last value.
        if (button.button == CardButton::swap && enabled) look.swapButton = ui::Rect{x, rowTop, size.x + 8, size.y + 8};
        x += size.x + 8 + float(6 * s);
    }
    buttons.end(t, 1.f, fmin);
}

// Draws one side's pins on a rounded strip around the given centre, and shows how a cable being
// dragged relates to them: green for the strip it would snap to, accent for one with a valid pin,
// faded for the rest.
void drawStrip(const Paint& paint, ViewContext& context, const NodeModel& node, const std::vector<PinSlot>& slots,
               bool isOutput, ImVec2 centre, CardLook& look, double s) {
    // A side without slots gets no strip at all, and its stored opacity is left alone.
    if (slots.empty()) return;
    const ColorTokens& colors = *paint.colors;
    ImDrawList* list = paint.list;
    const EditorCanvas& canvas = context.canvas;
    const bool dragging = canvas.dragConnection->has_value();
    const auto& valid = *canvas.dragValidPinKeys;
    const auto& snap = *canvas.dragSnapPinKey;
    // The strip's backdrop and border depend on all its pins but are painted before them, hence
    // this separate pass over the slots.
    bool anyValid = false, holdsSnap = false;
    for (const PinSlot& slot : slots) {
        const PinKey key{node.id, slot.slotIndex, isOutput};
        anyValid = anyValid || valid.count(key);
        holdsSnap = holdsSnap || (snap && *snap == key);
    }
    ui::Animated<float>& opacity = look.stripOpacity[isOutput ? 1 : 0];
    // Without a drag the strip is at full strength. During one, a strip with neither a valid pin
    // nor the snapped one falls to 0.3.
    const float target = (!dragging || anyValid || holdsSnap) ? 1.f : 0.3f;
    // On the card's first frame the value is set outright, so a card that appears in the middle of
    // a drag does not visibly fade into place.
    if (!look.seen) opacity.set(target); else opacity.animateTo(target, ui::Animation::easeInOut(0.15));

    const float width = float(14 * s), height = float(stripHeight(slots.size(), s));
    const ImVec2 min(centre.x - width / 2, centre.y - height / 2), max(centre.x + width / 2, centre.y + height / 2);
    ui::draw::Group strip(list);
    ui::draw::fillRoundedRect(list, min, max, width / 2, holdsSnap ? ink(colors.success, 0.12) : ink(colors.background, 0.6));
    if (holdsSnap)
        ui::draw::strokeRoundedRectInside(list, min, max, width / 2, ink(colors.success, 0.5), float(1.5 * s));
    else if (dragging && anyValid)
        ui::draw::strokeRoundedRectInside(list, min, max, width / 2, ink(colors.accent, 0.5), float(1.5 * s));
    else
        ui::draw::strokeRoundedRectInside(list, min, max, width / 2, ink(colors.textTertiary, 0.3), float(s));

    for (size_t k = 0; k < slots.size(); ++k) {
        const PinSlot& slot = slots[k];
        const PinKey key{node.id, slot.slotIndex, isOutput};
        const bool isSnap = snap && *snap == key, isValid = valid.count(key) > 0;
        // Keyed by side as well as slot, so that input 0 and output 0 animate separately. The
        // entry is created on first sight and has its own seen flag, because a pin may appear on a
        // card that has long been drawn.
        CardLook::Pin& pin = look.pins[{isOutput, slot.slotIndex}];
        const auto curve = ui::Animation::easeInOut(0.15);
        // The snapped pin stops pulsing: its green halo marks it instead.
        const bool condition = isValid && dragging && !isSnap;
        if (!pin.seen) {
            pin.snap.set(isSnap ? 1.f : 0.f);
            pin.valid.set(isValid ? 1.f : 0.f);
            pin.connected.set(slot.isConnected ? 1.f : 0.f);
            pin.pulseCondition = condition;  // a dot that appears pulsing waits for the next change
            pin.seen = true;
        } else {
            pin.snap.animateTo(isSnap ? 1.f : 0.f, curve);
            pin.valid.animateTo(isValid ? 1.f : 0.f, curve);
            pin.connected.animateTo(slot.isConnected ? 1.f : 0.f, curve);
            // The pulse is started or stopped only when the condition changes. Asking for it every
            // frame would keep issuing the repeating animation anew instead of letting it run.
            if (condition != pin.pulseCondition) {
                pin.pulseCondition = condition;
                if (condition)
                    pin.pulse.animateTo(1.15f, ui::Animation::easeInOut(0.8).repeatingForever(true));
                else
                    pin.pulse.animateTo(1.f, curve);
            }
        }
        // The position follows the pin's place in the list (k), while its identity in keys and
        // records follows slotIndex; the two need not be equal.
        const ImVec2 c(centre.x, centre.y + float(pinOffset(k, slots.size(), s)));
        // A pin is filled when it is wired or snapped, whichever is further along. An unwired pin
        // halfway into a snap has filled = 0.5: a half-opaque dot, with its ring at half strength.
        const float snapT = pin.snap.value(), filled = std::max(snapT, pin.connected.value());
        if (snapT > 0)
            list->AddCircleFilled(c, float(6 * s), ink(colors.success, 0.3 * snapT),
                                  ui::draw::circleSegments(float(6 * s), 20));
        ui::draw::Group body(list);
        const Color fill = Color{colors.accent.red + (colors.success.red - colors.accent.red) * snapT,
                                 colors.accent.green + (colors.success.green - colors.accent.green) * snapT,
                                 colors.accent.blue + (colors.success.blue - colors.accent.blue) * snapT, 1};
        const float r = float(3 * s);
        if (filled > 0) {
            // A glow of under a pixel around a dot of a pixel or two shows nothing (a zoomed-out canvas).
            if (r >= 1.f)
                ui::draw::softShadow(list, ImVec2(c.x - r, c.y - r), ImVec2(c.x + r, c.y + r), r,
                                     ink(fill, 0.5 * filled), float(2 * s), ImVec2(0, 0));
            list->AddCircleFilled(c, r, ink(fill, filled), ui::draw::circleSegments(r, 16));
        }
        if (filled < 1) {
            // Outside a drag the ring takes its plain colour at once, even if the valid animation
            // is still running down.
            const float validT = dragging ? pin.valid.value() : 0.f;
            const Color ring{colors.textTertiary.red + (colors.accent.red - colors.textTertiary.red) * validT,
                             colors.textTertiary.green + (colors.accent.green - colors.textTertiary.green) * validT,
                             colors.textTertiary.blue + (colors.accent.blue - colors.textTertiary.blue) * validT, 1};
            // The ring gives way as the dot fills: its opacity of 0.5, or 0.6 on a valid pin, is
            // multiplied by what is left unfilled.
            ui::draw::strokeCircleInside(list, c, r, ink(ring, (0.5 + 0.1 * validT) * (1 - filled)), float(s));
        }
        // The pulse scales the dot, its glow and its ring about the pin's centre. The snap halo
        // and the label are drawn outside this group and keep their size.
        body.end(1.f, pin.pulse.value(), c);
        if (slot.label) {
            const ScaledFont label = scaledFont(CanvasText::pinLabel, s);
            const ImVec2 size = label.measure(*slot.label);
            label.draw(list, ImVec2(c.x - size.x / 2, c.y - size.y / 2), ink(colors.textOnAccent), *slot.label);
        }
        // The recorded square is 14 points wide at scale 1, as wide as the strip, although the dot
        // itself measures only 6.
        const float half = float(7 * s);
        record("pin-" + node.id + (isOutput ? "-out-" : "-in-") + std::to_string(slot.slotIndex),
               ImVec2(c.x - half, c.y - half), ImVec2(c.x + half, c.y + half), slot.label.value_or(""),
               slot.isConnected);
    }
    // Closes the outer group after the last pin's own group has ended, so the fade covers
    // backdrop, pins and labels alike.
    strip.end(opacity.value(), 1.f, centre);
}

}  // namespace

// The look must belong to this node and be kept from frame to frame, since the easing and the seen
// flags depend on it. The calls below are in painting order, so moving one changes what covers
// what.
void drawNodeCard(const Paint& paint, ViewContext& context, const NodeModel& node, const NodeCardState& state,
                  CardLook& look) {
    const ColorTokens& colors = *paint.colors;
    ImDrawList* list = paint.list;
    const double s = state.scale;
    // nodeRect applies the view's offset and scale; paint.at then turns its corners into the
    // points that are drawn at.
    const Box rect = nodeRect(node, state.offset, s);
    const ImVec2 min = paint.at({rect.x, rect.y}), max = paint.at({rect.maxX(), rect.maxY()});
    const float radius = float(CornerRadius * s);

    // A card's first frame takes its state without animating, so a card that is created already
    // selected does not ease into it.
    if (!look.seen) {
        look.selected.set(state.isSelected ? 1.f : 0.f);
        look.dropTarget.set(state.isDropTarget ? 1.f : 0.f);
    } else {
        look.selected.animateTo(state.isSelected ? 1.f : 0.f, ui::Animation::easeInOut(0.2));
        look.dropTarget.animateTo(state.isDropTarget ? 1.f : 0.f, ui::Animation::easeInOut(0.15));
    }

    ui::draw::softShadow(list, min, max, radius, ink(Color::black(), 0.4), float(8 * s), ImVec2(0, float(4 * s)));
    // The glows of the selection and drop outlines reach 2 points beyond the card, blurred.
    const auto glow = [&](const Color& color, float amount) {
        if (amount > 0)
            ui::draw::softShadow(list, ImVec2(min.x - 2, min.y - 2), ImVec2(max.x + 2, max.y + 2), radius + 2,
                                 ink(color, 0.3 * amount), 6, ImVec2(0, 0));
    };
    // The selection's glow and outline switch on and off at once, whereas those of the drop target
    // fade with their animation.
    if (state.isSelected) glow(colors.accent, 1);
    glow(colors.success, look.dropTarget.value());
    // The live picture (dimmed while the node is inactive) over the empty picture's grey.
    const double opacity = node.isActive ? 1.0 : 0.4;
    // The same opacity goes to the grey and to the picture over it, so an inactive card lets the
    // canvas show through: two layers at 0.4 cover 1 - 0.6 * 0.6 = 0.64 of it.
    ui::draw::fillRoundedRect(list, min, max, radius, ink(Color{0.15, 0.15, 0.15, 1}, opacity));
    // Shown at the card's size: the engine may draw a node seen only on small cards reduced, and
    // refreshes the cards in turn, the selected node's (the one being edited) every tick.
    const auto texture = context.textures.texture(node.id, max.x - min.x, max.y - min.y, state.pictureMayWait,
                                                  state.isSelected ? PictureNeed::editing : PictureNeed::inTurn);
    if (texture)
        ui::draw::picture(list, reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture->name)), min, max, radius,
                          ink(Color::white(), opacity));
    // A picture come in or replaced while the canvas moves as a picture of itself: drawn afresh.
    std::optional<std::pair<unsigned, int64_t>> picture;
    // The texture's name alone would miss a new frame drawn into the same texture, so the serial
    // is compared as well. No texture leaves the pair empty, which makes a picture's arrival or
    // loss count as a change too.
    if (texture) picture.emplace(texture->name, texture->frameSerial);
    // The area reaches a pixel beyond the card on each side. A card's first frame is not reported
    // here.
    if (look.seen && picture != look.picture)
        ui::draw::freshInLayer(list, ImVec4(min.x - 1, min.y - 1, max.x + 1, max.y + 1));
    look.picture = picture;
    // Selected while the card shows the node's picture.
    record("node-picture-" + node.id, min, max, "", texture.has_value());
    if (state.hint != CardHint::none) drawHint(paint, node, state.hint, min, max, radius, s);
    // Drawn over the picture and any hint but before the footer, so the name and the buttons stay
    // visible during a download.
    if (node.downloadProgress) {
        drawDownloadOverlay(paint, rect, radius, *node.downloadProgress, node.downloadPaused);
        record("node-download-" + node.id, min, max, downloadPercentText(*node.downloadProgress));
        record("node-download-status-" + node.id, min, max, node.downloadPaused ? "Paused" : "Downloading...");
    }
    drawFooter(paint, context, node, state, look, min, max, radius, s);

    // This hairline stays 1 wide at every zoom, while the selection and drop outlines scale with
    // the card.
    ui::draw::strokeRoundedRectInside(list, min, max, radius, ink(colors.border, 0.4), 1);
    const auto outline = [&](const Color& color, float amount) {
        if (amount > 0) ui::draw::strokeRoundedRectInside(list, min, max, radius, ink(color, amount), float(2.5 * s));
    };
    if (state.isSelected) outline(colors.accent, 1);
    // Drawn after the selection's outline, so on a selected card the green of a drop covers the
    // accent colour.
    outline(colors.success, look.dropTarget.value());

    const float centreY = (min.y + max.y) / 2;
    // The strips straddle the card's edges: at scale 1 the centre lies 2 points inside and the
    // strip is 14 wide, so it reaches 5 points out and 9 in.
    drawStrip(paint, context, node, state.inputs, false, ImVec2(min.x + float(2 * s), centreY), look, s);
    drawStrip(paint, context, node, state.outputs, true, ImVec2(max.x - float(2 * s), centreY), look, s);
    // Set only after both strips are drawn, because drawStrip reads it to tell the first frame
    // from later ones.
    look.seen = true;
    // Keyed by the node's name, unlike the records of the card's parts, which use its id.
    record("node-" + node.name, min, max, node.name, state.isSelected);
}

}  // namespace canvas
