#!/usr/bin/env bash
# Starts the program where a display is named but cannot be reached, and where Qt must
# pick its platform itself, and checks that each time it says so in one line on standard
# error and exits with a non-zero code of its own: no abort, no other signal, no core
# dump, no hanging. (window_without_display covers the plain case of no display at all.)
#
#   display_failures.sh ARDELUME
set -uo pipefail

program=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "display_failures: $*" >&2; exit 1; }

# Runs the program with the given environment changes and checks how it ended.
check() {
    local what=$1
    shift
    # A core dump would land in the scratch folder (the working directory) if the
    # system's core pattern is a plain file name; allow one so that it can be seen.
    (cd "$scratch" && ulimit -c unlimited 2>/dev/null; exec env "$@" timeout 20 "$program" >"$scratch/out" 2>"$scratch/err")
    local code=$?
    echo "display_failures: $what: exit code $code, stderr: $(cat "$scratch/err")"
    [ "$code" -ne 124 ] || fail "$what: the program was still running after 20 s"
    [ "$code" -lt 128 ] || fail "$what: the program ended by signal $((code - 128))"
    [ "$code" -ne 0 ] || fail "$what: the program exited with code 0"
    [ "$(wc -l <"$scratch/err")" -eq 1 ] || fail "$what: stderr holds $(wc -l <"$scratch/err") lines, not one"
    grep -qi 'display' "$scratch/err" || fail "$what: the line on stderr does not mention the display"
    [ ! -s "$scratch/out" ] || fail "$what: the program wrote to stdout"
    ! ls "$scratch" | grep -q '^core' || fail "$what: a core dump was written"
}

# A display that names no server: the connection fails rather than being absent.
check "DISPLAY naming no server" -u WAYLAND_DISPLAY DISPLAY=:32767 QT_QPA_PLATFORM=xcb
# A Wayland display that is not there, with no X display to fall back on.
check "WAYLAND_DISPLAY naming no compositor" -u DISPLAY WAYLAND_DISPLAY=ardelume-none QT_QPA_PLATFORM=wayland
# Without QT_QPA_PLATFORM Qt picks its platform itself and must fail the same way.
check "no platform chosen" -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM
echo "display_failures: passed"
