#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds Ardelume for another machine and runs its tests there under emulation: the
# model's tests and the window's offscreen tests, under qemu's user-mode emulator. The
# tests that start the program from shell scripts, under Xvfb or without a display, run
# only in the native build.
#
#   bash tools/cross-test.sh aarch64      # 64-bit ARM (Debian arm64), in build/aarch64
#
# Emulation is about 20 times slower than the machine itself, so the preset runs fewer
# random event sequences and shorter differential scenarios (see CMakePresets.json).
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh

case "${1-}" in
aarch64) debian_arch=arm64 ;;
*) echo "usage: $0 aarch64" >&2; exit 2 ;;
esac
target=$1
cross_packages="ARDELUME_CROSS_PACKAGES_${debian_arch}[@]"

ardelume_add_architecture "$debian_arch"
ardelume_install "${ARDELUME_BUILD_PACKAGES[@]}" "${!cross_packages}"
cmake --preset "$target"
cmake --build --preset "$target"
# The exit watch's death tests start the test binary again, which the build machine runs only
# under the emulator, not from an exec of the emulated program; the watch has no code of its
# own for any machine, and the native build runs those tests.
ctest --preset "$target" -j "$(nproc)" --exclude-regex 'ExitWatchdog'
