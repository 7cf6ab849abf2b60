#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command with its own X server (Xvfb), which it stops afterwards; the command's exit
# code is the script's. The screen is XVFB_SCREEN where that is set (WIDTHxHEIGHTxDEPTH), and
# otherwise large enough for the main window at three times its size. XVFB_OPTIONS replaces
# "-nolisten tcp" (say, to leave out an extension, or to listen on TCP), and XVFB_HOST, when
# set, makes DISPLAY name the server by that host, over TCP.
#
#   [XVFB_SCREEN=...] with_xvfb.sh COMMAND [ARGUMENT...]
set -uo pipefail

display_file=$(mktemp)
# shellcheck disable=SC2086 # the options are words
Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-2560x2048x24}" ${XVFB_OPTIONS:--nolisten tcp} 3>"$display_file" 2>/dev/null &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; rm -f "$display_file"' EXIT
for _ in $(seq 200); do
    [ -s "$display_file" ] && break
    sleep 0.1
done
[ -s "$display_file" ] || { echo "with_xvfb: Xvfb did not start" >&2; exit 1; }
DISPLAY=${XVFB_HOST-}:$(head -n1 "$display_file") "$@"
