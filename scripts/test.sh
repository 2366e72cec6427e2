#!/usr/bin/env bash
# On a fresh Debian 12 machine: installs what is needed, builds everything and runs every test.
# Each phase reports its wall-clock and CPU time at its end (the build section of the README
# keeps the figures to compare with).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"

# Runs a phase under bash's `time`, which counts the CPU time of everything the phase starts.
phase() {
    local name="$1"
    shift
    local TIMEFORMAT="=== phase $name: %R s wall, %U s user, %S s sys"
    time "$@"
}

run_tests() { (cd "$1" && shift && ctest --output-on-failure --timeout 600 "$@"); }

phase setup bash "$root/scripts/setup.sh"
# Line tables only: what a failing test's backtrace needs, at a fraction of full debug info's cost.
phase build bash "$root/scripts/build.sh" -DBRINDLEX_LINE_TABLES_ONLY=ON

# The engine's race tests, in a build of their own under ThreadSanitizer.
tsan_dir="${TSAN_BUILD_DIR:-$root/build-tsan}"
BUILD_DIR="$tsan_dir" phase sanitizer-build bash "$root/scripts/build.sh" -DBRINDLEX_THREAD_SANITIZER=ON
phase race-tests run_tests "$tsan_dir"

# Everything else, last, so its summary closes the run.
phase suite run_tests "$build_dir" --parallel "$(nproc)"
