#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes docs/screenshot.png from the real program: builds it, starts it in an X server of
# its own (Xvfb), grabs the window until the fire is in full flame, and checks the picture
# with the end-to-end test's judge before it replaces the committed one.
#
#   bash tools/screenshot.sh [OUTPUT.png]     # docs/screenshot.png by default
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
ardelume_install "${ARDELUME_BUILD_PACKAGES[@]}" "${ARDELUME_TEST_PACKAGES[@]}"

output=${1:-docs/screenshot.png}
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/test --target ardelume screen_check

test_name=screenshot
# shellcheck source=tests/lib/servers.sh
. tests/lib/servers.sh
new_scratch
check=build/test/tests/e2e/screen_check

start_xvfb 1280x1024x24 "$scratch/xvfb.log" -nolisten tcp
export DISPLAY=$started
QT_QPA_PLATFORM=xcb build/test/app/ardelume 2>"$scratch/ardelume.log" &
app_pid=$!
poll 20 find_window "$("$check" caption)" || fail "no window appeared: $(cat "$scratch/ardelume.log")"

# The fire is in full flame once the balls have traced their paths: the lit part of the field
# grows by a fifth or more from one picture to the next while their trails lengthen, and by
# well under one per cent once the trails are as long as they burn. The first wrong picture
# ends the wait.
lit_before=0
full_flame() {
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended early: $(cat "$scratch/ardelume.log")"
    "$check" grab "$window" "$scratch/shot.png" || return 1
    local said verdict=0 lit
    said=$("$check" judge "$scratch/shot.png") || verdict=$?
    [ "$verdict" -ne 1 ] || fail "the picture is not the fire: $said"
    lit=$(sed -n 's/.* \([0-9]*\) lit and .*/\1/p' <<<"$said")
    [ -n "$lit" ] || fail "the judge gave no count of lit pixels: $said"
    local grown=$((lit - lit_before))
    lit_before=$lit
    [ "$verdict" -eq 0 ] && [ "$grown" -lt $((lit / 100)) ] && echo "$said"
}
poll 30 full_flame || fail "the fire did not come to full flame within 30 s"
mkdir -p "$(dirname "$output")"
cp "$scratch/shot.png" "$output"
echo "screenshot: $output"
