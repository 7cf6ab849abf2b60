#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the tracked sources against the rules that a machine keeps: each check is a function
# `check_NAME` below, run on the files that git tracks, so that a new file is checked as soon
# as it is added. Every check named runs, and the script fails if any of them finds something.
#
#   bash tools/lint.sh             # every check
#   bash tools/lint.sh shell       # only the named ones
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
ardelume_install "${ARDELUME_LINT_PACKAGES[@]}"

# The tracked shell scripts: *.sh, and any other file whose first line starts bash or sh.
shell_scripts() {
    local file
    while IFS= read -r -d '' file; do
        [ -f "$file" ] || continue # deleted, and not yet committed
        case $file in
        *.sh) printf '%s\0' "$file" ;;
        *) head -n1 "$file" | grep -Eq '^#!.*[/ ](ba)?sh( |$)' && printf '%s\0' "$file" ;;
        esac
    done < <(git ls-files -z)
}

# Runs shellcheck on every shell script, following what each sources (the paths in their
# `# shellcheck source=` lines are from the repository's top).
check_shell() {
    local scripts=()
    mapfile -d '' -t scripts < <(shell_scripts)
    echo "shellcheck: ${#scripts[@]} scripts"
    shellcheck --external-sources "${scripts[@]}"
}

# Runs clang-format over every tracked C++ file, against the repository's .clang-format:
# a file that it would lay out otherwise fails, with the lines it would change.
check_format() {
    local sources=()
    mapfile -d '' -t sources < <(git ls-files -z -- '*.cpp' '*.h')
    echo "clang-format: ${#sources[@]} files"
    clang-format-14 --dry-run -Werror "${sources[@]}"
}

mapfile -t known < <(declare -F | sed -n 's/^declare -f check_//p')
checks=("${known[@]}")
[ $# -eq 0 ] || checks=("$@")
failed=()
for check in "${checks[@]}"; do
    declare -F "check_$check" >/dev/null || { echo "lint: no such check: $check (there are: ${known[*]})" >&2; exit 2; }
    "check_$check" || failed+=("$check")
done
[ ${#failed[@]} -eq 0 ] || { echo "lint: failed: ${failed[*]}" >&2; exit 1; }
echo "lint: passed: ${checks[*]}"
