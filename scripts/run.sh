#!/usr/bin/env bash
# On a fresh Debian 12 machine: installs what is needed, builds the program and the VST3 plug-in
# for use (a Release build in a folder of its own, build-release/: no test is built, and the
# tests keep their own build), puts the plug-in where Linux hosts look for it (~/.vst3) and
# starts the standalone program. Arguments go to the program: a ".qvpack" path is imported.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build-release}"

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRINDLEX_BUILD_TESTS=OFF
cmake --build "$build_dir" --parallel "$(nproc)" --target Brindlex_Standalone Brindlex_VST3

# Replaced whole, through a copy beside it, so that a failed copy leaves the old plug-in.
bundle="$build_dir/Brindlex_artefacts/Release/VST3/Brindlex.vst3"
installed="$HOME/.vst3/Brindlex.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$installed.new"
cp -r "$bundle" "$installed.new"
find "$installed.new" -name '*.so' -exec strip --strip-debug {} +
rm -rf "$installed"
mv "$installed.new" "$installed"

echo "Brindlex VST3 plug-in built: $bundle"
echo "Installed for your hosts in: $installed"
echo "Starting the standalone program: $build_dir/standalone/Brindlex"
exec "$build_dir/standalone/Brindlex" "$@"
