// An animation (the tour's bobbing arrow, a spinner) asks its window for frames only while it is
// looked at: none while a screen drawn over it covers it (the welcome screen over the editor, a
// modal), and frames again once the cover is gone.
#include <gtest/gtest.h>

#include <imgui.h>

#include "platform/kit/ofGLRenderer.h"  // GLEW before GLFW

#include <GLFW/glfw3.h>

#include "platform/ui/Context.h"
#include "platform/ui/FrameRequests.h"
#include "platform/ui/MainQueue.h"
#include "platform/ui/Window.h"

namespace {

constexpr ImGuiWindowFlags Plain = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings;

TEST(AnimationFramesTest, AnAnimationUnderACoverAsksForNoFrames) {
    auto window = ui::UiWindow::create({"animation", "Animation", 320, 200});
    if (!window) GTEST_SKIP() << "no display: run under xvfb-run";
    enum class Cover { none, screen, modal } cover = Cover::none;
    window->draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(10, 10));
        ImGui::SetNextWindowSize(ImVec2(200, 100));
        ImGui::Begin("content", nullptr, Plain);
        ui::requestAnimationFrame(1.0 / 30.0);  // it moves in steps of a thirtieth
        ImGui::TextUnformatted("moving");
        if (cover == Cover::modal) ImGui::OpenPopup("modal");
        if (ImGui::BeginPopupModal("modal", nullptr, Plain)) {
            if (cover != Cover::modal) ImGui::CloseCurrentPopup();
            ImGui::TextUnformatted("a question");
            ImGui::EndPopup();
        }
        ImGui::End();
        if (cover == Cover::screen) {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(320, 200));
            ImGui::Begin("screen", nullptr, Plain);
            ui::coverBelow();
            ImGui::TextUnformatted("welcome");
            ImGui::End();
        }
    };
    const auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            glfwPollEvents();
            window->frame();
        }
    };
    // Whether a frame is due within half a second, after a few frames that settle the change.
    const auto asksForFrames = [&] {
        frames(4);
        return window->needsFrame(ui::UiClock::now() + 0.5);
    };
    EXPECT_TRUE(asksForFrames()) << "the animation in view asks for no frames";
    cover = Cover::screen;
    EXPECT_FALSE(asksForFrames()) << "the animation under a screen asks for frames";
    cover = Cover::none;
    EXPECT_TRUE(asksForFrames()) << "the animation uncovered stands still";
    cover = Cover::modal;
    EXPECT_FALSE(asksForFrames()) << "the animation under a modal asks for frames";
    cover = Cover::none;
    EXPECT_TRUE(asksForFrames()) << "the animation stands still once the modal is gone";
    window.reset();
}

}  // namespace
