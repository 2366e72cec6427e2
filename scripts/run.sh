#!/usr/bin/env bash
# On a fresh Debian 12 machine: installs what is needed, builds the instrument, puts the VST3
# plug-in where Linux hosts look for it (~/.vst3) and starts the standalone program.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"

bundle="$(find "$build_dir/Brindlex_artefacts" -type d -name 'Brindlex.vst3' | head -n 1)"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Brindlex.vst3.new"
cp -r "$bundle" "$HOME/.vst3/Brindlex.vst3.new"
rm -rf "$HOME/.vst3/Brindlex.vst3"
mv "$HOME/.vst3/Brindlex.vst3.new" "$HOME/.vst3/Brindlex.vst3"

echo "Brindlex VST3 plug-in built: $bundle"
echo "Installed for your hosts in: $HOME/.vst3/Brindlex.vst3"
echo "Starting the standalone program: $build_dir/standalone/Brindlex"
exec "$build_dir/standalone/Brindlex" "$@"
