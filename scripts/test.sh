#!/usr/bin/env bash
# On a fresh Debian 12 machine: installs what is needed, builds everything and runs every test.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"

cd "$build_dir"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
