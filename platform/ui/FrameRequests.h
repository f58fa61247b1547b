#pragma once
// Windows draw a frame only when something changed. Input to a window, the main queue's work (its
// tasks and timers, quiet timers aside) and a window coming on screen ask for frames by
// themselves; what moves on its own (a live picture, an animation, a tween) asks for its next
// frame while it is drawn, and stops asking once it rests.
//
// Called while a window draws, a request is that window's; called elsewhere, it is every
// window's, with the few frames Dear ImGui takes to settle a change (a popup's size, a hover).
// Main thread.

namespace ui {

// A frame as soon as the loop's pacing allows (at most 60 a second).
void requestFrame();
// A frame `seconds` from now (a tooltip's delay, a caret's blink), or sooner if something else
// asks.
void requestFrameAfter(double seconds);
// The layout drawn in this frame is on its way to a new place (a panel moving in, a section
// folding); the control table says so for the window, so that a test acts on controls once they
// rest.
void noteMoving();

// An animation drawn in the window being drawn (an arrow that bobs, a spinner) asks for its next
// frame `seconds` from now: none while what draws it lies under a cover, nor while its window is
// hidden or minimised (such a window draws no frames). Elsewhere, as requestFrameAfter.
void requestAnimationFrame(double seconds = 0);
// What the current ImGui window draws covers everything the window shows beneath it (a screen
// over the content): what lies beneath it moves no more. A modal popup covers what it dims.
void coverBelow();
// Whether the current ImGui window lay under a cover in the window's last frame (its animations
// and live pictures ask for no frames). A frame that uncovers it is followed by another.
bool underCover();

}  // namespace ui
