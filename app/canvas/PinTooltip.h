#pragma once
// A small bubble for a connected pin: the name of the node at the cable's other end and a
// scissors button ("Break connection") that calls `onBreak` once per press. It draws no background
// of its own and places itself nowhere: its owner does both, and removes the cable. Main thread.
#include <functional>
#include <string>

#include "platform/ui/Geometry.h"

class ThemeManager;

// Draws the bubble at the cursor (padded 10 left and right, 6 top and bottom) in the theme's
// colours; returns its size.
ui::Vec2 PinTooltipView(const ThemeManager& theme, const std::string& connectedNodeName,
                        const std::function<void()>& onBreak);
