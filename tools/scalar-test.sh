#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the model and its tests with the diffusion pass forced onto its column-by-column
# path (ARDELUME_SCALAR_PASS, in build/scalar) and runs them: the wavefront otherwise
# leaves that path only the last column, which is never drawn.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
ardelume_install "${ARDELUME_BUILD_PACKAGES[@]}" "${ARDELUME_TEST_PACKAGES[@]}"
cmake -S . -B build/scalar -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DARDELUME_SCALAR_PASS=ON -DARDELUME_WINDOW=OFF -DARDELUME_BENCH=OFF
cmake --build build/scalar
ctest --test-dir build/scalar --output-on-failure -j "$(nproc)"
