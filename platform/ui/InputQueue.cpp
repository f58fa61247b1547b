#include "platform/ui/InputQueue.h"

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <bitset>

namespace ui {

namespace {

struct ModifierKeys {
    int left, right, bit;
};
constexpr ModifierKeys Modifiers[] = {
    {GLFW_KEY_LEFT_CONTROL, GLFW_KEY_RIGHT_CONTROL, GLFW_MOD_CONTROL},
    {GLFW_KEY_LEFT_SHIFT, GLFW_KEY_RIGHT_SHIFT, GLFW_MOD_SHIFT},
    {GLFW_KEY_LEFT_ALT, GLFW_KEY_RIGHT_ALT, GLFW_MOD_ALT},
    {GLFW_KEY_LEFT_SUPER, GLFW_KEY_RIGHT_SUPER, GLFW_MOD_SUPER},
};

bool isModifier(int key) {
    for (const ModifierKeys& m : Modifiers)
        if (key == m.left || key == m.right) return true;
    return false;
}

// Whether the key, with those modifiers held, may type a character: a printable key without Ctrl
// or Super (a text field takes no character while Ctrl is held).
bool mayType(int key, int mods) {
    if (mods & (GLFW_MOD_CONTROL | GLFW_MOD_SUPER)) return false;
    return (key >= GLFW_KEY_SPACE && key <= GLFW_KEY_GRAVE_ACCENT) || key == GLFW_KEY_WORLD_1 ||
           key == GLFW_KEY_WORLD_2 || (key >= GLFW_KEY_KP_0 && key <= GLFW_KEY_KP_EQUAL && key != GLFW_KEY_KP_ENTER);
}

void setModifiers(ImGuiIO& io, int mods) {
    io.KeyCtrl = (mods & GLFW_MOD_CONTROL) != 0;
    io.KeyShift = (mods & GLFW_MOD_SHIFT) != 0;
    io.KeyAlt = (mods & GLFW_MOD_ALT) != 0;
    io.KeySuper = (mods & GLFW_MOD_SUPER) != 0;
}

}  // namespace

int InputQueue::modifiersAfter(int key, bool down, int mods, bool otherSideDown) {
    for (const ModifierKeys& m : Modifiers)
        if (key == m.left || key == m.right) return down || otherSideDown ? mods | m.bit : mods & ~m.bit;
    return mods;
}

void InputQueue::key(int key, bool down, int mods, bool decided) {
    dropCharacters_ = false;
    Event e{Event::Kind::key, key, down, mods};
    e.decided = decided;
    events_.push_back(e);
}
void InputQueue::character(unsigned int c) {
    if (!dropCharacters_) events_.push_back({Event::Kind::character, int(c), false, 0});
}
void InputQueue::button(int button, bool down, int mods, float x, float y) {
    dropCharacters_ = false;
    events_.push_back({Event::Kind::button, button, down, mods, x, y});
}
void InputQueue::focus(bool focused, int mods) {
    dropCharacters_ = false;
    events_.push_back({Event::Kind::focus, 0, focused, mods});
}

bool InputQueue::decidesLater() const {
    for (const Event& e : events_)
        if (e.kind == Event::Kind::button || !e.decided) return true;
    return false;
}

void InputQueue::dropTaken() {
    events_.pop_front();
    while (!events_.empty() && events_.front().kind == Event::Kind::character) events_.pop_front();
}

InputQueue::Fed InputQueue::feed(ImGuiIO& io, bool holdKeys) {
    Fed fed;
    std::bitset<512> keysChanged;
    unsigned buttonsChanged = 0;
    // A key pressed this frame is seen with the modifiers held as it was pressed: a modifier
    // let go (or pressed) after it, as a chord's Ctrl released before its letter, waits for the
    // next frame.
    bool any = false, typed = false, untypingKeyChanged = false, keyPressed = false;
    while (!events_.empty()) {
        const Event& e = events_.front();
        switch (e.kind) {
        case Event::Kind::focus:
            // A change of focus has a frame of its own.
            if (any) return fed;
            io.AddFocusEvent(e.down);
            if (!e.down)
                for (bool& down : io.KeysDown) down = false;
            setModifiers(io, e.mods);
            events_.pop_front();
            return fed;
        case Event::Kind::key: {
            if (holdKeys || !e.decided) return fed;
            bool& state = io.KeysDown[e.code];
            if (state != e.down) {
                const bool typing = mayType(e.code, e.mods), modifier = isModifier(e.code);
                if (keysChanged.test(size_t(e.code)) || buttonsChanged != 0 || (typed && !typing) ||
                    (modifier && keyPressed))
                    return fed;
                state = e.down;
                keysChanged.set(size_t(e.code));
                keyPressed = keyPressed || (e.down && !modifier);
                untypingKeyChanged = untypingKeyChanged || !typing;
            }
            setModifiers(io, e.mods);
            break;
        }
        case Event::Kind::character:
            if (holdKeys || untypingKeyChanged || buttonsChanged != 0) return fed;
            io.AddInputCharacter(unsigned(e.code));
            typed = true;
            break;
        case Event::Kind::button: {
            const unsigned bit = 1u << e.code;
            if (io.MouseDown[e.code] != e.down) {
                if (buttonsChanged & bit) return fed;
                // Released away from where the last frame saw the pointer: a frame first shows
                // it there still held, so that a drag made between two slow frames is a drag.
                if (!e.down && !e.held && (io.MousePos.x != e.x || io.MousePos.y != e.y)) {
                    if (any) return fed;
                    events_.front().held = true;
                    return {true, e.x, e.y};
                }
                io.MouseDown[e.code] = e.down;
                buttonsChanged |= bit;
                fed = {true, e.x, e.y};
            }
            setModifiers(io, e.mods);
            break;
        }
        }
        any = true;
        events_.pop_front();
    }
    return fed;
}

}  // namespace ui

// Xlib last: its macros stay out of the code above.
#include <X11/Xlib.h>

extern "C" Display* glfwGetX11Display(void);

namespace ui {

int InputQueue::modifiersHeldNow(unsigned long x11Window) {
    Display* display = glfwGetX11Display();
    if (!display || !x11Window) return 0;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int state = 0;
    // The pointer's query reports the keyboard's modifiers with the buttons.
    if (!XQueryPointer(display, x11Window, &root, &child, &rootX, &rootY, &x, &y, &state)) return 0;
    int mods = 0;
    if (state & ShiftMask) mods |= GLFW_MOD_SHIFT;
    if (state & ControlMask) mods |= GLFW_MOD_CONTROL;
    if (state & Mod1Mask) mods |= GLFW_MOD_ALT;
    if (state & Mod4Mask) mods |= GLFW_MOD_SUPER;
    return mods;
}

}  // namespace ui
