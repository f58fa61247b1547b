#pragma once
// The driver's turn (platform/kit/GlTurn.h) for the front end's OpenGL work outside a window's
// frame, which holds it already: uploads and deletions run from completions, destructors.
#include "platform/kit/GlTurn.h"

namespace ui {
using GlTurn = ofkit::GlTurn;
}
