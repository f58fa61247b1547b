/*
 * Draws a 16:9 pad whose handle stands for two parameter values, and turns a drag on it into edits
 * of those parameters. Both kinds of pad hand their handle position to padStack, which draws the
 * surface, passes a dragged position to the pad's dragTo and then draws the two axis lines. dragTo
 * maps the 0..1 position to values, keeps them and sends what changed over an EditLine per axis.
 * The list's pad works its handle out from its own kept values; the pad above the list keeps the
 * handle position itself and first takes over what the engine newly reports.
 */
#include "app/inspector/PositionPads.h"

#include <algorithm>
#include <cmath>

#include "app/client/EditorEdits.h"
#include "app/client/EditorGraph.h"
#include "app/client/ParameterEditing.h"
#include "app/client/TextureProvider.h"
#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Notifications.h"

namespace inspector {

namespace {

constexpr float PadRadius = 6, HandleRadius = 6;

// The lambda holds copies of id and value but edits by reference, so the EditorEdits must outlive
// whatever the line has still to send.
void sendValue(EditLine& line, EditorEdits& edits, const std::string& id, float value) {
    line.send([&edits, id, value](EditorDone done) { edits.edit(&VeloranEngine::setParameterValue, id, value, done); });
}

// "Position", the pad and the two axis lines, 6 points apart.
template <class Pad>
void padStack(Pad& pad, const std::string& padId, float& u, float& v, const ParameterInfo& x, const ParameterInfo& y,
              const std::optional<std::string>& connectableId, float xValue, float yValue, InspectorContext& c) {
    const Font caption = systemTextFont(SystemTextStyle::caption);
    text(std::string(), "Position", caption, c.colors().textSecondary);
    ImGui::Dummy(ImVec2(1, 6));
    // Copies, because u and v may be the pad's own fields: ParameterPositionPadView passes padX
    // and padY. Written in place, they would already equal the new position when its dragTo
    // compares them, and nothing would be sent.
    float nu = u, nv = v;
    if (positionPadView(padId, nu, nv, connectableId, c)) pad.dragTo(nu, nv, x, y, c);
    ImGui::Dummy(ImVec2(1, 6));
    // The values were passed in before the drag was handled, so a drag made in this frame shows in
    // the axis lines from the next frame on.
    pad.xAxis.draw(xValue, x, c);
    ImGui::Dummy(ImVec2(1, 6));
    pad.yAxis.draw(yValue, y, c);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The pad surface

bool positionPadView(const std::string& id, float& x, float& y, const std::optional<std::string>& connectableId,
                     const InspectorContext& c) {
    const ColorTokens& colors = c.colors();
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 min = ImGui::GetCursorScreenPos();
    // The width is kept at 1 or more because the mouse position is divided by W and H below. A
    // room 320 wide gives a pad 180 high.
    const float W = std::max(1.f, ImGui::GetContentRegionAvail().x), H = W * 9.f / 16.f;
    const ImVec2 max(min.x + W, min.y + H);

    ImGui::PushID(id.c_str());
    ImGui::InvisibleButton("##pad", ImVec2(W, H));
    bool wrote = false;
    // The button stays active while the mouse is held, even outside the pad, hence the clamp: with
    // W = 320, a mouse 400 to the right of the corner gives 1.25 and is kept at 1.
    if (ImGui::IsItemActive() && ImGui::IsMouseDown(0)) {
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        const auto fraction = [](float at, float size) { return std::clamp(at / size, 0.f, 1.f); };
        const float nx = fraction(mouse.x - min.x, W), ny = fraction(mouse.y - min.y, H);
        // A held mouse that does not move writes nothing. The press itself counts as a write even
        // on the handle's exact position; dragTo then finds nothing changed on that axis and sends
        // nothing.
        if (nx != x || ny != y || ImGui::IsItemActivated()) {
            x = nx;
            y = ny;
            wrote = true;
        }
    }
    ImGui::PopID();

    // The picture, dimmed, or the surface.
    std::optional<TextureProvider::Texture> picture;
    // Without a node id, or while the provider has no texture for it, the pad falls back to the
    // plain surface colour.
    if (connectableId) picture = c.textures.texture(*connectableId, 0, 0, false, PictureNeed::editing);
    if (picture) {
        ui::draw::picture(list, reinterpret_cast<ImTextureID>(static_cast<intptr_t>(picture->name)), min, max,
                          PadRadius);
        // An alpha of 77 of 255 darkens the picture by about 30 percent, so that the white lines
        // and the handle stand out.
        ui::draw::fillRoundedRect(list, min, max, PadRadius, IM_COL32(0, 0, 0, 77));
    } else {
        ui::draw::fillRoundedRect(list, min, max, PadRadius, ds::u32(colors.surface));
    }
    list->PushClipRect(min, max, true);
    const ImU32 grid = IM_COL32(255, 255, 255, 20);
    for (float f : {0.25f, 0.5f, 0.75f}) list->AddLine(ImVec2(min.x + W * f, min.y), ImVec2(min.x + W * f, max.y), grid, 0.5f);
    for (float f : {1.f / 3, 2.f / 3}) list->AddLine(ImVec2(min.x, min.y + H * f), ImVec2(max.x, min.y + H * f), grid, 0.5f);
    list->PopClipRect();
    // Cross-hair, handle and ring: not clipped, the handle may overhang the pad's edge.
    const ImVec2 p(min.x + x * W, min.y + y * H);
    const ImU32 hair = IM_COL32(255, 255, 255, 89);
    list->AddLine(ImVec2(p.x, min.y), ImVec2(p.x, max.y), hair, 0.5f);
    list->AddLine(ImVec2(min.x, p.y), ImVec2(max.x, p.y), hair, 0.5f);
    ui::draw::softShadow(list, ImVec2(p.x - HandleRadius, p.y - HandleRadius), ImVec2(p.x + HandleRadius, p.y + HandleRadius),
                         HandleRadius, IM_COL32(0, 0, 0, 128), 3, ImVec2(0, 1));
    ui::draw::fillCircle(list, p, HandleRadius, ds::u32(colors.accent));
    ui::draw::strokeCircleInside(list, p, HandleRadius + 2, IM_COL32_WHITE, 1.5f);
    ui::draw::strokeRoundedRectInside(list, min, max, PadRadius, ds::u32(colors.border), 0.5f);
    ui::setNextControlId(id);
    // The recorded text is the pair of 0..1 fractions, after this frame's drag, and not the
    // parameters' values.
    ds::recordControl(min, max, valueText(x) + "," + valueText(y), true);
    // Returns to the corner and claims the pad's area again, so that what follows is laid out
    // right under it.
    ImGui::SetCursorScreenPos(min);
    ImGui::Dummy(ImVec2(W, H));
    return wrote;
}

// ---------------------------------------------------------------------------------------------
// An axis line

PositionAxisReactivityRow::PositionAxisReactivityRow(std::string label, const ParameterInfo& p, EditorGraph& graph)
    : modulation(p, Modulation::Opening::axis, graph), label_(std::move(label)) {}

// Line and panels are one group, so the caller's layout sees a single item that grows when a panel
// opens. The inner scope ends the ControlLine before the panels are drawn beneath it.
void PositionAxisReactivityRow::draw(float value, const ParameterInfo& p, InspectorContext& c) {
    const float width = std::max(1.f, ImGui::GetContentRegionAvail().x);
    ImGui::BeginGroup();
    {
        ControlLine line(width, 20);
        const Font font = systemTextFont(SystemTextStyle::caption2, FontWeight::regular, true);
        const std::string shown = label_ + ": " + valueText(value);
        line.leading(textSize(shown, font));
        text("position-axis-" + p.id, shown, font, c.colors().textTertiary);
        line.trailing(modulation.togglesSize(p));
        modulation.drawToggles(p, c);
    }
    modulation.drawPanels(p, c);
    ImGui::EndGroup();
}

// ---------------------------------------------------------------------------------------------
// The list's pad

PositionPadControl::PositionPadControl(const ParameterInfo& x, const ParameterInfo& y, EditorGraph& graph)
    : xValue(x.value), yValue(y.value), xAxis("X", x, graph), yAxis("Y", y, graph) {}

// Maps the values kept here rather than x.value and y.value, which is why this handle does not
// move when the engine changes a parameter.
PadPoint PositionPadControl::padPoint(const ParameterInfo& x, const ParameterInfo& y) const {
    return listPadPoint(xValue, yValue, x, y);
}

// Each axis is compared with its kept value, so a purely horizontal drag sends X alone. An axis
// that cannot be mapped gives no value and is skipped without holding up the other.
void PositionPadControl::dragTo(float u, float v, const ParameterInfo& x, const ParameterInfo& y, InspectorContext& c) {
    if (auto nx = padXValue(u, x); nx && *nx != xValue) {
        xValue = *nx;
        sendValue(xLine_, c.edits, x.id, xValue);
    }
    if (auto ny = padYValue(v, y, padTopIsMinimum(y)); ny && *ny != yValue) {
        yValue = *ny;
        sendValue(yLine_, c.edits, y.id, yValue);
    }
}

void PositionPadControl::draw(const ParameterInfo& x, const ParameterInfo& y,
                              const std::optional<std::string>& connectableId, InspectorContext& c) {
    // A local point is enough: the handle is worked out again from xValue and yValue in each
    // frame, and dragTo changes those.
    PadPoint point = padPoint(x, y);
    ImGui::BeginGroup();
    padStack(*this, "position-pad-" + x.id, point.x, point.y, x, y, connectableId, xValue, yValue, c);
    ImGui::EndGroup();
}

// ---------------------------------------------------------------------------------------------
// The pad above the list

ParameterPositionPadView::ParameterPositionPadView(const ParameterInfo& x, const ParameterInfo& y,
                                                   EditorGraph& graph)
    : xAxis("X", x, graph), yAxis("Y", y, graph), seenX_(x.value), seenY_(y.value) {
    // seenX_ and seenY_ start at these same values, so followEngine leaves the handle here until a
    // read differs from them.
    const PadPoint point = sectionPadPoint(x.value, y.value, x, y);
    padX = point.x;
    padY = point.y;
    xShown = x.value;
    yShown = y.value;
}

void ParameterPositionPadView::followEngine(const ParameterInfo& x, const ParameterInfo& y) {
    // A value the engine moved (an oscillator, MIDI, a reset) moves the handle; what the user is
    // still sending is not taken back from an older read. Nothing goes back to the engine.
    if (!(x.value == seenX_)) {
        // The read counts as seen even while the line is busy, so a value arriving then is passed
        // over, not applied once the line is idle. The handle follows again at the next read that
        // differs.
        seenX_ = x.value;
        if (!xLine_.busy()) {
            // Taking just the x part leaves the other axis where the user may still be holding it.
            padX = sectionPadPoint(x.value, y.value, x, y).x;
            xShown = x.value;
        }
    }
    if (!(y.value == seenY_)) {
        seenY_ = y.value;
        if (!yLine_.busy()) {
            padY = sectionPadPoint(x.value, y.value, x, y).y;
            yShown = y.value;
        }
    }
}

// Compares handle positions, not values. Where the axis cannot be mapped, padX or padY keeps its
// old position, so the handle does not follow the mouse on that axis.
void ParameterPositionPadView::dragTo(float u, float v, const ParameterInfo& x, const ParameterInfo& y,
                                      InspectorContext& c) {
    if (u != padX) {
        if (auto value = padXValue(u, x)) {
            padX = u;
            xShown = *value;
            sendValue(xLine_, c.edits, x.id, *value);
        }
    }
    if (v != padY) {
        // This pad passes a fixed false for the vertical direction, where the list's pad asks
        // padTopIsMinimum. A change here has to agree with sectionPadPoint, which places the
        // handle.
        if (auto value = padYValue(v, y, false)) {
            padY = v;
            yShown = *value;
            sendValue(yLine_, c.edits, y.id, *value);
        }
    }
}

void ParameterPositionPadView::draw(const ParameterInfo& x, const ParameterInfo& y, const std::string& connectableId,
                                    InspectorContext& c) {
    // Runs before the drag is handled, so that a read from the engine cannot overwrite a position
    // the user sets in this same frame.
    followEngine(x, y);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    // Side margins of 16 take 32 points, so a minimum of 33 leaves the pad at least 1 point of
    // width.
    const float width = std::max(33.f, ImGui::GetContentRegionAvail().x);
    ImGui::SetCursorScreenPos(ImVec2(start.x + 16, start.y + 8));
    ImGui::BeginGroup();
    {
        WidthScope room(width - 32);
        padStack(*this, "inspector-position-pad", padX, padY, x, y, connectableId, xShown, yShown, c);
    }
    ImGui::EndGroup();
    // The rectangle is that of the group just ended, so it must be read before another item is
    // laid. The Dummy then reserves the whole block with its margins of 8 above and below.
    const float bottom = ImGui::GetItemRectMax().y + 8;
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy(ImVec2(width, bottom - start.y));
}

}  // namespace inspector
