#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program picks its plugins for Qt's Wayland client only where the Wayland client library
# that they would be loaded with is the version they were built against, and a user's own
# choice of a decoration stands; the logging category ardelume.wayland tells which it did,
# and says nothing unless asked. A copy of the library under another version's file name,
# found first through LD_LIBRARY_PATH, stands for an upgraded Qt. No compositor is needed:
# the choice is made before Qt connects, and the program then ends with its one line about
# the missing compositor.
#
#   wayland_plugin_versions.sh ARDELUME DECORATION_PLUGIN
set -uo pipefail

program=$1
plugin=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/runtime" "$scratch/lib"
fail() { echo "wayland-plugin-versions: $*" >&2; exit 1; }

library=$(ldd "$plugin" | awk '$1 == "libQt6WaylandClient.so.6" { print $3 }')
[ -f "$library" ] || fail "the plugin links no libQt6WaylandClient.so.6: $(ldd "$plugin")"
real=$(readlink -f "$library")
version=${real##*/libQt6WaylandClient.so.}
# The same library, named for a later patch release.
other=${version%.*}.$((${version##*.} + 1))
cp "$real" "$scratch/lib/libQt6WaylandClient.so.$other"
ln -s "libQt6WaylandClient.so.$other" "$scratch/lib/libQt6WaylandClient.so.6"

# Runs the program on Wayland with no compositor, with the variables given; its standard
# error lands in $said.
run() {
    said=$(env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$scratch/runtime" WAYLAND_DISPLAY=ardelume-none \
        QT_QPA_PLATFORM=wayland "$@" "$program" 2>&1 >/dev/null)
    [ $? -eq 1 ] || fail "$* ended with another code than 1: $said"
}
rules=QT_LOGGING_RULES=ardelume.wayland.info=true
chosen='ardelume.wayland: QT_WAYLAND_DECORATION=ardelume-dialog, from '

run
{ [ "$(wc -l <<<"$said")" -eq 1 ] && ! grep -q ardelume.wayland <<<"$said"; } ||
    fail "without QT_LOGGING_RULES the program says more than its one line: $said"

run "$rules"
grep -Fq "$chosen" <<<"$said" || fail "Wayland client $version, as built: the dialog frame is not chosen: $said"

run "$rules" LD_LIBRARY_PATH="$scratch/lib"
! grep -Fq "$chosen" <<<"$said" || fail "Wayland client $other: the dialog frame is chosen all the same: $said"
{ grep -Fq "Qt's own Wayland frame: the program's plugins are built for Qt" <<<"$said" &&
    grep -Fq "its Wayland client $other" <<<"$said"; } ||
    fail "Wayland client $other: the log does not say why the plugins are off: $said"

run "$rules" QT_WAYLAND_DECORATION=bradient
{ ! grep -Fq "$chosen" <<<"$said" && grep -Fq "QT_WAYLAND_DECORATION is set" <<<"$said"; } ||
    fail "the user's QT_WAYLAND_DECORATION does not stand: $said"
echo "wayland-plugin-versions: chosen for Wayland client $version, not for $other, not over the user's choice"
