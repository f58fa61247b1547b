#pragma once
// Points this process's home, data, configuration, cache, temporary and runtime folders (HOME,
// XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME, TMPDIR, XDG_RUNTIME_DIR) at a fresh temporary
// folder, so that nothing a test or a benchmark runs reads or writes the user's own files. The
// folder is removed when the process that made it exits (a forked child leaves it to its parent);
// VELORAN_TEST_ROOT names it. When VELORAN_TEST_PREVIEWS names a folder (CTest gives the tests of
// one test program the same one), the catalogue previews' cache inside it is a link to that folder. Call it
// first thing in main, before any engine code runs.
#include <filesystem>

namespace veloran::support {

// The folder made; empty when none could be made (the environment is left as it was).
std::filesystem::path isolateFolders(const char* prefix);

}  // namespace veloran::support
