#!/usr/bin/env bash
# Builds everything, then runs the whole test suite. With --sanitize as the first argument, the
# build goes into build-sanitize/ with AddressSanitizer and UndefinedBehaviorSanitizer, and any
# report of theirs fails the test that caused it. Further arguments go to ctest. The test programs
# run side by side, one per core: each has its own home and its own MIDI service, and most of their
# time is spent waiting on the editor's timers.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
if [ "${1:-}" = "--sanitize" ]; then
    shift
    # One program at a time: two sanitized programs on a small machine squeeze the editor's real
    # timers (a controller's restart, a delayed send) past the tests' limits.
    jobs=1
    export BUILD_DIR=build-sanitize NPLANK_SANITIZE=ON
    # Leaks are reported at exit; those inside third-party libraries are listed, with reasons, in
    # the suppressions file. Preloading the simulated MIDI service puts it ahead of the runtime.
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:verify_asan_link_order=0"
    export LSAN_OPTIONS="suppressions=$PWD/tools/sanitizer-leaks.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi
tools/build.sh
cd "${BUILD_DIR:-build}"
ctest --output-on-failure --timeout 600 --parallel "$jobs" "$@"
