#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end test of the real program on Wayland, in its own headless Weston (pixman
# renderer, its own runtime folder and socket, no X display): keeps a screenshot of the
# desktop and of the window's client area, finds the window with its title bar on the
# plain-coloured desktop, checks that the title bar has a close box and no other button (a
# fixed dialog frame neither minimises nor maximises), judges the fire as the X test does,
# checks that the caption is drawn in the form's font, with the fonts of a minimal system,
# and checks that Qt drew the window without loading EGL or the GL driver.
#
# Headless Weston has no seat: it can deliver neither a key nor a click on the close box,
# and nothing in it asks a window to close. So the test ends the program itself, after
# checking that it still runs; close_on_wayland.sh closes it with Enter in a Weston on X.
#
# With SCALE, the program runs at that QT_SCALE_FACTOR, and the test checks the frame around
# the scaled client area and its one button, but not the picture, which the box's own tests
# check at every scale.
#
#   run_e2e_wayland.sh ARDELUME SCREEN_CHECK ARTEFACT_DIR [SCALE]
set -uo pipefail

program=$1
check=$2
# Absolute, because Weston looks for a relative --config path among its own folders.
scale=${4-}
mkdir -p "$3${scale:+/scale_$scale}"
out=$(cd "$3${scale:+/scale_$scale}" && pwd)
desktop=$out/ardelume_wayland_desktop.png
shot=$out/ardelume_wayland.png
rm -f "$desktop" "$shot"

# The fonts of a minimal system, for the program and the judge alike.
FONTCONFIG_FILE=$(cd "$(dirname "$0")" && pwd)/fonts/liberation-only.conf
export FONTCONFIG_FILE
test_name=e2e-wayland
# shellcheck source=tests/lib/servers.sh
. "$(dirname "$0")/../lib/servers.sh"
new_runtime
socket=ardelume-e2e

# A plain desktop without a panel, so that the window is all that differs from its colour,
# and without the animations that fade the desktop and the window in.
cat >"$out/weston.ini" <<'INI'
[shell]
background-color=0xff00ff00
background-image=
panel-position=none
animation=none
startup-animation=none
focus-animation=none
INI
# --debug lets weston-screenshooter take screenshots.
start_weston headless "$runtime" "$socket" "$out/weston.log" --config="$out/weston.ini" --debug --width=1280 --height=1024
echo "e2e-wayland: Weston on $socket"

# Nothing of the machine's own choices of integration, decoration or scale reaches the program.
wayland=(env -u DISPLAY -u QT_WAYLAND_CLIENT_BUFFER_INTEGRATION -u QT_WAYLAND_DISABLE_WINDOWDECORATION
    -u QT_WAYLAND_DECORATION -u QT_SCALE_FACTOR -u QT_PLUGIN_PATH XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket")
# WAYLAND_DEBUG=client logs the requests the program sends, for the check of its size hints.
"${wayland[@]}" QT_QPA_PLATFORM=wayland ${scale:+QT_SCALE_FACTOR=$scale} WAYLAND_DEBUG=client "$program" \
    2>"$out/ardelume_wayland.log" &
app_pid=$!

running() { kill -0 "$app_pid" 2>/dev/null || fail "the program ended: $(cat "$out/ardelume_wayland.log")"; }
screenshot() {
    running
    rm -rf "$out/shots" && mkdir "$out/shots" || return 1
    (cd "$out/shots" && timeout 10 "${wayland[@]}" weston-screenshooter) >/dev/null 2>&1 || return 1
    mv "$out"/shots/*.png "$desktop" 2>/dev/null
}
judge() {
    screenshot && "$check" cut "$desktop" "$shot" ${scale:+"$scale"} >"$out/cut.log" 2>&1 || return 1
    [ -z "$scale" ] || { verdict=0; return 0; }
    "$check" judge "$shot"
    verdict=$?
    [ "$verdict" -ne 2 ]
}
verdict=1
poll 30 judge || fail "no window with the fire built up in time: $(cat "$out/cut.log"); last screenshot: $desktop"
[ "$verdict" -eq 0 ] || fail "the screenshot is wrong: $shot"
cat "$out/cut.log"
echo "e2e-wayland: screenshots $desktop and $shot"

# The window is drawn by the CPU into shared memory. Qt's EGL integration would bring
# Mesa's EGL, its driver and LLVM. (Qt's GUI library links the EGL loader itself, which is
# loaded on X too and weighs little.)
gl=$(grep -o -E '[^ ]*/(libEGL_mesa|libLLVM|libgallium|dri/|libqt-plugin-wayland-egl|libQt6WaylandEgl)[^ ]*' \
    "/proc/$app_pid/maps" | sort -u | tr '\n' ' ')
[ -z "$gl" ] || fail "the program has loaded Qt's EGL integration or a GL driver: $gl"
echo "e2e-wayland: neither Qt's EGL integration nor a GL driver loaded"

# The window's smallest and largest sizes, as last sent, are its geometry's as last sent, frame
# and all: a compositor that holds the window to them asks for a size the client never takes.
# libwayland 1.21 (Debian 12) writes an object as xdg_toplevel@16, 1.23 (Debian 13) as xdg_toplevel#16.
last_request() { grep -E -o " -> $1\([0-9, -]*\)" "$out/ardelume_wayland.log" | tail -n1 | sed 's/.*(//; s/)//; s/ //g'; }
geometry=$(last_request 'xdg_surface[@#][0-9]+\.set_window_geometry')
minimum=$(last_request 'xdg_toplevel[@#][0-9]+\.set_min_size')
maximum=$(last_request 'xdg_toplevel[@#][0-9]+\.set_max_size')
size=${geometry#*,*,}
echo "e2e-wayland: window geometry $geometry, minimum size $minimum, maximum size $maximum"
{ [ -n "$geometry" ] && [ "$minimum" = "$size" ] && [ "$maximum" = "$size" ]; } ||
    fail "the size hints ($minimum to $maximum) are not the window geometry's size ($size)"

running
kill "$app_pid"
wait "$app_pid" 2>/dev/null
app_pid=
