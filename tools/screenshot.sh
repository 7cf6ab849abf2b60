#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes docs/screenshot.png from the real program: builds it, starts it in an X server of
# its own (Xvfb), lets the fire burn for a few seconds, grabs the window and checks the
# picture with the end-to-end test's judge before it replaces the committed one.
#
#   bash tools/screenshot.sh [OUTPUT.png]     # docs/screenshot.png by default
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
ardelume_install "${ARDELUME_BUILD_PACKAGES[@]}" "${ARDELUME_TEST_PACKAGES[@]}"

output=${1:-docs/screenshot.png}
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/test --target ardelume screen_check

work=$(mktemp -d)
xvfb_pid=
app_pid=
finish() {
    [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT
fail() { echo "screenshot: $*" >&2; exit 1; }

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 200); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
DISPLAY=:$(head -n1 "$work/display")
export DISPLAY

QT_QPA_PLATFORM=xcb build/test/app/ardelume 2>"$work/ardelume.log" &
app_pid=$!
window=
for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --name '^Ardelume - Version 1\.0$' 2>/dev/null | head -n1) || true
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || fail "no window appeared: $(cat "$work/ardelume.log")"

# A few seconds in, the balls have left their launch row and the fire is in full flame.
sleep 4
kill -0 "$app_pid" 2>/dev/null || fail "the program ended early: $(cat "$work/ardelume.log")"
build/test/tests/e2e/screen_check grab "$window" "$work/shot.png"
build/test/tests/e2e/screen_check judge "$work/shot.png" || fail "the picture is not the fire in full flame"
mkdir -p "$(dirname "$output")"
cp "$work/shot.png" "$output"
echo "screenshot: $output"
