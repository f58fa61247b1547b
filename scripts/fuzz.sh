#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang into their own build folder and runs each for a
# bounded time under xvfb-run, with Mesa's software renderer. Fails on any crash, leak, hang,
# undefined behaviour or memory blow-up, and prints each target's executions and corpus size.
#
#   scripts/fuzz.sh                     # CI: about three minutes in all, targets side by side
#   FUZZ_SECONDS=3600 scripts/fuzz.sh   # the longer run: an hour per target
#   scripts/fuzz.sh workspace           # only the named targets
#
# Settings: FUZZ_SECONDS per target (by default FUZZ_BUDGET, 180 s of wall time, shared among the
# targets as FUZZ_JOBS of them run side by side, at least 20 s each), FUZZ_TIMEOUT (30 s) for one
# input before it counts as a hang, FUZZ_RSS_MB (3072) per target, FUZZ_JOBS (targets run side by
# side, default one per core), VELORAN_FUZZ_BUILD_DIR (build-fuzz). The corpus grows in
# <build>/corpus/<target> from run to run; <build>/seeds is written again each run from documents
# the engine saves, beside the seeds kept in fuzz/seeds/<target> (files the engine does not write,
# such as movies of other containers); the inputs of faults found and mended, kept in
# fuzz/regressions/<target>, run first every time; crash, leak and hang inputs land in
# <build>/artifacts.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELORAN_FUZZ_BUILD_DIR:-$root/build-fuzz}
budget=${FUZZ_BUDGET:-180}
timeout_s=${FUZZ_TIMEOUT:-30}
rss_mb=${FUZZ_RSS_MB:-3072}
cores=$(nproc)
jobs=${FUZZ_JOBS:-$cores}

# -O1 with line tables: reports name files and lines at a fraction of a debug build's compile time.
cmake -S "$root" -B "$build" -G Ninja -DVELORAN_FUZZ=ON -DVELORAN_TESTS=OFF -DVELORAN_BENCH=OFF \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" >/dev/null
# The build runs the icon renderer, itself built with the sanitizers: its GL driver's allocations
# at exit are not ours to report.
ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" -j "$cores" --target veloran_fuzz_all

if [[ $# -gt 0 ]]; then
    targets=("$@")
else
    mapfile -t targets < "$build/fuzz/loaders.txt"
fi
seconds=${FUZZ_SECONDS:-$(( budget * jobs / ${#targets[@]} ))}
(( seconds >= 20 )) || seconds=20

export LIBGL_ALWAYS_SOFTWARE=1
# Leaks inside the GL driver and the X libraries are not the engine's (see the suppressions file).
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan-suppressions.txt print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1 allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1"

rm -rf "$build/seeds"
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/fuzz/fuzz_seeds" "$build/seeds"
mkdir -p "$build/artifacts" "$build/logs"

run_target() {
    local name=$1 corpus=$build/corpus/$1 log=$build/logs/$1.log
    local inputs=("$corpus" "$build/seeds/$name")
    [[ -d "$root/fuzz/seeds/$name" ]] && inputs+=("$root/fuzz/seeds/$name")
    [[ -d "$root/fuzz/regressions/$name" ]] && inputs+=("$root/fuzz/regressions/$name")
    mkdir -p "$corpus"
    # The outer limit only catches a fuzzer that stops answering; -timeout catches slow inputs.
    timeout --kill-after=30 $(( seconds * 2 + 120 )) \
        xvfb-run -a -s "-screen 0 1280x1024x24" "$build/fuzz/fuzz_$name" \
        -max_total_time="$seconds" -timeout="$timeout_s" -rss_limit_mb="$rss_mb" -malloc_limit_mb="$rss_mb" \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" \
        "${inputs[@]}" >"$log" 2>&1
}

declare -A status
running=0
for name in "${targets[@]}"; do
    [[ -x "$build/fuzz/fuzz_$name" ]] || { echo "fuzz: no target fuzz_$name" >&2; exit 1; }
    echo "fuzz: $name for ${seconds}s"
    (run_target "$name"; echo $? >"$build/logs/$name.status") &
    running=$((running + 1))
    if (( running >= jobs )); then
        wait -n || true
        running=$((running - 1))
    fi
done
wait || true

failed=0
for name in "${targets[@]}"; do
    log=$build/logs/$name.log
    code=$(cat "$build/logs/$name.status" 2>/dev/null || echo 1)
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    added=$(sed -n 's/^stat::new_units_added: *//p' "$log" | tail -1)
    corpus=$(find "$build/corpus/$name" -type f | wc -l)
    seeds=$(find "$build/seeds/$name" -type f | wc -l)
    [[ -d "$root/fuzz/seeds/$name" ]] && seeds=$(( seeds + $(find "$root/fuzz/seeds/$name" -type f | wc -l) ))
    if [[ "$code" == 0 ]]; then
        echo "fuzz: $name passed: ${execs:-?} executions (${rate:-?} a second), corpus $corpus files (+${added:-0} new, $seeds seeds)"
    else
        failed=1
        echo "fuzz: $name FAILED (exit $code) after ${execs:-?} executions; its log:"
        grep -E "ERROR|SUMMARY|==[0-9]+==|runtime error|Test unit written|#[0-9]+ +0x" "$log" | head -60 || true
        tail -20 "$log"
    fi
done
[[ $failed == 0 ]] && echo "fuzz: all ${#targets[@]} targets passed, 0 crashes"
exit $failed
