#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program picks its plugins for Qt's Wayland client only where the Wayland client library
# that they would be loaded with is the version they were built against, and a user's own
# choice of a decoration stands. Which frame Qt took is read from the running program's
# memory map, in a headless Weston of the test's own, once Qt has loaded a decoration plugin:
# the program's dialog frame or Qt's own. The logging category ardelume.wayland tells why,
# and says nothing unless asked: its words are what a user who asks reads, so they are
# checked too. A copy of the library under another version's file name, found first through
# LD_LIBRARY_PATH, stands for an upgraded Qt.
#
#   wayland_plugin_versions.sh ARDELUME DECORATION_PLUGIN
set -uo pipefail

program=$1
plugin=$2
test_name=wayland-plugin-versions
# shellcheck source=tests/lib/servers.sh
. "$(dirname "$0")/../lib/servers.sh"
new_runtime
scratch=$runtime
mkdir "$scratch/lib"
start_weston headless "$runtime" ardelume-plugins "$runtime/weston.log"

library=$(ldd "$plugin" | awk '$1 == "libQt6WaylandClient.so.6" { print $3 }')
[ -f "$library" ] || fail "the plugin links no libQt6WaylandClient.so.6: $(ldd "$plugin")"
real=$(readlink -f "$library")
version=${real##*/libQt6WaylandClient.so.}
# The same library, named for a later patch release.
other=${version%.*}.$((${version##*.} + 1))
cp "$real" "$scratch/lib/libQt6WaylandClient.so.$other"
ln -s "libQt6WaylandClient.so.$other" "$scratch/lib/libQt6WaylandClient.so.6"

# Runs the program on Wayland with the variables given until Qt has loaded a decoration
# plugin for its window, and ends it; `frame` is then the plugin's file name, and its
# standard error lands in $said.
decoration() { frame=$(grep -o '/wayland-decoration-client/[^ ]*\.so' "/proc/$app_pid/maps" 2>/dev/null | head -n1) && [ -n "$frame" ]; }
run() {
    env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=ardelume-plugins \
        QT_QPA_PLATFORM=wayland "$@" "$program" >/dev/null 2>"$scratch/said" &
    app_pid=$!
    poll 20 decoration || fail "$*: Qt loaded no decoration plugin: $(cat "$scratch/said")"
    frame=${frame##*/}
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null
    app_pid=
    said=$(cat "$scratch/said")
}
ours=${plugin##*/}
rules=QT_LOGGING_RULES=ardelume.wayland.info=true

run
[ "$frame" = "$ours" ] || fail "Wayland client $version, as built: Qt took $frame, not the dialog frame $ours"
[ -z "$said" ] || fail "without QT_LOGGING_RULES the program says something: $said"

run "$rules" LD_LIBRARY_PATH="$scratch/lib"
[ "$frame" != "$ours" ] || fail "Wayland client $other: the dialog frame is taken all the same"
if ! grep -Fq "Qt's own Wayland frame: the program's plugins are built for Qt" <<<"$said" ||
    ! grep -Fq "its Wayland client $other" <<<"$said"; then
    fail "Wayland client $other: the log does not say why the plugins are off: $said"
fi

run "$rules" QT_WAYLAND_DECORATION=bradient
[ "$frame" = libbradient.so ] || fail "the user's QT_WAYLAND_DECORATION=bradient does not stand: Qt took $frame"
grep -Fq "QT_WAYLAND_DECORATION is set" <<<"$said" || fail "the log does not say that the user's choice stands: $said"
echo "wayland-plugin-versions: $ours taken for Wayland client $version, not for $other, not over the user's choice"
