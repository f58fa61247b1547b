#pragma once
// A process's peak resident memory (VmHWM) and its reset to what the process holds now (Linux's
// /proc/<pid>/clear_refs), so that a test measures the peak of one step: of its own, or of a
// program it runs.
#include <sys/types.h>

namespace veloran::test {

// Kilobytes; -1 when it cannot be read. pid 0: this process.
long peakResidentKb(pid_t pid = 0);
// False when the kernel does not let it be reset.
bool resetPeakResident(pid_t pid = 0);

}  // namespace veloran::test
