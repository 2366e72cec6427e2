#!/usr/bin/env bash
# Installs the built program and plug-in into a temporary prefix with `cmake --install --strip`
# and checks what a user's desktop and hosts need there: the program, the VST3 bundle without
# debug sections, a desktop entry the desktop accepts, the icon it names and the ".qvpack" MIME
# type. Where the desktop tools are present, the databases a user refreshes after a local
# install are built too, and must send ".qvpack" files to the program.
#
# Usage: install_test.sh <build folder>
set -uo pipefail

build="${1:?usage: install_test.sh <build folder>}"
prefix="$(mktemp -d "${TMPDIR:-/tmp}/brindlex-install.XXXXXX")"
trap 'rm -rf "$prefix"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

install_log="$(cmake --install "$build" --prefix "$prefix" --strip 2>&1)" || { echo "$install_log" >&2; fail "cmake --install failed"; }

# --- the program
[ -x "$prefix/bin/Brindlex" ] || fail "bin/Brindlex is missing or not executable"

# --- the plug-in: one bundle, its binary in the architecture folder, stripped
bundle="$prefix/lib/vst3/Brindlex.vst3"
[ -d "$bundle" ] || fail "lib/vst3/Brindlex.vst3 is missing"
plugin="$(find "$bundle/Contents" -path '*-linux/Brindlex.so' -type f)"
[ "$(printf '%s\n' "$plugin" | grep -c .)" -eq 1 ] || fail "expected one Contents/<arch>-linux/Brindlex.so, found: $plugin"
readelf -S "$plugin" | grep -q '\.debug_' && fail "the installed plug-in keeps its debug sections"

# --- the desktop entry, its icon and its MIME type
entry="$prefix/share/applications/com.quillbright.Brindlex.desktop"
[ -f "$entry" ] || fail "the desktop entry is missing"
grep -qx 'Version=1.4' "$entry" || fail "the desktop entry does not declare Version=1.4"
grep -qx 'Exec=Brindlex %f' "$entry" || fail "the desktop entry does not start the installed program"
grep -q '^MimeType=.*application/x-brindlex-pack;' "$entry" || fail "the desktop entry does not open packs"

icon="$(sed -n 's/^Icon=//p' "$entry")"
[ -n "$icon" ] || fail "the desktop entry names no icon"
[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the icon $icon.svg is not installed"
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" || fail "the icon is no SVG picture"

mime="$prefix/share/mime/packages/com.quillbright.Brindlex.xml"
[ -f "$mime" ] || fail "the MIME definition is missing"
python3 - "$mime" <<'PY' || fail "the MIME definition does not give *.qvpack its type"
import sys, xml.etree.ElementTree as ET
ns = {"m": "http://www.freedesktop.org/standards/shared-mime-info"}
types = ET.parse(sys.argv[1]).getroot().findall("m:mime-type", ns)
assert any(t.get("type") == "application/x-brindlex-pack"
           and any(g.get("pattern") == "*.qvpack" for g in t.findall("m:glob", ns)) for t in types)
PY

if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || fail "desktop-file-validate refuses the desktop entry"
fi

# --- the refresh a user runs after installing into a prefix of their own
if command -v update-mime-database >/dev/null; then
    update-mime-database "$prefix/share/mime" || fail "update-mime-database failed"
    grep -q 'application/x-brindlex-pack:\*\.qvpack' "$prefix/share/mime/globs2" || fail "the MIME database does not know *.qvpack"
fi

if command -v update-desktop-database >/dev/null; then
    update-desktop-database "$prefix/share/applications" || fail "update-desktop-database failed"
    grep -q '^application/x-brindlex-pack=com.quillbright.Brindlex.desktop;' "$prefix/share/applications/mimeinfo.cache" \
        || fail "the desktop database does not open packs with Brindlex"
fi

echo "install tree complete: $prefix"
