/*
 * Turns the canvas's drag state into the target look of one pin and eases the drawn pin towards
 * it. look() keeps nothing and can be called on its own; draw() calls it and holds the running
 * animations in state stored under an ImGui id, so the PinView value itself may be rebuilt for
 * each frame. Halo, ring and dot are painted in that order inside one group that carries the
 * dimming.
 */
#include "app/canvas/PinView.h"

#include <imgui.h>

#include "app/client/EditorCanvas.h"
#include "app/design/DSSupport.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Tween.h"

PinView::Look PinView::look(const ViewContext& context) const {
    const ColorTokens& colors = context.theme.colors();
    const EditorCanvas& canvas = context.canvas;
    const PinKey key{nodeId, slotIndex, isOutput};
    Look look;
    look.dragging = canvas.dragConnection->has_value();
    look.snap = *canvas.dragSnapPinKey == key;
    look.valid = canvas.dragValidPinKeys->count(key) > 0;
    const double s = scale;
    look.side = float((look.snap ? 22 : 16) * s);
    // Dimming needs a running drag: with none, a pin outside the valid set stays at 1. The snapped
    // pin stays at 1 even if that set lacks it.
    look.opacity = look.dragging && !look.valid && !look.snap ? 0.3f : 1.f;
    // The order decides: snap wins over wired, and wired over valid, so a wired pin the cable
    // could end on keeps its ring of width s instead of 1.5 s.
    if (look.snap) {
        look.ring = colors.success.withOpacity(0.6);
        look.ringWidth = float(1.5 * s);
    } else if (isConnected) {
        look.ring = colors.accent.withOpacity(0.5);
        look.ringWidth = float(s);
    } else if (look.dragging && look.valid) {
        look.ring = colors.accent.withOpacity(0.5);
        look.ringWidth = float(1.5 * s);
    } else {
        look.ring = colors.textTertiary.withOpacity(0.7);
        look.ringWidth = float(s);
    }
    look.dot = isConnected || look.snap;
    return look;
}

ui::Vec2 PinView::draw(ViewContext& context, ui::Vec2 centre) const {
    const Look target = look(context);
    const ColorTokens& colors = context.theme.colors();
    struct State {
        ui::Animated<float> halo, dot, opacity{1.f}, width, pulse{1.f};
        ui::Animated<ui::TweenColor> ring;
        bool seen = false, pulsing = false;
    };
    const ImGuiID id = ImGui::GetID(("pin-view:" + nodeId + (isOutput ? ":out:" : ":in:") + std::to_string(slotIndex)).c_str());
    State& st = ds::stateFor<State>(id);
    const auto curve = ui::Animation::easeInOut(0.15);
    const bool pulse = target.valid && target.dragging && !target.snap;
    if (!st.seen || ds::cameOnScreen(id)) {
        st.halo.set(target.snap ? 1.f : 0.f);
        st.dot.set(target.dot ? 1.f : 0.f);
        st.opacity.set(target.opacity);
        st.width.set(target.ringWidth);
        st.ring.set(ds::tween(target.ring));
        st.pulsing = pulse;
        st.seen = true;
    } else {
        st.halo.animateTo(target.snap ? 1.f : 0.f, curve);
        st.dot.animateTo(target.dot ? 1.f : 0.f, curve);
        st.opacity.animateTo(target.opacity, curve);
        st.width.animateTo(target.ringWidth, curve);
        st.ring.animateTo(ds::tween(target.ring), curve);
        // Only a change of the condition starts an animation here, so the endless pulse is not
        // begun anew in every frame.
        if (pulse != st.pulsing) {
            st.pulsing = pulse;
            st.pulse.animateTo(pulse ? 1.12f : 1.f,
                               pulse ? ui::Animation::easeInOut(0.8).repeatingForever(true) : curve);
        }
    }
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 c(centre.x, centre.y);
    const float s = float(scale);
    ui::draw::Group whole(list);
    if (st.halo.value() > 0) ui::draw::fillCircle(list, c, 11 * s, ds::u32(colors.success.withOpacity(0.2 * st.halo.value())));
    ui::draw::Group ring(list);
    ui::draw::strokeCircleInside(list, c, 8 * s, ds::u32(st.ring.value()), st.width.value());
    // Closed before the dot is drawn, so the pulse scales the ring alone about the centre.
    ring.end(1.f, st.pulse.value(), c);
    if (const float dot = st.dot.value(); dot > 0) {
        // The colour is not eased: a dot fading out after a lost snap is already in the accent.
        const Color ink = target.snap ? colors.success : colors.accent;
        const float r = 3 * s * dot;  // grows from nothing as it fades in
        ui::draw::softShadow(list, ImVec2(c.x - r, c.y - r), ImVec2(c.x + r, c.y + r), r, ds::u32(ink.withOpacity(0.5 * dot)),
                             2 * s, ImVec2(0, 0));
        ui::draw::fillCircle(list, c, r, ds::u32(ink.withOpacity(dot)));
    }
    whole.end(st.opacity.value(), 1.f, c);
    // The offset is added as it is, not multiplied by the scale, and the drawing stays at the
    // given centre.
    return ui::Vec2{float(centre.x + positionOffset), centre.y};
}
