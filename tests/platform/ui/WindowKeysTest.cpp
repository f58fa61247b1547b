// Keys reach a real window as a user on a slow machine types them: a tap or a chord whose presses
// and releases all arrive between two frames is seen by the next frame, modifiers included.
#include <gtest/gtest.h>

#include <imgui.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "platform/kit/ofGLRenderer.h"  // GLEW before GLFW

#include <GLFW/glfw3.h>

#include "platform/ui/Context.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Window.h"
#include "tests/support/Processes.h"

namespace {

struct Seen {
    bool pressed = false, ctrl = false, shift = false;
};

}  // namespace

TEST(WindowKeysTest, ATapOrChordBetweenTwoFramesIsSeenWithItsModifiers) {
    // Keys typed with xdotool go to this test's window only.
    veloran::test::useOwnDisplay();
    if (!veloran::test::hasTool("xdotool")) GTEST_SKIP() << "xdotool is missing";
    auto window = ui::UiWindow::create({"keys", "Keys", 320, 200});
    if (!window) GTEST_SKIP() << "no display";
    int key = 0;
    Seen seen;
    window->draw = [&] {
        const ImGuiIO& io = ImGui::GetIO();
        if (key && ImGui::IsKeyPressed(key, false)) seen = {true, io.KeyCtrl, io.KeyShift};
    };
    for (int i = 0; i < 3; ++i) {
        glfwPollEvents();
        window->frame();
    }
    unsigned long x11 = 0;
    for (const auto& w : ui::ControlTable::shared().windows())
        if (w.id == "keys") x11 = w.x11Window;
    ASSERT_NE(x11, 0u);

    const struct {
        const char* keys;
        int key;
        bool ctrl, shift;
    } cases[] = {
        {"Escape", GLFW_KEY_ESCAPE, false, false},
        {"ctrl+a", GLFW_KEY_A, true, false},
        {"ctrl+shift+s", GLFW_KEY_S, true, true},
        {"a", GLFW_KEY_A, false, false},
    };
    for (const auto& c : cases) {
        key = c.key;
        seen = {};
        const std::string id = std::to_string(x11);
        ASSERT_EQ(std::system(("xdotool windowfocus --sync " + id + " key --delay 0 " + c.keys + " >/dev/null 2>&1").c_str()), 0);
        // Every press and release is in the queue before the frame that reads them.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        glfwPollEvents();
        window->frame();
        EXPECT_TRUE(seen.pressed) << c.keys;
        EXPECT_EQ(seen.ctrl, c.ctrl) << c.keys;
        EXPECT_EQ(seen.shift, c.shift) << c.keys;
        // The chord is over: the next frame holds no key or modifier down.
        glfwPollEvents();
        window->frame();
        ui::Context::Scope scope(window->imgui());
        EXPECT_FALSE(ImGui::GetIO().KeyCtrl) << c.keys;
        EXPECT_FALSE(ImGui::GetIO().KeyShift) << c.keys;
        EXPECT_FALSE(ImGui::IsKeyDown(c.key)) << c.keys;
    }
}
