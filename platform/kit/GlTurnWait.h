#pragma once
// Waiting for the GPU with the driver's turn (platform/kit/GlTurn.h) handed over: a thread that
// waits until the rasterizer is done with its commands lets the other threads draw meanwhile, and
// a window's frame have the turn, however long a draw takes (Mesa's software renderer may spend
// seconds on one program's frame, and cannot be interrupted). Only the wait is made without the
// turn: the commands, the fence and its flush are issued in it. Nothing changes for a thread that
// holds no turn.
#include "platform/kit/ofGLUtils.h"

namespace ofkit {

// Waits for a fence this context placed and flushed, at most `timeout` nanoseconds
// (GL_TIMEOUT_IGNORED: until it signals); glClientWaitSync's answer.
GLenum waitOutsideTurn(GLsync fence, GLuint64 timeout);
// Places a fence after everything this context issued, flushes it and waits for it: glFinish
// without the turn.
void finishOutsideTurn();

}  // namespace ofkit
