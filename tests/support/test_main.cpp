// Every test run gets its own home, data, configuration and temporary folders, so no test reads
// or writes the user's files and runs never see each other's. The folders go when the run ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

std::filesystem::path runRoot;
pid_t runProcess = 0;

// Registered with atexit before any test starts, so it runs after the destructors of the statics
// that tests create (services that save on the way out write into the folders before they go).
// A child process that exits (a fork in a test) leaves the folders to the process that made them.
void removeFolders() {
    if (runRoot.empty() || getpid() != runProcess) return;
    std::error_code ignored;
    std::filesystem::remove_all(runRoot, ignored);
}

void isolateFolders() {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "veloran-test-XXXXXX").string();
    char* root = mkdtemp(pattern.data());
    if (!root) return;
    fs::path base(root);
    runRoot = base;
    runProcess = getpid();
    std::atexit(removeFolders);
    for (const char* sub : {"home", "data", "config", "tmp", "runtime"}) fs::create_directories(base / sub);
    fs::permissions(base / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    setenv("HOME", (base / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (base / "config").c_str(), 1);
    setenv("TMPDIR", (base / "tmp").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (base / "runtime").c_str(), 1);
    setenv("VELORAN_TEST_ROOT", base.c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
    isolateFolders();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
