#pragma once
// A window's input on its way to Dear ImGui, one frame at a time.
//
// Dear ImGui 1.86 keeps one state per key and button per frame: a key pressed and released
// between two frames, or pressed twice, would show as one press or none. So the window queues its
// key, character, button and focus events as GLFW reports them, and each frame takes them in
// order up to the first that would change a key or button a second time (a character waits for a
// frame of its own after a key that types none, as Backspace or a chord, and such a key after a
// character: a text field sees them in the order they were typed; a modifier let go or pressed
// after a key's press waits for the next frame: the key is seen with the modifiers it came with;
// a button released where no frame saw the pointer first shows it there held, so a drag is seen
// as one). Nothing typed or clicked is
// lost however slowly frames come; the window asks for frames while the queue holds events.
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
    // `decided` false: a key press whose shortcuts are looked at once the events before it have
    // been given to frames (decide()).
    void key(int key, bool down, int mods, bool decided = true);
    void character(unsigned int c);
    // A key press that a shortcut took as it came: the characters it types, reported after it,
    // are dropped.
    void dropCharactersOfTakenKey() { dropCharacters_ = true; }
    void button(int button, bool down, int mods, float x, float y);
    void focus(bool focused, int mods);
    bool empty() const { return events_.empty(); }
    // A key pressed now waits for its shortcuts to be decided (key(..., false)): a button's event
    // not given to a frame yet (a click that may give a text field the focus), or a key waiting
    // so, comes before it.
    bool decidesLater() const;

    // Gives the events of one frame to the current context's io (before ImGui::NewFrame). True
    // with the point of the last button event given, which the frame takes as the pointer's.
    struct Fed {
        bool clicked = false;
        float x = 0, y = 0;
        bool held = false;  // a button's release: a frame has shown the pointer there held
    };
    // With `holdKeys` (a text field's focus is pending) no key or character is given yet. A key
    // press not decided is never given: it waits for decide().
    Fed feed(ImGuiIO& io, bool holdKeys = false);
    // Gives each undecided key press at the head of the queue to `take` (key, modifiers) until
    // one is not taken, which is given to the frames as any key is; a key taken leaves the queue
    // with the characters it typed.
    template <typename Take>
    void decide(Take&& take) {
        while (!events_.empty() && events_.front().kind == Event::Kind::key && !events_.front().decided) {
            Event& e = events_.front();
            if (!take(e.code, e.mods)) {
                e.decided = true;
                return;
            }
            dropTaken();
        }
    }

private:
    struct Event {
        enum class Kind { key, character, button, focus } kind;
        int code = 0;  // the key, the character, the button
        bool down = false;
        int mods = 0;
        float x = 0, y = 0;
        bool held = false;  // a button's release: a frame has shown the pointer there held
        bool decided = true;
    };
    // Drops the key at the head and the characters behind it.
    void dropTaken();
    std::deque<Event> events_;
    bool dropCharacters_ = false;
};

}  // namespace ui
