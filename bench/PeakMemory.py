#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Measures the peak resident set (VmHWM) of one or more builds of the program under Xvfb,
starting them in turn, round after round, in the same X server, so that a drift of the
shared machine weighs on each alike; with --smaps, also where the last run of each build
keeps its resident pages, summed per mapping (libraries, heap, anonymous memory, shared
memory, fonts).

Usage: PeakMemory.py PATH/TO/ardelume [PATH/TO/other/ardelume ...] [--runs N] [--seconds S]
       [--smaps] [--wayland]
With --wayland, each build also starts in a headless Weston, in turn with its start under
Xvfb.
The resident set only grows during start-up and then stays, so a few seconds suffice."""

import argparse
import collections
import statistics
import subprocess
import sys
import time

from Harness import Weston, Xvfb, status, stop


def resident_per_mapping(pid):
    """Resident kilobytes per mapped file (or [heap], [stack], [anon] and the like)."""
    totals = collections.Counter()
    name = None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            fields = line.split()
            if not fields[0].endswith(":"):
                name = fields[5] if len(fields) > 5 else "[anon]"
            elif fields[0] == "Rss:":
                totals[name] += int(fields[1])
    return totals


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("programs", nargs="+")
    parser.add_argument("--runs", type=int, default=8, help="starts of each build")
    parser.add_argument("--seconds", type=float, default=5, help="how long each start runs before it is read")
    parser.add_argument("--smaps", action="store_true", help="also print where the resident pages lie")
    parser.add_argument("--wayland", action="store_true", help="also start each build on Wayland (headless Weston)")
    args = parser.parse_args()

    servers = {"Xvfb": Xvfb()}
    if args.wayland:
        servers["Weston"] = Weston()
    runs = [(p, name) for p in args.programs for name in servers]
    peaks = {run: [] for run in runs}
    maps = {}
    try:
        for _ in range(args.runs):
            for run in runs:
                program, name = run
                process = subprocess.Popen([program], env=servers[name].env, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL)
                time.sleep(args.seconds)
                if process.poll() is not None:
                    raise RuntimeError(f"{program} ended early with code {process.returncode}")
                peaks[run].append(int(status(process.pid)["VmHWM"].split()[0]))
                if args.smaps:
                    maps[run] = resident_per_mapping(process.pid)
                stop(process)
    finally:
        for server in servers.values():
            server.stop()

    print(f"peak resident set (VmHWM, MB of 2^20 bytes) after {args.seconds:g} s under {' and '.join(servers)}, "
          f"{args.runs} starts each, in turn")
    for run in runs:
        p = peaks[run]
        print(f"  {run[0]} under {run[1]}: median {statistics.median(p) / 1024:.2f} MB (min {min(p) / 1024:.2f}, "
              f"max {max(p) / 1024:.2f}; kB: {', '.join(map(str, p))})")
    for (program, name), totals in maps.items():
        print(f"where {program} under {name} keeps its resident pages, kB:")
        libraries = sum(v for k, v in totals.items() if ".so" in k)
        print(f"  {libraries:8d}  shared libraries and plugins together")
        for name, kb in totals.most_common(25):
            print(f"  {kb:8d}  {name}")


if __name__ == "__main__":
    sys.exit(main())
