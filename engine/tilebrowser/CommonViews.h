#pragma once
// The engine's immediate-mode widgets for node settings panels. Every function draws with Dear
// ImGui and must be called between the start and the end of a frame, inside a window that the
// host has begun. Parameter widgets write straight into the parameter; ids are built from the
// parameter's paramId so that several nodes may show parameters of one name in one window.
//
// This header stays free of imgui.h: sizes are passed as const ImVec2&, which callers (who draw
// with Dear ImGui anyway) have complete.
#include <memory>
#include <string>
#include <vector>

struct ImVec2;
typedef int ImGuiSliderFlags;

class Parameter;
class WaveformOscillator;

namespace CommonViews {

// Text styles and layout.
void Title(const std::string& text, bool spacing);
void Subtitle(const std::string& text, bool spacing);
void Caption(const std::string& text, bool spacing);
void GlyphText(const std::string& text);
void Spacer(int count);
void IconImage(const std::string& imageName, float width, float height);

// Square state-coloured buttons.
bool TextButton(const std::shared_ptr<Parameter>& parameter, const std::string& label, const ImVec2& size);
bool IconButton(const std::string& id, const std::string& iconName, const ImVec2& size, const ImVec2& divisor);
bool ResetButton(const std::string& id, const std::shared_ptr<Parameter>& parameter, const ImVec2& size,
                 const ImVec2& padding);
bool ExpandButton(const std::shared_ptr<Parameter>& parameter);
bool FlipButton(const std::string& id, const std::shared_ptr<Parameter>& parameter, const ImVec2& size);
bool PlayPauseButton(const std::string& id, bool playing, const ImVec2& size, const ImVec2& padding);
bool GlyphButton(const std::string& glyph, const std::string& id);
void InvisibleIcon(const std::string& label);

// Parameter rows.
bool Slider(const std::string& id, const std::shared_ptr<Parameter>& parameter, float width);
bool IntSlider(const std::string& id, const std::shared_ptr<Parameter>& parameter, float width);
bool ParameterSlider(const std::shared_ptr<Parameter>& parameter,
                     const std::shared_ptr<WaveformOscillator>& oscillator);
bool IntParameterSlider(const std::shared_ptr<Parameter>& parameter);
bool Checkbox(const std::shared_ptr<Parameter>& parameter);
bool ParameterDropdown(const std::shared_ptr<Parameter>& parameter, const std::vector<std::string>& options,
                       bool showName);
bool LabeledDropdown(const std::shared_ptr<Parameter>& parameter, const std::vector<std::string>& options,
                     float width);
bool CompactSlider(const std::shared_ptr<Parameter>& parameter, bool sameLine, ImGuiSliderFlags flags);

// Driver buttons of an expanded row.
void MidiSelector(const std::shared_ptr<Parameter>& parameter, const ImVec2& size);
void FavoriteButton(const std::shared_ptr<Parameter>& parameter, const ImVec2& size, const ImVec2& divisor);
void OscillatorButton(const std::string& id, const std::shared_ptr<WaveformOscillator>& oscillator,
                      const std::shared_ptr<Parameter>& parameter, const ImVec2& size, const ImVec2& divisor);
void AudioDriverButton(const std::shared_ptr<Parameter>& parameter, const ImVec2& size);

// Range and time sliders; values of the time sliders are fractions 0..1 of the duration.
bool RangeSlider(const std::shared_ptr<Parameter>& low, const std::shared_ptr<Parameter>& high,
                 const std::string& text, bool highlight);
bool TimeRangeSlider(const std::shared_ptr<Parameter>& low, const std::shared_ptr<Parameter>& high,
                     bool highlight, float duration);
bool TimeSlider(const std::shared_ptr<Parameter>& parameter, float duration, float width);
// "mm:ss", or "h:mm:ss" from one hour on; fractions of a second are dropped.
std::string formatTime(float seconds);

// Colour and blend mode.
void ColorPicker(const std::shared_ptr<Parameter>& parameter);
void BlendModeCombo(const std::shared_ptr<Parameter>& mode, const std::shared_ptr<Parameter>& flip,
                    const std::shared_ptr<Parameter>& toggle, const std::shared_ptr<Parameter>& mix,
                    const std::shared_ptr<WaveformOscillator>& mixOscillator);

// 2-D pads.
void Position2D(const std::string& title, const std::string& id, const std::shared_ptr<Parameter>& x,
                const std::shared_ptr<Parameter>& y, const std::shared_ptr<WaveformOscillator>& xOscillator,
                const std::shared_ptr<WaveformOscillator>& yOscillator, float aspect);
bool AreaSelector(const std::string& id, const std::shared_ptr<Parameter>& xMin,
                  const std::shared_ptr<Parameter>& xMax, const std::shared_ptr<Parameter>& yMin,
                  const std::shared_ptr<Parameter>& yMax);

}  // namespace CommonViews
