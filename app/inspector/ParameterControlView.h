#pragma once
// One parameter's row: its controls chosen by the parameter's kind (a slider with a typed value, an
// integer slider with steps, a menu of options, a switch, a colour, a text), with reset and
// favourite, and for numbers the modulation toggles and panels. The row keeps its own copy of each
// value while it lives (the list keys rows by parameter id): it shows the engine's values as the
// notifications bring them and sends the user's edits only, each by its kind's own setter, one
// edit in flight per control. A click anywhere in it makes it the selected parameter.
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
    // Subscribes to the three notifications (a hidden parameter's row to none); `graph` gives the
    // fresh records on "parameterRefresh".
    ParameterControlView(const ParameterInfo& p, const EditorGraph& graph);
    ParameterControlView(const ParameterControlView&) = delete;
    ParameterControlView& operator=(const ParameterControlView&) = delete;

    // `p` is the parameter's record as the list has it now.
    void draw(const ParameterInfo& p, InspectorContext& c);

    // The notifications: the engine's values shown (never sent back), a typed value begun from the
    // keyboard, a stepped value shown moving.
    void refresh(const std::vector<ParameterInfo>& parameters);
    void beginEdit(const std::string& initialText);
    void stepAnimated(const ParameterStepAnimated& step);

    ParameterControlKind kind() const { return kind_; }

    // The inline value field's Return: a number within the range is shown and sent.
    void commitTypedValue(const ParameterInfo& p, InspectorContext& c);

    // The row's local state.
    float sliderValue;
    int64_t intValue;
    bool boolValue;
    Color colorValue;
    std::string stringValue;
    bool isExternallyDriven;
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
    void sendValue(float value, InspectorContext& c);
    void sendInteger(int64_t value, InspectorContext& c);

    std::string id_;
    const EditorGraph& graph_;
    ParameterControlKind kind_;
    ui::Animated<float> shownSlider_;
    bool lastOscEnabled_;
    // Where the inline field's caret goes once it has the focus: after a character typed from the
    // keys, or over the whole text when it was opened with a click.
    enum class Caret { none, end, selectAll };
    ui::FieldFocus focusField_;
    Caret caret_ = Caret::none;
    std::string textBuffer_;
    float height_ = 0;
    EditLine valueLine_, intLine_, boolLine_, colorLine_, textLine_;
    std::vector<std::shared_ptr<void>> tokens_;
};

}  // namespace inspector
