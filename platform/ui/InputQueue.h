#pragma once
// A window's input on its way to Dear ImGui, one frame at a time.
//
// Dear ImGui 1.86 keeps one state per key and button per frame: a key pressed and released
// between two frames, or pressed twice, would show as one press or none. So the window queues its
// key, character, button and focus events as GLFW reports them, and each frame takes them in
// order up to the first that would change a key or button a second time (a character waits for a
// frame of its own after a key that types none, as Backspace or a chord, and such a key after a
// character: a text field sees them in the order they were typed). Nothing typed or clicked is
// lost however slowly frames come; the window asks for frames while the queue holds events. A
// button's release away from where the last frame saw the pointer waits for a frame that shows
// the pointer there with the button still held: a drag whose moves and release all came between
// two frames ends over what it was dropped on, which sees it there before the release.
//
// Each event carries the modifiers held once it happened. X11 reports with a key the state
// before it, so a modifier's own press lacks its bit and its release still has it: the queue
// sets and clears the modifier's bit itself (GLFW's `modifiersAfter`). A click takes X11's state
// at the click as it stands. Main thread.
#include <deque>

struct ImGuiIO;

namespace ui {

class InputQueue {
public:
    // The GLFW modifiers held after a key event: `mods` is GLFW's state with the event (before
    // it); `otherSideDown` whether the modifier's key of the other side (left or right) is held.
    static int modifiersAfter(int key, bool down, int mods, bool otherSideDown);
    // The GLFW modifiers held now, as the X server has them (for a window that gains the focus:
    // the keys pressed before it came are held too).
    static int modifiersHeldNow(unsigned long x11Window);

    // GLFW keys (0..511), characters, buttons (0..4) with the pointer there in points, and focus
    // changes with the modifiers held then.
    void key(int key, bool down, int mods);
    void character(unsigned int c);
    void button(int button, bool down, int mods, float x, float y);
    void focus(bool focused, int mods);
    bool empty() const { return events_.empty(); }

    // Gives the events of one frame to the current context's io (before ImGui::NewFrame, with
    // io.MousePos still where the last frame saw the pointer). True with the point of the last
    // button event given (or of the release still to come), which the frame takes as the pointer's.
    struct Fed {
        bool clicked = false;
        float x = 0, y = 0;
    };
    Fed feed(ImGuiIO& io);

private:
    struct Event {
        enum class Kind { key, character, button, focus } kind;
        int code = 0;  // the key, the character, the button
        bool down = false;
        int mods = 0;
        float x = 0, y = 0;
    };
    std::deque<Event> events_;
    // The release at the queue's front has had its frame with the pointer at its point.
    bool releasePointed_ = false;
};

}  // namespace ui
