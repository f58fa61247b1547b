#include "platform/kit/GlTurnWait.h"

#include "platform/kit/GlTurn.h"

namespace ofkit {

GLenum waitOutsideTurn(GLsync fence, GLuint64 timeout) {
    if (!fence) return GL_WAIT_FAILED;
    // Without the flush bit the wait touches the fence alone, none of the context's state (the
    // fence was flushed in the turn), so it is safe beside another thread's drawing.
    GlTurn::Released released;
    return glClientWaitSync(fence, 0, timeout);
}

void finishOutsideTurn() {
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (!fence) {
        glFinish();
        return;
    }
    glFlush();
    waitOutsideTurn(fence, GL_TIMEOUT_IGNORED);
    glDeleteSync(fence);
}

}  // namespace ofkit
