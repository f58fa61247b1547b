#pragma once
// Names the calling thread as tools show it (top -H, /proc/<pid>/task/<tid>/comm): at most 15
// characters, longer names cut. The program's long-lived threads carry names starting "vlr-" so
// that what each costs can be read apart from the GL driver's own threads.
namespace ofkit {
void nameThisThread(const char* name);
}
