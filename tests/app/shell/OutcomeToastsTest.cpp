// Every outcome a user would otherwise have to guess is told in the editor's toast: each result of
// a screenshot (a save with its Reveal button), and a link the running instance refuses. (A
// workspace the welcome screen cannot open is in WelcomeScreenTest, a failed open of a link in
// MenusTest, the Reveal button clicked in the editor in EditorLayersTest.)
#include <gtest/gtest.h>

#include "app/client/EditorServices.h"
#include "app/client/NodeEditorViewModel.h"
#include "app/shell/AppEntry.h"
#include "platform/ui/MainQueue.h"

TEST(OutcomeToastsTest, EachScreenshotOutcomeButADismissedQuestionIsTold) {
    ui::MainQueue::shared().bindToCurrentThread();
    auto model = NodeEditorViewModel::create();
    std::vector<std::string> revealed;
    model->panels.revealFile = [&](const std::string& path) { revealed.push_back(path); };
    const auto feedback = model->panels.screenshotFeedback();
    struct Case {
        ScreenshotResult result;
        std::optional<std::string> toast;
        bool reveal;
    };
    const Case cases[] = {
        {{ScreenshotResult::Saved{"/home/a/Pictures/veloran_2026-01-02_03-04-05.png"}},
         "Screenshot saved to Pictures as veloran_2026-01-02_03-04-05.png", true},
        {{ScreenshotResult::Copied{}}, "Screenshot copied to the clipboard", false},
        {{ScreenshotResult::NoTexture{}}, "No screenshot: the node shows no picture yet", false},
        {{ScreenshotResult::WriteFailed{"Failed to finalize image"}}, "Screenshot not saved: Failed to finalize image", false},
        {{ScreenshotResult::Cancelled{}}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        model->panels.toastMessage.set(std::nullopt);
        feedback(c.result);
        EXPECT_EQ(*model->panels.toastMessage, c.toast);
        const EditorPanels::ToastAction* action = model->panels.toastAction();
        ASSERT_EQ(action != nullptr, c.reveal) << c.toast.value_or("(none)");
        if (!action) continue;
        EXPECT_EQ(action->title, "Reveal");
        model->panels.performToastAction();
        EXPECT_EQ(revealed, std::vector<std::string>{"/home/a/Pictures/veloran_2026-01-02_03-04-05.png"});
        EXPECT_FALSE(model->panels.toastMessage->has_value());
    }
    // The button belongs to its message: another message replacing it has none.
    feedback({ScreenshotResult::Saved{"/tmp/x/a.png"}});
    model->panels.showToast("Something else");
    EXPECT_EQ(model->panels.toastAction(), nullptr);
}

TEST(OutcomeToastsTest, ARefusedLinkIsToldInTheRunningWindow) {
    ui::MainQueue::shared().bindToCurrentThread();
    VeloranApp app;
    NodeEditorViewModel& model = *app.viewModel;
    EXPECT_FALSE(app.handleIncomingURL("veloran://other/abc123"));
    EXPECT_EQ(model.panels.toastMessage->value_or(""),
              "Link not opened: veloran://other/abc123 (Veloran opens veloran://strands/<name> links)");
    // A long link or one with control characters is shortened and shown on one line.
    const std::string hostile = "veloran://strands/..%2F\n" + std::string(200, 'a');
    EXPECT_FALSE(app.handleIncomingURL(hostile));
    const std::string shown = model.panels.toastMessage->value_or("");
    EXPECT_EQ(shown.find('\n'), std::string::npos);
    EXPECT_NE(shown.find("veloran://strands/..%2F?aaa"), std::string::npos) << shown;
    EXPECT_LT(shown.size(), 140u);
    // A strand link is taken, without a toast of its own.
    model.panels.toastMessage.set(std::nullopt);
    EXPECT_TRUE(app.handleIncomingURL("veloran://strands/abc123"));
    EXPECT_FALSE(model.panels.toastMessage->has_value());
}
