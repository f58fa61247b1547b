#pragma once
// What the benchmarks that start processes share: this program's path, a child started with its
// output thrown away (and a result descriptor), and the resident memory of a process.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace veloran::bench {

// Where a child started with a result descriptor writes its result (its log goes to stdout).
inline constexpr int ResultDescriptor = 3;

// The resident memory of a process (this one by default) in kB; -1 when it cannot be read.
inline long residentKilobytes(const std::string& process = "self") {
    std::ifstream status("/proc/" + process + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

inline std::string thisProgram() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

inline long long nanosecondsOf(std::chrono::steady_clock::time_point at) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

// Spawns the program in its own folder with its output thrown away (and the result descriptor on
// `result` when it is not -1) and the extra environment; the steady time just before, through
// `start`. -1 when it could not be started.
inline pid_t spawnQuiet(const std::string& program, const std::vector<std::string>& args, int result,
                        const std::map<std::string, std::string>& extra, std::chrono::steady_clock::time_point* start) {
    std::vector<std::string> flat;
    for (char** e = environ; *e; ++e) flat.emplace_back(*e);
    for (const auto& [key, value] : extra) flat.push_back(key + "=" + value);
    std::vector<char*> envp, argv;
    for (auto& s : flat) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, std::filesystem::path(program).parent_path().c_str());
    if (result >= 0) posix_spawn_file_actions_adddup2(&actions, result, ResultDescriptor);
    pid_t child = 0;
    *start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? child : -1;
}

// Runs this program with the arguments to its end and reads what it wrote to the result
// descriptor into `text`; the steady time just before the start through `start`. True when it
// exited with status 0.
inline bool runChildForResult(const std::vector<std::string>& args, std::string* text,
                              std::chrono::steady_clock::time_point* start) {
    int out[2];
    if (pipe(out) != 0) return false;
    const pid_t child = spawnQuiet(thisProgram(), args, out[1], {}, start);
    close(out[1]);
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text->append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    return child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace veloran::bench
