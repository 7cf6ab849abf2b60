#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs two or more builds of model_bench in turn, round after round, so that the shared
machine's drift weighs on each alike, and prints for each benchmark every build's median
over the rounds (each round's figure is model_bench's own median of its repetitions), with
quartiles, and each build's time over the first build's, taken round by round.

Usage: ModelVersus.py PATH/TO/model_bench PATH/TO/other/model_bench [...] [--rounds N]
       [--filter REGEX] [--runner "qemu-aarch64 -L /usr/aarch64-linux-gnu"]"""

import argparse
import json
import os
import shlex
import subprocess
import sys
import tempfile

from ProgramBench import spread


def medians(runner, program, pattern):
    """model_bench's median (in µs) of each benchmark that `pattern` selects."""
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "out.json")
        subprocess.run(runner + [program, f"--benchmark_filter={pattern}", f"--benchmark_out={out}",
                        "--benchmark_out_format=json"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(out) as f:
            runs = json.load(f)["benchmarks"]
    return {r["run_name"]: r["real_time"] for r in runs if r.get("aggregate_name") == "median"}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("programs", nargs="+")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--filter", default="Pass/(paced|warm)/model/")
    parser.add_argument("--runner", default="", help="a command to run each build under, such as an emulator")
    args = parser.parse_args()
    if len(args.programs) < 2:
        parser.error("give two builds or more")
    runner = shlex.split(args.runner)

    rounds = []
    for _ in range(args.rounds):
        rounds.append([medians(runner, p, args.filter) for p in args.programs])
    names = [n for n in rounds[0][0] if all(n in build for r in rounds for build in r)]
    print(f"{len(args.programs)} builds in turn, {args.rounds} rounds, µs per call:")
    for i, p in enumerate(args.programs):
        print(f"  build {i}: {p}")
    for name in names:
        print(f"{name.split('/iterations')[0].split('/min_time')[0]}:")
        for i in range(len(args.programs)):
            line = f"  build {i}: {spread([r[i][name] for r in rounds], ' µs')}"
            if i > 0:
                line += f"; / build 0: {spread([r[i][name] / r[0][name] for r in rounds])}"
            print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
