#pragma once
// The design system's controls. Each is drawn where the layout's cursor stands, reads the theme
// and the enabled state from DSEnvironment while it draws, keeps no copy of the caller's value
// and writes the caller's value only on user input.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/design/Environment.h"
#include "platform/ui/Geometry.h"

// ---- Buttons ---------------------------------------------------------------------------------

enum class DSButtonVariant { primary, secondary, ghost, destructive };
enum class DSButtonSize { sm, md, lg };

// A labelled push button; runs the action once per click released over it, never when disabled.
// Returns whether it was clicked this frame.
bool DSButton(const std::string& title, DSButtonVariant variant, DSButtonSize size,
              const std::optional<std::string>& icon = std::nullopt, bool fullWidth = false,
              const std::function<void()>& action = {});

// A bare button: the label drawn by `label` at the given origin, padded 4 points on every side;
// the whole padded rectangle takes clicks; drawn at 60% opacity while pressed. `shown` is what the
// control table records it showing (a symbol's name for an icon).
bool DSPlainHitAreaButton(const std::string& id, ui::Vec2 labelSize, const std::function<void(ui::Vec2 origin)>& label,
                          const std::function<void()>& action = {}, const std::string& shown = {});

// ---- Text and card ---------------------------------------------------------------------------

enum class DSTextStyle { h1, h2, h3, h4, bodyLarge, body, caption };
Font DSTextFont(DSTextStyle style, const TypographyTokens& typography);
void DSText(const std::string& text, DSTextStyle style, const std::optional<Color>& color = std::nullopt);

// Frames the content as a card as wide as the container offers.
void DSCard(const std::function<void()>& content);

enum class DSIconButtonVariant { standard, accent, destructive };
enum class DSIconButtonSize { sm, md, lg };
bool DSIconButton(const std::string& icon, DSIconButtonVariant variant, DSIconButtonSize size, bool isActive,
                  const std::optional<std::string>& tooltip, const std::function<void()>& action = {});

// ---- Bindings --------------------------------------------------------------------------------

// A value that belongs to the caller: the control reads it to draw and writes it only on user
// input. Pass a variable (it binds itself) or a getter and setter; the identity keeps the
// control's own state apart from other controls' across frames.
template <class T>
class DSBinding {
public:
    DSBinding(T& value)
        : get_([&value] { return value; }), set_([&value](const T& next) { value = next; }), identity_(&value) {}
    DSBinding(std::function<T()> get, std::function<void(const T&)> set, const void* identity)
        : get_(std::move(get)), set_(std::move(set)), identity_(identity) {}

    T get() const { return get_(); }
    void set(const T& value) const { set_(value); }
    const void* identity() const { return identity_; }

private:
    std::function<T()> get_;
    std::function<void(const T&)> set_;
    const void* identity_;
};

// ---- Slider ----------------------------------------------------------------------------------

struct DSSliderMath {
    // The value a pointer at x over a track W wide gives: none when W is not a positive finite
    // width or x is not a number (the drag is ignored).
    static std::optional<float> valueAt(double x, double width, float lower, float upper, std::optional<float> step);
    // Where a value sits along the track, 0..1 for values inside the range (not clamped).
    static double fraction(float value, float lower, float upper);
    // A typed value: clamped into the range, no step; none for text that is not wholly a number
    // (leading or trailing space, empty) or is not a number at all.
    static std::optional<float> typedValue(const std::string& text, float lower, float upper);
};

// Writes the value once for each change of a drag (the press, then every move of the pointer
// while held, even when the value comes out the same) and once for a confirmed typed value;
// never while the pointer rests.
void DSSlider(const DSBinding<float>& value, float lower, float upper, std::optional<float> step, const std::optional<std::string>& label,
              bool showValue, const std::string& formatString = "%.2f");

// ---- Colour picker ---------------------------------------------------------------------------

struct DSHsb {
    double hue = 0, saturation = 1, brightness = 1, alpha = 1;
};

struct DSColorMath {
    static Color fromHsb(double hue, double saturation, double brightness, double opacity);
    static DSHsb toHsb(const Color& color);
    static std::string hexString(const DSHsb& hsb);
    static std::string percentText(double alpha);
    // A drag at (x, y) over an area W × H: none when either size is not a positive finite number.
    static std::optional<std::pair<double, double>> padFractions(double x, double y, double width, double height);
    static std::optional<double> barFraction(double x, double width);
};

using DSColorChange = std::function<void(float red, float green, float blue, float opacity)>;
// Writes the colour (and then reports it) once for each change of a drag on the pad or a bar.
void DSColorPicker(const DSBinding<Color>& color, const DSColorChange& onChange = {});

// ---- Toggle ----------------------------------------------------------------------------------

enum class DSToggleStyle { switch_, checkbox };
enum class DSToggleSize { sm, md };
void DSToggle(bool& isOn, const std::optional<std::string>& label, DSToggleStyle style, DSToggleSize size);

// ---- Pins, node card and cable ---------------------------------------------------------------

enum class DSPinState { disconnected, connected, snapped, validTarget, dimmed };

// Collects the centres pins report, in the coordinate space named "dsChain": the scope's origin
// is that space's (0, 0). A later report of the same id replaces the earlier one.
class DSPinPositionScope {
public:
    explicit DSPinPositionScope(ui::Vec2 origin);
    ~DSPinPositionScope();
    DSPinPositionScope(const DSPinPositionScope&) = delete;
    DSPinPositionScope& operator=(const DSPinPositionScope&) = delete;
    const std::map<std::string, ui::Vec2>& positions() const { return positions_; }
    static void report(const std::string& pinId, ui::Vec2 screenCenter);

private:
    ui::Vec2 origin_;
    std::map<std::string, ui::Vec2> positions_;
    DSPinPositionScope* previous_;
};

// Draws a pin centred on the point and returns its square side as drawn now: pinSize + 4, and
// pinSize + 10 while snapped (a change of state eases over 0.15 s). With an id, the pin reports
// its centre to the innermost DSPinPositionScope.
float DSPin(ui::Vec2 center, DSPinState state, const std::optional<std::string>& label,
           const std::optional<std::string>& pinId);
constexpr float DSPinSize = 10.f;
// A pin's side once its state's look has settled.
float DSPinSide(DSPinState state);

enum class DSNodeType { source, effect };

struct DSNodeView {
    std::string title;
    std::optional<std::string> nodeId;
    DSNodeType nodeType = DSNodeType::effect;
    bool isSelected = false;
    bool isActive = true;
    bool isEmpty = false;
    std::vector<DSPinState> inputPins;
    std::vector<DSPinState> outputPins;
    std::optional<std::string> auxiliaryLabel;
    std::vector<Color> previewColors;
    float nodeWidth = 160;
    float nodeHeight = 110;
    float cornerRadius = 10;
    float pinSize = 10;

    // Draws the card with its top-left corner at the origin.
    void draw(ui::Vec2 origin) const;
};

struct DSCable {
    ui::Vec2 from, to;
    // The two control points of the one cubic segment.
    std::pair<ui::Vec2, ui::Vec2> controlPoints() const;
};

enum class DSCableStyle { established, dimmed, dragging };
// Draws the cable; it takes no part in hit testing.
void DSCableView(ui::Vec2 from, ui::Vec2 to, DSCableStyle style);

// ---- Picker ----------------------------------------------------------------------------------

enum class DSPickerStyle { menu, segmented };
enum class DSPickerSize { sm, md };

template <class T>
struct DSPickerOption {
    T value;
    std::string label;
    const std::string& id() const { return label; }
};

// The picker's drawing and input over option labels; `matches` says which options equal the
// selection. Returns the index of the option the user chose this frame, or -1.
int DSPickerControl(const std::vector<std::string>& labels, const std::vector<bool>& matches,
                    const std::optional<std::string>& label, DSPickerStyle style, DSPickerSize size);

template <class T>
void DSPicker(T& selection, const std::vector<DSPickerOption<T>>& options, const std::optional<std::string>& label,
              DSPickerStyle style, DSPickerSize size) {
    std::vector<std::string> labels;
    std::vector<bool> matches;
    for (const auto& option : options) {
        labels.push_back(option.label);
        matches.push_back(option.value == selection);
    }
    const int chosen = DSPickerControl(labels, matches, label, style, size);
    if (chosen >= 0 && chosen < int(options.size())) selection = options[size_t(chosen)].value;
}
