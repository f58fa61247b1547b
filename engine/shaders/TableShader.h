#pragma once
// Shader kinds made from one row of a table. A kind whose whole work is to bind its parameters to
// the uniforms of its program, on its clock, and to show the usual panel is a record whose
// `program` is a `TableKind` row, and a GLSL file: `TableShader` is the one class that every such
// kind is made of.
//
// A row names the program stem, the panel title, the clock, the input count, the uniforms in the
// order they are set, the panel when it is not the usual one, and a few drawing flags; the
// record holds the kind's number and its parameters.
//
// The uniform list: entries separated by ';', each `[uniform=]value[|conversion][?on][!fallback]`.
//   tex                 the input frame's texture as "tex" on unit 4
//   time                the kind's time (row clock) as "time"; `v_time=time` renames it
//   dimensions          the input frame's width and height (vec2) as "dimensions"
//   audio[:array][/n]   n floats (256 by default) of the current audio source's analysis as "audio",
//                       set only while there is a source; array: spectrum (default), mel, wave, or
//                       spectrumList (only when the analysis list holds n values); the buffers are
//                       zero past the analysis list, so mel/14 pads the mel bands with zeros
//   name=f:Param        1f with the float value        name=i:Param   1i with the value truncated
//   name=r:Param        1i with the parameter's integer reading (integerReading below)
//   name=n:Param        1i with intValue               name=c3:Param  3f colour   name=c4:Param 4f colour
//   name=v2:ParamX,ParamY  2f of two float values      name=k:1.5     1f constant  name=ki:2  1i constant
//   name=v3:A,B,C       3f of three float values       name=ca:Colour,Alpha  4f: a colour's red, green and
//                       blue with the float value of the second parameter as the fourth component
//   name=lows / highs   the current source's low or high band level, 1f, only while there is a source
//   name=b:Param        1i: 1 while the parameter's boolValue is on, else 0
//   name=c4o:Param      4f colour with alpha 1
//   input2              the frame of the node feeding input slot 1 as "tex2" on unit 8, bound only
//                       while that node has an allocated output (otherwise the kind has no second input)
//   input2self          the same, or the input frame's own texture while there is no second input
//   tex0                the input frame's texture as "tex" on unit 0; the input's texture is set to
//                       repeat in both directions before the pass (and stays so)
//   name=lib:Param[,Default][,+always][,+none]
//                       a picture of the shader texture library, chosen by the parameter: on unit 4
//                       when the uniform is "tex" (the picture stands in for the input), else on
//                       unit 8. At setup the parameter's options become the library's names; a
//                       value of 0 chooses none, another the name at its intValue. A new kind (value
//                       0 at setup) starts on the picture named Default. The choice is made at setup
//                       and again whenever the value changes (inspector, bridge, MIDI, a loaded
//                       document). +always: 0 stands for Default at any time (the drop-down offers it
//                       as "Default (<name>)" in place of the first name). +none: "No Texture" is
//                       option 0 and the library's names follow from 1. While no picture is chosen
//                       or found (out of range, a missing file), a neutral 1x1 grey is bound, so the
//                       sampler never reads what another node left on its unit.
// Conversions (float, v2 and v3 sends; in double precision): |rad degrees to radians, |xpi times pi,
// |1- one minus, |x<number> times the number, |+<number> plus the number, |max- the parameter's
// maximum minus its value (float sends).
// `?on` sends the entry only while audio is on: a source exists and the row's `audioSwitch` (a bool
// parameter, when the row names one) is on; `!<number>` sends that number instead while it is off
// (for an audio entry: the whole array filled with it).
// Int sends and float sends of int-kind parameters (counts) stay inside the parameter's range, so a
// document cannot ask a program for 1e9 steps: `i:` (and the float send) clamps the float value,
// NaN as the minimum (`Parameter::clampedValue`), before truncating it; `n:` clamps intValue to
// the whole numbers of the range.
//
// The panel list (when the row gives one instead of one row per listed parameter in list order):
// entries separated by ';': `Param Name` (a widget by the parameter's kind: slider with its
// oscillator, int slider, checkbox or colour picker; unlisted parameters may be named), `sub:Text`
// (a subtitle with separators), `pad:Title:ParamX,ParamY` (a 2-D pad, aspect 0.5625),
// `options:Param` (a drop-down of the parameter's option names; for a library entry's parameter
// the picture names), and a `?Switch` suffix to show the entry only while that bool parameter is on.
//
// `list:Param` is another name for `options:Param`.
//
// A kind's table row is the `program` of its record (engine/shaders/ShaderKind.h), with its
// parameters beside it. A new kind of uniform value is one more `Value` in TableShader.cpp with
// its parse and send case.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderKind.h"

class Parameter;
struct Texture;
class WaveformOscillator;

// The table row of a kind number (its record's program); nullptr when the kind has none.
const TableKind* findTableKind(int shaderType);

// The integer reading of a mode, count or flag parameter: its intValue, or, when that is 0 and its
// boolValue is off, its float value truncated towards zero.
int integerReading(const Parameter& parameter);

// A uniform of a row as the program must declare it.
enum class UniformType : uint8_t { float1, int1, vec2, vec3, vec4, sampler2D };
struct TableUniform {
    std::string name;
    UniformType type;
    int arraySize;  // 1 unless an array
};
// The uniforms of a row, in the order they are set (each name once). Throws std::invalid_argument
// naming the entry when the row's list cannot be read.
std::vector<TableUniform> tableUniforms(const TableKind& kind);
// Checks a row's uniform and panel lists against its settings; "" when they are sound, else what
// is wrong.
std::string checkTableKind(const TableKind& kind, ShaderSettings& settings);

class TableShader : public Shader {
public:
    // Takes ownership of the settings (the Shader base's) and binds the record's parameters to
    // its program's uniforms.
    TableShader(const ShaderKind& record, ShaderSettings* settings);

    int type() override { return record.id; }
    int inputCount() override { return kind.inputs; }
    std::string shaderFileName() override { return kind.stem; }
    // A private clock advances only with passes.
    bool carriesState() override { return kind.clock == ShaderClock::privateClock; }
    void setup() override;
    // Binds the canvas and the program, sets the row's uniforms in order and draws the input frame.
    void shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) override;
    // Opaque when the program writes only alpha 1 over a frame of the canvas's size; whole when the
    // row clears the canvas itself; else partial.
    Coverage canvasCoverage(const ofFbo& frame, const ofFbo& canvas) override;
    void drawSettings() override;

    // The time the next pass would send for a clock read at `globalTime`; advances the private clock.
    float advanceTime(float globalTime);
    // The library picture the row's first `lib:` entry binds; empty while none is chosen or found.
    std::shared_ptr<Texture> libraryPicture() const;
    // The output of the node feeding input slot 1 when it is allocated; empty otherwise.
    std::shared_ptr<ofFbo> secondInput();

    const ShaderKind& record;
    const TableKind& kind;  // the record's program
    ShaderSettings* typedSettings;  // the settings the base owns
    // The private clock (privateClock rows only).
    float clockTime = 0;
    float lastGlobalTime = 0;
    bool hasLastGlobalTime = false;

protected:
    // Kinds with logic of their own: run before the canvas is begun, and after the row's uniforms.
    virtual void beforeShade() {}
    virtual void setKindUniforms() {}

private:
    struct Step;
    struct PanelRow;
    void choosePicture(Step& step, bool atSetup);
    std::vector<Step> steps;
    std::vector<PanelRow> panelRows;
    std::shared_ptr<Parameter> clockParameter;
    std::shared_ptr<Parameter> audioSwitch;
    std::shared_ptr<Parameter> overlaySwitch;
    bool readsAudio = false;

public:
    ~TableShader() override;
};
