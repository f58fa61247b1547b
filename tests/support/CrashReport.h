#pragma once
// A test program that crashes (a bad access, an abort, a bus error, an illegal instruction) prints
// where before it dies: the crashing thread's frames, those of the test program itself with their
// functions and lines (through addr2line), the others as library and offset. The signal is then
// raised again with its default action, so the run still fails as it would have.
namespace veloran::support {

void reportCrashes();

}  // namespace veloran::support
