#include "tests/app/shell/WindowManagerSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace shelltest {

namespace {
// Another program on the display may destroy a window between the listing and the questions
// asked of it: that window is skipped (Xlib's own handler would end the test's process).
int ignoreVanishedWindow(Display*, XErrorEvent*) { return 0; }
}  // namespace

bool showsWindow(pid_t pid, bool close) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const auto previousHandler = XSetErrorHandler(ignoreVanishedWindow);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    bool shown = false;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count && !shown; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* value = nullptr;
        XWindowAttributes attributes{};
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &value) == Success &&
            value && items == 1 && pid_t(*reinterpret_cast<unsigned long*>(value)) == pid &&
            XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable) {
            shown = true;
        }
        if (shown && close) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = children[i];
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = long(deleteWindow);
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(display, children[i], False, NoEventMask, &event);
        }
        if (value) XFree(value);
    }
    if (children) XFree(children);
    XSync(display, False);  // errors of this scan come to our handler before it is taken back
    XCloseDisplay(display);
    XSetErrorHandler(previousHandler);
    return shown;
}

}  // namespace shelltest
