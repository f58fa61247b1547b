#pragma once
// What a window's back buffer holds when a frame begins: the frame drawn that many frames before
// (GLX_EXT_buffer_age), 0 when nothing is known. Mesa's software rasterizer (llvmpipe, softpipe,
// presenting through DRI's software path) reports 0 but shows a frame by copying its back buffer
// out, which keeps it: there the frame drawn last, 1, once a frame was shown. The window's
// context must be current.
struct GLFWwindow;

namespace ui {

int backBufferAge(GLFWwindow* window);

}  // namespace ui
