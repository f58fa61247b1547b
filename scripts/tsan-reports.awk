# Sorts ThreadSanitizer's report files (written with log_path) into the reports of our code, which it
# prints, and the reports inside the libraries named in the suppressions file, which it counts.
#
#   awk -f scripts/tsan-reports.awk scripts/tsan-suppressions.txt <report files...>
#
# Exits 1 when it printed a report. The suppressions file holds lines "<kind>:<text>" (kinds race,
# thread, mutex, deadlock, signal, as TSan names them). A report of the kind is a library's own
# when every side of it (each access of a race, each acquisition of a lock-order cycle, each stack
# of a mutex misuse or signal, the start of a leaked thread) happens in such a library: the side's
# first frame below the sanitizer's own contains one of the kind's texts (a module, a function);
# and, for a report of two sides or more, when one of its sides at least is the library on its own:
# a stack without a frame of our code (a frame of the program's own module: a test program, the
# program), as the library's threads have (its rasterizer, its decoders). The libraries hand their
# work between their own threads in ways the sanitizer does not see; two of our threads inside a
# library at once are ours to keep apart (a test drawing without the GL turn while the engine
# allocates a frame buffer), so a report whose every side came from our code counts, wherever its
# first frames are. Where the report was allocated, or who started its threads, does not count,
# with one exception: a race on a heap block allocated by a library listed as "race_heap:<text>" is
# the library's own too when each side is inside the listed libraries or is our code called back by
# that library (it handed us its own memory, and hands such blocks between its threads in ways the
# sanitizer does not see).

function kindOf(title) {
    if (title ~ /^data race|^heap-use-after-free/) return "race"
    if (title ~ /^thread leak/) return "thread"
    if (title ~ /^lock-order-inversion/) return "deadlock"
    if (title ~ /^signal/) return "signal"
    if (title ~ /mutex/) return "mutex"
    return title
}

function inLibrary(kind, frame,    i) {
    for (i = 1; i <= count[kind]; ++i)
        if (index(frame, pattern[kind, i]) > 0) return 1
    return 0
}

# A frame of our code: in the program's own module (no shared library's ".so"; the module may be
# followed by its build id), with a place in the sources (the sanitizer's interceptors, linked into
# the program, have none).
function ourFrame(frame) {
    return frame ~ /\([^ .()\/]+\+0x[0-9a-f]+\)( \(BuildId: [0-9a-f]+\))?$/ && frame !~ / <null> \(/
}

# One side begins: its first frame of ours or of a library decides where it happened.
function beginSide() {
    ++sides
    seeking = 1
    inSide = 1
    heapSide = 0
    sideInside[sides] = 0
    calledBack[sides] = 0
    sideOurs[sides] = 0
}

function endReport(    kind, i, handed, alone) {
    kind = kindOf(title)
    handed = kind == "race" && heapOwned && sides > 0
    for (i = 1; handed && i <= sides; ++i)
        if (!sideInside[i] && !calledBack[i]) handed = 0
    # Some side is the library on its own (a report of one side is judged by where it happened).
    alone = sides < 2
    for (i = 1; !alone && i <= sides; ++i)
        if (!sideOurs[i]) alone = 1
    if ((sides > 0 && inside == sides && alone) || handed) {
        ++suppressed[kind]
    } else {
        printf "%s", text
        ++ours
    }
    reporting = 0
}

FNR == NR {
    if ($0 ~ /^[a-z_]+:[^ ]/) {
        split($0, parts, ":")
        kind = parts[1]
        pattern[kind, ++count[kind]] = substr($0, length(kind) + 2)
    }
    next
}

/^WARNING: ThreadSanitizer: / {
    reporting = 1
    title = $0
    sub(/^WARNING: ThreadSanitizer: /, "", title)
    text = $0 "\n"
    sides = 0
    inside = 0
    seeking = 0
    inSide = 0
    heapSide = 0
    heapOwned = 0
    # A mutex misuse, a signal fault: the stack right below the title is the side.
    firstStack = 1
    next
}

!reporting { next }

{ text = text $0 "\n" }

/^SUMMARY: ThreadSanitizer:/ {
    endReport()
    next
}

/^ +#[0-9]+ / {
    if (firstStack) {
        firstStack = 0
        beginSide()
    }
    # The sanitizer's interceptors and run-time are linked into the program and have no lines.
    if ($0 ~ / <null> \([^ .()]+\+0x/) next
    if (inSide && ourFrame($0)) sideOurs[sides] = 1
    if (seeking) {
        seeking = 0
        sideInside[sides] = inLibrary(kindOf(title), $0)
        inside += sideInside[sides]
    } else if (inSide && inLibrary("race_heap", $0)) {
        calledBack[sides] = 1
    }
    if (heapSide) {
        heapSide = 0
        heapOwned = inLibrary("race_heap", $0)
    }
    next
}

/^ *$/ { next }

{
    firstStack = 0
    seeking = 0
    inSide = 0
    if ($0 ~ /([Rr]ead|[Ww]rite) of size|Mutex M[0-9]+ (acquired|previously acquired)|^  and:$/ ||
        (kindOf(title) == "thread" && $0 ~ /created by/))
        beginSide()
    else
        heapSide = $0 ~ /^  Location is heap block .* allocated by/
}

END {
    for (kind in suppressed)
        printf "ThreadSanitizer: %d %s report(s) inside the libraries of the suppressions file\n", suppressed[kind], kind
    exit (ours > 0 ? 1 : 0)
}
