#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Where the real program's window is first shown under a real window manager (openbox), which
# puts a frame around it and honours the position that the program asks for to the pixel.
# Where the screen holds the window, the client area is centred on it; where it does not (a
# small screen, a large QT_SCALE_FACTOR), the frame's top-left corner, title bar and all, is
# on the screen: the client area is asked for there with static gravity, the frame went above
# the screen's top edge.
#
#   placed_by_a_window_manager.sh ARDELUME SCREEN_CHECK ARTEFACT_DIR WIDTHxHEIGHT SCALE
set -uo pipefail

program=$1
check=$2
screen=$4
scale=$5
out=$3/placed_by_a_window_manager_${screen}_at_$scale
mkdir -p "$out"
rm -f "$out"/*.png

test_name=placed-by-a-window-manager
# shellcheck source=tests/lib/servers.sh
. "$(dirname "$0")/../lib/servers.sh"
start_xvfb "${screen}x24" "$out/xvfb.log" -nolisten tcp
export DISPLAY=$started
# openbox's own configuration, so that no user's reaches it.
export XDG_CONFIG_HOME=$out/config XDG_CACHE_HOME=$out/cache
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
start_openbox "$out/openbox.log" --sm-disable

env -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS -u QT_AUTO_SCREEN_SCALE_FACTOR QT_QPA_PLATFORM=xcb \
    QT_SCALE_FACTOR="$scale" "$program" 2>"$out/ardelume.log" &
app_pid=$!
caption=$("$check" caption)
# Framed: openbox has put the window into its frame and told its extents.
framed() {
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended: $(cat "$out/ardelume.log")"
    find_window "$caption" && extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -o '[0-9, ]*$') &&
        [ -n "$extents" ]
}
poll 30 framed || fail "no framed window called $caption"
# Where it has settled: the client's place on the screen, twice the same.
place() { xwininfo -id "$window" | sed -n 's/.*Absolute upper-left \([XY]\): *\(-\?[0-9]*\)/\2/p' | tr '\n' ' '; }
settled() { first=$(place) && sleep 0.1 && [ "$(place)" = "$first" ]; }
poll 10 settled || fail "the window does not stay in one place"
read -r client_x client_y <<<"$first"
IFS=', ' read -r left right top bottom <<<"$extents"
frame_x=$((client_x - left))
frame_y=$((client_y - top))
read -r width height < <(xwininfo -id "$window" | sed -n 's/.*\(Width\|Height\): *\([0-9]*\)/\2/p' | tr '\n' ' ')
read -r screen_width screen_height <<<"${screen/x/ }"
echo "placed-by-a-window-manager: client $width x $height at ($client_x, $client_y), frame at ($frame_x, $frame_y) (extents $extents)"
"$check" grab "$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')" "$out/screen.png" >/dev/null 2>&1 || true

{ [ "$frame_x" -ge 0 ] && [ "$frame_y" -ge 0 ]; } || fail "the frame's top-left corner ($frame_x, $frame_y) is off the screen"
room_x=$((screen_width - width))
room_y=$((screen_height - height))
if [ "$room_x" -ge $((left + right)) ] && [ "$room_y" -ge $((top + bottom)) ]; then
    # Where the frame fits, the client area is centred, as without a window manager.
    { [ $((client_x - room_x / 2)) -ge -1 ] && [ $((client_x - room_x / 2)) -le 1 ] &&
        [ $((client_y - room_y / 2)) -ge -1 ] && [ $((client_y - room_y / 2)) -le 1 ]; } ||
        fail "the client area at ($client_x, $client_y) is not centred on the screen: ($((room_x / 2)), $((room_y / 2)))"
    echo "placed-by-a-window-manager: the client area is centred"
else
    echo "placed-by-a-window-manager: the frame's top-left corner is on the screen"
fi

kill "$app_pid"
wait "$app_pid" 2>/dev/null
app_pid=
