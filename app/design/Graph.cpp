// DSPin, DSNodeView, DSCable and DSCableView.
#include <algorithm>
#include <cmath>

#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Symbols.h"

namespace {

// The innermost living scope, or null. Scopes link to the one before through previous_, so they
// must end in reverse order.
DSPinPositionScope* currentScope = nullptr;

// What a pin eases towards in one state. The colours are pointers to members of ColorTokens, so
// the table stays constant while the actual colours are read from the current theme at each draw.
struct PinLook {
    Color ColorTokens::*ring;
    double ringOpacity;
    float ringWidth;
    Color ColorTokens::*dot;  // none: no dot
    bool halo;
    float opacity;
};

// By DSPinState: disconnected, connected, snapped, validTarget, dimmed.
const PinLook PinLooks[] = {
    {&ColorTokens::textTertiary, 0.7, 1.f, nullptr, false, 1.f},
    {&ColorTokens::accent, 0.5, 1.f, &ColorTokens::accent, false, 1.f},
    {&ColorTokens::success, 0.6, 1.5f, &ColorTokens::success, true, 1.f},
    {&ColorTokens::accent, 0.5, 1.5f, nullptr, false, 1.f},
    {&ColorTokens::textTertiary, 0.7, 1.f, nullptr, false, 0.3f},
};

// Kept by ds::stateFor under the pin's id, so two pins drawn with the same id share and disturb
// one another's easing.
struct PinState {
    // The look of the state last drawn, eased over 0.15 s when the state changes.
    ui::Animated<float> opacity{1.f};
    ui::Animated<float> halo{0.f};  // 0: no halo (the pin 14 square), 1: the halo (20 square)
    ui::Animated<float> ringWidth{1.f};
    ui::Animated<ui::TweenColor> ring;
    ui::Animated<float> dot{0.f};
    Color dotInk;  // the colour of the last dot shown, kept while it fades out
    // The DSPinState last drawn, as an int; -1 means never drawn, which makes the first draw take
    // its look without easing.
    int last = -1;
};

// Pins keep their looks across frames under their id; pins without one under their place among
// the pins the window draws (their order in the view).
ImGuiID pinIdentity(const std::optional<std::string>& pinId) {
    if (pinId) return ImGui::GetID(("pin:" + *pinId).c_str());
    struct Count {
        int frame = -1;
        int next = 0;
    };
    // The counter's id depends on the window and the ImGui id stack, so each such place counts its
    // own pins. It starts again at 0 in a new frame, which gives the third unnamed pin "pin#2" in
    // every frame as long as the drawing order holds. A pin inserted before it shifts the looks
    // that follow by one.
    Count& count = ds::stateFor<Count>(ImGui::GetID("##pins"));
    if (count.frame != ImGui::GetFrameCount()) {
        count.frame = ImGui::GetFrameCount();
        count.next = 0;
    }
    return ImGui::GetID(("pin#" + std::to_string(count.next++)).c_str());
}

}  // namespace

DSPinPositionScope::DSPinPositionScope(ui::Vec2 origin) : origin_(origin), previous_(currentScope) {
    currentScope = this;
}

DSPinPositionScope::~DSPinPositionScope() { currentScope = previous_; }

// Stores the centre relative to the scope's origin: a pin at (130, 90) under an origin of (100,
// 50) is kept as (30, 40). A second report of the same id replaces the first, and without a scope
// the report is dropped.
void DSPinPositionScope::report(const std::string& pinId, ui::Vec2 screenCenter) {
    if (!currentScope) return;
    currentScope->positions_[pinId] = ui::Vec2{screenCenter.x - currentScope->origin_.x, screenCenter.y - currentScope->origin_.y};
}

// The side a pin has once its state has settled. Layout uses it before the pin is drawn; DSPin
// returns the eased side, which differs while the halo grows or shrinks.
float DSPinSide(DSPinState state) { return PinLooks[int(state)].halo ? DSPinSize + 10 : DSPinSize + 4; }

float DSPin(ui::Vec2 center, DSPinState state, const std::optional<std::string>& label,
            const std::optional<std::string>& pinId) {
    const ColorTokens& colors = DSEnvironment::theme().colors();
    const PinLook& look = PinLooks[int(state)];
    const float s = DSPinSize;
    const ui::TweenColor ring = ds::tween((colors.*look.ring).withOpacity(look.ringOpacity));
    const ImGuiID id = pinIdentity(pinId);
    PinState& anim = ds::stateFor<PinState>(id);
    // targets and tweens are paired by index, so both lists must keep the same order and the
    // length the loops below use.
    const float targets[] = {look.opacity, look.halo ? 1.f : 0.f, look.ringWidth, look.dot ? 1.f : 0.f};
    ui::Animated<float>* tweens[] = {&anim.opacity, &anim.halo, &anim.ringWidth, &anim.dot};
    // cameOnScreen stands first so that it runs on every draw, whatever `last` holds; it has to be
    // called once per frame for its answer to be right.
    if (ds::cameOnScreen(id) || anim.last < 0) {
        for (int i = 0; i < 4; ++i) tweens[i]->set(targets[i]);
        anim.ring.set(ring);
    } else {
        // A change of state eases in and out; a theme change restyles at once.
        const auto curve = anim.last != int(state) ? ui::Animation::easeInOut(0.15) : ui::Animation::easeOut(0);
        for (int i = 0; i < 4; ++i) tweens[i]->animateTo(targets[i], curve);
        anim.ring.animateTo(ring, curve);
    }
    // Set after the curve is chosen, since that choice compares the new state with the one drawn
    // before.
    anim.last = int(state);
    const float halo = anim.halo.value();
    // The halo grows out from behind the ring: the pin is s + 4 square, s + 10 while snapped.
    const float side = (s + 4) + 6 * halo;
    if (pinId) DSPinPositionScope::report(*pinId, center);

    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 c(center.x, center.y);
    // What is drawn from here to group.end takes the pin's opacity as a whole, so a dimmed pin
    // fades its ring, dot and label together.
    ui::draw::Group group(list);
    if (halo > 0) ui::draw::fillCircle(list, c, side / 2, ds::u32(colors.success.withOpacity(0.2 * halo)));
    ui::draw::strokeCircleInside(list, c, (s + 4) / 2, ds::u32(anim.ring.value()), anim.ringWidth.value());
    const float dot = anim.dot.value();
    if (dot > 0) {
        // A state without a dot has a null pointer here, which must not be dereferenced. The
        // colour kept from the last dot serves until the fade reaches 0.
        if (look.dot) anim.dotInk = colors.*look.dot;
        const Color ink = anim.dotInk;
        ui::draw::softShadow(list, ImVec2(c.x - s / 4, c.y - s / 4), ImVec2(c.x + s / 4, c.y + s / 4), s / 4,
                             ds::u32(ink.withOpacity(0.5 * dot)), 2, ImVec2(0, 0));
        ui::draw::fillCircle(list, c, s / 4, ds::u32(ink.withOpacity(dot)));
    }
    if (label) {
        ImFont* font = ds::font(Font::system(6, FontWeight::bold));
        const ImVec2 ts = ds::textSize(font, *label);
        ds::drawText(list, font, ImVec2(c.x - ts.x / 2, c.y - ts.y / 2), IM_COL32_WHITE, *label);
    }
    group.end(anim.opacity.value(), 1.f, c);
    return side;
}

// Paints from back to front: shadow, face, title row, border, selection, then the pins, which must
// come last because they overlap the card's edges. `at` is the card's top left corner in screen
// coordinates.
void DSNodeView::draw(ui::Vec2 at) const {
    const ThemeManager& theme = DSEnvironment::theme();
    const ColorTokens& colors = theme.colors();
    const FontDesign design = theme.typography().fontDesign;
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 min(at.x, at.y), max(at.x + nodeWidth, at.y + nodeHeight);
    const float r = cornerRadius;

    ui::draw::softShadow(list, min, max, r, IM_COL32(0, 0, 0, 102), 8, ImVec2(0, 4));
    if (isEmpty) {
        ui::draw::fillRoundedRect(list, min, max, r, ds::u32(Color{0.08, 0.08, 0.08, 1}));
        ImFont* iconFont = ds::symbols(22);
        const std::string icon = ui::symbolText(nodeType == DSNodeType::source ? "video.fill" : "wand.and.stars");
        const std::string caption = nodeType == DSNodeType::source ? "No signal" : "No input";
        ImFont* captionFont = ds::font(Font::system(9, FontWeight::medium, design));
        const ImVec2 is = ds::textSize(iconFont, icon), cs = ds::textSize(captionFont, caption);
        const float stack = is.y + 6 + cs.y;
        // Icon and caption are centred as one block and then lifted by 10, away from the title
        // row. On a card from y 0 to 100 with text heights of 22 and 9, the stack is 37 high and
        // starts at 50 - 18.5 - 10 = 21.5.
        const float top = (min.y + max.y) * 0.5f - stack * 0.5f - 10;
        ds::drawText(list, iconFont, ImVec2((min.x + max.x - is.x) * 0.5f, top), ds::u32(Color::white(0.15)), icon);
        ds::drawText(list, captionFont, ImVec2((min.x + max.x - cs.x) * 0.5f, top + is.y + 6),
                     ds::u32(Color::white(0.2)), caption);
    } else {
        std::vector<ui::draw::Stop> stops;
        const float alpha = isActive ? 1.f : 0.3f;
        // Spreads the colours evenly: three land at 0, 0.5 and 1. A single colour goes to 0, which
        // avoids dividing by zero.
        for (size_t i = 0; i < previewColors.size(); ++i)
            stops.push_back({previewColors.size() > 1 ? float(i) / float(previewColors.size() - 1) : 0.f,
                             ui::draw::withOpacity(ds::u32(previewColors[i]), alpha)});
        ui::draw::linearGradient(list, min, max, r, min, max, stops);
        // Darkens the preview from clear near the centre to black at 20 % (51 of 255) towards the
        // edges.
        ui::draw::radialGradient(list, min, max, r, ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f),
                                 0.15f * nodeWidth, 0.65f * nodeWidth,
                                 {{0, IM_COL32(0, 0, 0, 0)}, {1, IM_COL32(0, 0, 0, 51)}});
        if (!isActive) {
            ImFont* pause = ds::symbols(20);
            const std::string glyph = ui::symbolText("pause.fill");
            const ImVec2 gs = ds::textSize(pause, glyph);
            ds::drawText(list, pause, ImVec2((min.x + max.x - gs.x) * 0.5f, (min.y + max.y - gs.y) * 0.5f),
                         ds::u32(Color::white(0.4)), glyph);
        }
    }
    // The title row along the bottom over its shade.
    ImFont* titleFont = ds::font(Font::system(11, FontWeight::bold, design));
    ImFont* small = ds::symbols(9);
    // The title's height plus 8 below it and 16 above: 35 for a font of 11 points.
    const float rowHeight = ds::pointSize(titleFont) + 16 + 8;
    const ImVec2 rmin(min.x, max.y - rowHeight);
    // An empty card is dark already; 0 makes all the stops below transparent, so its gradient
    // leaves no mark.
    const float shade = isEmpty ? 0.f : 1.f;
    ui::draw::linearGradient(list, ImVec2(min.x, rmin.y), max, r, ImVec2(min.x, rmin.y), ImVec2(min.x, max.y),
                             {{0, IM_COL32(0, 0, 0, 0)},
                              {0.35f, IM_COL32(0, 0, 0, int(127 * shade))},
                              {1, IM_COL32(0, 0, 0, int(191 * shade))}});
    const ImVec2 titleAt(min.x + 10, max.y - 8 - ds::pointSize(titleFont));
    // Cuts a title longer than the card at the card's edges. The pop must come before the pins are
    // drawn, as they reach outside this rectangle.
    list->PushClipRect(min, max, true);
    // A dark copy one point lower keeps the white title readable over bright previews.
    ds::drawText(list, titleFont, ImVec2(titleAt.x, titleAt.y + 1), ds::u32(Color::black(0.7)), title);
    ds::drawText(list, titleFont, titleAt, IM_COL32_WHITE, title);
    // The icons are laid out from the right edge inwards, so the first in the list stands
    // rightmost. x moves left by the glyph's width before drawing and by a gap of 8 after it.
    float x = max.x - 10;
    const std::pair<const char*, Color> icons[] = {
        {"trash", Color{1, 0, 0, 0.55}},
        {"arrow.triangle.2.circlepath", Color::white(isEmpty ? 0.25 : 0.45)},
        {"pause.fill", Color::white(isEmpty ? 0.25 : 0.45)},
    };
    for (const auto& [name, ink] : icons) {
        const std::string glyph = ui::symbolText(name);
        const ImVec2 gs = ds::textSize(small, glyph);
        x -= gs.x;
        ds::drawText(list, small, ImVec2(x, titleAt.y + (ds::pointSize(titleFont) - gs.y) * 0.5f), ds::u32(ink), glyph);
        x -= 8;
    }
    list->PopClipRect();

    ui::draw::strokeRoundedRectInside(list, min, max, r, ds::u32(Color::white(isEmpty ? 0.06 : 0.1)), 0.5f);
    if (isSelected) {
        ui::draw::softShadow(list, min, max, r, ds::u32(colors.accent.withOpacity(0.4)), 8, ImVec2(0, 0));
        ui::draw::strokeRoundedRectInside(list, min, max, r, ds::u32(colors.accent), 2.5f);
    }

    // Pin columns: stacks 4 apart, centred on the card's height, their pins centred in the
    // column's width; the columns stand pinSize / 2 out of the leading and trailing edges.
    struct Pin {
        DSPinState state;
        std::optional<std::string> label, id;
    };
    // Measures the pins first, then places them. For sides of 14 and 20 the height is 14 + 20 + 4
    // = 38; on a card centred at y 60 the stack starts at 41 and the centres fall at 48 and 69.
    // The empty case leaves early, since pins.size() - 1 would wrap around.
    auto column = [&](const std::vector<Pin>& pins, bool leading) {
        if (pins.empty()) return;
        float width = 0, height = 0;
        for (const Pin& pin : pins) {
            width = std::max(width, DSPinSide(pin.state));
            height += DSPinSide(pin.state);
        }
        height += 4 * float(pins.size() - 1);
        const float centerX = leading ? min.x - pinSize / 2 + width / 2 : max.x + pinSize / 2 - width / 2;
        float y = (min.y + max.y) * 0.5f - height * 0.5f;
        for (const Pin& pin : pins) {
            const float side = DSPinSide(pin.state);
            DSPin(ui::Vec2{centerX, y + side / 2}, pin.state, pin.label, pin.id);
            y += side + 4;
        }
    };
    // Builds a pin's id from the node's: the second input of node "a" is "a-in-1". Without a node
    // id the pins get none, so they report no position and keep their looks by drawing order.
    auto idOf = [&](const std::string& suffix) -> std::optional<std::string> {
        if (!nodeId) return std::nullopt;
        return *nodeId + suffix;
    };
    std::vector<Pin> inputs, outputs;
    for (size_t i = 0; i < inputPins.size(); ++i) inputs.push_back({inputPins[i], std::nullopt, idOf("-in-" + std::to_string(i))});
    for (size_t i = 0; i < outputPins.size(); ++i)
        outputs.push_back({outputPins[i], std::nullopt, idOf("-out-" + std::to_string(i))});
    // The auxiliary pin joins the outputs as the lowest of the column, so it counts in the
    // centring and moves the others up.
    if (auxiliaryLabel) outputs.push_back({DSPinState::disconnected, auxiliaryLabel, idOf("-aux")});
    column(inputs, true);
    column(outputs, false);
}

// The handles leave `from` to the right and reach `to` from the left, even when `to` lies behind.
// From (0, 0) to (200, 80), dx is 100 and dy 20, giving (100, 0) and (100, 80). The floor of 60
// keeps a visible bend when the ends are close; the share of dy widens the curve for steep cables.
std::pair<ui::Vec2, ui::Vec2> DSCable::controlPoints() const {
    const float dx = std::abs(to.x - from.x) * 0.5f;
    const float dy = std::abs(to.y - from.y) * 0.25f;
    const float d = std::max(60.f, std::max(dx, dy));
    return {ui::Vec2{from.x + d, from.y}, ui::Vec2{to.x - d, to.y}};
}

// Draws the same curve twice, a wide faint glow and then a thin line over it, both in the theme's
// accent.
void DSCableView(ui::Vec2 from, ui::Vec2 to, DSCableStyle style) {
    struct Look {
        double glow, line;  // opacities
        bool dashed;
    };
    // Indexed by the value of DSCableStyle, so the rows must follow the order of that enum.
    static const Look Looks[] = {{0.12, 0.8, false}, {0.05, 0.3, false}, {0.15, 0.7, true}};
    const Look& look = Looks[int(style)];
    const Color accent = DSEnvironment::theme().colors().accent;
    const auto [c1, c2] = DSCable{from, to}.controlPoints();
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 p0(from.x, from.y), p1(c1.x, c1.y), p2(c2.x, c2.y), p3(to.x, to.y);
    // Drawn only: no item is submitted, so clicks reach whatever lies below.
    list->AddBezierCubic(p0, p1, p2, p3, ds::u32(accent.withOpacity(look.glow)), 8.f, 48);
    if (look.dashed)
        ui::draw::dashedBezier(list, p0, p1, p2, p3, ds::u32(accent.withOpacity(look.line)), 2.5f, 6.f, 4.f);
    else
        list->AddBezierCubic(p0, p1, p2, p3, ds::u32(accent.withOpacity(look.line)), 2.5f, 48);
}
