#!/usr/bin/env bash
# On a fresh Debian 12 machine: installs what is needed, builds the instrument and puts the
# VST3 plug-in where Linux hosts look for it (~/.vst3).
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

echo
echo "Brindlex VST3 plug-in built: $bundle"
echo "Installed for your hosts in: $HOME/.vst3/Brindlex.vst3"
echo "Open a VST3 host (a digital audio workstation) and add Brindlex as an instrument."
