#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real program on Wayland, closed as a user closes it. Headless Weston has no seat that
# could deliver a key or a click, so this Weston runs as a window on the X display it is
# given (with_xvfb.sh), and that display's keyboard and pointer are its seat's. The test finds
# the program's window on Weston's output, waits for the fire, closes the window one WAY and
# checks that the program ends with exit code 0:
#   enter      Enter, pressed in Weston's window;
#   close-box  a click on the frame's close box, where the picture shows it;
#   focus      first the frame's active state, read from the picture as the keyboard focus
#              comes and goes (Weston's seat loses it when its X window loses the X focus),
#              then Enter.
#
#   close_on_wayland.sh ARDELUME SCREEN_CHECK ARTEFACT_DIR [WAY]      (DISPLAY names the X server)
set -uo pipefail

program=$1
check=$2
way=${4:-enter}
out=$3/close_on_wayland${4:+_$4}
mkdir -p "$out"
rm -f "$out"/*.png

# The fonts of a minimal system, for the program and the judge alike.
FONTCONFIG_FILE=$(cd "$(dirname "$0")" && pwd)/fonts/liberation-only.conf
export FONTCONFIG_FILE
test_name=close-on-wayland${4:+-$4}
# shellcheck source=tests/lib/servers.sh
. "$(dirname "$0")/../lib/servers.sh"
new_runtime
socket=ardelume-close

# A plain desktop, so that screen_check finds the one window on it.
printf '[shell]\nbackground-color=0xff00ff00\nbackground-image=\npanel-position=none\nanimation=none\nstartup-animation=none\nfocus-animation=none\n' \
    >"$out/weston.ini"
# The X screen is larger than Weston's window, so that the pointer can wait outside it from
# the start: where it once entered, Weston goes on drawing its cursor, over the fire too.
# The move is checked, before Weston starts and at every picture: an X server that resets
# when its last client leaves puts the pointer back in the middle, inside Weston's window.
pointer_outside() { [ "$(xdotool getmouselocation 2>/dev/null | cut -d' ' -f1-2)" = "x:1350 y:1060" ]; }
xdotool mousemove 1350 1060
pointer_outside || fail "the pointer is not outside Weston's window but at $(xdotool getmouselocation); does the X server reset?"
start_weston x11 "$runtime" "$socket" "$out/weston.log" --config="$out/weston.ini" --width=1280 --height=1024
find_output() { output=$(xdotool search --class '^Weston Compositor$' 2>/dev/null | head -n1) && [ -n "$output" ]; }
poll 20 find_output || fail "no X window for Weston's output"

env -u DISPLAY -u QT_WAYLAND_CLIENT_BUFFER_INTEGRATION -u QT_WAYLAND_DECORATION -u QT_SCALE_FACTOR \
    -u QT_PLUGIN_PATH XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland \
    "$program" 2>"$out/ardelume.log" &
app_pid=$!

running() { kill -0 "$app_pid" 2>/dev/null || fail "the program ended before Enter: $(cat "$out/ardelume.log")"; }
burning() {
    running
    pointer_outside || fail "the pointer has moved onto Weston's window: $(xdotool getmouselocation)"
    "$check" grab "$output" "$out/output.png" 2>/dev/null &&
        "$check" cut "$out/output.png" "$out/client.png" >"$out/cut.log" 2>&1 &&
        "$check" judge "$out/client.png" >/dev/null
}
poll 30 burning || fail "no window with the fire on Weston's output: $(cat "$out/cut.log"); last picture: $out/output.png"
echo "close-on-wayland: the window burns on Weston's output"

# Reads the frame's caption and close box from a fresh picture of Weston's output.
inked_as() {
    running
    "$check" grab "$output" "$out/output.png" 2>/dev/null &&
        "$check" title-ink "$out/output.png" "$1" >"$out/ink.log" 2>&1
}
# Where the close box is on the last picture: sets box_x and box_y.
find_close_box() {
    "$check" close-box "$out/output.png" >"$out/close-box.txt" 2>"$out/close-box.log" ||
        fail "no close box on the picture: $(cat "$out/close-box.log")"
    read -r box_x box_y < <(tail -n1 "$out/close-box.txt")
}
# Moves the X focus to WINDOW and waits for the frame to show STATE, at WHEN.
# Weston on X now and then gives its seat's keyboard focus to no client when its X window gets
# the X focus back (WAYLAND_DEBUG shows no wl_keyboard.enter, under load mostly); a click in
# the window then gives it the focus, as a user would. A frame one focus change behind shows
# the wrong state either way.
focus_and_see() { # WINDOW STATE WHEN
    xdotool windowfocus --sync "$1" || fail "could not focus X window $1"
    if ! poll 5 inked_as "$2"; then
        [ "$2" = active ] || fail "the frame is not drawn as that of an $2 window: $(cat "$out/ink.log"); picture: $out/output.png"
        echo "close-on-wayland: no active frame 5 s after Weston got the focus; a click in the window"
        # Inside the fire, well away from the frame: the close box is at the top right.
        xdotool mousemove --window "$output" --sync $((box_x - 280)) $((box_y + 280)) click 1
        poll 10 inked_as active || fail "the frame is not drawn as that of an active window: $(cat "$out/ink.log"); picture: $out/output.png"
    fi
    cp "$out/output.png" "$out/$2_$3.png"
    echo "close-on-wayland: the frame shows the window $2 ($3): $(grep lightness "$out/ink.log")"
}

case $way in
enter | focus)
    if [ "$way" = focus ]; then
        # Another X client's window, beside Weston's, to take the X focus away.
        xmessage -geometry +1290+10 other >/dev/null 2>&1 &
        owned_pids+=($!)
        find_other() { other=$(xdotool search --onlyvisible --class '^Xmessage$' 2>/dev/null | head -n1) && [ -n "$other" ]; }
        poll 20 find_other || fail "no other X window to move the focus to"
        # Each change is read at once and again after the next one: a frame one focus change
        # behind shows the state before it.
        find_close_box
        focus_and_see "$output" active first
        focus_and_see "$other" inactive first
        focus_and_see "$output" active again
        focus_and_see "$other" inactive again
        # Enter goes where the keyboard focus is: back in the window first.
        focus_and_see "$output" active last
    fi
    xdotool windowfocus --sync "$output" || fail "could not focus Weston's window"
    xdotool key --clearmodifiers Return
    what=Enter
    ;;
close-box)
    find_close_box
    xdotool mousemove --window "$output" --sync "$box_x" "$box_y" click 1
    what="a click on the close box at ($box_x, $box_y)"
    ;;
*) fail "no such way of closing: $way" ;;
esac
ends_with_code_0 "$what" "$out/ardelume.log"
echo "close-on-wayland: $what closed the program with exit code 0"
