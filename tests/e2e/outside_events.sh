#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# shellcheck disable=SC2317 # functions that only poll and the cases' table call seem unreachable to it
# The real program in its own X server under what the rest of the system may do to it, one
# case a row: another client destroys its window (the program must end with code 0, as when
# the window is closed), or it starts under a file-size limit smaller than its canvas (it
# must run, show the fire through Qt, and close with code 0 on Enter, not die of SIGXFSZ).
#
#   outside_events.sh ARDELUME SCREEN_CHECK ARTEFACT_DIR
set -uo pipefail

program=$1
check=$2
out=$3
caption='Ardelume - Version 1.0'
mkdir -p "$out"
test_name=outside_events
# shellcheck source=tests/lib/servers.sh
. "$(dirname "$0")/../lib/servers.sh"

start_xvfb 1280x1024x24 "$out/outside_xvfb.log" -nolisten tcp
export DISPLAY=$started

destroy_window() { xdotool windowclose "$window"; }
judge_then_enter() {
    local shot=$out/outside_$1.png
    judged() {
        "$check" grab "$window" "$shot" || return 1
        "$check" judge "$shot"
        verdict=$?
        [ "$verdict" -ne 2 ]
    }
    poll 20 judged || fail "$1: the fire did not build up in time; last screenshot: $shot"
    [ "$verdict" -eq 0 ] || fail "$1: the screenshot is wrong: $shot"
    xdotool windowfocus --sync "$window" && xdotool key --clearmodifiers Return
}

# name | what runs the program | what is done to its window
cases=(
    "destroyed_by_another_client||destroy_window"
    "file_size_limit_below_the_canvas|prlimit --fsize=500000|judge_then_enter"
)
for row in "${cases[@]}"; do
    IFS='|' read -r name launcher action <<<"$row"
    read -r -a launch <<<"$launcher"
    "${launch[@]}" "$program" 2>"$out/outside_$name.log" &
    app_pid=$!
    poll 20 find_window "$caption" ||
        fail "$name: no visible window called \"$caption\"$(exited && echo "; the program ended: $(cat "$out/outside_$name.log")")"
    "$action" "$name" || fail "$name: could not act on window $window"
    ends_with_code_0 "$name" "$out/outside_$name.log"
    echo "outside_events: $name: exit code 0"
done
