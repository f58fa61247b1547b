/*
 * Renders two effects that compare a frame with an optional second picture, and lists their kinds
 * for the catalogue. The constructors look parameters up by name, so the names in the records at
 * the end have to agree with those strings. Each shade binds the canvas and then the program,
 * sends the uniforms, draws the input frame so that the program runs over it, and unbinds in
 * reverse order. The mask kind also refreshes its metric choices and the visibility of its
 * parameters on each pass, and its settings panel reads those choices back.
 */
#include "engine/shaders/effects/MatchShaders.h"

#include <algorithm>
#include <span>

#include <imgui.h>

#include "engine/model/Constants.h"
#include "engine/model/Parameter.h"
#include "engine/shaders/KindSupport.h"
#include "engine/shaders/ShaderKind.h"
#include "engine/tilebrowser/CommonViews.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofTexture.h"

namespace {

// Integer form of a bool parameter, because the programs receive their switches through
// setUniform1i.
int flag(const Parameter& p) { return p.boolValue.load() ? 1 : 0; }

// Copies a fixed name table into the vector that the dropdowns and setOptions are given.
std::vector<std::string> names(std::span<const std::string> list) { return {list.begin(), list.end()}; }

}  // namespace

// ---- Match Blend ---------------------------------------------------------------------------------

MatchBlendShader::MatchBlendShader(ShaderSettings* settings)
    : Shader(settings),
      metric(requiredParameter(settings, "Metric")),
      threshold(requiredParameter(settings, "Threshold")),
      smoothness(requiredParameter(settings, "Smoothness")),
      strength(requiredParameter(settings, "Strength")),
      invert(requiredParameter(settings, "Invert")),
      swap(requiredParameter(settings, "Swap")),
      showMask(requiredParameter(settings, "Show Mask")) {}

void MatchBlendShader::setup() { shader.load(shaderPath()); }

// A null frame or canvas ends the pass before anything is bound, so the begin and end calls stay
// paired.
void MatchBlendShader::shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) {
    if (!frame || !canvas) return;
    canvas->begin();
    shader.begin();
    clearOpaqueThenTransparent();
    // A second input whose node has no picture yet counts as none: B is then A.
    const auto second = drawableInputFrame(1);
    // Both are references into frames, not copies. `second` has to stay in scope until the
    // uniforms are set, since it holds the frame that `b` may refer to.
    const ofTexture& a = frame->getTexture();
    const ofTexture& b = second ? second->getTexture() : a;
    const bool swapped = swap->boolValue.load();
    // Swapping changes only which texture goes to which sampler. With no usable second input `a`
    // and `b` are the same texture, so the switch then has no effect.
    shader.setUniformTexture("tex", swapped ? b : a, 4);
    shader.setUniformTexture("tex2", swapped ? a : b, 5);
    shader.setUniform1i("metric", metric->intValue.load());
    shader.setUniform1f("threshold", threshold->value.load());
    shader.setUniform1f("smoothness", smoothness->value.load());
    shader.setUniform1f("strength", strength->value.load());
    shader.setUniform1i("invert", flag(*invert));
    shader.setUniform1i("showMask", flag(*showMask));
    shader.setUniform1f("time", globalTimeValue());
    // The size sent is that of the input frame, not of the canvas.
    shader.setUniform2f("dimensions", frame->getWidth(), frame->getHeight());
    // This draw supplies the area the program runs over, so every uniform has to be set before it.
    frame->draw(0, 0);
    shader.end();
    canvas->end();
}

void MatchBlendShader::drawSettings() {
    // The list comes from the shared name table, not from the choices written in the record below.
    CommonViews::ParameterDropdown(metric, names(MatchMetricNames), true);
    for (const auto& p : {threshold, smoothness, strength})
        CommonViews::ParameterSlider(p, tableOscillatorOf(shaderSettings.get(), p));
    for (const auto& p : {invert, swap, showMask}) CommonViews::Checkbox(p);
}

// ---- Mask ----------------------------------------------------------------------------------------

MaskEngineShader::MaskEngineShader(ShaderSettings* settings)
    : Shader(settings),
      sourceMode(requiredParameter(settings, "Source Mode")),
      outputMode(requiredParameter(settings, "Output Mode")),
      metric(requiredParameter(settings, "Metric")),
      upper(requiredParameter(settings, "Upper")),
      lower(requiredParameter(settings, "Lower")),
      color(requiredParameter(settings, "Color")),
      tolerance(requiredParameter(settings, "Tolerance")),
      threshold(requiredParameter(settings, "Threshold")),
      softness(requiredParameter(settings, "Softness")),
      strength(requiredParameter(settings, "Strength")),
      invert(requiredParameter(settings, "Invert")),
      swap(requiredParameter(settings, "Swap")),
      showMask(requiredParameter(settings, "Show Mask")),
      matchedSource(requiredParameter(settings, "Matched Source")),
      unmatchedSource(requiredParameter(settings, "Unmatched Source")) {}

void MaskEngineShader::setup() { shader.load(shaderPath()); }

// Mode 0 takes the luma list and mode 1 the colour key list, while any other value falls through
// to the match list. For s = 2 and o = 1 the node keeps Threshold and Swap but loses Upper, Lower,
// Color, Tolerance and both source choices. Metric, Softness, Strength, Invert and Show Mask have
// no rule, so their flags are left as they are.
void MaskEngineShader::updatePresentation(int s, int o) {
    const std::span<const std::string> choices = s == 0   ? std::span<const std::string>(LumaMetricNames)
                                                 : s == 1 ? std::span<const std::string>(ColorKeyMetricNames)
                                                          : std::span<const std::string>(MaskMatchMetricNames);
    metric->setOptions(names(choices));
    // Which parameters the node card leaves out, by mode.
    const struct {
        // Points at the member rather than copying the shared pointer. The table lives only for
        // this call, so the pointers can't outlast the shader.
        const std::shared_ptr<Parameter>* parameter;
        // Source Mode is hidden in every mode, as the preset buttons in drawSettings set it. The
        // two source choices depend on the output mode alone.
        bool hidden;
    } rules[] = {
        {&sourceMode, true},          {&upper, s != 0},     {&lower, s != 0},
        {&color, s != 1},             {&tolerance, s != 1}, {&threshold, s != 2},
        {&swap, s != 2},              {&matchedSource, o != 0}, {&unmatchedSource, o != 0},
    };
    // Writes true and false alike, so a parameter hidden by an earlier mode comes back as soon as
    // its own mode is chosen.
    for (const auto& rule : rules) (*rule.parameter)->hiddenFromNode = rule.hidden;
}

void MaskEngineShader::shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) {
    if (!frame || !canvas) return;
    // Both modes are read once, so the presentation and the uniforms of this pass agree even if a
    // parameter changes meanwhile.
    const int s = sourceMode->intValue.load(), o = outputMode->intValue.load();
    updatePresentation(s, o);
    canvas->begin();
    shader.begin();
    clearOpaqueThenTransparent();
    const auto second = drawableInputFrame(1);
    const ofTexture& a = frame->getTexture();
    shader.setUniformTexture("tex", a, 4);
    // Without a usable second input the frame is bound to both samplers, so "tex2" doesn't keep a
    // texture from an earlier draw.
    shader.setUniformTexture("tex2", second ? second->getTexture() : a, 5);
    shader.setUniform1i("sourceMode", s);
    shader.setUniform1i("outputMode", o);
    shader.setUniform1i("metric", metric->intValue.load());
    // The values of all source modes are sent whichever is active, so a change of mode needs no
    // extra step here.
    shader.setUniform1f("lower", lower->value.load());
    shader.setUniform1f("upper", upper->value.load());
    shader.setUniform1f("tolerance", tolerance->value.load());
    shader.setUniform1f("threshold", threshold->value.load());
    shader.setUniform1f("softness", softness->value.load());
    shader.setUniform1f("strength", strength->value.load());
    shader.setUniform1i("invert", flag(*invert));
    // Unlike Match Blend, the textures keep their samplers and the exchange is left to the program
    // through this flag.
    shader.setUniform1i("swapInputs", flag(*swap));
    shader.setUniform1i("showMask", flag(*showMask));
    shader.setUniform1i("matchedSource", matchedSource->intValue.load());
    shader.setUniform1i("unmatchedSource", unmatchedSource->intValue.load());
    const auto c = color->getColor();
    // Only the three colour channels are taken from the parameter. The alpha sent is fixed at 1.
    shader.setUniform4f("keyColor", c[0], c[1], c[2], 1.0f);
    shader.setUniform1f("time", globalTimeValue());
    shader.setUniform2f("dimensions", frame->getWidth(), frame->getHeight());
    frame->draw(0, 0);
    shader.end();
    canvas->end();
}

void MaskEngineShader::drawSettings() {
    // Read before the buttons are drawn. On the frame of a click the mode rows further down
    // therefore still belong to the old mode, and the new ones appear at the next draw.
    const int s = sourceMode->intValue.load();
    CommonViews::Title("Preset", true);
    const ImGuiStyle& style = ImGui::GetStyle();
    // Three equal buttons share the row with the two gaps between them: 320 wide with a spacing of
    // 10 gives (320 - 20) / 3 = 100 each.
    const float buttonWidth = (ImGui::GetContentRegionAvail().x - 2 * style.ItemSpacing.x) / 3;
    for (size_t i = 0; i < MaskSourceModeNames.size(); ++i) {
        if (i > 0) ImGui::SameLine();
        if (CommonViews::TextButton(sourceMode, MaskSourceModeNames[i], ImVec2(buttonWidth, 30))) {
            const int mode = static_cast<int>(i);
            // The float and integer readings are set together. The shade reads the integer one, so
            // setting only the float would leave the mode unchanged there.
            sourceMode->setValue(static_cast<float>(mode));
            sourceMode->setIntValue(mode);
            // A preset also picks its output: the third one starts in output mode 1 (Blend), the
            // first two in mode 0 (Mask).
            outputMode->setValue(mode == 2 ? 1.0f : 0.0f);
            outputMode->setIntValue(mode == 2 ? 1 : 0);
            // The metric index counts within the list of the current mode, so an index kept from
            // the old list would select an unrelated entry. All three readings return to the first
            // entry.
            metric->setValue(0.0f);
            metric->setIntValue(0);
            metric->setBoolValue(false);
        }
    }
    CommonViews::ParameterDropdown(outputMode, names(MaskOutputModeNames), true);
    // These options are the ones the last updatePresentation stored. After a preset click the list
    // follows at the next shade.
    CommonViews::ParameterDropdown(metric, metric->getOptions(), true);
    // One row for each source mode, in the order of the mode numbers. The rows show the same
    // parameters that updatePresentation leaves visible on the node for that mode.
    const std::shared_ptr<Parameter> byMode[3][2] = {{lower, upper}, {color, tolerance}, {threshold, swap}};
    // The clamp keeps an out-of-range mode inside the table: -1 shows the first row and 5 the
    // last.
    for (const auto& p : byMode[std::clamp(s, 0, 2)]) {
        // The widget follows the parameter's type, so a row may mix kinds, as the third does with
        // a slider and a checkbox.
        if (p->type == ParameterType::color)
            CommonViews::ColorPicker(p);
        else if (p->type == ParameterType::bool_)
            CommonViews::Checkbox(p);
        else
            CommonViews::ParameterSlider(p, tableOscillatorOf(shaderSettings.get(), p));
    }
    for (const auto& p : {softness, strength}) CommonViews::ParameterSlider(p, tableOscillatorOf(shaderSettings.get(), p));
    for (const auto& p : {invert, showMask}) CommonViews::Checkbox(p);
    // Read again here, after the buttons and the dropdown, so a change of output made in this draw
    // shows or hides the two source rows at once.
    if (outputMode->intValue.load() == 0) {
        CommonViews::ParameterDropdown(matchedSource, names(MaskSourceNames), true);
        CommonViews::ParameterDropdown(unmatchedSource, names(MaskSourceNames), true);
    }
}

// ---- The records ----------------------------------------------------------------------------------

std::span<const ShaderKind> matchKinds() {
    using enum ParameterType;
    // Built on the first call and kept for the life of the program, which keeps the returned span
    // valid. The ids repeat what type() answers in each class. The order of each choice list gives
    // the integer sent to the program, so reordering one changes the meaning of stored values:
    // "Unmatched Source" starts at 2, the third entry, "Transparent".
    static const std::vector<ShaderKind> kinds = {
        {.id = 181, .name = "Match Blend", .className = "MatchBlend", .listings = {{ShaderCategory_Mask, 5}},
         .parameters = {P("Metric", int_, 0, 0, 3).choices({"RGB Distance", "Luminance", "Hue", "Saturation"}),
                        P("Threshold", 0.25, 0, 1).osc(), P("Smoothness", 0.5, 0, 1).osc(), P("Strength", 1, 0, 1).osc(),
                        P("Invert", bool_, 0, 0, 1), P("Swap", bool_, 0, 0, 1), P("Show Mask", bool_, 0, 0, 1)},
         .classes = classesOf<MatchBlendShader>(), .reducible = true},
        {.id = 182, .name = "Mask", .className = "MaskEngine", .listings = {{ShaderCategory_Mask, 6}},
         .parameters = {P("Source Mode", int_, 0, 0, 2).choices({"Luma", "Color Key", "Match Blend"}),
                        P("Output Mode", int_, 0, 0, 1).choices({"Mask", "Blend"}),
                        P("Metric", int_, 0, 0, 4).choices({"RGB Distance", "Luminance", "Hue", "Saturation"}),
                        P("Upper", 1, 0, 1).osc(), P("Lower", 0.5, 0, 1).osc(), P("Color", color, 0, 0, 1),
                        P("Tolerance", 0.1, 0, 1).osc(), P("Threshold", 0.25, 0, 1).osc(), P("Softness", 0, 0, 1).osc(),
                        P("Strength", 1, 0, 1).osc(), P("Invert", bool_, 0, 0, 1), P("Swap", bool_, 0, 0, 1),
                        P("Show Mask", bool_, 0, 0, 1),
                        P("Matched Source", int_, 0, 0, 2).choices({"Input A", "Input B", "Transparent"}),
                        P("Unmatched Source", int_, 2, 0, 2).choices({"Input A", "Input B", "Transparent"})},
         .classes = classesOf<MaskEngineShader>(), .reducible = true},
    };
    return kinds;
}
