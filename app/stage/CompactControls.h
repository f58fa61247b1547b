#pragma once
// The small editors of one parameter inside a stage strip: CompactParameterControl (a slider,
// stepper, menu, switch, colour well or text field by the parameter's kind, with a favourite star
// and an oscillator switch), CompactOscillatorControls under it while its oscillator runs (a live
// drawing of the curve, the wave shape and the frequency and output range) and MiniWaveformView,
// the drawing itself. The kind of control, the slider's range, the value texts and the wave's
// values follow the rules every view of a parameter shares (app/client/ParameterEditing.h).
//
// A control keeps its local values from when it is first shown for a parameter: later records of
// the same parameter do not overwrite them (a drag across the stage's rebuilds holds). Every local
// change is one edit of the editor model, at once. The oscillator's values follow the records,
// except a field being dragged or with an edit of its own still on its way to the engine: a record
// read before that edit arrived would put the old value back.
//
// Queries are plain functions; draw() draws one control at a point and returns its height.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/client/Mirrors.h"
#include "app/client/View.h"
#include "app/design/Tokens.h"

struct ParameterStepAnimated;
class EditorEdits;

class MiniWaveformView {
public:
    WaveShape waveShape = WaveShape::sine;
    float frequency = 1;
    float minOutput = 0;
    float maxOutput = 1;
    float paramMin = 0;
    float paramMax = 1;
    double randOffset = 0;

    // The curve's points over a surface w x h at time t (seconds since 2001-01-01): one per point
    // of width; none when the width is below 2 or the parameter's range is empty or inverted.
    std::vector<ui::Vec2> points(double t, double width, double height) const;
    // A phase offset drawn uniformly in [0, 2π).
    static double randomOffset();
    // Draws the background and the curve, in the theme's cyan, into the rectangle at time t.
    void draw(const ThemeManager& theme, ui::Rect rect, double t) const;
};

class CompactOscillatorControls {
public:
    enum Field { frequency, minOutput, maxOutput };
    static constexpr int FieldCount = 3;

    explicit CompactOscillatorControls(const ParameterInfo& param);

    WaveShape waveShape() const { return waveShape_; }
    float value(Field field) const { return fields_[field].value; }
    double randOffset() const { return randOffset_; }

    // A new record: every field whose record value changed and that is neither dragged nor waiting
    // for an edit takes the record's value, which is sent back once (as any change is). Returns
    // the fields that changed.
    std::vector<Field> takeOver(const ParameterInfo& record, EditorEdits& edits);
    // A local change (a drag, a menu choice), sent at once.
    void set(Field field, float value, const std::string& paramId, EditorEdits& edits);
    void setWaveShape(WaveShape shape, const std::string& paramId, EditorEdits& edits);
    bool isDragged(Field field) const { return fields_[field].dragged; }
    bool hasEditInFlight(Field field) const { return *fields_[field].inFlight > 0; }

    // Draws the block at the point, `width` wide (taking over the record first); returns its height.
    float draw(ui::Vec2 at, float width, const ParameterInfo& param, ViewContext& context);

private:
    struct FieldState {
        float value = 0;
        float record = 0;  // the value of the last record seen
        bool dragged = false;
        std::shared_ptr<int> inFlight = std::make_shared<int>(0);
    };
    void send(Field field, const std::string& paramId, EditorEdits& edits);

    WaveShape waveShape_;
    WaveShape recordShape_;
    FieldState fields_[FieldCount];
    double randOffset_;
};

class CompactParameterControl {
public:
    static bool isDriven(const ParameterInfo& param) { return param.oscillatorEnabled || param.hasDriver; }

    explicit CompactParameterControl(const ParameterInfo& param);

    // Local values (seeded from the first record).
    float sliderValue;
    int64_t intValue;
    bool boolValue;
    Color colorValue;
    float seededOpacity;

    bool canStepDown(const ParameterInfo& param) const;
    bool canStepUp(const ParameterInfo& param) const;
    // The step buttons and the edits they make.
    void stepDown(const ParameterInfo& param, EditorEdits& edits);
    void stepUp(const ParameterInfo& param, EditorEdits& edits);
    // A written slider value (the float slider, or the integer slider's float view).
    void setSlider(float value, const std::string& paramId, EditorEdits& edits);
    void setInteger(int64_t value, const std::string& paramId, EditorEdits& edits);
    void setBool(bool value, const std::string& paramId, EditorEdits& edits);
    void setColour(const Color& colour, const std::string& paramId, EditorEdits& edits);
    // The editor stepped a parameter from the keyboard: for this control's parameter the local
    // value moves there (shown with a 0.18 s ease-out) and is sent again; true when it matched.
    bool applyStep(const ParameterStepAnimated& step, const std::string& paramId, EditorEdits& edits);
    // The slider's value as drawn now (moving after a step).
    float shownSliderValue() const;

    // Draws the control for the record at the point, `width` wide; returns its height (0 for a
    // hidden parameter, which draws nothing).
    float draw(ui::Vec2 at, float width, const ParameterInfo& param, ViewContext& context);

    // The oscillator's block while the record has both oscillator flags.
    std::unique_ptr<CompactOscillatorControls> oscillator;

private:
    // The padded room of a control: its leading and trailing edges and its top.
    struct Span {
        float left, right, top;
    };
    // One kind's rows in the span; each returns the y under what it drew.
    float drawSlider(Span span, const ParameterInfo& param, ViewContext& context);
    float drawStepper(Span span, const ParameterInfo& param, ViewContext& context);
    float drawMenu(Span span, const ParameterInfo& param, ViewContext& context);
    float drawToggle(Span span, const ParameterInfo& param, ViewContext& context);
    float drawColour(Span span, const ParameterInfo& param, ViewContext& context);
    float drawText(Span span, const ParameterInfo& param, ViewContext& context);

    std::string textBuffer_;
    bool editingText_ = false;
    double stepStart_ = -1;
    float stepFrom_ = 0;
};
