// The veloran program as users start it: its main window, the control table dump, a screenshot,
// and the engine joined when the process is asked to end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

extern char** environ;
namespace fs = std::filesystem;

TEST(VeloranProgramTest, OpensMainAt1280By800AndJoinsTheEngineOnSigterm) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
    const fs::path exe = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "app" / "veloran";
    ASSERT_TRUE(fs::exists(exe));
    const fs::path root = std::getenv("VELORAN_TEST_ROOT");
    const fs::path dump = root / "dump.json", shot = root / "main.png", log = root / "veloran.log";
    setenv("VLR_UI_DUMP", dump.c_str(), 1);
    setenv("VLR_UI_SCREENSHOT", shot.c_str(), 1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, exe.parent_path().c_str());
    char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    unsetenv("VLR_UI_DUMP");
    unsetenv("VLR_UI_SCREENSHOT");

    // The engine starts slowly on a software renderer: wait for the dump and the picture.
    bool listed = false;
    for (int i = 0; i < 600 && !(listed && fs::exists(shot)); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::ifstream in(dump);
        auto doc = nlohmann::json::parse(in, nullptr, false);
        if (doc.is_object())
            for (const auto& w : doc["windows"])
                listed = listed || (w["id"] == "main" && w["width"] == 1280 && w["height"] == 800);
    }
    EXPECT_TRUE(listed);
    EXPECT_TRUE(fs::exists(shot));
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::ifstream in(log);
    const std::string output((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(output.find("Veloran: engine stopped"), std::string::npos) << output;
}
