#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts the program as an unlucky or hostile user would: standard descriptors closed, no
# session bus, the X server or the compositor killed under it at random moments, the X
# server refusing it, a huge window to draw into, scale factors and platforms it cannot show
# the window at, too few file descriptors, too little address space, a visual that does not
# exist, output that cannot be written, and fifty thousand unknown options. Each case must end
# in one line on standard error and its exit code, or in a program that works (its window
# shows, and closes with exit code 0); never in a signal, a core dump or a hang; and leave
# nothing running behind (every process started under a case carries the case's mark in its
# environment, and none may be left once the case is over).
#
#   hostile_environments.sh ARDELUME OUTSIDE_WINDOW
set -uo pipefail

program=$1
outside_window=$2
test_name=hostile_environments
# shellcheck source=tests/lib/servers.sh
. "$(dirname "$0")/../lib/servers.sh"
new_scratch
new_runtime
caption="Ardelume - Version 1.0"
# The sanitizers reserve terabytes of address space for their shadow memory, which no
# address-space limit leaves room for; those cases run in the plain build only.
sanitized=0
[ -z "${ASAN_OPTIONS+x}" ] || sanitized=1

start_xvfb 1024x768x24 /dev/null -nolisten tcp
display=$started
kept=(PATH="$PATH")
for name in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
    [ -z "${!name+x}" ] || kept+=("$name=${!name}")
done

failed=0
failure() {
    echo "hostile_environments: FAILED $label: $*"
    failed=1
}

# launch LIMITS REDIRECTIONS ENV... -- ARGUMENTS...
# Starts the program in the background, in the scratch folder (where a core dump would land),
# under the ulimit options LIMITS (or -), with the shell redirections REDIRECTIONS (or -) on
# top of stdout and stderr going to $scratch/out and $scratch/err, from an empty environment
# but for the sanitizers' options, the case's mark and ENV. Sets app_pid and mark.
serial=0
launch() {
    local limits=$1 redirections=$2 env=()
    shift 2
    while [ "$1" != -- ]; do env+=("$1"); shift; done
    shift
    serial=$((serial + 1))
    mark=ardelume-hostile-$$-$serial
    [ "$limits" != - ] || limits=
    [ "$redirections" != - ] || redirections=
    rm -f "$scratch/out" "$scratch/err"
    # shellcheck disable=SC2086 # the limits are words
    (cd "$scratch" && ulimit -c unlimited 2>/dev/null && eval "exec >\"$scratch/out\" 2>\"$scratch/err\" $redirections" &&
        { [ -z "$limits" ] || ulimit $limits; } && exec env -i "${kept[@]}" ARDELUME_CASE="$mark" "${env[@]}" timeout 60 "$program" "$@") &
    app_pid=$!
}

# Waits for the program; sets code.
ended() {
    wait "$app_pid"
    code=$?
    app_pid=
}

# The processes that carry the case's mark.
marked() {
    local environ pid
    for environ in /proc/[0-9]*/environ; do
        grep -qzx "ARDELUME_CASE=$mark" "$environ" 2>/dev/null || continue
        pid=${environ#/proc/}
        echo "${pid%/environ}"
    done
}

# What any case must not leave: a core dump, a signal, a hang, a process with its mark.
check_aftermath() {
    [ "$code" -ne 124 ] || failure "still running after 60 s"
    [ "$code" -lt 128 ] || failure "ended by signal $((code - 128))"
    ! compgen -G "$scratch/core*" >/dev/null || failure "a core dump was written"
    rm -f "$scratch"/core*
    local left=() pid
    for pid in $(marked); do
        left+=("$pid:$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)")
    done
    if [ ${#left[@]} -gt 0 ]; then
        failure "left running: ${left[*]}"
        for process in "${left[@]}"; do kill "${process%%:*}" 2>/dev/null; done
    fi
}

# expect_line NAME CODE PATTERN LIMITS REDIRECTIONS ENV... -- ARGUMENTS...
# The program must end with exit code CODE and one line on stderr that matches PATTERN.
expect_line() {
    label=$1
    local want=$2 pattern=$3
    shift 3
    launch "$@"
    ended
    local line
    line=$(head -c 2000 "$scratch/err")
    echo "hostile_environments: $label: exit code $code: $line"
    [ "$code" -eq "$want" ] || failure "exit code $code, not $want"
    [ "$(wc -l <"$scratch/err")" -eq 1 ] || failure "stderr holds $(wc -l <"$scratch/err") lines, not one"
    [ "$(wc -c <"$scratch/err")" -le 300 ] || failure "the line is $(wc -c <"$scratch/err") bytes long"
    grep -Eq -- "$pattern" <<<"$line" || failure "the line does not say /$pattern/"
    check_aftermath
}

# expect_window NAME LIMITS REDIRECTIONS ENV... -- ARGUMENTS...
# The program's window must show on the display; Enter closes it, with exit code 0 and, where
# stderr is open, nothing on it.
expect_window() {
    label=$1
    shift
    launch "$@"
    if poll 60 find_window "$caption"; then
        xdotool key --window "$window" Return 2>/dev/null
        poll 20 exited || { xdotool windowfocus --sync "$window" 2>/dev/null && xdotool key --clearmodifiers Return; }
    else
        failure "no window showed"
        kill "$app_pid" 2>/dev/null
    fi
    ended
    echo "hostile_environments: $label: the window showed; exit code $code"
    [ "$code" -eq 0 ] || failure "exit code $code, not 0: $(head -c 500 "$scratch/err")"
    [[ $* == *"2>&-"* ]] || [ ! -s "$scratch/err" ] || failure "stderr holds: $(head -c 500 "$scratch/err")"
    check_aftermath
}

export DISPLAY=$display # for xdotool
on_x=(DISPLAY="$display" XDG_RUNTIME_DIR="$runtime")

# 1. Closed standard descriptors: the X connection must not become one of them.
# With XDG_RUNTIME_DIR unset Qt warns of it, into the X connection where that is descriptor 2.
expect_window "started with 2>&-, XDG_RUNTIME_DIR unset" - "2>&-" DISPLAY="$display" --
for stream in ">&-" "<&-"; do
    expect_window "started with $stream" - "$stream" DISPLAY="$display" XDG_RUNTIME_DIR="$runtime" --
done

# 2. No session bus anywhere: none may be started for the display (dbus-launch --autolaunch,
# which libdbus runs by its full path, and which stays as long as the X server).
if [ -x /usr/bin/dbus-launch ]; then
    expect_window "no session bus" - - "${on_x[@]}" --
else
    echo "hostile_environments: no session bus: not tried, dbus-launch (dbus-x11) is not installed"
fi

# 5. The X server refuses the connection.
xauth -f "$scratch/auth" add :0 . "$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')" 2>/dev/null
start_xvfb 640x480x24 /dev/null -nolisten tcp -auth "$scratch/auth"
guarded=$started
expect_line "X authorization refused" 1 "refused the connection: Authorization required" - - \
    DISPLAY="$guarded" XAUTHORITY=/nonexistent XDG_RUNTIME_DIR="$runtime" --
expect_line "X authorization refused, --root" 1 "refused the connection: Authorization required" - - \
    DISPLAY="$guarded" XAUTHORITY=/nonexistent XDG_RUNTIME_DIR="$runtime" -- --root

# 7, 8. Scale factors at which the window cannot be shown.
for factor in 1000 0 nan inf 0.0001; do
    expect_line "QT_SCALE_FACTOR=$factor" 1 "scale factor would be .*\"$factor\".*0\.1 to 8" - - \
        "${on_x[@]}" QT_SCALE_FACTOR="$factor" --
done

# 9. Too few file descriptors; a soft limit below what is needed is raised where the hard
# limit allows.
for limit in 5 9 11; do
    expect_line "ulimit -n $limit" 1 "limit on open files is $limit" "-n $limit" - "${on_x[@]}" --
done
expect_window "ulimit -Sn 12, the hard limit higher" "-Sn 12" - "${on_x[@]}" --

# 10. Too little address space for the libraries, Qt's threads and the window.
if [ "$sanitized" -eq 0 ]; then
    for megabytes in 80 85 90 95 100; do
        expect_line "ulimit -v ${megabytes} MB" 1 "^ardelume: " "-v $((megabytes * 1024))" - "${on_x[@]}" --
    done
    expect_window "ulimit -v 200 MB" "-v $((200 * 1024))" - "${on_x[@]}" --
fi

# 11, 12. A visual the screen lacks; a platform that shows Vulkan surfaces only.
expect_line "-visual 0x12345" 1 "no visual 0x12345" - - "${on_x[@]}" -- -visual 0x12345
expect_line "QT_QPA_PLATFORM=vkkhrdisplay" 1 "\"vkkhrdisplay\" platform shows only Vulkan" - - \
    "${on_x[@]}" QT_QPA_PLATFORM=vkkhrdisplay --

# 13. Output that cannot be written.
expect_line "--help >/dev/full" 1 "cannot write the help.*No space left" - ">/dev/full" "${on_x[@]}" -- --help
expect_line "--version >/dev/full" 1 "cannot write the version.*No space left" - ">/dev/full" "${on_x[@]}" -- --version

# 14. Fifty thousand unknown options, and one of a hundred thousand characters.
mapfile -t many < <(seq -f '--unknown-%g' 1 50000)
expect_line "50000 unknown options" 2 "'unknown-1' \(and 49999 more\)" - - "${on_x[@]}" -- "${many[@]}"
expect_line "an option of 100000 characters" 2 "\(100000 characters\)" - - "${on_x[@]}" -- "--$(head -c 100000 /dev/zero | tr '\0' a)"

# 6. A huge window to draw into: the program's memory stays that of a normal screen.
label="--window-id on a 16000 x 16000 window"
"$outside_window" 16000 16000 >"$scratch/window" &
outside_pid=$!
owned_pids+=("$outside_pid")
poll 20 test -s "$scratch/window" || fail "the outside window was not made"
limits=-
[ "$sanitized" -eq 1 ] || limits="-v $((400 * 1024))"
launch "$limits" - "${on_x[@]}" -- --window-id "$(cat "$scratch/window")"
# Three seconds of ticks (a run, not a wait: nothing is awaited); the scaled picture alone
# would take a gigabyte. Its pixels are judged at 800 x 600 by the hack_on_x tests.
sleep 3
peak=
for pid in $(marked); do
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" != ardelume ] || peak=$(awk '$1 == "VmHWM:" { print $2 }' "/proc/$pid/status")
done
kill "$outside_pid" # and with it its window
ended
echo "hostile_environments: $label: exit code $code, peak resident memory ${peak:-?} kB"
[ "$code" -eq 0 ] || failure "exit code $code, not 0: $(head -c 500 "$scratch/err")"
[ ! -s "$scratch/err" ] || failure "stderr holds: $(head -c 500 "$scratch/err")"
{ [ -n "$peak" ] && [ "$peak" -lt $((300 * 1024)) ]; } || failure "peak resident memory ${peak:-unknown} kB, not under 300 MB"
check_aftermath

# 3. The X server killed at a random moment of the start, up to the time a window takes to
# show (measured first), many times, for at most a minute and a half.
label="X server killed during start"
start_xvfb 640x480x24 /dev/null -nolisten tcp
xvfb_pid=${owned_pids[-1]}
begun=$(date +%s%N)
launch - - DISPLAY="$started" XDG_RUNTIME_DIR="$runtime" --
DISPLAY=$started poll 60 find_window "$caption" || failure "no window showed"
startup_ms=$((($(date +%s%N) - begun) / 1000000))
kill "$app_pid" 2>/dev/null
ended
kill -KILL "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
# killed_under_it WHAT RUNS SECONDS PATTERN START
# Kills a display server under the program RUNS times, for at most SECONDS: each time START
# starts the server, and sets `server_pid`, `on_server` (the program's environment there) and
# `delay`, the milliseconds from the program's start to the kill. The program must end with
# exit code 1 and one line that matches PATTERN, and leave nothing behind. Prints how often
# each line came, with what it quotes left out.
killed_under_it() {
    local what=$1 most=$2 pattern=$4 start=$5 runs=0 deadline=$((SECONDS + $3)) line kind
    local -A outcomes=()
    while [ "$runs" -lt "$most" ] && [ "$SECONDS" -lt "$deadline" ]; do
        "$start" "$runs"
        label="$what killed ${delay} ms after start"
        launch - - "${on_server[@]}" --
        sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
        kill -KILL "$server_pid"
        wait "$server_pid" 2>/dev/null
        ended
        line=$(head -c 300 "$scratch/err")
        [ "$code" -eq 1 ] || failure "exit code $code, not 1: $line"
        [ "$(wc -l <"$scratch/err")" -eq 1 ] || failure "stderr holds $(wc -l <"$scratch/err") lines, not one: $line"
        grep -Eq "$pattern" <<<"$line" || failure "not the line of a lost display server: $line"
        check_aftermath
        kind=$(sed -E 's/"[^"]*"/"…"/g' <<<"$line")
        outcomes[$kind]=$((${outcomes[$kind]:-0} + 1))
        runs=$((runs + 1))
    done
    echo "hostile_environments: $what killed under the window, $runs runs:"
    for kind in "${!outcomes[@]}"; do echo "    ${outcomes[$kind]} x $kind"; done
}
# An Xvfb, killed up to the time the window takes to show.
x_server() {
    start_xvfb 640x480x24 /dev/null -nolisten tcp
    server_pid=${owned_pids[-1]}
    on_server=(DISPLAY="$started" XDG_RUNTIME_DIR="$runtime")
    delay=$((RANDOM % (startup_ms + startup_ms / 5 + 1)))
}
killed_under_it "X server" 60 90 \
    "^ardelume: (lost the connection to the X display|cannot open a display: the X display .* cannot be reached)" x_server

# 3, at the moment that crashes Qt: the server killed as Qt's connection takes its set-up
# (xcb_get_setup's second call; the first is Xlib's, opening the same display). Qt's own
# code then dereferences what the broken connection no longer has; the program must say so
# in its line, with no core.
if command -v gdb >/dev/null; then
    label="X server killed as Qt reads its connection's set-up"
    start_xvfb 640x480x24 /dev/null -nolisten tcp
    xvfb_pid=${owned_pids[-1]}
    rm -f "$scratch/err"
    (cd "$scratch" && ulimit -c unlimited 2>/dev/null &&
        exec env -i "${kept[@]}" HOME="$scratch" DISPLAY="$started" XDG_RUNTIME_DIR="$runtime" \
            timeout 60 gdb -q -batch -nx -ex "set breakpoint pending on" -ex "handle SIGSEGV nostop print pass" \
            -ex "break xcb_get_setup" -ex "ignore 1 1" -ex "run 2>$scratch/err" -ex "bt 2" \
            -ex "shell kill -KILL $xvfb_pid" -ex delete -ex continue --args "$program" >"$scratch/gdb" 2>&1)
    wait "$xvfb_pid" 2>/dev/null
    line=$(head -c 300 "$scratch/err")
    echo "hostile_environments: $label: $(grep -E '^#1|received signal|exited' "$scratch/gdb" | tr '\n' ' ')"
    if ! grep -q '^#1 .*QXcbBasicConnection' "$scratch/gdb"; then
        echo "hostile_environments: $label: not tried, Qt's connection takes its set-up elsewhere here"
    else
        grep -q 'received signal SIGSEGV' "$scratch/gdb" ||
            echo "hostile_environments: $label: Qt did not crash here"
        grep -q 'exited with code 01\]' "$scratch/gdb" || failure "did not end with exit code 1: $(tail -n3 "$scratch/gdb")"
        [ "$(wc -l <"$scratch/err")" -eq 1 ] || failure "stderr holds $(wc -l <"$scratch/err") lines, not one: $line"
        grep -q "^ardelume: lost the connection to the X display" <<<"$line" || failure "not the line of a lost display: $line"
        ! compgen -G "$scratch/core*" >/dev/null || failure "a core dump was written"
    fi
fi

# 4. The compositor killed under the window, many times, for at most a minute.
if command -v weston >/dev/null; then
    # A headless Weston on a socket of its own each time, killed 0.1 to 1 s after the start.
    compositor() {
        rm -f "$runtime"/wayland-hostile-*
        start_weston headless "$runtime" "wayland-hostile-$1" /dev/null
        server_pid=${owned_pids[-1]}
        on_server=(XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="wayland-hostile-$1" QT_QPA_PLATFORM=wayland)
        delay=$((100 + RANDOM % 900))
    }
    killed_under_it Weston 30 60 \
        "^ardelume: (lost the connection to the Wayland compositor|cannot open a display: )" compositor
fi

[ "$failed" -eq 0 ] || exit 1
echo "hostile_environments: every case passed"
