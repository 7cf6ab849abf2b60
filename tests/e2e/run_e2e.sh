#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end test of the real program in its own X server: finds the window by its
# caption, keeps a screenshot, judges it, checks that the ticks went straight from the canvas
# to the X window (in the requests it sends, which xtrace logs between it and the server)
# and that no image-format plugin is loaded, closes the program with Enter and checks that
# it exits with code 0.
#
# With "xwayland", the X server is the Xwayland of a headless Weston of its own instead: what
# Qt falls back to on a Wayland desktop where its Wayland platform is not installed.
#
#   run_e2e.sh ARDELUME SCREEN_CHECK ARTEFACT_DIR [xwayland]
set -uo pipefail

program=$1
check=$2
out=$3${4:+/$4}
caption=$("$check" caption)
size=$("$check" size)
shot=$out/ardelume_e2e.png
mkdir -p "$out"
rm -f "$shot"
test_name=e2e
# shellcheck source=tests/lib/servers.sh
. "$(dirname "$0")/../lib/servers.sh"

if [ "${4-}" = xwayland ]; then
    # Weston picks a free display number for Xwayland, says which in its log, and starts
    # Xwayland when the first X client connects.
    new_runtime
    printf '[core]\nxwayland=true\n[shell]\npanel-position=none\nanimation=none\nstartup-animation=none\n' \
        >"$out/weston.ini"
    rm -f "$out/weston.log"
    start_weston headless "$runtime" ardelume-e2e "$out/weston.log" --config="$out/weston.ini" --width=1280 --height=1024
    listening() { grep -q 'xserver listening on display' "$out/weston.log" 2>/dev/null; }
    poll 20 listening || fail "Weston did not start Xwayland: $(cat "$out/weston.log")"
    DISPLAY=$(grep -o 'xserver listening on display :[0-9]*' "$out/weston.log" | grep -o ':[0-9]*$')
    export DISPLAY
    export XDG_RUNTIME_DIR=$runtime
    unset WAYLAND_DISPLAY
else
    start_xvfb 1280x1024x24 "$out/xvfb.log" -nolisten tcp
    export DISPLAY=$started
fi
echo "e2e: X server on $DISPLAY"

# The program reaches the X server through xtrace, which logs every request it sends, for the
# check of the way its ticks go to the window. The lock file keeps X servers that pick a free
# display number for themselves off the one xtrace takes.
traced=
for number in $(seq $((300 + RANDOM % 400)) 1000); do
    [ -e "/tmp/.X11-unix/X$number" ] && continue
    (set -C && printf '%10d\n' $$ >"/tmp/.X$number-lock") 2>/dev/null || continue
    owned_files+=("/tmp/.X$number-lock" "/tmp/.X11-unix/X$number")
    traced=:$number
    break
done
[ -n "$traced" ] || fail "no free display number for xtrace"
rm -f "$out/x_requests.log"
xtrace -n -k -d "$DISPLAY" -D "$traced" -o "$out/x_requests.log" >"$out/xtrace.log" 2>&1 &
owned_pids+=($!)
poll 20 test -S "/tmp/.X11-unix/X${traced#:}" || fail "xtrace did not start: $(cat "$out/xtrace.log")"

# On Xvfb, the display goes in Qt's -display option, with DISPLAY naming no server, so that
# every connection the program makes must follow Qt's choice of display.
launch=(env DISPLAY=:32767 "$program" -display "$traced")
if [ "${4-}" = xwayland ]; then
    # As on a Wayland desktop without Qt's Wayland platform: Qt is offered Wayland, finds no
    # plugin for it and falls back to X. Where it is installed, the plugins are hidden from the
    # program in a mount namespace of its own; where that cannot be had, it is told to take X.
    hide=
    for plugin in /usr/lib/*/qt6/plugins/platforms/libqwayland-*.so; do
        [ -e "$plugin" ] && hide+="mount --bind /dev/null '$plugin' && "
    done
    if [ -z "$hide" ]; then
        launch=(env -u QT_QPA_PLATFORM WAYLAND_DISPLAY=ardelume-e2e XDG_SESSION_TYPE=wayland "$program")
    elif unshare -m true 2>/dev/null; then
        launch=(unshare -m sh -c "${hide}exec env -u QT_QPA_PLATFORM WAYLAND_DISPLAY=ardelume-e2e XDG_SESSION_TYPE=wayland \"\$0\""
            "$program")
    else
        echo "e2e: no mount namespace to hide Qt's Wayland platform in; the program is told to take X"
        launch=(env QT_QPA_PLATFORM=xcb "$program")
    fi
fi
DISPLAY=$traced QT_LOGGING_RULES='ardelume.present.info=true' "${launch[@]}" 2>"$out/ardelume.log" &
app_pid=$!

poll 20 find_window "$caption" || fail "no visible window called \"$caption\""
echo "e2e: window $window"

geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: *//p')
[ "$geometry" = "$size" ] || fail "client size is $geometry, not $size"

# Docks on X tie the window to its launcher by the window class that the desktop entry names.
entry=$(dirname "$0")/../../packaging/io.github.ardelume.Ardelume.desktop
startup_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
window_class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = ".*", "\(.*\)"$/\1/p')
{ [ -n "$startup_class" ] && [ "$window_class" = "$startup_class" ]; } ||
    fail "the window's class is \"$window_class\", the desktop entry's StartupWMClass \"$startup_class\""
echo "e2e: window class $window_class, as the desktop entry says"

# The balls need a moment to light the fire: look again until the picture is complete, but stop at
# the first picture that is wrong.
judge() {
    if ! "$check" grab "$window" "$shot"; then
        verdict=1
        return 0
    fi
    "$check" judge "$shot"
    verdict=$?
    [ "$verdict" -ne 2 ]
}
poll 20 judge || fail "the fire did not build up in time; last screenshot: $shot"
[ "$verdict" -eq 0 ] || fail "the screenshot is wrong: $shot"
echo "e2e: screenshot $shot"
# Straight to the window: MIT-SHM or plain puts into it on a connection of the program's
# other than the one that made the window, Qt's, whose backing store puts from that one.
id=$(printf '0x%08x' "$window")
requests=$out/x_requests.log
maker=$(grep -m1 -E "^[0-9]+:<:[0-9a-f]+: *[0-9]+: Request\(1\): CreateWindow .* window=$id " "$requests" | cut -d: -f1)
[ -n "$maker" ] || fail "no connection of the program's made the window $id: $requests"
straight_puts() {
    puts=$(grep -E "^[0-9]+:<:[0-9a-f]+: *[0-9]+: (MIT-SHM-Request\([0-9]+,3\)|Request\(72\)): PutImage .*drawable=$id " \
        "$requests" | grep -c -v "^$maker:")
    [ "$puts" -ge 20 ]
}
poll 10 straight_puts ||
    fail "$puts puts into the window beside Qt's connection, not the ticks straight from the canvas: $requests; $(cat "$out/ardelume.log")"
echo "e2e: the ticks went straight to the X window ($puts puts on a connection of their own)"

# The program reads only PNGs, with the reader built into Qt. An image-format plugin in its
# memory means that an icon was decoded through Qt's format detection, which loads every
# plugin (with libjpeg) to ask whether it reads PNG, and keeps them loaded for good.
plugins=$(grep -o '[^ ]*/imageformats/[^ ]*' "/proc/$app_pid/maps" | sort -u | tr '\n' ' ')
[ -z "$plugins" ] || fail "the running program has loaded image-format plugins: $plugins"
echo "e2e: no image-format plugin loaded"

if [ "${4-}" = xwayland ]; then
    # Headless Weston has no seat, so Xwayland has no keyboard focus to give: the key is sent
    # to the window itself, as an X event that says it was sent.
    xdotool key --window "$window" Return 2>/dev/null
else
    xdotool windowfocus --sync "$window" || fail "could not focus the window"
    xdotool key --clearmodifiers Return
fi
ends_with_code_0 Enter "$out/ardelume.log"
echo "e2e: Enter closed the program with exit code 0"
