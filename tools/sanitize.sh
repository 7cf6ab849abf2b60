#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds every test with AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer
# (the `asan` preset, in build/asan) and runs them all; any report fails the run.
# Extra arguments go to the configure step, e.g. -DARDELUME_RANDOM_SEQUENCES=48.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
ardelume_install "${ARDELUME_BUILD_PACKAGES[@]}" "${ARDELUME_TEST_PACKAGES[@]}"
cmake --preset asan "$@"
cmake --build --preset asan
ctest --preset asan
