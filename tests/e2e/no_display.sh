#!/usr/bin/env bash
# The real program started where no display can be opened: it must say so in one line on
# standard error and exit with code 1, not abort with a core dump (exit code 134).
#
#   no_display.sh ARDELUME
set -uo pipefail

err=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$1" 2>&1 >/dev/null)
code=$?
echo "exit code $code, standard error: $err"
[ "$code" -eq 1 ] || { echo "expected exit code 1"; exit 1; }
[ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || { echo "expected exactly one line"; exit 1; }
case $err in
*"cannot open a display"*) ;;
*) echo "the line does not say that no display could be opened"; exit 1 ;;
esac
