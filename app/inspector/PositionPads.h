#pragma once
// Two parameters that place something on the picture, shown as one pad: the pad surface (a node's
// live picture behind a handle the user drags), the pad that stands in the list for an X/Y pair
// ("Orb X"/"Orb Y", "X Position"/"Y Position", "X"/"Y"), the pad above the list for a node's "X"
// and "Y", and the line under a pad for each axis: its value and its modulation toggles.
//
// An axis whose range is not a positive finite width cannot be mapped: its handle stands in the
// middle and a drag sends nothing for it.
#include <optional>
#include <string>

#include "app/client/Mirrors.h"
#include "app/inspector/InspectorKit.h"
#include "app/inspector/InspectorRules.h"
#include "app/inspector/ModulationPanels.h"

namespace inspector {

// The pad surface across the room at the cursor, 16:9: draws the handle at (x, y) (0..1 from the
// top-left corner) over the node's picture (dimmed) or the theme's surface, and while the user
// drags on it writes x, then y, each kept within 0..1. Returns whether it wrote.
bool positionPadView(const std::string& id, float& x, float& y, const std::optional<std::string>& connectableId,
                     const InspectorContext& c);

// The line under a pad for one axis: "X: 0.50", and the parameter's modulation toggles with the
// panels they open (one panel at a time).
class PositionAxisReactivityRow {
public:
    PositionAxisReactivityRow(std::string label, const ParameterInfo& p, EditorGraph& graph);
    void draw(float value, const ParameterInfo& p, InspectorContext& c);
    const std::string& label() const { return label_; }
    Modulation modulation;

private:
    std::string label_;
};

// The pad in the list for a pair: it keeps its own two values from when it was made (it does not
// follow the engine) and sends each value the user's drag changes.
class PositionPadControl {
public:
    PositionPadControl(const ParameterInfo& x, const ParameterInfo& y, EditorGraph& graph);
    void draw(const ParameterInfo& x, const ParameterInfo& y, const std::optional<std::string>& connectableId,
              InspectorContext& c);
    // What a drag to the pad position (u, v) does.
    void dragTo(float u, float v, const ParameterInfo& x, const ParameterInfo& y, InspectorContext& c);
    PadPoint padPoint(const ParameterInfo& x, const ParameterInfo& y) const;

    float xValue, yValue;
    PositionAxisReactivityRow xAxis, yAxis;

private:
    EditLine xLine_, yLine_;
};

// The pad above the list for a node's "X" and "Y": it follows the values the engine reads (without
// sending them back) and sends each value the user's drag changes.
class ParameterPositionPadView {
public:
    ParameterPositionPadView(const ParameterInfo& x, const ParameterInfo& y, EditorGraph& graph);
    void draw(const ParameterInfo& x, const ParameterInfo& y, const std::string& connectableId, InspectorContext& c);
    void dragTo(float u, float v, const ParameterInfo& x, const ParameterInfo& y, InspectorContext& c);

    // The handle's position; the values the axis lines show.
    float padX, padY;
    float xShown, yShown;
    PositionAxisReactivityRow xAxis, yAxis;

private:
    void followEngine(const ParameterInfo& x, const ParameterInfo& y);
    float seenX_, seenY_;
    EditLine xLine_, yLine_;
};

}  // namespace inspector
