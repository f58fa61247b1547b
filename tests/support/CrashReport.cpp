#include "tests/support/CrashReport.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/ucontext.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace veloran::support {
namespace {

constexpr int MostFrames = 64;

// Only write(2) and fixed buffers from here on: the heap may be what broke.
void put(const char* text) { (void)!::write(STDERR_FILENO, text, std::strlen(text)); }

void putNumber(uintptr_t value, int base) {
    char digits[32];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value % uintptr_t(base)];
        value /= uintptr_t(base);
    } while (value && n < int(sizeof digits));
    char text[40];
    int at = 0;
    if (base == 16) text[at++] = '0', text[at++] = 'x';
    while (n) text[at++] = digits[--n];
    text[at] = '\0';
    put(text);
}

char executable[4096];
char offsets[MostFrames][24];
char* addr2line[MostFrames + 8];

// The program's own frames, named by addr2line in a child (its output goes to stderr too).
void nameOwnFrames(const uintptr_t* own, int count) {
    if (count == 0 || executable[0] == '\0') return;
    int argc = 0;
    addr2line[argc++] = const_cast<char*>("addr2line");
    addr2line[argc++] = const_cast<char*>("-C");
    addr2line[argc++] = const_cast<char*>("-f");
    addr2line[argc++] = const_cast<char*>("-i");
    addr2line[argc++] = const_cast<char*>("-p");
    addr2line[argc++] = const_cast<char*>("-e");
    addr2line[argc++] = executable;
    for (int i = 0; i < count; ++i) {
        char digits[20];
        int n = 0;
        uintptr_t value = own[i];
        do {
            digits[n++] = "0123456789abcdef"[value % 16];
            value /= 16;
        } while (value && n < 20);
        int at = 0;
        offsets[i][at++] = '0';
        offsets[i][at++] = 'x';
        while (n) offsets[i][at++] = digits[--n];
        offsets[i][at] = '\0';
        addr2line[argc++] = offsets[i];
    }
    addr2line[argc] = nullptr;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        ::execvp("addr2line", addr2line);
        ::_exit(127);
    }
    if (child > 0) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

void onCrash(int signal, siginfo_t* info, void* context) {
    put("\n*** ");
    put(strsignal(signal));
    put(" at address ");
    putNumber(reinterpret_cast<uintptr_t>(info->si_addr), 16);
    put(" in thread ");
    putNumber(uintptr_t(::syscall(SYS_gettid)), 10);
    put("\n");
    void* frames[MostFrames];
    const int count = ::backtrace(frames, MostFrames);
    // The frames begin with this handler and the signal's trampoline; the crash is at the
    // interrupted instruction.
    int first = 0;
#if defined(__x86_64__)
    const auto crashed = uintptr_t(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
    for (int i = 0; i < count; ++i)
        if (reinterpret_cast<uintptr_t>(frames[i]) == crashed) first = i;
#else
    (void)context;
#endif
    uintptr_t own[MostFrames];
    int owned = 0;
    Dl_info self{};
    ::dladdr(reinterpret_cast<void*>(&onCrash), &self);
    for (int i = first; i < count; ++i) {
        // A return address points after its call: the call is the byte before.
        const uintptr_t pc = reinterpret_cast<uintptr_t>(frames[i]) - (i > first ? 1 : 0);
        Dl_info where{};
        put("  #");
        putNumber(uintptr_t(i - first), 10);
        put(" ");
        if (::dladdr(reinterpret_cast<void*>(pc), &where) && where.dli_fname) {
            put(where.dli_fname);
            put(" +");
            const uintptr_t offset = pc - reinterpret_cast<uintptr_t>(where.dli_fbase);
            putNumber(offset, 16);
            if (where.dli_fbase == self.dli_fbase) own[owned++] = offset;
        } else {
            putNumber(pc, 16);
        }
        put("\n");
    }
    put("  the test program's frames:\n");
    nameOwnFrames(own, owned);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

}  // namespace

void reportCrashes() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return;  // the sanitizers report crashes themselves
#endif
    const ssize_t n = ::readlink("/proc/self/exe", executable, sizeof executable - 1);
    executable[n > 0 ? n : 0] = '\0';
    // The first backtrace loads what it needs (libgcc): not in the handler.
    void* warm[2];
    ::backtrace(warm, 2);
    // A stack that overflowed still has a stack to report on.
    static char alternate[1 << 16];
    stack_t stack{};
    stack.ss_sp = alternate;
    stack.ss_size = sizeof alternate;
    ::sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = onCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) ::sigaction(signal, &action, nullptr);
}

}  // namespace veloran::support
