#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every performance figure in one run: the model beside the literal version and the floor
# sweep (bench/ModelBench.cpp), then the whole program under Xvfb (bench/ProgramBench.py):
# its own figures, and its CPU beside xflame's at the same size, client plus X server, in
# alternating and simultaneous rounds; and the program at scale factor 2, where the paint box
# scales and Qt shows, beside itself at 1; and the program on Wayland, in a headless Weston,
# beside itself on X; and `ardelume --root` beside `xflame -root`, each on a 1920 x 1080 screen
# of its own, and again on a 3840 x 2160 one. Arguments go to the whole-program parts, e.g.
# --rounds 16 --seconds 5.
#
# With ARDELUME_BENCH_BASE set to a commit (ARDELUME_BENCH_BASE=HEAD~1 nice bash bench/run.sh),
# that commit is built as well, in build/bench-base, and measured side by side with this tree
# after the figures above: model_bench's passes in turn (bench/ModelVersus.py), the program's
# CPU in rounds at 520 x 520 and on the root window of both screens, and the peak resident set.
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
XDG_RUNTIME_DIR="$PWD/build/bench/runtime" python3 bench/ProgramBench.py build/bench/app/ardelume "$@"
echo
XDG_RUNTIME_DIR="$PWD/build/bench/runtime" python3 bench/ProgramBench.py build/bench/app/ardelume --scale 2 "$@"
echo
python3 bench/ProgramBench.py build/bench/app/ardelume --wayland "$@"
echo
XDG_RUNTIME_DIR="$PWD/build/bench/runtime" python3 bench/ProgramBench.py build/bench/app/ardelume --root "$@"
echo
XDG_RUNTIME_DIR="$PWD/build/bench/runtime" python3 bench/ProgramBench.py build/bench/app/ardelume --root --screen 3840x2160 "$@"

if [[ -n "${ARDELUME_BENCH_BASE-}" ]]; then
    rm -rf build/bench-base/source
    mkdir -p build/bench-base/source
    git archive "$ARDELUME_BENCH_BASE" | tar -x -C build/bench-base/source
    cmake -S build/bench-base/source -B build/bench-base/build -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DARDELUME_TESTS=OFF -DARDELUME_BENCH=ON
    cmake --build build/bench-base/build -j 6
    base=build/bench-base/build
    # The program is built in app/, or in window/ for a commit before app/ held the start.
    base_program=$base/app/ardelume
    [[ -x $base_program ]] || base_program=$base/window/ardelume
    echo
    echo "== this tree (first) beside $ARDELUME_BENCH_BASE = $(git rev-parse --short "$ARDELUME_BENCH_BASE") (second)"
    python3 bench/ModelVersus.py build/bench/bench/model_bench "$base/bench/model_bench" --rounds 7
    echo
    XDG_RUNTIME_DIR="$PWD/build/bench/runtime" python3 bench/ProgramBench.py build/bench/app/ardelume \
        --versus "$base_program" "$@"
    for screen in 1920x1080 3840x2160; do
        echo
        XDG_RUNTIME_DIR="$PWD/build/bench/runtime" python3 bench/ProgramBench.py build/bench/app/ardelume --root \
            --screen "$screen" --versus "$base_program" "$@"
    done
    echo
    python3 bench/PeakMemory.py build/bench/app/ardelume "$base_program"
fi
