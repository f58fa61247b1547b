// Keys and clicks reach a real window as a user on a slow machine makes them: a tap or a chord
// whose presses and releases all arrive between two frames is seen by the next frame, modifiers
// included; keys typed faster than frames come are all seen, in order; a modifier counts for a
// click only while its key is held; a drag made between two frames starts where it was pressed
// and drops on what it was released over.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_stdlib.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/kit/ofGLRenderer.h"  // GLEW before GLFW

#include <GLFW/glfw3.h>

#include "platform/ui/Context.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/FieldFocus.h"
#include "platform/ui/Tween.h"
#include "platform/ui/Window.h"
#include "tests/support/Processes.h"

namespace {

// A window of the test's own on an X server of its own, and xdotool aimed at it.
struct KeysWindow {
    std::shared_ptr<ui::UiWindow> window;
    std::string id;

    // False (with the reason in `skip`) when there is no display or no xdotool.
    bool open(std::string& skip) {
        // Keys typed with xdotool go to this test's window only.
        veloran::test::useOwnDisplay();
        if (!veloran::test::hasTool("xdotool")) return skip = "xdotool is missing", false;
        window = ui::UiWindow::create({"keys", "Keys", 320, 200});
        if (!window) return skip = "no display", false;
        for (int i = 0; i < 3; ++i) frame();
        for (const auto& w : ui::ControlTable::shared().windows())
            if (w.id == "keys") id = std::to_string(w.x11Window);
        return !id.empty() || (skip = "the window has no X11 id", false);
    }
    // Runs xdotool's commands with the keyboard's focus on the window, then asks the server a
    // question: by its answer the server has handled the commands (sent before it) and sent this
    // process their events, so the next frame finds them all waiting.
    bool send(const std::string& commands) const {
        return std::system(("xdotool windowfocus --sync " + id + " " + commands + " >/dev/null 2>&1 && xdotool getwindowname " +
                            id + " >/dev/null 2>&1")
                               .c_str()) == 0;
    }
    std::string click() const { return "mousemove --window " + id + " 160 100 click 1"; }
    void frame() {
        glfwPollEvents();
        window->frame();
    }
    // Frames until the window asks for none: every event waiting has been seen.
    void settle() {
        glfwPollEvents();
        for (int i = 0; i < 200 && window->needsFrame(ui::UiClock::now()); ++i) frame();
    }
};

struct Modifiers {
    bool ctrl = false, shift = false, alt = false, super = false;
    bool operator==(const Modifiers&) const = default;
};

Modifiers modifiersOf(const ImGuiIO& io) { return {io.KeyCtrl, io.KeyShift, io.KeyAlt, io.KeySuper}; }

std::string describe(const Modifiers& m) {
    return std::string(m.ctrl ? "ctrl " : "") + (m.shift ? "shift " : "") + (m.alt ? "alt " : "") + (m.super ? "super" : "");
}

}  // namespace

TEST(WindowKeysTest, ATapOrChordBetweenTwoFramesIsSeenWithItsModifiers) {
    KeysWindow keys;
    std::string skip;
    if (!keys.open(skip)) GTEST_SKIP() << skip;
    int key = 0;
    struct Seen {
        bool pressed = false, ctrl = false, shift = false;
    } seen;
    keys.window->draw = [&] {
        const ImGuiIO& io = ImGui::GetIO();
        if (key && ImGui::IsKeyPressed(key, false)) seen = {true, io.KeyCtrl, io.KeyShift};
    };
    const struct {
        const char* before;  // seen by a frame of its own first
        const char* keys;
        int key;
        bool ctrl, shift;
    } cases[] = {
        {nullptr, "key --delay 0 Escape", GLFW_KEY_ESCAPE, false, false},
        {nullptr, "key --delay 0 ctrl+a", GLFW_KEY_A, true, false},
        {nullptr, "key --delay 0 ctrl+shift+s", GLFW_KEY_S, true, true},
        {nullptr, "key --delay 0 a", GLFW_KEY_A, false, false},
        // Ctrl held a frame before its letter, let go before the letter comes up: a slow frame
        // sees the letter's press and Ctrl's release at once.
        {"keydown ctrl", "keydown --delay 0 a keyup --delay 0 ctrl keyup --delay 0 a", GLFW_KEY_A, true, false},
    };
    for (const auto& c : cases) {
        key = c.key;
        seen = {};
        if (c.before) {
            ASSERT_TRUE(keys.send(c.before));
            keys.frame();
        }
        // Every press and release is waiting before the frame that reads them.
        ASSERT_TRUE(keys.send(c.keys));
        keys.frame();
        EXPECT_TRUE(seen.pressed) << c.keys;
        EXPECT_EQ(seen.ctrl, c.ctrl) << c.keys;
        EXPECT_EQ(seen.shift, c.shift) << c.keys;
        // The chord is over: once the frames have seen the rest, no key or modifier is down.
        keys.settle();
        ui::Context::Scope scope(keys.window->imgui());
        EXPECT_FALSE(ImGui::GetIO().KeyCtrl) << c.keys;
        EXPECT_FALSE(ImGui::GetIO().KeyShift) << c.keys;
        EXPECT_FALSE(ImGui::IsKeyDown(c.key)) << c.keys;
    }
}

TEST(WindowKeysTest, KeysTypedFasterThanFramesComeAreAllSeenInOrder) {
    KeysWindow keys;
    std::string skip;
    if (!keys.open(skip)) GTEST_SKIP() << skip;
    std::string text;
    int field = 0;  // a field of its own for each case, given the keys as it first shows
    bool focus = false;
    keys.window->draw = [&] {
        if (focus) ImGui::SetKeyboardFocusHere();
        focus = false;
        ImGui::PushID(field);
        ImGui::InputText("##field", &text);
        ImGui::PopID();
    };
    // xdotool's commands, all sent between two frames. A key tapped again within 20 ms of its
    // release would be taken for the server's key repeat (GLFW holds it down): 60 ms between
    // taps, 30 between a press and its release.
    const struct {
        const char* start;
        const char* keys;
        const char* typed;
    } cases[] = {
        {"hello world", "key --delay 60 BackSpace BackSpace BackSpace BackSpace BackSpace", "hello "},
        {"12", "key --delay 60 ctrl+a 4 0", "40"},
        {"abc", "key --delay 60 Left Left BackSpace x", "xbc"},
        {"", "type --delay 60 'Ab 1,2'", "Ab 1,2"},
        {"x", "key --delay 60 BackSpace type --delay 60 40", "40"},
    };
    for (const auto& c : cases) {
        text = c.start;
        ++field;
        focus = true;
        for (int i = 0; i < 3; ++i) keys.frame();
        // The caret at the end, in frames of its own.
        ASSERT_TRUE(keys.send("key End"));
        keys.settle();
        ASSERT_TRUE(keys.send(c.keys));
        keys.settle();
        EXPECT_EQ(text, c.typed) << c.keys;
    }
}

// A click that opens a text field and asks for its focus (FieldFocus), then keys at once: the
// field takes the focus a frame or two later, and the keys typed meanwhile are its own, never
// the window's shortcuts (a key monitor that takes Backspace, Space, digits and the period, as
// the editor's do), whether the keys arrive with the click or in the frames after it.
TEST(WindowKeysTest, KeysTypedAtOnceAfterAClickThatOpensAFieldAreTheFields) {
    KeysWindow keys;
    std::string skip;
    if (!keys.open(skip)) GTEST_SKIP() << skip;
    std::string text;
    int field = 0;  // a field of its own for each case
    bool open = false;
    ui::FieldFocus focus;
    keys.window->draw = [&] {
        if (!open) {
            if (ImGui::IsMouseClicked(0)) {
                open = true;
                focus.request();
            }
            return;
        }
        focus.apply();
        ImGui::PushID(field);
        ImGui::InputText("##field", &text);
        ImGui::PopID();
    };
    // The window's focus state is the app's to tell.
    ui::UiApp::shared().add(keys.window);
    const std::shared_ptr<void> added(nullptr, [&](void*) { ui::UiApp::shared().remove(keys.window); });
    std::vector<int> taken;
    const auto monitor = ui::UiApp::shared().addKeyMonitor([&](int key, int) {
        const bool shortcut = key == GLFW_KEY_BACKSPACE || key == GLFW_KEY_SPACE || key == GLFW_KEY_PERIOD ||
                              (key >= GLFW_KEY_0 && key <= GLFW_KEY_9);
        const bool takes = shortcut && !ui::keyContextOf(keys.window->id()).textInputFocused;
        if (takes) taken.push_back(key);
        return takes;
    });
    const struct {
        const char* start;
        const char* keys;
        const char* typed;
    } cases[] = {
        {"12", "key --delay 30 BackSpace", ""},  // the field takes the focus with its text selected
        {"", "key --delay 30 space", " "},
        {"", "type --delay 30 0.42", "0.42"},
        {"12", "key --delay 60 ctrl+a 4 0", "40"},
    };
    for (const bool withTheClick : {true, false}) {
        for (const auto& c : cases) {
            const std::string what = std::string(c.keys) + (withTheClick ? " with the click" : " a frame after it");
            text = c.start;
            ++field;
            open = false;
            taken.clear();
            if (withTheClick) {
                // The click and the keys all wait for the next frame.
                ASSERT_TRUE(keys.send(keys.click() + " " + c.keys));
            } else {
                // The click seen by a frame first, the keys before the field has the focus.
                ASSERT_TRUE(keys.send(keys.click()));
                keys.frame();
                keys.frame();
                ASSERT_TRUE(keys.send(c.keys));
            }
            keys.settle();
            EXPECT_TRUE(taken.empty()) << what << ": a shortcut took " << taken.size() << " keys";
            EXPECT_EQ(text, c.typed) << what;
        }
    }
}

TEST(WindowKeysTest, AModifierCountsForAClickOnlyWhileItsKeyIsHeld) {
    KeysWindow keys;
    std::string skip;
    if (!keys.open(skip)) GTEST_SKIP() << skip;
    std::vector<Modifiers> clicks;
    keys.window->draw = [&] {
        if (ImGui::IsMouseClicked(0)) clicks.push_back(modifiersOf(ImGui::GetIO()));
    };
    const struct {
        const char* before;  // the presses and releases before the click
        const char* after;   // the releases after it
        Modifiers held;      // at the click
    } cases[] = {
        {"key ctrl+c", "", {}},
        {"keydown ctrl keydown c keyup ctrl keyup c", "", {}},
        {"keydown shift keydown ctrl keyup shift keyup ctrl", "", {}},
        {"key alt+x", "", {}},
        {"keydown alt keydown shift keyup alt keyup shift", "", {}},
        {"key super+a", "", {}},
        {"keydown super keyup super", "", {}},
        {"key shift+Right", "", {}},
        {"keydown ctrl", "keyup ctrl", {.ctrl = true}},
        {"keydown shift keydown alt", "keyup alt keyup shift", {.shift = true, .alt = true}},
        {"keydown super keydown ctrl keyup ctrl", "keyup super", {.super = true}},
    };
    for (const bool betweenTwoFrames : {false, true}) {
        for (const auto& c : cases) {
            const std::string what = std::string(c.before) + " | click | " + c.after + (betweenTwoFrames ? " (between two frames)" : "");
            clicks.clear();
            if (betweenTwoFrames) {
                ASSERT_TRUE(keys.send(std::string(c.before) + " " + keys.click() + " " + c.after));
            } else {
                // Each step seen by frames of its own, as a user's hands go.
                ASSERT_TRUE(keys.send(c.before));
                keys.settle();
                ASSERT_TRUE(keys.send(keys.click()));
                keys.settle();
                if (*c.after) {
                    ASSERT_TRUE(keys.send(c.after));
                }
            }
            keys.settle();
            ASSERT_EQ(clicks.size(), 1u) << what;
            EXPECT_EQ(clicks[0], c.held) << what << ": " << describe(clicks[0]);
            ui::Context::Scope scope(keys.window->imgui());
            EXPECT_EQ(modifiersOf(ImGui::GetIO()), Modifiers{}) << what << " then nothing is held";
        }
    }
}

TEST(WindowKeysTest, ADragMadeBetweenTwoFramesIsSeenAsADragToItsEnd) {
    KeysWindow keys;
    std::string skip;
    if (!keys.open(skip)) GTEST_SKIP() << skip;
    bool dragged = false;
    ImVec2 released{-1, -1}, delta;
    keys.window->draw = [&] {
        const ImGuiIO& io = ImGui::GetIO();
        if (ImGui::IsMouseDragging(0)) {
            dragged = true;
            delta = ImGui::GetMouseDragDelta(0);
        }
        if (ImGui::IsMouseReleased(0)) released = io.MousePos;
    };
    // Press, move and release, all waiting before the frame that reads them.
    ASSERT_TRUE(keys.send("mousemove --window " + keys.id + " 40 40 mousedown 1 mousemove --window " + keys.id +
                          " 200 120 mouseup 1"));
    keys.settle();
    EXPECT_TRUE(dragged);
    EXPECT_FLOAT_EQ(delta.x, 160);
    EXPECT_FLOAT_EQ(delta.y, 80);
    EXPECT_FLOAT_EQ(released.x, 200);
    EXPECT_FLOAT_EQ(released.y, 120);
}

TEST(WindowKeysTest, ADragBetweenTwoFramesStartsWhereItWasPressedAndDropsWhereItWasReleased) {
    KeysWindow keys;
    std::string skip;
    if (!keys.open(skip)) GTEST_SKIP() << skip;
    std::optional<ImVec2> pressedAt;
    std::string dropped;
    keys.window->draw = [&] {
        if (ImGui::IsMouseClicked(0)) pressedAt = ImGui::GetIO().MousePos;
        for (const char* name : {"one", "two", "three"}) {
            // Three boxes in a row, each a drag's source and a drop's target.
            ImGui::SetCursorScreenPos(ImVec2(name[1] == 'n' ? 20.f : name[1] == 'w' ? 120.f : 220.f, 80));
            ImGui::Button(name, ImVec2(80, 40));
            if (ImGui::BeginDragDropSource()) {
                ImGui::SetDragDropPayload("box", name, std::strlen(name));
                ImGui::EndDragDropSource();
            }
            if (ImGui::BeginDragDropTarget()) {
                if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload("box"))
                    dropped = std::string(static_cast<const char*>(payload->Data), size_t(payload->DataSize)) + " on " + name;
                ImGui::EndDragDropTarget();
            }
        }
    };
    const std::string at = "mousemove --window " + keys.id + " ";
    ASSERT_TRUE(keys.send(at + "60 100"));
    keys.settle();
    // Pressed on the first box, moved over the second and released on the third, all between
    // two frames.
    ASSERT_TRUE(keys.send("mousedown 1 " + at + "90 100 " + at + "160 100 " + at + "260 100 mouseup 1"));
    keys.settle();
    ASSERT_TRUE(pressedAt);
    EXPECT_NEAR(pressedAt->x, 60, 1);
    EXPECT_EQ(dropped, "one on three");
}
