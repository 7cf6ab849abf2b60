#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts the program wherever the window cannot be shown (no display named, a display that
# cannot be reached, a platform that cannot start, a screen that Qt cannot draw on) and
# checks that each time it says so in one line on standard error, naming what was actually
# tried, and exits with code 1: no abort, no other signal, no core dump, no hanging, nothing
# from a library beside that line. Every case starts from an empty environment (a desktop
# session's XDG_SESSION_TYPE=wayland, for one, makes Qt try Wayland first) and runs with
# XDG_RUNTIME_DIR unset and with one of its own, so that the outcome does not depend on the
# environment the test is started in.
#
#   display_failures.sh ARDELUME
set -uo pipefail

program=$1
test_name=display_failures
# shellcheck source=tests/lib/servers.sh
. "$(dirname "$0")/../lib/servers.sh"
new_scratch

# X servers of 24 and of 8 bits per pixel.
start_xvfb 1024x768x24 /dev/null -nolisten tcp
working=$started
start_xvfb 1024x768x8 /dev/null -nolisten tcp
eight_bit=$started
echo '{ "device": "/nonexistent/dri/card0" }' >"$scratch/kms.json"

# One case a line, its fields apart by #: a name; an extended regular expression that the line must match; one
# that it must not match (or -); the variables set and arguments after "--".
# Where Qt's Wayland plugin is not installed, Qt says it has no such platform.
cases=(
    "nothing named#neither DISPLAY nor WAYLAND_DISPLAY is set#-# --"
    "X asked for, none named#no X display is named#-#QT_QPA_PLATFORM=xcb --"
    "DISPLAY naming no server#the X display \":32767\" cannot be reached#-#DISPLAY=:32767 QT_QPA_PLATFORM=xcb --"
    "-display naming no server#the X display \":32767\" cannot be reached#\"$working\"#DISPLAY=$working QT_QPA_PLATFORM=xcb -- -display :32767"
    "Wayland forced beside a working X display#Wayland compositor.*\"([^\"]*/)?ardelume-none\"|Qt has no \"wayland\" platform#X display#DISPLAY=$working WAYLAND_DISPLAY=ardelume-none QT_QPA_PLATFORM=wayland --"
    "Wayland display naming no compositor, no X#no X display is named#-#WAYLAND_DISPLAY=ardelume-none --"
    "no such platform#Qt has no \"ardelume-none\" platform#-#DISPLAY=$working QT_QPA_PLATFORM=ardelume-none --"
    "eglfs without its device#the \"eglfs\" platform cannot start#-#QT_QPA_PLATFORM=eglfs QT_QPA_EGLFS_INTEGRATION=eglfs_kms QT_QPA_EGLFS_KMS_CONFIG=$scratch/kms.json --"
    "linuxfb without its frame buffer#the \"linuxfb\" platform has no screen#-#QT_QPA_PLATFORM=linuxfb:fb=/nonexistent/fb0 --"
    "8-bit screen#the screen has 8 bits per pixel#-#DISPLAY=$eight_bit QT_QPA_PLATFORM=xcb --"
)

# What every case keeps of the environment: where programs are, and the sanitizers' options.
kept=(PATH="$PATH")
for name in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
    [ -z "${!name+x}" ] || kept+=("$name=${!name}")
done

runtime=$scratch/runtime
mkdir -m 700 "$runtime"
checked=0
for row in "${cases[@]}"; do
    IFS='#' read -r what expected forbidden rest <<<"$row"
    read -r -a changes <<<"${rest%% --*}"
    read -r -a arguments <<<"${rest#*--}"
    for xdg in unset set; do
        label="$what (XDG_RUNTIME_DIR $xdg)"
        settings=("${kept[@]}" "${changes[@]}")
        [ "$xdg" = unset ] || settings+=(XDG_RUNTIME_DIR="$runtime")
        # A core dump would land in the scratch folder (the working directory) if the
        # system's core pattern is a plain file name; allow one so that it can be seen.
        (cd "$scratch" && ulimit -c unlimited 2>/dev/null
         exec env -i "${settings[@]}" timeout 20 "$program" "${arguments[@]}" >"$scratch/out" 2>"$scratch/err")
        code=$?
        line=$(cat "$scratch/err")
        echo "display_failures: $label: exit code $code: $line"
        [ "$code" -ne 124 ] || fail "$label: the program was still running after 20 s"
        [ "$code" -lt 128 ] || fail "$label: the program ended by signal $((code - 128))"
        [ "$code" -eq 1 ] || fail "$label: exit code $code, not 1"
        [ "$(wc -l <"$scratch/err")" -eq 1 ] || fail "$label: stderr holds $(wc -l <"$scratch/err") lines, not one"
        [[ $line == "ardelume: cannot open a display: "* ]] || fail "$label: the line is not the program's own"
        grep -Eq "$expected" <<<"$line" || fail "$label: the line does not say /$expected/"
        [ "$forbidden" = - ] || ! grep -Eq -- "$forbidden" <<<"$line" || fail "$label: the line blames /$forbidden/"
        [ ! -s "$scratch/out" ] || fail "$label: the program wrote to stdout"
        ! compgen -G "$scratch/core*" >/dev/null || fail "$label: a core dump was written"
        checked=$((checked + 1))
    done
done
echo "display_failures: $checked starts checked, all passed"
