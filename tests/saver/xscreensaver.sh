#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program as the only hack of Debian's xscreensaver daemon, in an Xvfb server of its own:
# `xscreensaver-command -activate` must show the fire on the screen, and `-deactivate` must
# stop the hack without a trace: no process left, no core dump, no shared memory segment.
# xscreensaver launches no hacks for root, so as root the daemon runs as a system user made
# for this test (and kept for the next run).
#
#   xscreensaver.sh ARDELUME HACK_CHECK ARTEFACT_DIR
set -uo pipefail

program=$1
check=$2
out=$3
mkdir -p "$out"
rm -f "$out"/xscreensaver_*

test_name=xscreensaver
# shellcheck source=tests/lib/servers.sh
. "$(dirname "$0")/../lib/servers.sh"
scratch=$(mktemp -d)
owned_files+=("$scratch")
# Keeps the daemon's log with the artefacts when the test fails.
fail() { echo "xscreensaver: $*" >&2; [ -f "$scratch/saver.log" ] && cp "$scratch/saver.log" "$out/xscreensaver_daemon.log"; exit 1; }

# The daemon's user must be able to run the program.
# shellcheck source=tests/lib/hack_user.sh
. "$(dirname "$0")/../lib/hack_user.sh"
hack_user "$scratch" "$program"
# The only program is ours; no fading, no locking, no splash, nothing that cycles.
cat >"$scratch/home/.xscreensaver" <<END
mode:		one
selected:	0
timeout:	1:00:00
cycle:		0:00:00
lock:		False
fade:		False
unfade:		False
splash:		False
programs:	"Ardelume"  $hack --root \\n
END
[ "$(id -u)" -ne 0 ] || chown "$user" "$scratch/home/.xscreensaver"

start_xvfb 1024x768x24 /dev/null -nolisten tcp
export DISPLAY=$started

# A core dump, should the hack leave one, would land in its working directory, the daemon's.
(cd "$scratch/home" && ulimit -c unlimited && exec "${as_user[@]}" env -i HOME="$scratch/home" DISPLAY="$DISPLAY" \
    PATH=/usr/bin:/bin xscreensaver -no-splash -verbose) >"$scratch/saver.log" 2>&1 &
saver_pid=$!
owned_pids+=("$saver_pid")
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
grep -Ei "pid $hack_pid.*(core|crash)" "$scratch/saver.log" && fail "the daemon says the hack crashed"
[ "$(segments "$hack_pid")" -eq 0 ] || fail "a System V shared memory segment of the hack is left"
grep -E "pid $hack_pid" "$scratch/saver.log" | sed 's/^/xscreensaver: daemon: /'
echo "xscreensaver: no process, no core dump and no shared memory segment left; passed"
