#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Ardelume in Release and starts it, with the arguments given.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
ardelume_install "${ARDELUME_BUILD_PACKAGES[@]}"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DARDELUME_TESTS=OFF -DARDELUME_BENCH=OFF
cmake --build build/release
exec build/release/app/ardelume "$@"
