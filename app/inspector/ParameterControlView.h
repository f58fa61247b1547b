#pragma once
// One parameter's row: its controls chosen by the parameter's kind (a slider with a typed value, an
// integer slider with steps, a menu of options, a switch, a colour, a text), with reset and
// favourite, and for numbers the modulation toggles and panels. The row draws from the parameter's
// record in its list (the one copy of the values in the front end; the list is read again from the
// engine ten times a second) and keeps only what it shows on the way: the slider thumb's move, the
// inline field. An edit is written into the record at once and sent by its kind's own setter, one
// edit in flight per control; until the engine has it, the list's reads keep the edited field. A
// click anywhere in the row makes it the selected parameter.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/client/Mirrors.h"
#include "platform/ui/FieldFocus.h"
#include "app/client/ParameterEditing.h"
#include "app/inspector/InspectorKit.h"
#include "app/inspector/InspectorRules.h"
#include "app/inspector/ModulationPanels.h"

namespace inspector {

class ParameterControlView {
public:
    // Subscribes to the two edit notifications (a hidden parameter's row to none); `records` is the
    // list the parameter's record lives in.
    ParameterControlView(const ParameterInfo& p, ParameterRecords records);
    ParameterControlView(const ParameterControlView&) = delete;
    ParameterControlView& operator=(const ParameterControlView&) = delete;

    // `p` is the parameter's record as the list has it now.
    void draw(const ParameterInfo& p, InspectorContext& c);

    // The notifications: a typed value begun from the keyboard, a stepped value shown moving.
    void beginEdit(const std::string& initialText);
    void stepAnimated(const ParameterStepAnimated& step);

    ParameterControlKind kind() const { return kind_; }

    // The inline value field's Return: a number within the range is shown and sent.
    void commitTypedValue(const ParameterInfo& p, InspectorContext& c);

    // The inline value field.
    bool isEditingValue = false;
    std::string editText;
    Modulation modulation;

private:
    void drawSlider(const ParameterInfo& p, InspectorContext& c, float width);
    void drawIntSlider(const ParameterInfo& p, InspectorContext& c, float width);
    void drawOptions(const ParameterInfo& p, InspectorContext& c, float width);
    void drawToggle(const ParameterInfo& p, InspectorContext& c, float width);
    void drawColor(const ParameterInfo& p, InspectorContext& c, float width);
    void drawText(const ParameterInfo& p, InspectorContext& c, float width);
    void drawValueView(const ParameterInfo& p, InspectorContext& c);
    // Reset and favourite, placed from the line's trailing edge.
    void trailingButtons(ControlLine& line, const ParameterInfo& p, InspectorContext& c);
    // The line over a slider: the name, then from the trailing edge favourite, reset and the
    // modulation toggles.
    void headerLine(ControlLine& line, const ParameterInfo& p, InspectorContext& c);
    // Writes the value into the record and sends it.
    void sendValue(float value, InspectorContext& c);
    void sendInteger(int64_t value, InspectorContext& c);

    std::string id_;
    ParameterRecords records_;
    ParameterControlKind kind_;
    // Where the slider's thumb stands: it follows the record's value when that moves by more than
    // 0.001, at once, or along the step's move.
    ui::Animated<float> shownSlider_;
    // Where the inline field's caret goes once it has the focus: after a character typed from the
    // keys, or over the whole text when it was opened with a click.
    enum class Caret { none, end, selectAll };
    ui::FieldFocus focusField_;
    Caret caret_ = Caret::none;
    float height_ = 0;
    EditLine valueLine_, intLine_, boolLine_, colorLine_, textLine_;
    std::vector<std::shared_ptr<void>> tokens_;
};

}  // namespace inspector
