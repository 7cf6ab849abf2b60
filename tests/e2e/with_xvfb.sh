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

test_name=with_xvfb
# shellcheck source=tests/lib/servers.sh
. "$(dirname "$0")/../lib/servers.sh"
# shellcheck disable=SC2086 # the options are words
start_xvfb "${XVFB_SCREEN:-2560x2048x24}" /dev/null ${XVFB_OPTIONS:--nolisten tcp}
DISPLAY=${XVFB_HOST-}$started "$@"
