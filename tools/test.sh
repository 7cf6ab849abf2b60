#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Ardelume with its tests and benchmarks, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
ardelume_install "${ARDELUME_BUILD_PACKAGES[@]}" "${ARDELUME_TEST_PACKAGES[@]}"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/test
# ARDELUME_TEST_EXCLUDE: a regular expression of tests to leave out, for a run that must say why.
ctest --test-dir build/test --output-on-failure -j "$(nproc)" ${ARDELUME_TEST_EXCLUDE:+--exclude-regex "$ARDELUME_TEST_EXCLUDE"}
