# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2034 # what the sourcing test reads
# What the tests with xscreensaver's own programs share. xscreensaver launches no hack for
# root, so as root its programs run as a system user made for these tests (and kept for the
# next run), and the program must lie where that user may run it.
#
#   hack_user SCRATCH PROGRAM    copies PROGRAM to SCRATCH/bin/ardelume and makes
#                                SCRATCH/home; sets `hack` to the copy and `as_user` to the
#                                command prefix that runs as that user (empty if not root).
#                                Needs `fail` from tests/lib/servers.sh, or the test's own.
# `user` names that user.
user=ardelume-hack-test
hack_user() {
    local scratch=$1 program=$2
    chmod 755 "$scratch"
    mkdir -p "$scratch/bin" "$scratch/home"
    cp "$program" "$scratch/bin/ardelume"
    chmod 755 "$scratch/bin/ardelume"
    hack=$scratch/bin/ardelume
    as_user=()
    [ "$(id -u)" -eq 0 ] || return 0
    id -u "$user" >/dev/null 2>&1 || useradd --system --no-create-home --home-dir /nonexistent \
        --shell /usr/sbin/nologin "$user" 2>/dev/null || id -u "$user" >/dev/null || fail "cannot make user $user"
    as_user=(setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --clear-groups --)
    chown "$user" "$scratch/home"
}
