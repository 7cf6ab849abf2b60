# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2034,SC2154 # what the sourcing test sets and reads
# What the tests with xscreensaver's own programs share. Sourced with the test's arguments,
# after setting `test_name` and `prefix`, the start of its artefacts' names:
#
#   test_name=NAME prefix=PREFIX
#   . "$(dirname "$0")/../lib/xscreensaver.sh" "$@"     # ARDELUME HACK_CHECK ARTEFACT_DIR
#
# It sets `program`, `check` and `out` from the arguments, removes the last run's artefacts,
# sources tests/lib/servers.sh, and makes `scratch`. xscreensaver launches no hack as root, so
# as root its programs run as a system user made for these tests (and kept for the next run),
# named by `user`, and the program must lie where that user may run it: `hack` is its copy in
# SCRATCH/bin. The user's home, SCRATCH/home, holds settings in which the program is the one
# hack, and no fading, locking, splash or cycling happens. `fail` keeps the log of what
# `start_as_user` started with the artefacts.

program=$1
check=$2
out=$3
mkdir -p "$out"
rm -f "$out/${prefix}"_*

# shellcheck source=tests/lib/servers.sh
. "${BASH_SOURCE[0]%/*}/servers.sh"
new_scratch
log=$scratch/log
fail() {
    echo "$test_name: $*" >&2
    [ ! -f "$log" ] || cp "$log" "$out/${prefix}_log.txt"
    exit 1
}

chmod 755 "$scratch"
mkdir -p "$scratch/bin" "$scratch/home"
hack=$scratch/bin/ardelume
cp "$program" "$hack"
chmod 755 "$hack"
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
user=ardelume-hack-test
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    id -u "$user" >/dev/null 2>&1 || useradd --system --no-create-home --home-dir /nonexistent \
        --shell /usr/sbin/nologin "$user" 2>/dev/null || id -u "$user" >/dev/null || fail "cannot make user $user"
    as_user=(setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --clear-groups --)
    chown -R "$user" "$scratch/home"
fi

# start_as_user SCREEN COMMAND...
# Starts an Xvfb with one screen of SCREEN (WIDTHxHEIGHTxDEPTH) as DISPLAY, then COMMAND on it,
# as that user, in the user's home, from an empty environment but for the home, the display,
# PATH and the session bus address that leads nowhere, its output in `log`; sets `started_pid`.
# A core dump, should a hack leave one, lands in that home, where the daemon starts it.
start_as_user() {
    local screen=$1
    shift
    start_xvfb "$screen" /dev/null -nolisten tcp
    export DISPLAY=$started
    (cd "$scratch/home" && ulimit -c unlimited && exec "${as_user[@]}" env -i HOME="$scratch/home" DISPLAY="$DISPLAY" \
        PATH=/usr/bin:/bin DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" "$@") >"$log" 2>&1 &
    started_pid=$!
    owned_pids+=("$started_pid")
}
