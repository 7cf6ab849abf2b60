#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command in its own headless Weston (pixman renderer, its own runtime folder and
# socket, no X display), which it stops afterwards; the command's exit code is the script's.
# The Qt plugins and scale that the command gets are the caller's choice.
#
#   with_weston.sh COMMAND [ARGUMENT...]
set -uo pipefail

test_name=with_weston
# shellcheck source=tests/lib/servers.sh
. "$(dirname "$0")/../lib/servers.sh"
new_runtime
# --debug lets weston-screenshooter read the screen; the screen holds the window and its frame.
start_weston headless "$runtime" ardelume-test "$runtime/weston.log" --debug --width=1280 --height=1024
env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=ardelume-test "$@"
