#pragma once
// The desktop's named colours that views use beside the theme's tokens where a colour names a
// meaning of its own (an audio band, a kind of node, an open port): one value for each appearance.
#include "app/design/Theme.h"

enum class SystemColor { red, orange, yellow, green, mint, teal, cyan, blue, indigo, purple, pink, brown, gray };

Color systemColor(SystemColor color, ColorScheme scheme);
