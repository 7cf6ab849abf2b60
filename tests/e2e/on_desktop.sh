#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# shellcheck disable=SC2317 # functions that only poll and within call seem unreachable to it
# The real program on a real desktop of Debian's, driven with xdotool as a user drives it:
# on Wayland under mutter, kwin_wayland, sway and Weston, each nested as a window in an Xvfb
# whose keyboard and pointer are its seat's, and on X11 under xfwm4, openbox and metacity.
# Everything runs in namespaces of the test's own (mount, network and process), with a /tmp
# and a /var/lib/xkb of its own: mutter and KWin start their Xwayland from :0 up, X servers
# also listen on abstract sockets and name their compiled keymaps by display number, and
# whatever the test leaves running ends with it.
#
# On one desktop, the test checks, reading the screen back and the protocol:
#   - the frame, and who draws it: the program's own, with a close box alone, or the
#     desktop's, never both (the window geometry the program sets, the decoration mode the
#     compositor chose, or the X frame extents);
#   - the fire fills its box in table colours only, and no lit part of it stops changing:
#     after a drag of the title bar (which must move the window by as much), and after a
#     resize and a tiling request where the desktop makes them;
#   - the caption is dark while the window is active and grey once another window is, and
#     dark again when it is clicked (where the program draws it; elsewhere, that the focus
#     went and came back);
#   - a click on the close box ends the program with 0, and so does Enter;
#   - at QT_SCALE_FACTOR 2 on the 1280 x 1024 screen, the whole title bar is on screen.
#
#   on_desktop.sh [--measure SECONDS] DESKTOP ARDELUME SCREEN_CHECK ARTEFACT_DIR
#   DESKTOP: mutter | kwin | sway | weston | xfwm4 | openbox | metacity
#
# With --measure, it checks nothing but measures: once the fire burns, the program's share of
# one CPU over SECONDS, that of everything else the test started (the desktop, its Xwayland,
# the X server), and the program's peak resident set.
set -uo pipefail

measure=
if [ "${1-}" = --measure ]; then
    measure=$2
    shift 2
fi
desktop=$1
program=$2
check=$3
mkdir -p "$4/desktop_$desktop"
out=$(cd "$4/desktop_$desktop" && pwd)

test_name=desktop-$desktop
if [ -z "${ARDELUME_DESKTOP_NAMESPACE-}" ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "$test_name: skipped: a mount and network namespace of the test's own needs root" >&2
        exit 77
    fi
    exec env ARDELUME_DESKTOP_NAMESPACE=1 ARDELUME_DESKTOP_MEASURE="$measure" unshare --mount --net --pid --fork --mount-proc --propagation private \
        bash "$0" "$@"
fi
measure=${ARDELUME_DESKTOP_MEASURE-}
# The program, the checker, the artefacts and this script may lie in the machine's /tmp, which
# the test's own hides: the folders of /tmp that hold them are bound into the new one, through a
# descriptor of the old /tmp (mount must not resolve that path back to the new /tmp).
kept=()
for path in "$program" "$check" "$out" "$0"; do
    case $(realpath "$path") in
    /tmp/*) top=$(realpath "$path"); top=${top#/tmp/}; kept+=("${top%%/*}") ;;
    esac
done
exec {outer_tmp}</tmp
mount -t tmpfs -o mode=1777 tmpfs /tmp || { echo "$test_name: cannot mount a /tmp of the test's own" >&2; exit 1; }
for top in "${kept[@]}"; do
    [ -d "/tmp/$top" ] && continue
    if ! mkdir "/tmp/$top" || ! mount --no-canonicalize --bind "/proc/$$/fd/$outer_tmp/$top" "/tmp/$top"; then
        echo "$test_name: cannot keep /tmp/$top in the test's own /tmp" >&2
        exit 1
    fi
done
exec {outer_tmp}<&-
# X servers write the keymap they compile to /var/lib/xkb, named after their display number,
# which is the same in every such test: each has that folder of its own too.
if [ -d /var/lib/xkb ]; then
    mount -t tmpfs tmpfs /var/lib/xkb || { echo "$test_name: cannot mount a /var/lib/xkb of the test's own" >&2; exit 1; }
fi
rm -f "$out"/*.png "$out"/*.log

# shellcheck source=tests/lib/servers.sh
. "$(dirname "$0")/../lib/servers.sh"
# Some desktops outlive a polite request, and dbus-run-session waits for them: what is left when
# the test ends goes with its process namespace.
trap 'kill -KILL "${owned_pids[@]}" 2>/dev/null; finish' EXIT
say() { echo "$test_name: [$SECONDS s] $*"; }
# within SECONDS COMMAND...: polls a command, whose own runs take time here (screenshots), until
# it succeeds or the seconds have passed.
within() {
    local until=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$until" ] || return 1
        sleep 0.1
    done
}

# Per desktop: the platform, whether the program draws the frame, and the height of the title
# bar above the client area where the protocol does not tell it: the program's own is read
# from the window geometry it sets, an X window manager's from the frame extents.
case $desktop in
mutter | weston) platform=wayland frame=own ;;
kwin) platform=wayland frame=desktop bar=30 ;;
sway) platform=wayland frame=desktop bar=24 ;;
xfwm4 | openbox | metacity) platform=xcb frame=desktop ;;
*) fail "no such desktop: $desktop" ;;
esac

# The X server is larger than a nested desktop's window, so that the pointer can wait outside it.
start_xvfb 1400x1100x24 "$out/xvfb.log" -nolisten tcp
export DISPLAY=$started
new_runtime
socket=
pointer_away() {
    # Nested desktops go on drawing their pointer where it last was: the corner holds no window.
    if [ "$platform" = wayland ]; then
        xdotool mousemove --window "$output" 2 1020 && xdotool mousemove 1390 1090
    else
        xdotool mousemove 1279 1023
    fi
}
wayland_socket() { socket=$(cd "$runtime" && find . -maxdepth 1 -type s -name 'wayland-*' -printf '%f\n' | head -n1) && [ -n "$socket" ]; }
# Sets `output` to the X window of a nested desktop's screen.
find_output() { output=$(xwininfo -root -children | awk -v name="$1" 'index($0, name) && / 1280x1024\+/ { print $1; exit }') && [ -n "$output" ]; }

case $desktop in
mutter)
    socket=ardelume-desktop
    MUTTER_DEBUG_DUMMY_MODE_SPECS=1280x1024 XDG_RUNTIME_DIR=$runtime GSETTINGS_BACKEND=memory LP_NUM_THREADS=1 \
        dbus-run-session -- mutter --nested --wayland --wayland-display="$socket" >"$out/desktop.log" 2>&1 &
    owned_pids+=($!)
    poll 30 find_output '"mutter"' || fail "mutter did not start: $(tail -n 5 "$out/desktop.log")" ;;
kwin)
    # The packaged binary has a file capability, which its loader refuses for root; a copy has none.
    cp /usr/bin/kwin_wayland /tmp/kwin_wayland || fail "cannot copy kwin_wayland"
    socket=ardelume-desktop
    XDG_RUNTIME_DIR=$runtime /tmp/kwin_wayland --x11-display "$DISPLAY" --socket "$socket" --width 1280 --height 1024 \
        >"$out/desktop.log" 2>&1 &
    owned_pids+=($!)
    poll 30 find_output '"KDE Wayland Compositor' || fail "KWin did not start: $(tail -n 5 "$out/desktop.log")" ;;
sway)
    # sway refuses to run as root.
    chown nobody "$runtime"
    printf 'output * mode 1280x1024 bg #00ff00 solid_color\nxwayland disable\n' >/tmp/sway.conf
    setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$runtime" XDG_RUNTIME_DIR="$runtime" \
        WLR_BACKENDS=x11 WLR_RENDERER=pixman WLR_X11_OUTPUTS=1 WLR_LIBINPUT_NO_DEVICES=1 sway -c /tmp/sway.conf \
        >"$out/desktop.log" 2>&1 &
    owned_pids+=($!)
    poll 30 wayland_socket || fail "sway did not start: $(tail -n 5 "$out/desktop.log")"
    SWAYSOCK=$(find "$runtime" -maxdepth 1 -name 'sway-ipc.*' | head -n1)
    export SWAYSOCK
    poll 10 find_output '' || fail "no X window for sway's output" ;;
weston)
    socket=ardelume-desktop
    printf '[shell]\nbackground-color=0xff00ff00\nbackground-image=\npanel-position=none\nanimation=none\nstartup-animation=none\nfocus-animation=none\n' \
        >/tmp/weston.ini
    start_weston x11 "$runtime" "$socket" "$out/desktop.log" --config=/tmp/weston.ini --width=1280 --height=1024
    poll 20 find_output '"Weston Compositor' || fail "no X window for Weston's output" ;;
xfwm4)
    GSETTINGS_BACKEND=memory dbus-run-session -- xfwm4 --compositor=off >"$out/desktop.log" 2>&1 & ;;
openbox)
    start_openbox "$out/desktop.log" ;;
metacity)
    GSETTINGS_BACKEND=memory dbus-run-session -- metacity >"$out/desktop.log" 2>&1 & ;;
esac
if [ "$platform" = xcb ]; then
    owned_pids+=($!)
    wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
    poll 30 wm_running || fail "$desktop did not start: $(tail -n 5 "$out/desktop.log")"
    output=$(xwininfo -root | awk '/Window id:/ { print $4 }')
fi
say "running, its screen is X window $output"

# start_program LOG [VARIABLE=VALUE...]: the program, with nothing of the machine's own choices
# of platform, integration, decoration or scale, and the protocol in LOG on Wayland (but when
# measuring).
start_program() {
    local log=$1
    shift
    local protocol=(WAYLAND_DEBUG=client)
    [ -z "$measure" ] || protocol=()
    if [ "$platform" = wayland ]; then
        env -u DISPLAY -u QT_WAYLAND_CLIENT_BUFFER_INTEGRATION -u QT_WAYLAND_DECORATION -u QT_SCALE_FACTOR \
            -u QT_WAYLAND_DISABLE_WINDOWDECORATION -u QT_PLUGIN_PATH XDG_RUNTIME_DIR="$runtime" \
            WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland "${protocol[@]}" "$@" "$program" 2>"$log" &
    else
        env -u QT_SCALE_FACTOR QT_QPA_PLATFORM=xcb "$@" "$program" 2>"$log" &
    fi
    app_pid=$!
    app_log=$log
}
running() { kill -0 "$app_pid" 2>/dev/null || fail "the program ended: $(grep -v '^\[' "$app_log" | tail -n 5)"; }
shot_number=0
grab() {
    shot_number=$((shot_number + 1))
    shot=$out/screen_$shot_number.png
    "$check" grab "$output" "$shot" 2>/dev/null
}
# Sets `client` (X Y W H) once the fire burns in a client area on screen. The start band's rows
# are left out: they settle as embers at heat 1 to 3, which no pass draws again, so a repaint of
# the box (mutter 43 repaints the window once shown; an unmap and map on X11 does the same)
# leaves them black, as the window is meant to.
burning() {
    running
    grab && client=$("$check" locate "$shot" "$out/client.png" 2>/dev/null) &&
        "$check" judge "$out/client.png" later >"$out/judge.log" 2>&1
}
wait_for_fire() {
    pointer_away
    within 30 burning || fail "no window with the fire in table colours: $(cat "$out/judge.log"); last picture: $shot"
    read -r cx cy cw ch <<<"$client"
}
# No lit part of the fire stays the same over a few seconds.
alive() {
    local shots=()
    pointer_away
    for _ in 1 2 3 4 5 6; do
        grab || fail "cannot read the screen"
        shots+=("$shot")
        sleep 0.4 # the pictures must lie apart in time; nothing to poll for
    done
    "$check" live "${shots[@]}" >"$out/live.log" 2>&1 || fail "$1: part of the fire stopped changing: $(cat "$out/live.log"); pictures: ${shots[*]}"
    say "$1: $(cat "$out/live.log")"
}
click_at() { xdotool mousemove --window "$output" "$1" "$2" click 1; }
ended_with() {
    poll 20 exited || fail "the program did not end on $1"
    wait "$app_pid"
    local code=$?
    app_pid=
    [ "$code" -eq 0 ] || fail "the program exited with code $code on $1: $(grep -v '^\[' "$app_log" | tail -n 5)"
    say "$1 ended the program with exit code 0"
}
# The last window geometry the program set on Wayland, as W H.
geometry() { grep -o 'set_window_geometry([-0-9, ]*)' "$app_log" | tail -n1 | tr '(),' '   ' | awk '{ print $4, $5 }'; }
# The program's X window.
x_window() { xdotool search --onlyvisible --name "^$("$check" caption)\$" 2>/dev/null | head -n1; }

# --- The window at scale 1: frame, fire, drag, resize, focus, close box.
start_program "$out/program.log"
wait_for_fire
cp "$shot" "$out/desktop.png"
say "the fire burns in table colours, client area at ($cx, $cy): $out/desktop.png"

if [ -n "$measure" ]; then
    # CPU time in clock ticks, of the program and of every other process in the namespace.
    ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
    others() {
        local total=0 entry pid
        for entry in /proc/[0-9]*; do
            pid=${entry#/proc/}
            [ "$pid" = "$app_pid" ] || [ "$pid" = 1 ] || total=$((total + $(ticks "$pid")))
        done
        echo "$total"
    }
    hz=$(getconf CLK_TCK)
    program_from=$(ticks "$app_pid")
    others_from=$(others)
    sleep "$measure" # the span measured over
    program_cpu=$((($(ticks "$app_pid") - program_from) * 1000 / (hz * measure)))
    others_cpu=$((($(others) - others_from) * 1000 / (hz * measure)))
    peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$app_pid/status")
    printf '%s: over %s s, the program %d.%d %% of a CPU, the desktop and its servers %d.%d %%; the program'"'"'s peak resident set %d KiB\n' \
        "$desktop" "$measure" $((program_cpu / 10)) $((program_cpu % 10)) $((others_cpu / 10)) $((others_cpu % 10)) "$peak"
    exit 0
fi

if [ "$platform" = wayland ]; then
    read -r gw gh <<<"$(geometry)"
    server_side=$(grep -c 'zxdg_toplevel_decoration_v1[@#][0-9]*\.configure(2)\|org_kde_kwin_server_decoration[@#][0-9]*\.mode(2)' "$app_log")
    if [ "$frame" = own ]; then
        [ "$server_side" -eq 0 ] || fail "the compositor draws a frame, and so does the program"
        { [ "$gw" -gt "$cw" ] && [ "$gh" -gt "$ch" ]; } || fail "the program's window geometry is ${gw}x$gh, no frame around ${cw}x$ch"
        border=$(((gw - cw) / 2))
        bar=$((gh - ch - border))
        say "the program draws the frame: window geometry ${gw}x$gh, a title bar of $bar pixels"
    else
        [ "$server_side" -gt 0 ] || fail "the compositor did not take the frame"
        { [ "$gw" -eq "$cw" ] && [ "$gh" -eq "$ch" ]; } || fail "the window geometry is ${gw}x$gh: the program draws a frame too"
        say "the compositor draws the frame; the window geometry is the client area"
    fi
else
    window=$(x_window)
    [ -n "$window" ] || fail "no X window called $("$check" caption)"
    extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | grep -o '[0-9, ]*$' | tr -d ',')
    read -r _ _ frame_top _ <<<"$extents"
    { [ -n "$frame_top" ] && [ "$frame_top" -gt 0 ]; } || fail "$desktop has not framed the window: _NET_FRAME_EXTENTS $extents"
    size=$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
    [ "$size" = "${cw}x$ch" ] || fail "the X window is $size, not the client area ${cw}x$ch"
    bar=$frame_top
    say "$desktop frames the window (extents $extents), which is the client area alone"
fi
# titlebar SCREEN [SCALE]: sets `buttons`, `close_x`, `close_y` and `ink` from the title bar.
titlebar() {
    "$check" titlebar "$1" "$bar" ${2:+"$2"} >"$out/titlebar.log" 2>&1 || return 1
    read -r buttons close_x close_y ink < <(sed -n 's/.*; \([0-9]*\) button.*close box at \(-*[0-9]*\) \([0-9]*\); caption ink \([0-9]*\)/\1 \2 \3 \4/p' "$out/titlebar.log")
    [ -n "$ink" ]
}
titlebar "$out/desktop.png" || fail "no title bar above the client area: $(cat "$out/titlebar.log")"
if [ "$frame" = own ]; then
    [ "$buttons" = "1" ] || fail "the program's title bar shows $buttons buttons, not the close box alone"
    [ "$ink" -lt 96 ] || fail "the caption is grey ($ink) while the window is active"
    say "the program's title bar: a close box alone; the caption dark ($ink) while active"
fi
if [ "$frame" = desktop ] && [ "$desktop" != sway ]; then
    [ "$buttons" -ge 1 ] || fail "$desktop's title bar shows no button"
    say "$desktop's title bar: $buttons button(s), the rightmost at ($close_x, $close_y)"
fi
alive "at the start"

# A drag of the title bar, towards the middle of the screen, moves the window by as much.
dx=$((cx + cw / 2 < 640 ? 120 : -120))
dy=$((cy + ch / 2 < 512 ? 80 : -80))
from_x=$((cx + 60))
from_y=$((cy - bar / 2))
xdotool mousemove --window "$output" "$from_x" "$from_y" mousedown 1
for _ in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove_relative -- $((dx / 10)) $((dy / 10))
    sleep 0.05 # the desktop follows the pointer motion by motion
done
xdotool mouseup 1
pointer_away
moved() { burning && [ "$client" = "$((cx + dx)) $((cy + dy)) $cw $ch" ]; }
within 10 moved || fail "a drag of the title bar by ($dx, $dy) from ($from_x, $from_y) left the client area at ($client), not at ($((cx + dx)), $((cy + dy))): $shot"
read -r cx cy cw ch <<<"$client"
say "a drag of the title bar moved the window by ($dx, $dy)"
alive "after the move"

# A resize, and a tiling request, where the desktop makes them.
case $desktop in
sway)
    swaymsg -q '[app_id=io.github.ardelume.Ardelume] resize set 800 800' || fail "swaymsg resize failed"
    wait_for_fire
    alive "resized to 800 x 800"
    swaymsg -q '[app_id=io.github.ardelume.Ardelume] floating disable' || fail "swaymsg floating disable failed"
    wait_for_fire
    alive "tiled" ;;
mutter | kwin)
    xdotool windowfocus --sync "$output" key --clearmodifiers super+Left
    wait_for_fire
    alive "asked to tile to the left" ;;
xfwm4 | openbox | metacity)
    xdotool windowsize "$window" 800 800
    wait_for_fire
    alive "asked for 800 x 800" ;;
esac

# Another window takes the focus, and a click on the window brings it back.
# libwayland 1.21 (Debian 12) writes an object as wl_keyboard@16, 1.23 (Debian 13) as wl_keyboard#16.
focus_count() { grep -c "wl_keyboard[@#][0-9]*\\.$1(" "$app_log"; }
active_window() { xprop -root _NET_ACTIVE_WINDOW | grep -o '0x[0-9a-f]*'; }
# The desktop places the other window where it likes (Weston at random): where it covers part
# of a window whose caption the test reads, it goes and comes again.
uncovered() { grab && [ "$("$check" locate "$shot" 2>/dev/null)" = "$cx $cy $cw $ch" ]; }
for attempt in 1 2 3 4 5; do
    if [ "$platform" = wayland ]; then
        left=$(focus_count leave)
        # Mutter 48 puts a new Wayland window in the middle of the screen, where the program's
        # always lies in part; an X window, through mutter's Xwayland, keeps the place it asks for.
        xwayland=
        [ "$desktop" != mutter ] || xwayland=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$out/desktop.log" | head -n1)
        if [ -n "$xwayland" ]; then
            auth=$(find "$runtime" -maxdepth 1 -name '.mutter-Xwaylandauth.*' | head -n1)
            DISPLAY=$xwayland XAUTHORITY=$auth xmessage -geometry +0+0 "another window" >"$out/other.log" 2>&1 &
        else
            env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" weston-flower >"$out/other.log" 2>&1 &
        fi
        other=$!
        lost() { [ "$(focus_count leave)" -gt "$left" ]; }
        poll 10 lost || fail "another window did not take the keyboard focus"
        entered=$(focus_count enter)
    else
        xmessage -geometry +0+0 "another window" >"$out/other.log" 2>&1 &
        other=$!
        lost() { active=$(active_window) && [ -n "$active" ] && [ $((active)) -ne $((window)) ]; }
        poll 10 lost || fail "another window did not become the active one"
    fi
    owned_pids+=("$other")
    [ "$frame" = desktop ] && break
    within 2 uncovered && break
    [ "$attempt" -lt 5 ] || fail "another window covers part of the window, five times over: $shot"
    kill "$other"
    wait "$other" 2>/dev/null
    if [ "$platform" = wayland ]; then
        regained() { [ "$(focus_count enter)" -gt "$entered" ]; }
        poll 10 regained || fail "the window did not get the focus back when the other one went"
    fi
done
if [ "$frame" = own ]; then
    greyed() { grab && titlebar "$shot" && [ "$ink" -ge 128 ]; }
    within 5 greyed || fail "the caption stays dark ($ink) while another window is active: $shot"
    say "the caption turned grey ($ink) when another window took the focus"
fi
# A tiling desktop makes room for the other window: the window may have moved.
if within 5 burning; then read -r cx cy cw ch <<<"$client"; fi
click_at "$((cx + 4))" "$((cy + ch - 4))"
if [ "$platform" = wayland ]; then
    back() { [ "$(focus_count enter)" -gt "$entered" ]; }
else
    back() { [ $(($(active_window))) -eq $((window)) ]; }
fi
poll 10 back || fail "a click on the window did not give it the focus back"
if [ "$frame" = own ]; then
    darkened() { grab && titlebar "$shot" && [ "$ink" -lt 96 ]; }
    within 5 darkened || fail "the caption stays grey ($ink) after a click on the window: $shot"
    say "the caption turned dark ($ink) again after a click on the window"
else
    say "the focus went to another window and came back with a click"
fi
kill -0 "$other" 2>/dev/null || fail "the other window's client has ended: $(tail -n 3 "$out/other.log")"
kill "$other"

# The close box; sway's title bar has none, and its kill asks the window to close.
if [ "$desktop" = sway ]; then
    swaymsg -q '[app_id=io.github.ardelume.Ardelume] kill' || fail "swaymsg kill failed"
    ended_with "sway's kill"
else
    { grab && titlebar "$shot"; } || fail "no title bar: $(cat "$out/titlebar.log")"
    click_at "$close_x" "$close_y"
    ended_with "a click on the close box at ($close_x, $close_y)"
fi

# --- Enter.
start_program "$out/program_enter.log"
wait_for_fire
[ "$platform" = wayland ] && xdotool windowfocus --sync "$output"
xdotool key --clearmodifiers Return
ended_with "Enter"

# --- At scale factor 2 on the 1280 x 1024 screen, shorter than the window, the title bar.
# kwin_wayland and sway place a window taller than the screen with its title bar above the
# screen's top (KWin centres it, sway puts the client area at the top), and on Wayland no
# window can ask for a place: there the step is left out, and the test says so.
if [ "$desktop" = kwin ] || [ "$desktop" = sway ]; then
    say "at scale 2: not checked, $desktop places a window taller than the screen with its title bar off screen"
    exit 0
fi
start_program "$out/program_scale_2.log" QT_SCALE_FACTOR=2
scaled() {
    running
    grab && client=$("$check" locate "$shot" "" 2 2>/dev/null)
}
pointer_away
within 30 scaled || fail "at scale 2, no paint box with its top on screen: the window lies partly above the screen, or is not shown: $shot"
read -r cx cy cw ch <<<"$client"
cp "$shot" "$out/desktop_scale_2.png"
if [ "$frame" = own ]; then
    read -r gw gh <<<"$(geometry)"
    bar=$((gh - ch - (gw - cw) / 2))
elif [ "$platform" = xcb ]; then
    poll 10 test -n "$(x_window)" || fail "no X window at scale 2"
    window=$(x_window)
    read -r _ _ bar _ <<<"$(xprop -id "$window" _NET_FRAME_EXTENTS | grep -o '[0-9, ]*$' | tr -d ',')"
fi
[ "$cy" -ge "$bar" ] || fail "at scale 2 the client area starts at y = $cy, and the title bar of $bar pixels above it is off screen: $out/desktop_scale_2.png"
titlebar "$shot" 2 || fail "at scale 2, no title bar above the client area: $(cat "$out/titlebar.log")"
[ "$desktop" = sway ] || [ "$buttons" -ge 1 ] || fail "at scale 2, the title bar shows no button: $shot"
say "at scale 2 the client area starts at y = $cy, below the whole title bar of $bar pixels: $out/desktop_scale_2.png"
exit 0
