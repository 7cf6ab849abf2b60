#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The manual page is written by hand; this keeps it in step with the program. The options
# that `ardelume --help` lists, each with the name of its value, must be the ones that the
# page's OPTIONS section lists, no more and no fewer. --help needs no display, so the
# program runs with none.
#
#   manual_page.sh ARDELUME PAGE.1
set -uo pipefail

program=$1
page=$2
fail() { echo "manual_page: $*" >&2; exit 1; }

help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --help 2>&1)
code=$?
[ "$code" -eq 0 ] || fail "ardelume --help exited with code $code: $help"

# "  -h, --help, -?    Show..." and "  --model <paths>   The..." become one line per
# spelling: "-h", "--help", "-?", "--model paths".
from_help=$(sed -n '/^Options:/,/^$/p' <<<"$help" | grep '^ *-' |
    sed -E 's/^ +//; s/  .*//; s/, /\n/g; s/<([^>]*)>/\1/g' | sort)
[ -n "$from_help" ] || fail "ardelume --help lists no options: $help"

# The first line of each .TP item of OPTIONS, with the roff taken out:
# '.BR \-h ", " \-\-help' and '.BI \-\-model " paths"' become "-h", "--help", "--model paths".
from_page=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$page" | sed -n '/^\.TP/{n;p}' |
    sed -E 's/^\.[A-Z]+ //; s/\\-/-/g; s/\\f[BIRP]//g; s/"//g; s/ *, */\n/g' |
    sed -E 's/^ +//; s/ +$//; s/ +/ /g' | grep -v '^$' | sort)
[ -n "$from_page" ] || fail "$page lists no options"

echo "manual_page: --help lists: $(tr '\n' ' ' <<<"$from_help")"
echo "manual_page: the page lists: $(tr '\n' ' ' <<<"$from_page")"
[ "$from_help" = "$from_page" ] || fail "the page and --help differ (< --help, > page):
$(diff <(echo "$from_help") <(echo "$from_page") | grep '^[<>]')"
echo "manual_page: the page lists every option of --help, and no other"
