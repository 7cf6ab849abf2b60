#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The command line of the real program, one table of cases: what it prints, where, and its
# exit code. The first cases run with no display at all; the rest in an Xvfb server of their
# own, and in a headless Weston for the Wayland ones. Last, -qwindowtitle must leave the
# window's fixed caption alone.
#
#   command_line.sh ARDELUME
set -uo pipefail

program=$1
test_name=command_line
# shellcheck source=tests/lib/servers.sh
. "$(dirname "$0")/../lib/servers.sh"
new_scratch
failed=0

# check NAME CODE STREAM PATTERN ENV... -- ARGUMENTS...
# Runs the program with the given environment (on top of none of DISPLAY, WAYLAND_DISPLAY,
# QT_QPA_PLATFORM and XSCREENSAVER_WINDOW) and arguments. Expects exit code CODE ("non-zero"
# for any but 0), and PATTERN (an extended regular expression) on STREAM (out or err), which
# must be one line for err; the other stream must stay empty.
check() {
    local name=$1 code=$2 stream=$3 pattern=$4
    shift 4
    local env=()
    while [ "$1" != -- ]; do env+=("$1"); shift; done
    shift
    (cd "$scratch" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XSCREENSAVER_WINDOW \
        XDG_RUNTIME_DIR="$scratch/runtime" "${env[@]}" timeout 20 "$program" "$@" >"$scratch/out" 2>"$scratch/err")
    local got=$? text other why=
    if [ "$stream" = out ]; then text=$scratch/out other=$scratch/err; else text=$scratch/err other=$scratch/out; fi
    if [ "$code" = non-zero ]; then
        { [ "$got" -ne 0 ] && [ "$got" -lt 124 ]; } || why="exit code $got, not a non-zero code of the program's own"
    else
        [ "$got" -eq "$code" ] || why="exit code $got, not $code"
    fi
    grep -Eq -- "$pattern" "$text" || why="$why; $stream lacks /$pattern/"
    [ "$stream" = out ] || [ "$(wc -l <"$text")" -eq 1 ] || why="$why; stderr holds $(wc -l <"$text") lines, not one"
    # Every message in one style: the program's name, then lower case (or a name written in
    # capitals, such as XSCREENSAVER_WINDOW), and no full stop.
    [ "$stream" = out ] || grep -Eq '^ardelume: ([-a-z]|[A-Z0-9_]+[^a-z]).*[^.]$' "$text" ||
        why="$why; stderr is not in the program's style: $(head -c 300 "$text")"
    [ ! -s "$other" ] || why="$why; the other stream holds: $(head -c 300 "$other")"
    if [ -n "$why" ]; then
        echo "command_line: FAILED $name: ${why#; }"
        failed=1
    else
        echo "command_line: $name: exit code $got, $(head -n1 "$text")"
    fi
}
mkdir -m 700 "$scratch/runtime"

# Without any display.
check "--help" 0 out '--window-id <id>' -- --help
# Whatever path it was started by, the usage line names the program.
grep -Eq '^Usage: ardelume \[options\]$' "$scratch/out" ||
    { echo "command_line: FAILED the usage line is not 'Usage: ardelume [options]': $(head -n1 "$scratch/out")"; failed=1; }
check "--help lists every option" 0 out '--root.*' -- -help
{ grep -q -- '--model' "$scratch/out" && grep -q -- '--no-balls' "$scratch/out" && grep -q -- '--version' "$scratch/out"; } ||
    { echo "command_line: FAILED --help does not list --model, --no-balls and --version"; failed=1; }
check "--version" 0 out '^Ardelume 1\.0$' -- --version
check "an unknown option" 2 err "^ardelume: unknown option 'frobnicate'; try 'ardelume --help'$" -- --frobnicate
check "an unknown single-dash option" 2 err "'frobnicate'.*--help" -- -frobnicate
check "a window id that is no number" 2 err "'12zz'.*--help" -- --window-id 12zz
check "a window id of 0" 2 err "'0'.*--help" -- -window-id 0
check "a window id without its value" 2 err "window-id.*--help" -- -window-id
check "a model that does not exist" 2 err "'spiral'.*--help" -- --model spiral
check "an argument that is no option" 2 err "^ardelume: unexpected argument 'fire'; try 'ardelume --help'$" -- fire
# xscreensaver's settings start the preview with both; the window id wins.
check "--root with --window-id, as the settings' preview has them" non-zero err 'needs an X11 display' -- \
    -root -window-id 0x200001
check "--root with no display" non-zero err 'X11' -- --root

# Every command line that xscreensaver's settings can make from the installed configuration
# file: all of them must pass the parser, and so get as far as looking for the X display.
settings=$(dirname "$0")/../../packaging/xscreensaver/ardelume.xml
combinations=$(python3 - "$settings" <<'END'
import itertools, sys, xml.etree.ElementTree as tree
hack = tree.parse(sys.argv[1]).getroot()
assert hack.tag == "screensaver" and hack.get("name") == "ardelume", "not the configuration of the ardelume hack"
fixed = [c.get("arg") for c in hack.iter("command")]
choices = [[o.get("arg-set", "") for o in s.iter("option")] for s in hack.iter("select")]
choices += [[b.get("arg-set", ""), b.get("arg-unset", "")] for b in hack.iter("boolean")]
for picked in itertools.product(*choices):
    print(" ".join(fixed + [p for p in picked if p]))
END
) || { echo "command_line: FAILED cannot read $settings"; failed=1; }
while read -r line; do
    # shellcheck disable=SC2086 # the settings' words
    check "xscreensaver's settings: $line" non-zero err 'needs an X11 display' -- $line
done <<<"$combinations"

# An X server of the test's own.
start_xvfb 1024x768x24 /dev/null -nolisten tcp
display=$started
check "a window id that names no window" 2 err "0x7fffff.*--help" DISPLAY="$display" -- --window-id 0x7fffff
check "--root with a --window-id that names no window" 2 err "^ardelume: --window-id: no window 0x7fffff" \
    DISPLAY="$display" -- --root --window-id 0x7fffff
check "XSCREENSAVER_WINDOW naming no number" 2 err "XSCREENSAVER_WINDOW" DISPLAY="$display" XSCREENSAVER_WINDOW=none -- -root
check "--root with Qt's Wayland platform" non-zero err 'X11' DISPLAY="$display" QT_QPA_PLATFORM=wayland -- --root
check "-platform wayland" non-zero err 'X11' DISPLAY="$display" -- -platform wayland -window-id 0x200001

# A Wayland compositor of the test's own, with no X display beside it.
if command -v weston >/dev/null; then
    start_weston headless "$scratch/runtime" ardelume-cl "$scratch/weston.log" --idle-time=0
    check "--root on Wayland" non-zero err 'X11' WAYLAND_DISPLAY=ardelume-cl -- --root
    check "--window-id on Wayland" non-zero err 'X11' WAYLAND_DISPLAY=ardelume-cl -- --window-id 0x200001
else
    echo "command_line: FAILED weston is not installed (tools/deps.sh installs it)"
    failed=1
fi

# Qt's options pass, but the caption stays the window's own.
(exec env -u WAYLAND_DISPLAY DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$scratch/runtime" \
    "$program" -qwindowtitle Elsewhere -reverse >/dev/null 2>&1) &
app_pid=$!
caption=
for _ in $(seq 100); do
    window=$(DISPLAY=$display xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n1)
    [ -n "$window" ] && caption=$(DISPLAY=$display xdotool getwindowname "$window") && break
    sleep 0.1
done
if [ "$caption" = "Ardelume - Version 1.0" ]; then
    echo "command_line: -qwindowtitle Elsewhere: the caption is still \"$caption\""
else
    echo "command_line: FAILED -qwindowtitle Elsewhere: the caption is \"$caption\""
    failed=1
fi
[ "$failed" -eq 0 ] && echo "command_line: passed"
exit "$failed"
