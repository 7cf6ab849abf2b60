#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program in the preview of Debian's xscreensaver-settings, in an Xvfb server of its
# own: the settings program, with the program as the selected hack, starts it on its preview
# window with the command line it builds (--root and --window-id, XSCREENSAVER_WINDOW set),
# and the preview window must show the fire. As root the settings program runs as the system
# user of tests/lib/xscreensaver.sh. It gets the shared helpers' session bus address that
# leads nowhere, so that it starts no bus of its own.
#
#   xscreensaver_settings.sh ARDELUME HACK_CHECK ARTEFACT_DIR
set -uo pipefail

test_name=xscreensaver_settings prefix=settings
# shellcheck source=tests/lib/xscreensaver.sh
. "$(dirname "$0")/../lib/xscreensaver.sh" "$@"

# Ours is the one hack, so the settings open with it selected and preview it at once.
start_as_user 2560x2048x24 xscreensaver-settings --debug
settings_pid=$started_pid

find_hack() { hack_pid=$(pgrep -f "^$hack " | head -n1) && [ -n "$hack_pid" ]; }
poll 30 find_hack || fail "xscreensaver-settings did not start the hack for its preview"
command_line=$(tr '\0' ' ' <"/proc/$hack_pid/cmdline")
named=$(tr '\0' '\n' <"/proc/$hack_pid/environ" | sed -n 's/^XSCREENSAVER_WINDOW=//p')
echo "xscreensaver_settings: the preview runs: $command_line(XSCREENSAVER_WINDOW=$named)"
preview=$(sed -nE 's/.*--window-id (0x[0-9A-Fa-f]+).*/\1/p' <<<"$command_line")
[[ $command_line == *"--root "* && -n $preview ]] || fail "the preview's command line is not --root with --window-id"
# The preview grows with the dialog: large enough that every cell of the fire shows in it, as
# the judge needs, and the hack must follow the window's new size.
dialog=$(xdotool search --onlyvisible --pid "$settings_pid" 2>/dev/null | head -n1)
[ -n "$dialog" ] || fail "no window of xscreensaver-settings"
xdotool windowsize "$dialog" 2400 1900 || fail "cannot resize the settings' dialog"
grown() { [ "$(xwininfo -id "$preview" | awk '/Height:/ {print $2}')" -ge 520 ]; }
poll 10 grown || fail "the preview window did not grow with the dialog: $(xwininfo -id "$preview" | grep -E 'Width|Height')"
"$check" "$preview" "$out/settings_preview.png" || fail "the preview window $preview does not show the fire"
kill -0 "$hack_pid" 2>/dev/null || fail "the hack ended while it was previewed"
echo "xscreensaver_settings: passed"
