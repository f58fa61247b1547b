/*
 * Draws a parameter of a strip as a small control and sends the user's changes to the engine
 * through EditorEdits. CompactParameterControl::draw picks the row by the parameter's kind, adds
 * the oscillator block under a slider or stepper while the oscillator is enabled, then frames the
 * whole and takes clicks for the selection. Values live in local copies that change first and are
 * sent next, so a control does not wait for the next record to show an edit; the setters skip a
 * value that is already held. The oscillator block also takes in changes from new records, unless
 * a drag or an edit of its own is under way.
 */
#include "app/stage/CompactControls.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/client/EditorEdits.h"
#include "app/client/EditorGraph.h"
#include "app/client/ParameterEditing.h"
#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "app/design/SystemColors.h"
#include "app/stage/StageStyle.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Draw.h"
#include "platform/ui/FrameRequests.h"
#include "platform/ui/MainQueue.h"
#include "platform/ui/Tween.h"

namespace {

constexpr double TwoPi = 6.283185307179586;
constexpr float PadX = 4, PadY = 2, Radius = 5, RowSpacing = 6, SmallSymbol = 9;
// IntegerTextWidth is a least width: numbers narrower than it leave the plus button and the
// slider's end in place as their digits change.
constexpr float StepperBox = 16, StepperSpacing = 4, IntegerTextWidth = 22;
constexpr float WaveformHeight = 24, OscillatorSpacing = 4, ShapeMenuWidth = 84;
// How long the slider takes to glide to a stepped value.
constexpr double StepSeconds = 0.18;
constexpr float DrivenOpacity = 0.4f;

ImFont* nameFont() { return stage::imFont(stage::TextStyle::caption2); }
ImFont* numberFont() { return stage::imFont(stage::TextStyle::caption2, FontWeight::regular, true); }
// Measured on a fixed sample, so a row's height depends on the font and not on the name in it.
float lineHeight(ImFont* font) { return ds::textSize(font, "Ag").y; }

Color cyan(const ThemeManager& theme) { return systemColor(SystemColor::cyan, theme.colorScheme()); }

// A row of items from the trailing edge: each takes its width and the next one stands left of it.
struct TrailingRow {
    // `right` is the edge at which the next item has to end; it moves left with each take.
    float left, right, top, height;
    // Items are placed in the order of the calls, from right to left. With right at 200, take(17)
    // returns 183 and leaves right at 177, the gap already taken off, so what remains can go to
    // the name as it is.
    float take(float width) {
        right -= width;
        const float x = right;
        right -= RowSpacing;
        return x;
    }
};

// The symbol's height with 8 points of padding in all; starAndOscillator adds the same 8 to the
// widths it takes.
float buttonSide() { return stage::symbolSize("star.fill", SmallSymbol).y + 8; }

// The favourite star and, with an oscillator, its switch, from the row's trailing edge.
void starAndOscillator(TrailingRow& row, const ParameterInfo& p, ViewContext& context, bool withStar) {
    const std::string& id = p.id;
    if (withStar) {
        const float x = row.take(stage::symbolSize("star.fill", SmallSymbol).x + 8);
        ImGui::SetCursorScreenPos(ImVec2(x, row.top + (row.height - buttonSide()) / 2));
        if (stage::symbolButton("param-star-" + id, "star.fill", SmallSymbol, context.theme.colors().warning,
                                "Remove from favorites"))
            context.edits.edit(&VeloranEngine::toggleParameterFavorite, id);
    }
    // The state comes from the record and no local copy is kept: a click sends the opposite of
    // what the record says, and the symbol changes once a newer record arrives.
    if (p.hasOscillator) {
        const char* symbol = p.oscillatorEnabled ? "waveform.circle.fill" : "waveform.circle";
        const Color ink = p.oscillatorEnabled ? cyan(context.theme) : context.theme.colors().textSecondary;
        const float x = row.take(stage::symbolSize(symbol, SmallSymbol).x + 8);
        ImGui::SetCursorScreenPos(ImVec2(x, row.top + (row.height - buttonSide()) / 2));
        if (stage::symbolButton("osc-toggle-" + id, symbol, SmallSymbol, ink, {}, p.oscillatorEnabled))
            context.edits.edit(&VeloranEngine::setOscillatorEnabled, id, !p.oscillatorEnabled);
    }
}

// Call this after the row's other items have taken their places: the name is cut to what they
// left. In a row too narrow for them that rest is negative and counts as 0.
void nameText(const ThemeManager& theme, ImDrawList* list, const TrailingRow& row, const ParameterInfo& p) {
    ImFont* font = nameFont();
    const std::string shown = ds::fittedText(font, p.name, std::max(0.f, row.right - row.left));
    const float y = row.top + (row.height - lineHeight(font)) / 2;
    stage::text(list, font, ImVec2(row.left, y), theme.colors().textPrimary, shown, "param-name-" + p.id);
}

// Runs the slider's drawing, disabled over a range it cannot span and disabled and dimmed when the
// parameter is driven.
template <class Draw>
void maybeDriven(bool driven, bool usable, ImVec2 about, Draw&& draw) {
    // Both the enabled scope and the group open before the drawing, as the slider takes its state
    // from the one and its opacity from the other.
    DSEnabledScope enabled(usable && !driven);
    ui::draw::Group group(ImGui::GetWindowDrawList());
    draw();
    group.end(driven ? DrivenOpacity : 1.f, 1.f, about);
}

// The frame of the selected control, then a tap anywhere on the control selects it.
void frameAndSelect(ImVec2 min, ImVec2 max, const ParameterInfo& p, ViewContext& context) {
    // Runs after the control is drawn, when its height is known. The tint therefore lies over the
    // content, and its opacity of 0.08 keeps that readable.
    const ColorTokens& colors = context.theme.colors();
    ImDrawList* list = ImGui::GetWindowDrawList();
    // With nothing selected the optional is empty and equals no id.
    const bool selected = *context.graph.selectedParameterId == std::optional<std::string>(p.id);
    if (selected) {
        ui::draw::fillRoundedRect(list, min, max, Radius, ds::u32(colors.accent.withOpacity(0.08)));
        ui::draw::strokeRoundedRectInside(list, min, max, Radius, ds::u32(colors.accent.withOpacity(0.6)), 1);
    }
    // A press on a slider or button makes that item active, and ImGui then reports the window as
    // not hovered. The flag lifts this, so working a control also selects its parameter.
    // `selected` was read before, so the frame appears with the next draw.
    if (ImGui::IsMouseClicked(0) && ImGui::IsMouseHoveringRect(min, max) &&
        ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem))
        context.graph.selectedParameterId.set(p.id);
    ui::setNextControlId("param-row-" + p.id);
    ds::recordControl(min, max, p.name, true, selected);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// MiniWaveformView

std::vector<ui::Vec2> MiniWaveformView::points(double t, double width, double height) const {
    // Samples the wave once per whole point of width, in coordinates relative to the rectangle.
    // The result is empty for a parameter without a range or a width under 2, and draw then shows
    // the bare background.
    std::vector<ui::Vec2> out;
    const double pMin = paramMin, pMax = paramMax, span = pMax - pMin;
    // Written as a negation so that a NaN span ends here too.
    if (!(span > 0)) return out;
    // Converting an infinite or NaN width to long is undefined, so such a width counts as 0.
    const long n = std::isfinite(width) ? long(std::trunc(width)) : 0;
    // Two samples are the least: the loop divides by n - 1.
    if (n < 2) return out;
    // The two outputs may stand in either order; sorted, they give the band the wave swings in.
    const double lo = std::min(double(minOutput), double(maxOutput));
    const double hi = std::max(double(minOutput), double(maxOutput));
    const double f = frequency, phi = randOffset;
    out.reserve(size_t(n));
    for (long i = 0; i < n; ++i) {
        const double u = double(i) / double(n - 1);
        // The curve spans four seconds and ends at `t`: u = 0 is t - 4 at the left edge, u = 1 is
        // `t` at the right.
        const double tau = t - 4 + 4 * u;
        const double v = waveValue(waveShape, tau * f + phi, tau, f, phi);
        // Takes -1 to lo and 1 to hi: with a band from 2 to 6, a wave value of 0 gives 4.
        const double value = lo + (v + 1) / 2 * (hi - lo);
        // Outputs beyond the parameter's range run flat along the edge.
        const double c = std::clamp(value, pMin, pMax);
        // Screen y grows downwards, hence 1 minus the share. In a range of 0 to 10 and a height of
        // 24, the value 2.5 lies at y = 18.
        out.push_back(ui::Vec2{float(u * width), float((1 - (c - pMin) / span) * height)});
    }
    return out;
}

double MiniWaveformView::randomOffset() {
    // Seeded once per thread and then reused; a generator for each thread needs no lock.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, TwoPi)(random);
}

void MiniWaveformView::draw(const ThemeManager& theme, ui::Rect rect, double t) const {
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 min(rect.x, rect.y), max(rect.x + rect.w, rect.y + rect.h);
    ui::draw::fillRoundedRect(list, min, max, 3, IM_COL32(0, 0, 0, 64));
    const auto curve = points(t, rect.w, rect.h);
    if (curve.empty()) return;
    std::vector<ImVec2> path;
    path.reserve(curve.size());
    for (const auto& p : curve) path.emplace_back(rect.x + p.x, rect.y + p.y);
    // The line is 1.5 wide, so at the extremes half its stroke would spill over the rectangle
    // without the clip.
    list->PushClipRect(min, max, true);
    list->AddPolyline(path.data(), int(path.size()), ds::u32(cyan(theme)), ImDrawFlags_None, 1.5f);
    list->PopClipRect();
}

// ---------------------------------------------------------------------------------------------
// CompactOscillatorControls

CompactOscillatorControls::CompactOscillatorControls(const ParameterInfo& p)
    : waveShape_(p.oscillatorWaveShape), recordShape_(p.oscillatorWaveShape), randOffset_(MiniWaveformView::randomOffset()) {
    // The order must be that of Field, since the index is cast to it elsewhere. Value and record
    // start equal, so the first takeOver with the same record sends nothing.
    const float values[FieldCount] = {p.oscillatorFrequency, p.oscillatorMinOutput, p.oscillatorMaxOutput};
    for (int f = 0; f < FieldCount; ++f) fields_[f].value = fields_[f].record = values[f];
}

// Sends the field's current value, so callers store the value first.
void CompactOscillatorControls::send(Field field, const std::string& paramId, EditorEdits& edits) {
    // The callback holds its own copy of the counter's handle and not `this`: the parameter
    // control may drop this block while an edit is still out.
    auto inFlight = fields_[field].inFlight;
    // Counted before the edit is handed over, so that a completion arriving at once cannot take
    // the count below zero.
    ++*inFlight;
    // The result is ignored: a failed edit stops counting as well, otherwise the field would
    // refuse records from then on.
    auto done = [inFlight](bool) { --*inFlight; };
    const float v = fields_[field].value;
    switch (field) {
        case frequency: edits.edit(&VeloranEngine::setOscillatorFrequency, paramId, v, done); break;
        case minOutput: edits.edit(&VeloranEngine::setOscillatorMinOutput, paramId, v, done); break;
        case maxOutput: edits.edit(&VeloranEngine::setOscillatorMaxOutput, paramId, v, done); break;
    }
}

// Takes in values that changed outside this block and returns the fields that followed. If the
// record goes from 1 to 2 while the field holds 1, the field becomes 2. If the user has just set 3
// and the record still says 1, nothing happens; when the record reaches 3, it is noted and nothing
// is sent.
std::vector<CompactOscillatorControls::Field> CompactOscillatorControls::takeOver(const ParameterInfo& p,
                                                                                  EditorEdits& edits) {
    std::vector<Field> changed;
    const float records[FieldCount] = {p.oscillatorFrequency, p.oscillatorMinOutput, p.oscillatorMaxOutput};
    for (int f = 0; f < FieldCount; ++f) {
        FieldState& field = fields_[f];
        // Compared with the last record and not with the field's value, otherwise a record that
        // has not caught up yet would undo the user's edit.
        if (records[f] == field.record) continue;
        // Noted before the checks below, so a record passed over during a drag is not taken up
        // when the drag ends.
        field.record = records[f];
        // A record read before this field's own edit reached the engine, or while it is dragged,
        // holds an old value: the field keeps its own.
        if (field.dragged || *field.inFlight > 0 || records[f] == field.value) continue;
        field.value = records[f];
        // The value taken over is sent like an edit made here, and so counts as in flight until it
        // completes.
        send(Field(f), p.id, edits);
        changed.push_back(Field(f));
    }
    // The shape has neither a drag nor an edit count: a change in the record replaces the local
    // shape.
    if (p.oscillatorWaveShape != recordShape_) {
        recordShape_ = p.oscillatorWaveShape;
        if (waveShape_ != recordShape_) {
            waveShape_ = recordShape_;
            edits.edit(&VeloranEngine::setOscillatorWaveShape, p.id, waveShape_);
        }
    }
    return changed;
}

void CompactOscillatorControls::set(Field field, float value, const std::string& paramId, EditorEdits& edits) {
    if (fields_[field].value == value) return;
    // Stored before send, which reads the value from the field.
    fields_[field].value = value;
    send(field, paramId, edits);
}

void CompactOscillatorControls::setWaveShape(WaveShape shape, const std::string& paramId, EditorEdits& edits) {
    if (shape == waveShape_) return;
    // recordShape_ is left alone. When the record catches up, takeOver sees it change, finds the
    // shapes equal and sends nothing.
    waveShape_ = shape;
    edits.edit(&VeloranEngine::setOscillatorWaveShape, paramId, shape);
}

float CompactOscillatorControls::draw(ui::Vec2 at, float width, const ParameterInfo& p, ViewContext& context) {
    // Comes first, so that the curve and the sliders below show the values just taken over. The
    // method returns the height it used.
    takeOver(p, context.edits);
    float y = at.y;

    // The curve and the shape menu.
    const float menuWidth = std::min(ShapeMenuWidth, width / 2);
    // Built from the local fields, so the curve follows a slider without waiting for a record.
    MiniWaveformView wave{waveShape_, fields_[frequency].value, fields_[minOutput].value, fields_[maxOutput].value,
                          p.minValue, p.maxValue, randOffset_};
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() - 978307200.0;
    const ui::Rect curve{at.x, y, std::max(0.f, width - menuWidth - 6), WaveformHeight};
    // Time moves in steps of 1/30 s, so the curve advances at most 30 times a second however often
    // frames are drawn.
    wave.draw(context.theme, curve, std::floor(now * 30) / 30);
    ui::setNextControlId("osc-waveform-" + p.id);
    ds::recordControl(ImVec2(curve.x, curve.y), ImVec2(curve.x + curve.w, curve.y + curve.h), "", true);
    {
        std::vector<DSPickerOption<int>> shapes;
        for (WaveShape shape : EnumCases<WaveShape>::all)
            shapes.push_back({int(shape), std::string(displayName(shape))});
        // The picker works on an int copy; comparing it with the shape afterwards tells whether
        // the user chose another.
        int chosen = int(waveShape_);
        const float menuTop = y + (WaveformHeight - float(context.theme.sizing().buttonHeightSm)) / 2;
        ImGui::SetCursorScreenPos(ImVec2(at.x + width - menuWidth, menuTop));
        stage::ColumnScope column(at.x + width);
        ImGui::PushID(("osc-shape-" + p.id).c_str());
        ui::setNextControlId("osc-shape-" + p.id);
        DSPicker(chosen, shapes, std::nullopt, DSPickerStyle::menu, DSPickerSize::sm);
        ImGui::PopID();
        if (chosen != int(waveShape_)) setWaveShape(WaveShape(chosen), p.id, context.edits);
    }
    y += WaveformHeight + OscillatorSpacing;

    // Frequency, then the output range.
    struct SliderRow {
        Field field;
        const char* label;
        const char* id;
        float lower, upper;
    };
    // The frequency has a fixed range of 0 to 4, while both outputs span the parameter's own
    // range.
    const SliderRow rows[] = {{frequency, "Freq", "osc-freq-", 0, 4},
                              {minOutput, "Min", "osc-min-", p.minValue, p.maxValue},
                              {maxOutput, "Max", "osc-max-", p.minValue, p.maxValue}};
    for (const SliderRow& row : rows) {
        FieldState& field = fields_[row.field];
        // Set by the slider's setter when it reports a value in this frame. After the slider it
        // starts or prolongs the drag, during which takeOver leaves the field alone.
        bool changedNow = false;
        ImGui::SetCursorScreenPos(ImVec2(at.x, y));
        const SliderRange range = sliderRange(row.lower, row.upper);
        {
            stage::ColumnScope column(at.x + width);
            DSEnabledScope enabled(range.usable);
            DSSlider(DSBinding<float>([&field] { return field.value; },
                                      [&, row](const float& v) {
                                          changedNow = true;
                                          set(row.field, v, p.id, context.edits);
                                      },
                                      &field),
                     range.lower, range.upper, std::nullopt, std::string(row.label), true, "%.1f");
            // The whole slider, its label and value row above the track, under one id.
            ui::setNextControlId(std::string(row.id) + p.id);
            // Recorded inside the scope, so the table gets the enabled state the slider was drawn
            // with.
            ds::recordControl(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), row.label, DSEnvironment::isEnabled(),
                              field.dragged);
        }
        // The slider's height is known once it is drawn, so the next row starts from its item
        // rectangle.
        y = ImGui::GetItemRectMax().y;
        // A drag lasts while the pointer that changed the field stays down.
        field.dragged = changedNow || (field.dragged && ImGui::IsMouseDown(0));
        y += OscillatorSpacing;
    }
    // The loop adds a gap after the last slider too; it is taken off here, and at.y turns the
    // lower edge into a height.
    return y - OscillatorSpacing - at.y;
}

// ---------------------------------------------------------------------------------------------
// CompactParameterControl: local values and edits

CompactParameterControl::CompactParameterControl(const ParameterInfo& p)
    : sliderValue(p.value),
      intValue(p.intValue),
      boolValue(p.boolValue),
      colorValue{p.color.r, p.color.g, p.color.b, p.color.a},
      seededOpacity(p.color.a) {}

// Judged by the local value and not the record's, so quick clicks in a row each count from the
// step before.
bool CompactParameterControl::canStepDown(const ParameterInfo& p) const { return integerBounds(p).canStepDown(intValue); }

bool CompactParameterControl::canStepUp(const ParameterInfo& p) const { return integerBounds(p).canStepUp(intValue); }

void CompactParameterControl::stepDown(const ParameterInfo& p, EditorEdits& edits) {
    // The bounds may reach to the ends of the type; subtracting 1 from INT64_MIN would be a signed
    // overflow, which is undefined.
    if (canStepDown(p) && intValue > INT64_MIN) setInteger(intValue - 1, p.id, edits);
}

void CompactParameterControl::stepUp(const ParameterInfo& p, EditorEdits& edits) {
    // The same guard at the upper end.
    if (canStepUp(p) && intValue < INT64_MAX) setInteger(intValue + 1, p.id, edits);
}

void CompactParameterControl::setSlider(float value, const std::string& paramId, EditorEdits& edits) {
    // A negative start means that no glide runs. It is set before the comparison, so a value set
    // by hand ends a glide even if it equals the target already held.
    stepStart_ = -1;
    if (value == sliderValue) return;
    sliderValue = value;
    edits.edit(&VeloranEngine::setParameterValue, paramId, value);
}

void CompactParameterControl::setInteger(int64_t value, const std::string& paramId, EditorEdits& edits) {
    if (value == intValue) return;
    intValue = value;
    edits.edit(&VeloranEngine::setParameterIntValue, paramId, value);
}

void CompactParameterControl::setBool(bool value, const std::string& paramId, EditorEdits& edits) {
    if (value == boolValue) return;
    boolValue = value;
    edits.edit(&VeloranEngine::setParameterBoolValue, paramId, value);
}

void CompactParameterControl::setColour(const Color& colour, const std::string& paramId, EditorEdits& edits) {
    if (colour == colorValue) return;
    colorValue = colour;
    // The well offers no opacity: the one the colour was seeded with goes along.
    edits.edit(&VeloranEngine::setParameterColor, paramId, float(colour.red), float(colour.green), float(colour.blue), seededOpacity);
}

// Applies a step from outside to the matching parameter. True means that the step was meant for
// this control, even if its value was already held. The local value and the engine take the new
// value at once; the glide concerns what the slider shows.
bool CompactParameterControl::applyStep(const ParameterStepAnimated& step, const std::string& paramId,
                                        EditorEdits& edits) {
    if (step.paramId != paramId) return false;
    if (step.value) {
        // Read before setSlider, which ends a running glide and replaces the value. A second step
        // in mid-glide, shown at 0.6 on the way from 0 to 1, thus starts from 0.6 without a jump.
        const float from = shownSliderValue();
        setSlider(*step.value, paramId, edits);
        stepFrom_ = from;
        // Set after setSlider, as that call resets it to -1.
        stepStart_ = ui::UiClock::now();
    }
    if (step.intValue) setInteger(*step.intValue, paramId, edits);
    if (step.boolValue) setBool(*step.boolValue, paramId, edits);
    return true;
}

float CompactParameterControl::shownSliderValue() const {
    if (stepStart_ < 0) return sliderValue;
    // The share of the glide that has passed: 0.09 s after the step it is 0.5. From 1 on the value
    // itself is shown and no more frames are asked for.
    const double t = (ui::UiClock::now() - stepStart_) / StepSeconds;
    if (t >= 1) return sliderValue;
    ui::requestFrame();  // the slider still glides to the step's value
    return ui::mix(stepFrom_, sliderValue, ui::curveProgress(ui::Curve::easeOut, std::max(0.0, t)));
}

// ---------------------------------------------------------------------------------------------
// CompactParameterControl: drawing

float CompactParameterControl::draw(ui::Vec2 at, float width, const ParameterInfo& p, ViewContext& context) {
    const ParameterControlKind kind = parameterControlKind(p);
    // Returns before the id is pushed and takes no room, so the caller may place the next control
    // at the same spot.
    if (kind == ParameterControlKind::none) return 0;
    // The padding comes off both sides: at x = 10 and a width of 200 the content runs from 14 to
    // 206.
    const Span span{at.x + PadX, at.x + width - PadX, at.y + PadY};
    // Keeps the ImGui ids of one parameter apart from another's, which lets the text field use the
    // same "##text" in each control.
    ImGui::PushID(p.id.c_str());
    float y = span.top;
    switch (kind) {
        case ParameterControlKind::slider: y = drawSlider(span, p, context); break;
        case ParameterControlKind::intSlider: y = drawStepper(span, p, context); break;
        case ParameterControlKind::optionPicker: y = drawMenu(span, p, context); break;
        case ParameterControlKind::toggle: y = drawToggle(span, p, context); break;
        case ParameterControlKind::color: y = drawColour(span, p, context); break;
        case ParameterControlKind::text: y = drawText(span, p, context); break;
        case ParameterControlKind::none: break;
    }
    // The oscillator's block while it runs.
    if (p.hasOscillator && p.oscillatorEnabled && (kind == ParameterControlKind::slider || kind == ParameterControlKind::intSlider)) {
        // Made when the oscillator is first seen running and filled from that record; later draws
        // keep the object and with it the local values.
        if (!oscillator) oscillator = std::make_unique<CompactOscillatorControls>(p);
        y += 1;
        y += oscillator->draw(ui::Vec2{span.left, y}, span.right - span.left, p, context);
    } else {
        // Dropped when the oscillator stops, so the next start begins with the record's values and
        // a new random offset.
        oscillator.reset();
    }
    y += PadY;
    ImGui::PopID();
    // Comes last because the frame and the click area need the final height, oscillator block
    // included.
    frameAndSelect(ImVec2(at.x, at.y), ImVec2(at.x + width, y), p, context);
    return y - at.y;
}

// The name and the value over the slider (none over a range it cannot span).
float CompactParameterControl::drawSlider(Span span, const ParameterInfo& p, ViewContext& context) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    float y = span.top;
    TrailingRow row{span.left, span.right, y, std::max(lineHeight(nameFont()), buttonSide())};
    // The star and the switch take their room first, then the value, and the name gets the rest.
    starAndOscillator(row, p, context, true);
    // The gliding value, so the digits run along with the slider.
    const std::string value = valueText(shownSliderValue());
    ImFont* numbers = numberFont();
    const float vx = row.take(ds::textSize(numbers, value).x);
    stage::text(list, numbers, ImVec2(vx, y + (row.height - lineHeight(numbers)) / 2),
                context.theme.colors().textSecondary, value, "param-value-" + p.id);
    nameText(context.theme, list, row, p);
    y += row.height + 1;
    ImGui::SetCursorScreenPos(ImVec2(span.left, y));
    const SliderRange range = sliderRange(p);
    stage::ColumnScope column(span.right);
    maybeDriven(isDriven(p), range.usable, ImVec2(span.left, y), [&] {
        ui::setNextControlId("param-slider-" + p.id);
        // Shows the gliding value while writes go to setSlider, so the first change made by hand
        // ends the glide.
        DSSlider(DSBinding<float>([this, range] { return range.shown(shownSliderValue()); },
                                  [&](const float& v) { setSlider(v, p.id, context.edits); }, &sliderValue),
                 range.lower, range.upper, std::nullopt, std::nullopt, false, "%.2f");
    });
    // Refers to the last item submitted, so no item may be added between the slider and this line.
    return ImGui::GetItemRectMax().y;
}

// The name, then minus, an integer slider, plus and the number.
float CompactParameterControl::drawStepper(Span span, const ParameterInfo& p, ViewContext& context) {
    const ColorTokens& colors = context.theme.colors();
    ImDrawList* list = ImGui::GetWindowDrawList();
    const float left = span.left, right = span.right;
    float y = span.top;
    TrailingRow row{left, right, y, std::max(lineHeight(nameFont()), buttonSide())};
    starAndOscillator(row, p, context, true);
    nameText(context.theme, list, row, p);
    y += row.height + 1;
    // The buttons take 16 points and 8 of padding; a larger slider thumb makes the row taller, and
    // both are centred in it.
    const float rowHeight = std::max(StepperBox + 8, float(context.theme.sizing().sliderThumbSize));
    const float boxTop = y + (rowHeight - StepperBox - 8) / 2;
    const auto stepButton = [&](const char* symbol, const std::string& id, bool enabled, float x, auto&& act) {
        ImGui::SetCursorScreenPos(ImVec2(x, boxTop));
        // The enabled state must be in force before the button is made, so that a step beyond the
        // bounds cannot be clicked.
        DSEnabledScope scope(enabled);
        if (stage::plainButton(
                id, ImVec2(StepperBox, StepperBox),
                [&](ImVec2 o) {
                    ui::draw::fillRoundedRect(list, o, ImVec2(o.x + StepperBox, o.y + StepperBox), 3, ds::u32(colors.surface));
                    const ImVec2 glyph = stage::symbolSize(symbol, 8);
                    stage::symbol(list, symbol, 8, ImVec2(o.x + (StepperBox - glyph.x) / 2, o.y + (StepperBox - glyph.y) / 2),
                                  enabled ? colors.textPrimary : colors.textPrimary.withOpacity(0.4));
                },
                symbol))
            act();
    };
    const float boxWidth = StepperBox + 8;
    stepButton("minus", "param-minus-" + p.id, canStepDown(p), left, [&] { stepDown(p, context.edits); });
    // Made before the plus button, whose place depends on the text's width. A click on minus is
    // therefore in the number at once, one on plus with the next draw.
    const std::string number = integerText(intValue);
    ImFont* numbers = numberFont();
    const float numberWidth = std::max(IntegerTextWidth, ds::textSize(numbers, number).x);
    // Counted back from the right edge: with right at 200 and a number 22 wide, plus stands at 200
    // - 22 - 4 - 24 = 150 and the slider ends at 146.
    const float plusX = right - numberWidth - StepperSpacing - boxWidth;
    stepButton("plus", "param-plus-" + p.id, canStepUp(p), plusX, [&] { stepUp(p, context.edits); });
    const float sliderLeft = left + boxWidth + StepperSpacing, sliderRight = plusX - StepperSpacing;
    // In a narrow column the slider is left out, and the buttons and the number remain.
    if (sliderRight > sliderLeft) {
        const SliderRange range = sliderRange(p);
        ImGui::SetCursorScreenPos(
            ImVec2(sliderLeft, y + (rowHeight - float(context.theme.sizing().sliderThumbSize)) / 2));
        stage::ColumnScope column(sliderRight);
        maybeDriven(isDriven(p), range.usable, ImVec2(sliderLeft, y), [&] {
            ui::setNextControlId("param-stepper-" + p.id);
            DSSlider(DSBinding<float>([this, range] { return range.shown(float(intValue)); },
                                      [&](const float& v) {
                                          // The slider works in floats; a value for which
                                          // roundedInteger gives nothing is dropped.
                                          if (auto rounded = roundedInteger(v)) setInteger(*rounded, p.id, context.edits);
                                      },
                                      &intValue),
                     range.lower, range.upper, 1.f, std::nullopt, false, "%.2f");
        });
    }
    const ImVec2 numberSize = ds::textSize(numbers, number);
    stage::text(list, numbers, ImVec2(right - numberSize.x, y + (rowHeight - numberSize.y) / 2), colors.textSecondary,
                number, "param-int-value-" + p.id);
    return y + rowHeight;
}

// The name and a menu of the options, at most 0.55 of the width.
float CompactParameterControl::drawMenu(Span span, const ParameterInfo& p, ViewContext& context) {
    const float y = span.top, buttonHeight = float(context.theme.sizing().buttonHeightSm);
    const float height = std::max({lineHeight(nameFont()), buttonSide(), buttonHeight});
    TrailingRow row{span.left, span.right, y, height};
    starAndOscillator(row, p, context, true);
    // Of a span of 200 the menu gets 110, or less if the star and the switch leave less.
    const float menuWidth = std::min((span.right - span.left) * 0.55f, row.right - span.left);
    const float mx = row.take(menuWidth);
    std::vector<DSPickerOption<int64_t>> options;
    // An option's value is its index, so the choice can be stored as the parameter's integer.
    for (size_t i = 0; i < p.options.size(); ++i) options.push_back({int64_t(i), p.options[i]});
    // A copy for the picker to write to; setInteger has to find the old intValue to notice a
    // change.
    int64_t chosen = intValue;
    ImGui::SetCursorScreenPos(ImVec2(mx, y + (height - buttonHeight) / 2));
    {
        stage::ColumnScope column(mx + menuWidth);
        ui::setNextControlId("param-menu-" + p.id);
        DSPicker(chosen, options, std::nullopt, DSPickerStyle::menu, DSPickerSize::sm);
    }
    if (chosen != intValue) setInteger(chosen, p.id, context.edits);
    // Comes after the menu has taken its place, so the name is cut to the room left of it.
    nameText(context.theme, ImGui::GetWindowDrawList(), row, p);
    return y + height;
}

// A switch labelled with the name.
float CompactParameterControl::drawToggle(Span span, const ParameterInfo& p, ViewContext& context) {
    const float y = span.top;
    TrailingRow row{span.left, span.right, y, buttonSide()};
    starAndOscillator(row, p, context, true);
    // The toggle writes to this copy, so that setBool still sees the old value and sends the
    // change.
    bool on = boolValue;
    ImGui::SetCursorScreenPos(ImVec2(span.left, y));
    ui::setNextControlId("param-switch-" + p.id);
    // The toggle draws the name as its own label, so nameText is not called here.
    DSToggle(on, p.name, DSToggleStyle::switch_, DSToggleSize::sm);
    if (on != boolValue) setBool(on, p.id, context.edits);
    // The toggle may be taller than the buttons beside it; the lower of the two edges counts.
    return std::max(y + row.height, ImGui::GetItemRectMax().y);
}

// The name and a colour well 28 x 18.
float CompactParameterControl::drawColour(Span span, const ParameterInfo& p, ViewContext& context) {
    const float y = span.top;
    // The 18 is the well's height, so the row holds it even with a small font.
    TrailingRow row{span.left, span.right, y, std::max({lineHeight(nameFont()), buttonSide(), 18.f})};
    starAndOscillator(row, p, context, true);
    const float wx = row.take(28);
    ImGui::SetCursorScreenPos(ImVec2(wx, y + (row.height - 18) / 2));
    ui::setNextControlId("param-color-" + p.id);
    DSColorPicker(DSBinding<Color>([this] { return colorValue; }, [&](const Color& c) { setColour(c, p.id, context.edits); },
                                   &colorValue));
    nameText(context.theme, ImGui::GetWindowDrawList(), row, p);
    return y + row.height;
}

// The name over a field across the width.
float CompactParameterControl::drawText(Span span, const ParameterInfo& p, ViewContext& context) {
    ImFont* name = nameFont();
    const float line = lineHeight(name);
    float y = span.top;
    // This row has neither star nor switch, so one line of text is its full height.
    TrailingRow row{span.left, span.right, y, line};
    nameText(context.theme, ImGui::GetWindowDrawList(), row, p);
    y += line + 1;
    ImGui::SetCursorScreenPos(ImVec2(span.left, y));
    {
        const ds::TextFieldStyle style(context.theme.colors(), name, 4, ImVec2(4, 2));
        // The field shows the record's text; while it is being edited, what is typed.
        if (!editingText_) textBuffer_ = p.stringValue;
        ImGui::SetNextItemWidth(span.right - span.left);
        // True for each change of the text, so the whole string is sent with every keystroke and
        // not just at the end.
        if (ImGui::InputTextWithHint("##text", p.name.c_str(), &textBuffer_)) context.edits.edit(&VeloranEngine::setParameterStringValue, p.id, textBuffer_);
        // Asks about the last item, so it must directly follow the field. The answer serves the
        // next draw, where it keeps the record's older text from overwriting what is being typed.
        editingText_ = ImGui::IsItemActive();
    }
    ui::setNextControlId("param-text-" + p.id);
    ds::recordControl(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), textBuffer_, true);
    return ImGui::GetItemRectMax().y;
}
