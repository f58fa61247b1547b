/*
 * Draws one parameter as an inspector row, with a control chosen by its kind, and carries the
 * user's changes to the engine. A change first goes into the shared record, so the row shows it at
 * once, and then out through a send line kept per value type, with a hold on that field handed to
 * the line beforehand. draw runs each frame with the current record; the slider's thumb alone has
 * a value of its own, so that it can animate. Two notifications reach the row from outside: one
 * opens the typed field, the other takes over a step that was already written.
 */
#include "app/inspector/ParameterControlView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/client/EditorEdits.h"
#include "app/client/EditorGraph.h"
#include "app/client/HelpGuideViewModel.h"
#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Notifications.h"
#include "platform/ui/Symbols.h"

namespace inspector {

namespace {

using Type = ParameterInfo::ParameterType;

// draw adds the vertical inset again when it works out the row's height, and the horizontal one
// bounds its smallest width.
constexpr float RowInsetX = 6, RowInsetY = 4;
constexpr float HeaderHeight = 20;

// The slider greys out while the oscillator runs or a driver is assigned.
bool externallyDriven(const ParameterInfo& p) { return p.oscillatorEnabled || p.hasDriver; }

Color colorOf(const ParameterInfo::Color& c) { return Color{c.r, c.g, c.b, c.a}; }

Font captionFont() { return systemTextFont(SystemTextStyle::caption); }

}  // namespace

// The kind is worked out from the parameter given here, and later draws go by it; they do not
// derive it again from the record they are handed.
ParameterControlView::ParameterControlView(const ParameterInfo& p, ParameterRecords records)
    : modulation(p, Modulation::Opening::row, records),
      id_(p.id),
      records_(records),
      kind_(parameterControlKind(p)),
      shownSlider_(p.value) {
    // A row of no kind draws nothing, so it does not listen either.
    if (kind_ == ParameterControlKind::none) return;
    auto& center = ui::NotificationCenter::shared();
    // Notifications reach all observers of the name, so each row compares the id and ignores the
    // others. A payload of another type gives a null pointer and is ignored as well.
    tokens_.push_back(center.observe(ParameterBeginEdit::Name, [this](const ui::Notification& n) {
        const auto* edit = std::any_cast<ParameterBeginEdit>(&n.payload);
        if (edit && edit->paramId == id_) beginEdit(edit->initialText);
    }));
    tokens_.push_back(center.observe(ParameterStepAnimated::Name, [this](const ui::Notification& n) {
        const auto* step = std::any_cast<ParameterStepAnimated>(&n.payload);
        if (step && step->paramId == id_) stepAnimated(*step);
    }));
}

// ---------------------------------------------------------------------------------------------
// Notifications

void ParameterControlView::beginEdit(const std::string& initialText) {
    // The slider row is the one with a typed field; a request for another kind is dropped.
    if (kind_ != ParameterControlKind::slider) return;
    editText = initialText;
    isEditingValue = true;
    focusField_.request();
    // The caret goes behind the initial text, so that typing continues it: opened with "7", a
    // following 5 makes "75". A press on the value selects the whole text instead, and typing
    // replaces it.
    caret_ = Caret::end;
}

void ParameterControlView::stepAnimated(const ParameterStepAnimated& step) {
    // The keys wrote the step to the engine already: the record takes it and the row shows it.
    records_.change(id_, [&step](ParameterInfo& p) {
        // A step carries whichever values it changed; a field that is not set leaves the record as
        // it was.
        if (step.value) p.value = *step.value;
        if (step.intValue) p.intValue = *step.intValue;
        if (step.boolValue) p.boolValue = *step.boolValue;
    });
    // The thumb glides while the record already has the final value. draw compares the record with
    // the animation's target, not with its current place, so it does not cut the glide short.
    if (step.value) shownSlider_.animateTo(*step.value, ui::Animation::easeOut(0.18));
}

// ---------------------------------------------------------------------------------------------
// Sending

void ParameterControlView::sendValue(float value, InspectorContext& c) {
    // The record comes first: the row and anything else reading it show the new value without
    // waiting for the engine.
    records_.change(id_, [value](ParameterInfo& p) { p.value = value; });
    EditorEdits& edits = c.edits;
    const std::string id = id_;
    // The hold is handed over before the send, so that it is in place when the line becomes busy.
    valueLine_.holdWhileBusy(records_.hold(id_, ParameterField::value));
    // The line may run this after the function has returned, so id and value are copied. edits is
    // held by reference and must outlive the sends that are waiting. Passing done on tells the
    // line when the edit has finished.
    valueLine_.send([&edits, id, value](EditorDone done) { edits.edit(&VeloranEngine::setParameterValue, id, value, done); });
}

void ParameterControlView::sendInteger(int64_t value, InspectorContext& c) {
    // Serves the integer slider as well as the option picker, whose choice is an integer too. The
    // order is the one of sendValue: record, hold, send.
    records_.change(id_, [value](ParameterInfo& p) { p.intValue = value; });
    EditorEdits& edits = c.edits;
    const std::string id = id_;
    intLine_.holdWhileBusy(records_.hold(id_, ParameterField::intValue));
    intLine_.send([&edits, id, value](EditorDone done) { edits.edit(&VeloranEngine::setParameterIntValue, id, value, done); });
}

// Text that typedCommit turns into no value sends nothing; the field closes either way, and the
// label shows the record's value again.
void ParameterControlView::commitTypedValue(const ParameterInfo& p, InspectorContext& c) {
    if (auto value = typedCommit(editText, p.minValue, p.maxValue)) {
        // The slider is drawn later in the same frame, so setting the thumb here moves it without
        // a frame's delay. It also covers a change of 0.001 or less, which draw would not pass on.
        shownSlider_.set(*value);
        sendValue(*value, c);
    }
    isEditingValue = false;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void ParameterControlView::draw(const ParameterInfo& p, InspectorContext& c) {
    if (kind_ == ParameterControlKind::none) return;
    // The thumb follows a value that moved elsewhere (a read, another control); a move of no more
    // than 0.001 leaves it.
    if (std::fabs(p.value - shownSlider_.target()) > 0.001f) shownSlider_.set(p.value);
    const ColorTokens& colors = c.colors();
    const bool selected = *c.graph.selectedParameterId == std::optional<std::string>(id_);
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 min = ImGui::GetCursorScreenPos();
    // The least width is 13, which leaves a content width of 1 after both insets of 6, so the
    // controls never get a zero or negative width.
    const float width = std::max(2 * RowInsetX + 1, ImGui::GetContentRegionAvail().x);
    // The tint goes under the content at the height the row had the frame before.
    if (selected)
        ui::draw::fillRoundedRect(list, min, ImVec2(min.x + width, min.y + height_), 6,
                                  ds::u32(colors.accent.withOpacity(0.08)));
    // The hidden ids "##value", "##edit" and "##text" are the same in each row; the parameter's id
    // keeps them apart.
    ImGui::PushID(id_.c_str());
    ImGui::SetCursorScreenPos(ImVec2(min.x + RowInsetX, min.y + RowInsetY));
    ImGui::BeginGroup();
    {
        const float inner = width - 2 * RowInsetX;
        WidthScope room(inner);
        switch (kind_) {
            case ParameterControlKind::slider: drawSlider(p, c, inner); break;
            case ParameterControlKind::intSlider: drawIntSlider(p, c, inner); break;
            case ParameterControlKind::optionPicker: drawOptions(p, c, inner); break;
            case ParameterControlKind::toggle: drawToggle(p, c, inner); break;
            case ParameterControlKind::color: drawColor(p, c, inner); break;
            case ParameterControlKind::text: drawText(p, c, inner); break;
            case ParameterControlKind::none: break;
        }
        // Drawn inside the group, so open modulation panels count towards the row's height, its
        // tint and its click area.
        if (rowParts(kind_).modulation) modulation.drawPanels(p, c);
    }
    ImGui::EndGroup();
    ImGui::PopID();
    // Has to follow EndGroup with no other item between, as it asks for the last item's rectangle.
    // With the row at 100 and its content ending at 150, the height is 50 plus the lower inset of
    // 4, so 54. The next frame's tint uses it.
    height_ = ImGui::GetItemRectMax().y - min.y + RowInsetY;
    const ImVec2 max(min.x + width, min.y + height_);
    if (selected) ui::draw::strokeRoundedRectInside(list, min, max, 6, ds::u32(colors.accent.withOpacity(0.6)), 1.f);
    ui::setNextControlId("param-row-" + id_);
    ds::recordControl(min, max, p.name, true, selected);
    // The group covers the content without its insets. Going back to the row's corner and claiming
    // the full rectangle makes the layout below start after the lower inset.
    ImGui::SetCursorScreenPos(min);
    ImGui::Dummy(ImVec2(width, height_));
    // A click anywhere in the row selects it, beside whatever control it reached.
    if (ImGui::IsMouseClicked(0) && ImGui::IsMouseHoveringRect(min, max) &&
        ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows | ImGuiHoveredFlags_AllowWhenBlockedByActiveItem))
        c.graph.selectedParameterId.set(id_);
    // The highlight goes by the parameter's name, while the selection goes by its id.
    if (c.highlightedParameter && *c.highlightedParameter == p.name)
        c.tourTarget = ui::Rect{min.x, min.y, width, height_};
}

void ParameterControlView::trailingButtons(ControlLine& line, const ParameterInfo& p, InspectorContext& c) {
    const ColorTokens& colors = c.colors();
    EditorGraph* graph = &c.graph;
    const char* star = p.isFavorited ? "star.fill" : "star";
    // Room is claimed on the line before each button is drawn, as it also places the button.
    // Callers that add more trailing pieces do so after this call.
    line.trailing(symbolButtonSize(star));
    // The record's star is not changed here: the refresh after the edit brings the new state, and
    // it runs whether or not the edit succeeded. The callback keeps a pointer to the graph, which
    // must therefore outlive the reply.
    if (symbolButton("param-favorite-" + id_, star, p.isFavorited ? colors.warning : colors.textSecondary,
                     p.isFavorited))
        c.edits.edit(&VeloranEngine::toggleParameterFavorite, id_, [graph](bool) { graph->refreshInspector(); });
    line.trailing(symbolButtonSize("arrow.counterclockwise"), 2);
    if (symbolButton("param-reset-" + id_, "arrow.counterclockwise", colors.textSecondary, false,
                     SystemTextStyle::caption2, std::string("Reset to default")))
        c.edits.edit(&VeloranEngine::resetParameter, id_, [graph](bool) { graph->refreshInspector(); });
}

// Shows either the value as a pressable label or the field that replaces it. drawSlider reserves
// the room beforehand with the same sizes, so a change to the paddings here has to be made there
// too.
void ParameterControlView::drawValueView(const ParameterInfo& p, InspectorContext& c) {
    const ColorTokens& colors = c.colors();
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    if (!isEditingValue) {
        const std::string shown = valueText(p.value);
        ImFont* font = ds::font(systemTextFont(SystemTextStyle::caption, FontWeight::regular, true));
        const ImVec2 size = ds::textSize(font, shown);
        const ImVec2 max(at.x + size.x + 8, at.y + size.y + 2);
        bool hovered = false, held = false;
        if (ds::hitArea("##value", at, max, true, &hovered, &held)) {
            // Editing begins with the text as shown, so pressing Enter straight away commits what
            // the label said.
            editText = shown;
            isEditingValue = true;
            focusField_.request();
            caret_ = Caret::selectAll;
        }
        ds::drawText(list, font, ImVec2(at.x + 4, at.y + 1), ds::u32(colors.textSecondary), shown);
        ui::setNextControlId("param-value-" + id_);
        ds::recordControl(at, max, shown, true);
        // The field appears with the next frame, once drawSlider has reserved its larger size.
        return;
    }
    ImFont* font = ds::font(Font::mono(11, FontWeight::medium));
    const float fieldHeight = ds::pointSize(font) + 2;
    // 54 for the text and 4 on each side make the 62 that drawSlider reserves.
    const ImVec2 max(at.x + 54 + 8, at.y + fieldHeight);
    ui::draw::fillRoundedRect(list, at, max, 3, ds::u32(colors.backgroundTertiary));
    ui::draw::strokeRoundedRectInside(list, at, max, 3, ds::u32(colors.accent.withOpacity(0.5)), 1.f);
    // The text stands at the field's trailing edge: the field is as wide as its text (and the
    // caret), right-aligned in the 54 points.
    const float textWidth = std::min(54.f, ds::textSize(font, editText).x + 3);
    // For a text 21 wide the field is 24 wide and starts at 4 + 54 - 24 = 34, ending at 58, before
    // the right padding. From 51 on, the text fills the whole 54 and the start stays at 4.
    ImGui::SetCursorScreenPos(ImVec2(at.x + 4 + 54 - textWidth, at.y + 1));
    ImGui::PushFont(font);
    ImGui::PushStyleColor(ImGuiCol_Text, ds::u32(colors.textPrimary));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 0));
    ImGui::SetNextItemWidth(textWidth);
    // Must come directly before the input, since ImGui gives the requested focus to the item that
    // follows.
    focusField_.apply();
    // The caret is placed once the field has the focus (the frame after it was asked for).
    const auto placeCaret = [](ImGuiInputTextCallbackData* data) {
        Caret& caret = *static_cast<Caret*>(data->UserData);
        if (caret == Caret::end) {
            data->ClearSelection();
            data->CursorPos = data->BufTextLen;
        } else if (caret == Caret::selectAll) {
            data->SelectAll();
        }
        // Cleared after one use. The callback runs on each frame the field is active, and would
        // otherwise put the caret back or select everything again while the user types.
        caret = Caret::none;
        return 0;
    };
    const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
    const bool committed = ImGui::InputText("##edit", &editText,
                                            ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackAlways,
                                            placeCaret, &caret_);
    // Escape alone could belong to something else; together with this field having just lost its
    // activity it means the edit was given up. The question refers to the last item, so it has to
    // stay right after the input.
    const bool cancelled = escape && ImGui::IsItemDeactivated();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(2);
    ImGui::PopFont();
    ui::setNextControlId("param-value-field-" + id_);
    ds::recordControl(at, max, editText, true);
    // The input covers just the width of its text. Going back and claiming the full rectangle
    // keeps the layout the same while the text grows.
    ImGui::SetCursorScreenPos(at);
    ImGui::Dummy(ImVec2(max.x - at.x, max.y - at.y));
    // Cancelling is tested first and leaves record and engine untouched; the typed text is simply
    // not used.
    if (cancelled)
        isEditingValue = false;
    else if (committed)
        commitTypedValue(p, c);
}

// The header shared by the two slider kinds. The modulation toggles are claimed after the star and
// reset buttons, and their size has to be asked for first, as it depends on the parameter.
void ParameterControlView::headerLine(ControlLine& line, const ParameterInfo& p, InspectorContext& c) {
    line.leading(textSize(p.name, captionFont()));
    text(std::string(), p.name, captionFont(), c.colors().textPrimary);
    trailingButtons(line, p, c);
    line.trailing(modulation.togglesSize(p), 2);
    modulation.drawToggles(p, c);
}

void ParameterControlView::drawSlider(const ParameterInfo& p, InspectorContext& c, float width) {
    {
        ControlLine line(width, HeaderHeight);
        headerLine(line, p, c);
        // The value view is as wide as its text, or the field while one is typed.
        ImFont* font = ds::font(systemTextFont(SystemTextStyle::caption, FontWeight::regular, true));
        const ImVec2 label = ds::textSize(font, valueText(p.value));
        // The choice is made before drawValueView, which may flip isEditingValue. In that frame
        // the label is still what gets drawn, so the reserved size fits.
        const ui::Vec2 size = isEditingValue ? ui::Vec2{62, ds::pointSize(ds::font(Font::mono(11, FontWeight::medium))) + 2}
                                             : ui::Vec2{label.x + 8, label.y + 2};
        line.trailing(size, 2);
        drawValueView(p, c);
    }
    ImGui::Dummy(ImVec2(width, 2));
    const SliderRange range = sliderRange(p);
    const bool usable = range.usable;
    // The thumb's place, which during an animation differs from the record; the header's text
    // already shows the record's value.
    const float shown = range.shown(shownSlider_.value());
    const bool driven = externallyDriven(p);
    // Starts equal to what is shown and is changed by the slider's setter alone, so a difference
    // afterwards means the user moved it.
    float written = shown;
    ImDrawList* list = ImGui::GetWindowDrawList();
    ui::draw::Group group(list);
    {
        DSEnabledScope enabled(usable && !driven);
        // The drag's value is the record's at once: the thumb is its only other place.
        DSSlider(DSBinding<float>([&] { return shown; }, [&](const float& v) { written = v; }, &shownSlider_),
                 range.lower, range.upper, std::nullopt, std::nullopt, false);
    }
    // The group fades the slider as a whole when an oscillator or driver controls the value. A
    // slider that is merely unusable is disabled but gets no fade here.
    group.end(driven ? 0.4f : 1.f, 1.f, ImGui::GetItemRectMin());
    ui::setNextControlId("param-slider-" + id_);
    ds::recordControl(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), valueText(p.value), usable && !driven);
    // Both tests are needed. With the record at 0.8 and the thumb gliding past 0.5, an untouched
    // slider leaves written at 0.5: the second test alone would send 0.5 and undo the step. The
    // second test then spares a send of the value the record already has.
    if (written != shown && written != p.value) {
        shownSlider_.set(written);
        sendValue(written, c);
    }
}

void ParameterControlView::drawIntSlider(const ParameterInfo& p, InspectorContext& c, float width) {
    const ColorTokens& colors = c.colors();
    {
        ControlLine line(width, HeaderHeight);
        headerLine(line, p, c);
    }
    ImGui::Dummy(ImVec2(width, 2));
    const IntegerBounds bounds = integerBounds(p);
    // Collects the wish of the minus button, the plus button or the slider, so that at most one
    // value is sent per frame, at the end; the slider is asked last and would win.
    std::optional<int64_t> next;
    ControlLine line(width, 28);
    const auto stepButton = [&](const char* prefix, const char* symbol, bool enabled, int64_t to) {
        DSEnabledScope scope(enabled);
        ImFont* icon = ds::symbols(systemTextFont(SystemTextStyle::caption2).size);
        const std::string glyph = ui::symbolText(symbol);
        const bool clicked = DSPlainHitAreaButton(prefix + id_, ui::Vec2{20, 20}, [&](ui::Vec2 at) {
            ImDrawList* list = ImGui::GetWindowDrawList();
            ui::draw::fillRoundedRect(list, ImVec2(at.x, at.y), ImVec2(at.x + 20, at.y + 20), 4, ds::u32(colors.surface));
            const ImVec2 gs = ds::textSize(icon, glyph);
            ds::drawText(list, icon, ImVec2(at.x + (20 - gs.x) * 0.5f, at.y + (20 - gs.y) * 0.5f),
                         ds::u32(enabled ? colors.textPrimary : colors.textTertiary), glyph);
        });
        ui::setNextControlId(prefix + id_);
        ds::recordControl(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), symbol, enabled);
        // The id and enabled state are recorded in any case, but a click counts only for an
        // enabled button.
        if (clicked && enabled) next = to;
    };
    line.leading({28, 28});
    const int64_t intValue = p.intValue;
    // The one is subtracted only when a step down is allowed: 5 offers 4, while at the lower bound
    // the offer is the value itself.
    stepButton("param-int-minus-", "minus", bounds.canStepDown(intValue), intValue - (bounds.canStepDown(intValue) ? 1 : 0));
    ImFont* font = ds::font(systemTextFont(SystemTextStyle::caption, FontWeight::regular, true));
    const std::string shown = integerText(intValue);
    const ImVec2 ts = ds::textSize(font, shown);
    // At least 28 wide, so the slider beside it keeps its width while the number is short. The
    // text is right-aligned: a digit 6 wide starts 22 in.
    const float labelWidth = std::max(28.f, ts.x);
    line.trailing({labelWidth, ts.y});
    {
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ds::drawText(ImGui::GetWindowDrawList(), font, ImVec2(at.x + labelWidth - ts.x, at.y),
                     ds::u32(colors.textSecondary), shown);
        ImGui::Dummy(ImVec2(labelWidth, ts.y));
        ui::setNextControlId("param-int-value-" + id_);
        ds::recordControl(at, ImVec2(at.x + labelWidth, at.y + ts.y), shown, true);
    }
    line.trailing({28, 28}, 6);
    stepButton("param-int-plus-", "plus", bounds.canStepUp(intValue), intValue + (bounds.canStepUp(intValue) ? 1 : 0));
    // What is left between the buttons and the label, less a gap of 6 on either side: a room of
    // 212 gives a slider of 200.
    const float sliderWidth = std::max(1.f, line.room() - 12);
    line.leading({sliderWidth, float(c.theme.sizing().sliderThumbSize)}, 6);
    {
        WidthScope room(sliderWidth);
        const SliderRange range = sliderRange(p);
        const bool usable = range.usable;
        const float shownValue = range.shown(float(intValue));
        const bool driven = externallyDriven(p);
        float written = shownValue;
        ImDrawList* list = ImGui::GetWindowDrawList();
        ui::draw::Group group(list);
        {
            DSEnabledScope enabled(usable && !driven);
            // Moves in whole steps of 1; the value still travels as a float and is turned back
            // into an integer below.
            DSSlider(DSBinding<float>([&] { return shownValue; }, [&](const float& v) { written = v; }, &intLine_),
                     range.lower, range.upper, 1.f, std::nullopt, false);
        }
        group.end(driven ? 0.4f : 1.f, 1.f, ImGui::GetItemRectMin());
        ui::setNextControlId("param-slider-" + id_);
        ds::recordControl(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), shown, usable && !driven);
        // A float cannot hold each large integer: 16777217 becomes 16777216. Asking first whether
        // the slider moved keeps such a value from being rewritten merely because it was drawn.
        if (written != shownValue)
            if (auto rounded = sliderInteger(written); rounded && *rounded != intValue) next = *rounded;
    }
    if (next && *next != intValue) sendInteger(*next, c);
}

void ParameterControlView::drawOptions(const ParameterInfo& p, InspectorContext& c, float width) {
    {
        // The header is built here without headerLine, since the picker's row has no modulation
        // toggles.
        ControlLine line(width, HeaderHeight);
        line.leading(textSize(p.name, captionFont()));
        text(std::string(), p.name, captionFont(), c.colors().textPrimary);
        trailingButtons(line, p, c);
    }
    ImGui::Dummy(ImVec2(width, 2));
    std::vector<DSPickerOption<int64_t>> options;
    // The place in the list is the value stored: three options stand for 0, 1 and 2. Reordering
    // them would change what a stored value means.
    for (size_t i = 0; i < p.options.size(); ++i) options.push_back({int64_t(i), p.options[i]});
    int64_t chosen = p.intValue;
    ui::setNextControlId("param-picker-" + id_);
    DSPicker(chosen, options, std::nullopt, DSPickerStyle::menu, DSPickerSize::sm);
    // chosen starts at the stored value even if no option has it, so drawing by itself sends
    // nothing.
    if (chosen != p.intValue) sendInteger(chosen, c);
}

void ParameterControlView::drawToggle(const ParameterInfo& p, InspectorContext& c, float width) {
    ControlLine line(width, HeaderHeight);
    // The buttons claim their room first, then the switch with its name is placed at the leading
    // side.
    trailingButtons(line, p, c);
    line.leading(smallSwitchSize(p.name, c.theme));
    bool on = p.boolValue;
    ui::setNextControlId("param-toggle-" + id_);
    DSToggle(on, p.name, DSToggleStyle::switch_, DSToggleSize::sm);
    if (on == p.boolValue) return;
    // The record takes the new state at once; otherwise the next frame would draw the switch in
    // its old position until the engine answered.
    records_.change(id_, [on](ParameterInfo& record) { record.boolValue = on; });
    // A switch may show or hide other parameters: the graph is read again once the engine has it.
    EditorEdits& edits = c.edits;
    EditorGraph* graph = &c.graph;
    const std::string id = id_;
    boolLine_.holdWhileBusy(records_.hold(id_, ParameterField::boolValue));
    boolLine_.send([&edits, graph, id, on](EditorDone done) {
        edits.edit(&VeloranEngine::setParameterBoolValue, id, on, [graph, done](bool ran) {
            // The graph is read again only when the edit ran. done comes after that call, so the
            // line does not count the send as finished before the reread was started.
            if (ran) graph->syncFromEngine();
            if (done) done(ran);
        });
    });
}

void ParameterControlView::drawColor(const ParameterInfo& p, InspectorContext& c, float width) {
    ControlLine line(width, HeaderHeight);
    line.leading(textSize(p.name, captionFont()));
    text(std::string(), p.name, captionFont(), c.colors().textPrimary);
    trailingButtons(line, p, c);
    line.trailing({28, 18}, 4);
    EditorEdits& edits = c.edits;
    const std::string id = id_;
    ui::setNextControlId("param-color-" + id_);
    const ParameterRecords& records = records_;
    // Two callbacks share the work: this one puts the colour into the record, so the swatch
    // follows, and the one given to the picker below sends it to the engine.
    const auto write = [&records, &id](const Color& v) {
        records.change(id, [&v](ParameterInfo& p) { p.color = {float(v.red), float(v.green), float(v.blue), float(v.opacity)}; });
    };
    DSColorPicker(DSBinding<Color>([&p] { return colorOf(p.color); }, write, &colorLine_), [&](float r, float g, float b, float a) {
        colorLine_.holdWhileBusy(records.hold(id, ParameterField::color));
        // id and the four components are copied, because the line may run the send after this
        // function has returned.
        colorLine_.send([&edits, id, r, g, b, a](EditorDone done) { edits.edit(&VeloranEngine::setParameterColor, id, r, g, b, a, done); });
    });
}

void ParameterControlView::drawText(const ParameterInfo& p, InspectorContext& c, float width) {
    const ColorTokens& colors = c.colors();
    text(std::string(), p.name, captionFont(), colors.textPrimary);
    ImGui::Dummy(ImVec2(width, 2));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Both keys are read without repeat, so holding one down counts once.
    const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
    const bool returned = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false);
    bool changed = false, active = false;
    // The field edits the record's text; while it has the focus the text being typed is its own.
    std::string typed = p.stringValue;
    {
        const ds::TextFieldStyle style(colors, ds::font(captionFont()));
        ImGui::SetNextItemWidth(width);
        // typed is a fresh copy of the record's text each frame, so an edit is lost unless it is
        // written back to the record below.
        changed = inputString("##text", p.name.c_str(), typed, 0);
        // A key that ends the edit leaves the field inactive in that very frame. Counting the
        // deactivation keeps Escape and Enter from being missed there.
        active = ImGui::IsItemActive() || ImGui::IsItemDeactivated();
    }
    ui::setNextControlId("param-text-" + id_);
    ds::recordControl(at, ImGui::GetItemRectMax(), typed, true);
    // Escape reverts the field to its text of when it was focused: the record keeps what was sent,
    // and the field shows that from the next frame on.
    if (escape && active) return;
    // Text goes out with each change, not just at the end. Enter sends it once more even when it
    // is unchanged.
    if (changed || (returned && active)) {
        records_.change(id_, [&typed](ParameterInfo& record) { record.stringValue = typed; });
        EditorEdits& edits = c.edits;
        // Copies for the line, since typed ends with this call.
        const std::string id = id_, value = typed;
        textLine_.holdWhileBusy(records_.hold(id_, ParameterField::text));
        textLine_.send([&edits, id, value](EditorDone done) { edits.edit(&VeloranEngine::setParameterStringValue, id, value, done); });
    }
}

}  // namespace inspector
