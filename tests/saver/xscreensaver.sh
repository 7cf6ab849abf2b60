#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program as the only hack of Debian's xscreensaver daemon, in an Xvfb server of its own:
# `xscreensaver-command -activate` must show the fire on the screen, and `-deactivate` must
# stop the hack without a trace: no process left, no core dump, no shared memory segment.
# As root the daemon runs as the system user of tests/lib/xscreensaver.sh.
#
#   xscreensaver.sh ARDELUME HACK_CHECK ARTEFACT_DIR
set -uo pipefail

test_name=xscreensaver prefix=xscreensaver
# shellcheck source=tests/lib/xscreensaver.sh
. "$(dirname "$0")/../lib/xscreensaver.sh" "$@"

start_as_user 1024x768x24 xscreensaver -no-splash -verbose
saver_pid=$started_pid
poll 20 xscreensaver-command -time >/dev/null 2>&1 || fail "the xscreensaver daemon did not start"
echo "xscreensaver: the daemon runs on $DISPLAY as $(ps -o user= -p "$saver_pid" 2>/dev/null || id -un)"

xscreensaver-command -activate >/dev/null || fail "xscreensaver-command -activate failed"
find_hack() { hack_pid=$(pgrep -f "^$hack --root" | head -n1) && [ -n "$hack_pid" ]; }
poll 20 find_hack || fail "xscreensaver did not start the hack"
echo "xscreensaver: -activate started the hack, pid $hack_pid, as $(ps -o user= -p "$hack_pid")"
"$check" root "$out/xscreensaver_active.png" || fail "the screen does not show the fire"
segments() { awk -v pid="$1" 'NR > 1 && $5 == pid' /proc/sysvipc/shm | wc -l; }
[ "$(segments "$hack_pid")" -eq 0 ] || fail "the hack made System V shared memory segments"

xscreensaver-command -deactivate >/dev/null || fail "xscreensaver-command -deactivate failed"
gone() { ! kill -0 "$hack_pid" 2>/dev/null; }
poll 10 gone || fail "the hack still runs after -deactivate"
echo "xscreensaver: -deactivate stopped the hack"
pgrep -f "^$hack" >/dev/null && fail "a process of the hack is left: $(pgrep -af "^$hack")"
cores=$(find "$scratch" -name 'core*' | head -n3)
[ -z "$cores" ] || fail "core dumps left behind: $cores"
grep -Ei "pid $hack_pid.*(core|crash)" "$log" && fail "the daemon says the hack crashed"
[ "$(segments "$hack_pid")" -eq 0 ] || fail "a System V shared memory segment of the hack is left"
grep -E "pid $hack_pid" "$log" | sed 's/^/xscreensaver: daemon: /'
echo "xscreensaver: no process, no core dump and no shared memory segment left; passed"
