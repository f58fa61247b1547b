# Sorts the report files of the AddressSanitizer run (written with log_path, each frame ending in
# its module as "{module}": scripts/asan-env.sh sets both) into the reports of our code, which it
# prints, and the leaks allocated inside the libraries named in the suppressions file, which it
# counts.
#
#   awk -f scripts/lsan-reports.awk scripts/lsan-suppressions.txt <report files...>
#
# Exits 1 when it printed a report. The suppressions file holds lines "leak:<text>" (a module). A
# leak (each "Direct leak" or "Indirect leak" of a LeakSanitizer report) is a library's own when the
# first frame of its allocation's stack past the allocator and the C and C++ run-times (the
# sanitizer's, libc's, libstdc++'s, libgcc's) lies in such a module: allocated inside the library.
# LeakSanitizer's own suppressions would match a module anywhere in the stack, so a leak of ours
# allocated where a library called our code would be hidden as well. A leak with no frame past
# the run-times counts, and so does every report that is not of leaks (an error of AddressSanitizer).

function runtime(module) {
    return module ~ /\/(libasan|libc|libstdc\+\+|libgcc_s|libm)\.so/
}

function inLibrary(module,    i) {
    for (i = 1; i <= count; ++i)
        if (index(module, pattern[i]) > 0) return 1
    return 0
}

function endLeak() {
    if (!inLeak) return
    inLeak = 0
    if (decided && library) {
        ++suppressed
    } else {
        kept = kept leak "\n"
        ++keptLeaks
    }
}

function endFile() {
    endLeak()
    if (leakReport && keptLeaks > 0) {
        printf "%s: LeakSanitizer: leaks of our code\n%s", file, kept
        ++ours
    } else if (!leakReport && text != "") {
        printf "%s:\n%s", file, text
        ++ours
    }
    file = FILENAME
    text = kept = ""
    leakReport = keptLeaks = 0
}

FNR == NR {
    if ($0 ~ /^leak:[^ ]/) pattern[++count] = substr($0, 6)
    next
}

FNR == 1 { endFile() }

{ if ($0 !~ /^ *$/) text = text $0 "\n" }

/ERROR: LeakSanitizer: detected memory leaks/ { leakReport = 1 }

/^(Direct|Indirect) leak of / {
    endLeak()
    inLeak = 1
    decided = library = 0
    leak = $0
    next
}

inLeak && /^ +#[0-9]+ / {
    leak = leak "\n" $0
    if (!decided && match($0, /\{[^{}]*\}$/)) {
        module = substr($0, RSTART + 1, RLENGTH - 2)
        if (!runtime(module)) {
            decided = 1
            library = inLibrary(module)
        }
    }
    next
}

inLeak { endLeak() }

END {
    endFile()
    if (suppressed > 0)
        printf "LeakSanitizer: %d leak(s) allocated inside the libraries of the suppressions file\n", suppressed
    exit (ours > 0 ? 1 : 0)
}
