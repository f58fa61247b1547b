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
// the whole padded rectangle takes clicks; drawn at 60% opacity while pressed.
bool DSPlainHitAreaButton(const std::string& id, ui::Vec2 labelSize, const std::function<void(ui::Vec2 origin)>& label,
                          const std::function<void()>& action = {});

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

void DSSlider(float& value, float lower, float upper, std::optional<float> step, const std::optional<std::string>& label,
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
void DSColorPicker(Color& color, const DSColorChange& onChange = {});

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

// Draws a pin centred on the point; its square side is pinSize + 4 (pinSize + 10 while snapped).
void DSPin(ui::Vec2 center, DSPinState state, const std::optional<std::string>& label,
           const std::optional<std::string>& pinId);
constexpr float DSPinSize = 10.f;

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
