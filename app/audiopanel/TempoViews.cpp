/*
 * Turns a flash level, a tempo and an audio snapshot into the beat tile and the two buttons over
 * it. BeatIndicatorLook::of works out sizes and opacities in the tile's own space;
 * BeatIndicatorView::draw moves them to the rectangle and paints from the background up.
 * BpmOverlayView derives its buttons from the snapshot and sends a press to EditorAudio, so a
 * button changes its look only once the caller passes a newer snapshot. Nothing is kept here
 * between calls.
 */
#include "app/audiopanel/TempoViews.h"

#include <algorithm>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "app/audiopanel/GraphDrawing.h"
#include "app/audiopanel/GraphViews.h"
#include "app/client/EditorAudio.h"
#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Symbols.h"

namespace {

// The tempo's face is baked once at this size and drawn at any size.
constexpr double NumberBakeSize = 72;
constexpr float OverlayPad = 8;

}  // namespace

// The cast cuts towards zero, so 120.9 gives "120" and -0.5 gives "0". Infinities and NaN must
// leave first, because converting them to an integer is undefined.
std::string tempoText(float bpm) {
    if (!std::isfinite(bpm)) return "--";
    // Within what a 64-bit integer holds (9.2e18 is exact in a double and below 2^63).
    const double held = std::clamp(double(bpm), -9.2e18, 9.2e18);
    // The longest result, a minus sign and 19 digits, needs 21 characters with its terminator.
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(held));
    return text;
}

// Sizes scale with the shorter side and opacities rise with the flash. For a 100 x 80 tile at
// flash 1, d is 80, the centre (50, 40), the glow radius 20 + 38.4 = 58.4, the ring radius 1.08 *
// 0.35 * 80 = 30.24 and the number size 24. The flash is not clamped here, so the caller has to
// keep it within 0..1.
BeatIndicatorLook BeatIndicatorLook::of(double flash, float width, float height) {
    BeatIndicatorLook look;
    const double f = flash, d = std::min(width, height);
    look.d = d;
    look.centre = {width * 0.5f, height * 0.5f};
    look.glow = f > 0.01;
    // At 0.01 or below the glow fields keep their zero defaults, while the ring, number and
    // caption still get their resting values: at flash 0 the ring is 2.5 wide at opacity 0.25.
    if (look.glow) {
        look.washOpacity = 0.08 * f;
        look.glowRadius = 20 * f + 0.48 * d;
        look.glowOpacities[0] = 0.5 * f;
        look.glowOpacities[1] = 0.15 * f;
        look.glowOpacities[2] = 0;
    }
    look.ringRadius = (1 + 0.08 * f) * 0.35 * d;
    look.ringOpacity = 0.25 + 0.6 * f;
    look.ringWidth = 2.5 + 2 * f;
    look.numberSize = 0.3 * d;
    look.numberOpacity = 0.7 + 0.3 * f;
    // The number sits a fixed 6 above the centre and the caption a share of d below it, so the gap
    // between them grows with the tile.
    look.numberCentre = {look.centre.x, look.centre.y - 6};
    look.captionOpacity = 0.3 + 0.2 * f;
    look.captionCentre = {look.centre.x, float(look.centre.y + 0.16 * d)};
    return look;
}

Color BeatIndicatorView::tileColor() { return audiograph::frameColor(); }

void BeatIndicatorView::draw(ui::Rect rect, double flash, float bpm, ColorScheme scheme, const Color& backdrop) {
    if (rect.w <= 0 || rect.h <= 0) return;
    ImDrawList* list = ImGui::GetWindowDrawList();
    const BeatIndicatorLook look = BeatIndicatorLook::of(flash, rect.w, rect.h);
    const Color orange = systemColor(SystemColor::orange, scheme);
    const ImVec2 min(rect.x, rect.y), max(rect.maxX(), rect.maxY());
    const ImVec2 centre = audiograph::at(rect, look.centre);
    const std::string number = tempoText(bpm);
    ImFont* numberFont = ds::font(Font::system(NumberBakeSize, FontWeight::bold, FontDesign::rounded));
    const float numberSize = float(look.numberSize);
    // Measured at the size it is drawn, not at the baked size, because this extent both centres
    // the number and becomes its recorded rectangle.
    const ImVec2 numberExtent = numberFont->CalcTextSizeA(numberSize, FLT_MAX, 0.f, number.c_str());
    const ImVec2 numberAt(rect.x + look.numberCentre.x - numberExtent.x * 0.5f,
                          rect.y + look.numberCentre.y - numberExtent.y * 0.5f);
    {
        // The clip lives for this block only. The glow can reach past the tile (radius 58.4
        // against a half height of 40 in an 80 high tile), so everything painted belongs inside
        // the block.
        audiograph::RoundedClip clip(list, rect, CornerRadius, backdrop);
        audiograph::fillFrame(list, rect);
        if (look.glow) {
            list->AddRectFilled(min, max, ds::u32(orange.withOpacity(look.washOpacity)));
            const float r = float(look.glowRadius);
            std::vector<ui::draw::Stop> stops;
            // The stops lie at 0, 0.5 and 1 of the radius; the last has opacity 0, so the glow
            // fades out without a visible rim.
            for (int i = 0; i < 3; ++i) stops.push_back({0.5f * float(i), ds::u32(orange.withOpacity(look.glowOpacities[i]))});
            ui::draw::radialGradient(list, ImVec2(centre.x - r, centre.y - r), ImVec2(centre.x + r, centre.y + r), r,
                                     centre, 0.f, r, stops);
        }
        list->AddCircle(centre, float(look.ringRadius), ds::u32(orange.withOpacity(look.ringOpacity)), 64,
                        float(look.ringWidth));
        if (numberSize > 0)
            list->AddText(numberFont, numberSize, numberAt, ds::u32(Color::white(look.numberOpacity)), number.c_str());
        ImFont* captionFont = ds::font(Font::system(look.captionSize, FontWeight::medium));
        const ImVec2 cs = ds::textSize(captionFont, "BPM");
        ds::drawText(list, captionFont,
                     ImVec2(rect.x + look.captionCentre.x - cs.x * 0.5f, rect.y + look.captionCentre.y - cs.y * 0.5f),
                     ds::u32(Color::white(look.captionOpacity)), "BPM");
    }
    ui::setNextControlId("audio-beat-indicator");
    // The tile counts as selected while it glows, which makes a flash readable from the control
    // table.
    ds::recordControl(min, max, "", true, look.glow);
    ui::setNextControlId("audio-bpm-value");
    ds::recordControl(numberAt, ImVec2(numberAt.x + numberExtent.x, numberAt.y + numberExtent.y), number, true);
}

// The symbol shows the present state, whereas the help text names what a press will do.
BpmOverlayView::Button BpmOverlayView::lockButton(const ExtendedAudioAnalysisSnapshot& s) {
    return s.bpmLocked ? Button{"audio-bpm-lock", "lock.fill", 0.7, "Unlock BPM", true}
                       : Button{"audio-bpm-lock", "lock.open", 0.4, "Lock BPM", false};
}

// Here the symbol shows the action instead: "play.fill" while paused. The button is selected when
// the tempo is not enabled, the reverse of the flag.
BpmOverlayView::Button BpmOverlayView::pauseButton(const ExtendedAudioAnalysisSnapshot& s) {
    return s.bpmEnabled ? Button{"audio-bpm-pause", "pause.fill", 0.4, "Pause BPM", false}
                        : Button{"audio-bpm-pause", "play.fill", 0.4, "Resume BPM", true};
}

// Sends a definite value, the opposite of the snapshot's, and not a toggle command. A second press
// against the same snapshot therefore repeats the value. The snapshot must be present, as it is
// dereferenced.
void BpmOverlayView::pressLock(const AudioControlData& data, EditorAudio& audio) {
    audio.edit(&VeloranEngine::setBpmLocked, !data.snapshot->bpmLocked);
}

void BpmOverlayView::pressPause(const AudioControlData& data, EditorAudio& audio) {
    audio.edit(&VeloranEngine::setBpmEnabled, !data.snapshot->bpmEnabled);
}

// Needs a snapshot, since both buttons are built from it before anything is drawn. The table pairs
// each button with its side and its press function, so one loop serves both.
void BpmOverlayView::draw(const ThemeManager& theme, ui::Rect rect, const AudioControlData& data, EditorAudio& audio) {
    ImFont* font = ds::symbols(theme.typography().captionSize + 1);
    ImDrawList* list = ImGui::GetWindowDrawList();
    const struct {
        Button button;
        bool trailing;
        void (*press)(const AudioControlData&, EditorAudio&);
    } items[] = {{lockButton(*data.snapshot), false, &pressLock}, {pauseButton(*data.snapshot), true, &pressPause}};
    for (const auto& item : items) {
        const std::string glyph = ui::symbolText(item.button.symbol);
        const ImVec2 size = ds::textSize(font, glyph);
        // The button is padded 4 round its symbol; the row is padded 8 in from the tile's edges.
        const float x = item.trailing ? rect.maxX() - OverlayPad - size.x - 8 : rect.x + OverlayPad;
        // The trailing 8 in the x above is the button's padding on both sides: with a right edge
        // at 200 and a symbol 10 wide, x is 174 and the button spans 174 to 192, leaving the 8 of
        // OverlayPad.
        ImGui::SetCursorScreenPos(ImVec2(x, rect.y + OverlayPad));
        const ImU32 ink = ds::u32(Color::white(item.button.opacity));
        const auto press = item.press;
        DSPlainHitAreaButton(
            item.button.id, ui::Vec2{size.x, size.y},
            [&](ui::Vec2 origin) { ds::drawText(list, font, ImVec2(origin.x, origin.y), ink, glyph); },
            [&] { press(data, audio); });
        // Recorded with its help text, and selected while locked or paused.
        ui::setNextControlId(item.button.id);
        // Reads the last item's rectangle, so it has to stay directly behind the button.
        ds::recordControl(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), item.button.help, true,
                          item.button.selected);
        ui::draw::tooltip(item.button.help);
    }
}
