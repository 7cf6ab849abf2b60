# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2034,SC2154 # what the sourcing test sets and reads
# What the shell tests share to start display servers of their own and to clean up after
# themselves, whichever way they end. Sourced, after setting `test_name`, the prefix of the
# test's messages:
#
#   test_name=NAME
#   . "$(dirname "$0")/../lib/servers.sh"
#
# When the test ends, `finish` stops `app_pid` (the program under test while it runs: set it
# when starting the program, empty it once it has been waited for) and every server started
# here, and removes the folders made here.

# No D-Bus session bus for what the tests start: where none is running, libdbus launches one
# for Qt on the test's X display (dbus-launch, where dbus-x11 is installed), one more client of
# that display, which outlives the program. An address that leads nowhere makes Qt go without.
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/ardelume-tests-have-no-session-bus

owned_pids=()
owned_files=()
app_pid=
finish() {
    [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null
    [ ${#owned_pids[@]} -eq 0 ] || kill "${owned_pids[@]}" 2>/dev/null
    wait 2>/dev/null
    [ ${#owned_files[@]} -eq 0 ] || rm -rf "${owned_files[@]}"
}
trap finish EXIT

fail() { echo "$test_name: $*" >&2; exit 1; }

# Polls a command every 0.1 s until it succeeds, for at most the given number of seconds.
poll() {
    local tries=$(($1 * 10))
    shift
    while ! "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

# Whether the program under test has ended.
exited() { ! kill -0 "$app_pid" 2>/dev/null; }

# ends_with_code_0 WHAT LOG
# Waits up to 20 s for the program under test to end on WHAT (what was done to it), and fails
# unless it ended with exit code 0, quoting its LOG.
ends_with_code_0() {
    poll 20 exited || fail "the program did not end on $1"
    local code=0
    wait "$app_pid" || code=$?
    app_pid=
    [ "$code" -eq 0 ] || fail "the program exited with code $code on $1: $(cat "$2")"
}

# Sets `window` to the first visible X window called CAPTION, if there is one.
find_window() { window=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1) && [ -n "$window" ]; }

# Sets `folder` to a new private folder, removed when the test ends.
new_folder() {
    folder=$(mktemp -d) || fail "cannot make a folder"
    owned_files+=("$folder")
}
# Sets `scratch` to a new folder for what the test writes, and `runtime` to one for
# XDG_RUNTIME_DIR.
new_scratch() { new_folder && scratch=$folder; }
new_runtime() { new_folder && runtime=$folder; }

# start_xvfb SCREEN LOG [OPTION...]
# Starts Xvfb with one screen of SCREEN (WIDTHxHEIGHTxDEPTH) and the given options, its output
# in LOG (or /dev/null), and sets `started` to its display (":N"). Xvfb picks a free display
# number itself and writes it once it accepts connections. It never resets: a server resets
# when its last client has gone, puts the pointer back in the screen's middle, and turns away
# a client that connects meanwhile (the next program a test starts, under load).
start_xvfb() {
    local screen=$1 log=$2 folder
    shift 2
    new_folder
    Xvfb -displayfd 3 -noreset -screen 0 "$screen" "$@" 3>"$folder/display" >"$log" 2>&1 &
    owned_pids+=($!)
    poll 20 test -s "$folder/display" || fail "Xvfb ($screen $*) did not start: $(cat "$log")"
    started=:$(head -n1 "$folder/display")
}

# start_openbox LOG [OPTION...]
# Starts openbox on DISPLAY with the given options, logging to LOG, and waits until its start-up
# is over. openbox sets its supporting-window property (_NET_SUPPORTING_WM_CHECK) as its
# start-up begins, and a window mapped while the rest of it runs can stay unmanaged, and so
# unmapped, until some other event reaches openbox: it has read the map request off the
# connection by then, and waits for the next thing to come on it. The command given with
# --startup it runs as its start-up ends, just before it begins to wait for events.
start_openbox() {
    local log=$1 folder
    shift
    new_folder
    openbox --startup "touch '$folder/started'" "$@" >"$log" 2>&1 &
    owned_pids+=($!)
    poll 30 test -e "$folder/started" || fail "openbox did not start: $(tail -n 5 "$log")"
}

# start_weston headless|x11 RUNTIME SOCKET LOG [OPTION...]
# Starts Weston (pixman renderer) on SOCKET in RUNTIME, with the given options, logging to LOG,
# and waits for its socket. The headless one sees no X display; the x11 one is a window on
# DISPLAY, whose keyboard is its seat's.
start_weston() {
    local backend=$1 runtime=$2 socket=$3 log=$4
    shift 4
    local cleared=(-u WAYLAND_DISPLAY)
    [ "$backend" = x11 ] || cleared+=(-u DISPLAY)
    env "${cleared[@]}" XDG_RUNTIME_DIR="$runtime" weston --backend="$backend-backend.so" --use-pixman \
        --socket="$socket" --log="$log" "$@" &
    owned_pids+=($!)
    poll 20 test -S "$runtime/$socket" || fail "Weston did not start: $(cat "$log")"
}
