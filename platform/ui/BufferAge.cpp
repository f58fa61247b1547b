#include "platform/ui/BufferAge.h"

#include "platform/kit/ofGLRenderer.h"  // GLEW before GL's headers

#include <GL/glx.h>

#include <cstring>

// GLFW's X11 and GLX access (declared here: its glfw3native.h also wants the XRandR headers).
extern "C" Display* glfwGetX11Display();
extern "C" GLXWindow glfwGetGLXWindow(GLFWwindow* window);

#ifndef GLX_BACK_BUFFER_AGE_EXT
#define GLX_BACK_BUFFER_AGE_EXT 0x20F4
#endif

namespace ui {

namespace {

bool hasExtension(const char* list, const char* name) {
    const size_t length = std::strlen(name);
    for (const char* at = list; at && (at = std::strstr(at, name)); at += length)
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
    return false;
}

}  // namespace

int backBufferAge(GLFWwindow* window) {
    Display* display = glfwGetX11Display();
    const GLXWindow drawable = glfwGetGLXWindow(window);
    if (!display || !drawable) return 0;
    // Asked once: the display and its driver stay for the process.
    static const bool reports = hasExtension(glXQueryExtensionsString(display, DefaultScreen(display)),
                                             "GLX_EXT_buffer_age");
    static const bool copies = [] {
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        return renderer && (std::strncmp(renderer, "llvmpipe", 8) == 0 || std::strncmp(renderer, "softpipe", 8) == 0);
    }();
    unsigned int age = 0;
    if (reports) glXQueryDrawable(display, drawable, GLX_BACK_BUFFER_AGE_EXT, &age);
    if (age == 0 && copies) age = 1;
    return int(age);
}

}  // namespace ui
