/*
 * Both calls go through text files under /proc: one scans status for its VmHWM line, the other
 * writes to clear_refs.
 */
#include "tests/support/PeakMemory.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace veloran::test {

namespace {

std::string procFile(pid_t pid, const char* name) {
    return "/proc/" + (pid == 0 ? std::string("self") : std::to_string(pid)) + "/" + name;
}

}  // namespace

long peakResidentKb(pid_t pid) {
    std::ifstream status(procFile(pid, "status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

bool resetPeakResident(pid_t pid) {
    std::ofstream clear(procFile(pid, "clear_refs"));
    clear << "5";
    // The write sits in the stream's buffer until here; without the flush a kernel refusal would
    // not show in the result.
    clear.flush();
    return bool(clear);
}

}  // namespace veloran::test
