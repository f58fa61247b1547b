#!/usr/bin/env bash
# Installs what Veloran needs, builds it with its tests and runs every test. GL tests need a display:
# the whole run goes under xvfb-run with Mesa's software renderer. The suite replays the inputs of
# the faults the fuzzers found through their loaders; with VELORAN_WITH_FUZZ=1 the loaders of
# outside input are also fuzzed side by side for about three minutes in all first (scripts/fuzz.sh,
# its own clang build in build-fuzz: a second engine build). With VELORAN_WITH_TSAN=1 the front
# end's tests (the engine client, the editor model, the shell and every view, with the programs
# they start) and the engine's tests of races (the bridge under stress, the audio hand-over, the
# log channel, the change notifications, MIDI traffic) also run under ThreadSanitizer, from a
# second build with clang ($VELORAN_TSAN_BUILD_DIR, default build-tsan): a whole second build,
# left out of the default run to keep it short; the same tests run in the suite, checking their
# results. With VELORAN_WITH_ASAN=1 the front end's test programs (tests/app/*, with the program's
# end-to-end runs) also run under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer,
# from a third build ($VELORAN_ASAN_BUILD_DIR, default build-asan; scripts/asan-env.sh holds the settings):
# any report fails the run but the leaks allocated inside the system libraries of
# scripts/lsan-suppressions.txt, which scripts/lsan-reports.awk sets aside.
# Warnings in Veloran's own code fail the build (scripts/build-options.sh).
#
# The audio tests need a sound server: a private PulseAudio with a null sink as the default output
# and a remap of its monitor as the default microphone, on an anonymous socket of its own, so that
# what the tests play comes back through both the microphone and the system-audio source.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELORAN_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
source "$root/scripts/build-options.sh"
"$root/scripts/build.sh" "${veloran_build_options[@]}"
export LIBGL_ALWAYS_SOFTWARE=1

pulse_dir=$(mktemp -d)
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
    -L "module-native-protocol-unix socket=$pulse_dir/native auth-anonymous=1" \
    -L "module-null-sink sink_name=veloran_null" \
    -L "module-remap-source source_name=veloran_mic master=veloran_null.monitor" \
    >"$pulse_dir/pulseaudio.log" 2>&1 &
pulse_pid=$!
# MIDI: no ALSA sequencer here, so the MIDI tests use a JACK server with the dummy driver (the
# tests wait for it to answer; a server already running is used as it is). No JACK client may
# start a server by itself. Both servers stop when the script ends. A client that a loaded machine
# leaves waiting past the server's timeout (half a second by default) ends the whole cycle and
# every message of it, so the timeout is longer: a slow cycle comes late instead of not at all. It
# stays short enough that a test process ending without closing its clients stalls the server for
# no more than three seconds.
export JACK_NO_START_SERVER=1
jackd --no-realtime -t 3000 -d dummy >"$pulse_dir/jackd.log" 2>&1 &
jackd_pid=$!
trap 'kill "$pulse_pid" "$jackd_pid" 2>/dev/null || true; rm -rf "$pulse_dir"' EXIT
export PULSE_SERVER="unix:$pulse_dir/native"
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl set-default-sink veloran_null
pactl set-default-source veloran_mic
pactl set-sink-volume veloran_null 100%

if [[ "${VELORAN_WITH_FUZZ:-0}" == 1 ]]; then
    "$root/scripts/fuzz.sh"
fi

if [[ "${VELORAN_WITH_TSAN:-0}" == 1 ]]; then
    tsan_build=${VELORAN_TSAN_BUILD_DIR:-$root/build-tsan}
    echo "The front end's tests and the tests of races under ThreadSanitizer ($tsan_build)"
    started=$SECONDS
    # clang's ThreadSanitizer, -O1 with line tables only: about a third less compile time than the
    # default flags, and reports still name files and lines.
    cmake -S "$root" -B "$tsan_build" -G Ninja -DVELORAN_TSAN=ON -DVELORAN_BENCH=OFF -DVELORAN_WERROR=ON \
        -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" >/dev/null
    cmake --build "$tsan_build" -j "$(nproc)" --target tsan_tests
    # Every process (the tests and the programs they start) writes its reports to a file of its own
    # and runs on; afterwards the reports inside Mesa, FFmpeg or PulseAudio on both sides, one of
    # them a thread of the library's own, are set aside (scripts/tsan-suppressions.txt) and any
    # other ends the run with a failure.
    reports="$pulse_dir/tsan"
    mkdir -p "$reports"
    tsan_status=0
    (cd "$tsan_build" && TSAN_OPTIONS="log_path=$reports/report exitcode=0 second_deadlock_stack=1 \
external_symbolizer_path=/usr/lib/llvm-14/bin/llvm-symbolizer" \
        xvfb-run -a -s "-screen 0 1280x1024x24" ctest -L tsan -j "$(nproc)" --output-on-failure) || tsan_status=$?
    shopt -s nullglob
    found=("$reports"/report.*)
    shopt -u nullglob
    if ((${#found[@]})); then
        awk -f "$root/scripts/tsan-reports.awk" "$root/scripts/tsan-suppressions.txt" "${found[@]}" || tsan_status=1
    fi
    echo "ThreadSanitizer run: $((SECONDS - started)) s"
    ((tsan_status == 0)) || exit "$tsan_status"
fi

if [[ "${VELORAN_WITH_ASAN:-0}" == 1 ]]; then
    asan_build=${VELORAN_ASAN_BUILD_DIR:-$root/build-asan}
    echo "The front end's tests under AddressSanitizer ($asan_build)"
    # -O1 with line tables only, as the ThreadSanitizer build. The test programs list their tests
    # under the sanitizers as they are built, so the settings apply from the build on. Every
    # process writes its reports to a file of its own; afterwards the leaks allocated inside the
    # libraries of scripts/lsan-suppressions.txt are set aside and any other report ends the run
    # with a failure.
    export VELORAN_SANITIZER_REPORTS="$pulse_dir/asan"
    mkdir -p "$VELORAN_SANITIZER_REPORTS"
    source "$root/scripts/asan-env.sh"
    cmake -S "$root" -B "$asan_build" -G Ninja -DVELORAN_SANITIZE=ON -DVELORAN_BENCH=OFF -DVELORAN_WERROR=ON \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" >/dev/null
    cmake --build "$asan_build" -j "$(nproc)" --target test_app_client test_app_design test_app_shell \
        test_app_canvas test_app_inspector test_app_browsers test_app_stage test_app_audiopanel veloran \
        veloran_engine_hang
    asan_status=0
    (cd "$asan_build" && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$(nproc)" -L '^test_app_') ||
        asan_status=$?
    shopt -s nullglob
    found=("$VELORAN_SANITIZER_REPORTS"/report.*)
    shopt -u nullglob
    if ((${#found[@]})); then
        awk -f "$root/scripts/lsan-reports.awk" "$root/scripts/lsan-suppressions.txt" "${found[@]}" || asan_status=1
    fi
    unset VELORAN_SANITIZER_REPORTS
    ((asan_status == 0)) || exit "$asan_status"
fi

# The full suite runs last, so the run closes with CTest's summary.
cd "$build"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$(nproc)" "$@"
