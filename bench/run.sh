#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every performance figure in one run: the model beside the literal version and the floor
# sweep (bench/ModelBench.cpp), then the whole program under Xvfb (bench/ProgramBench.py):
# its own figures, and its CPU beside xflame's at the same size, client plus X server, in
# alternating and simultaneous rounds; and the program at scale factor 2, where the paint box
# scales and Qt shows, beside itself at 1; and the program on Wayland, in a headless Weston,
# beside itself on X; and `ardelume --root` beside `xflame -root`, each on a 1920 x 1080 screen
# of its own. Arguments go to the whole-program parts, e.g. --rounds 16 --seconds 5.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
# xflame is only the comparison for the CPU figure; nothing else uses it. ImageMagick reads
# Weston's screenshots for the Wayland figures.
ardelume_install "${ARDELUME_BUILD_PACKAGES[@]}" "${ARDELUME_TEST_PACKAGES[@]}" xscreensaver-data-extra imagemagick
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DARDELUME_TESTS=OFF -DARDELUME_BENCH=ON
cmake --build build/bench -j 6
echo "== $(date -u +%Y-%m-%d), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)"
build/bench/bench/model_bench
echo
mkdir -p build/bench/runtime && chmod 700 build/bench/runtime
XDG_RUNTIME_DIR="$PWD/build/bench/runtime" python3 bench/ProgramBench.py build/bench/window/ardelume "$@"
echo
XDG_RUNTIME_DIR="$PWD/build/bench/runtime" python3 bench/ProgramBench.py build/bench/window/ardelume --scale 2 "$@"
echo
python3 bench/ProgramBench.py build/bench/window/ardelume --wayland "$@"
echo
XDG_RUNTIME_DIR="$PWD/build/bench/runtime" python3 bench/ProgramBench.py build/bench/window/ardelume --root "$@"
