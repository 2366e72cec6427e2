#!/usr/bin/env bash
# On a fresh Debian 12 machine: installs what is needed, builds everything and runs every test.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"

# The engine's race tests, in a build of their own under ThreadSanitizer.
tsan_dir="${TSAN_BUILD_DIR:-$root/build-tsan}"
BUILD_DIR="$tsan_dir" bash "$root/scripts/build.sh" -DBRINDLEX_THREAD_SANITIZER=ON
(cd "$tsan_dir" && ctest --output-on-failure --timeout 600)

# Everything else, last, so its summary closes the run.
cd "$build_dir"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
