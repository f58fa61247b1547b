#include "tests/support/IsolatedFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace veloran::support {
namespace {

std::filesystem::path runRoot;
pid_t runProcess = 0;

// Registered with atexit before the program starts its work, so it runs after the destructors of
// the statics made meanwhile (services that save on the way out write into the folders first).
void removeFolders() {
    if (runRoot.empty() || getpid() != runProcess) return;
    std::error_code ignored;
    std::filesystem::remove_all(runRoot, ignored);
}

}  // namespace

std::filesystem::path isolateFolders(const char* prefix) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path temp = fs::temp_directory_path(error);
    if (error) temp = "/tmp";
    std::string pattern = (temp / (std::string(prefix) + "-XXXXXX")).string();
    char* root = mkdtemp(pattern.data());
    if (!root) return {};
    const fs::path base(root);
    runRoot = base;
    runProcess = getpid();
    std::atexit(removeFolders);
    // Mesa keeps its compiled shaders under the cache folder: it stays the user's, or every run
    // would compile each program again (seconds per engine start on the software renderer).
    if (!std::getenv("MESA_SHADER_CACHE_DIR")) {
        const char* cache = std::getenv("XDG_CACHE_HOME");
        std::string userCache = cache && *cache ? cache : "";
        if (userCache.empty())
            if (const passwd* user = getpwuid(getuid()); user && user->pw_dir) userCache = std::string(user->pw_dir) + "/.cache";
        if (!userCache.empty()) setenv("MESA_SHADER_CACHE_DIR", userCache.c_str(), 1);
    }
    for (const char* sub : {"home", "data", "config", "cache", "tmp", "runtime"}) fs::create_directories(base / sub, error);
    fs::permissions(base / "runtime", fs::perms::owner_all, fs::perm_options::replace, error);
    setenv("HOME", (base / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (base / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (base / "cache").c_str(), 1);
    setenv("TMPDIR", (base / "tmp").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (base / "runtime").c_str(), 1);
    setenv("VELORAN_TEST_ROOT", base.c_str(), 1);
    // The engine's catalogue previews take seconds to draw at every start with an empty cache: the
    // tests of one run share the folder the run names (written through a rename, keyed by all
    // that draws them, so any test may fill it). Removing the link gives a test a cache of its own.
    if (const char* previews = std::getenv("VELORAN_TEST_PREVIEWS"); previews && previews[0] == '/') {
        fs::create_directories(previews, error);
        fs::create_directories(base / "cache/veloran", error);
        fs::create_directory_symlink(previews, base / "cache/veloran/previews", error);
    }
    return base;
}

}  // namespace veloran::support
