#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every source file, build file and script says its licence in its first lines, as the
# copyright file and tools that read SPDX tags expect: a file added without the line is
# named here.
#
#   licence_lines.sh SOURCE_DIR
set -uo pipefail

cd "$1" || exit 1
files=$(find . \( -path './build*' -o -path './.git' -o -path './.cache' -o -path './out' \) -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.sh' -o -name '*.py' -o -name CMakeLists.txt -o -name '*.cmake' \
    -o -path ./.ci/run \) -print | sort)
[ -n "$files" ] || { echo "licence_lines: no source files under $1" >&2; exit 1; }
missing=$(while read -r f; do
    head -2 "$f" | grep -Eqx '(//|#) SPDX-License-Identifier: MIT' || echo "$f"
done <<<"$files")
if [ -n "$missing" ]; then
    echo "licence_lines: these files lack '// SPDX-License-Identifier: MIT' (or '#' for scripts and" \
        "CMake) on their first line, or on the second after a #! line:" >&2
    echo "$missing" >&2
    exit 1
fi
echo "licence_lines: all $(wc -l <<<"$files") source files carry the SPDX line"
