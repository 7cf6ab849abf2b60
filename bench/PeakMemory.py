#!/usr/bin/env python3
"""Measures the peak resident set (VmHWM) of one or more builds of the program under Xvfb,
starting them in turn, round after round, in the same X server, so that a drift of the
shared machine weighs on each alike; with --smaps, also where the last run of each build
keeps its resident pages, summed per mapping (libraries, heap, anonymous memory, shared
memory, fonts).

Usage: PeakMemory.py PATH/TO/ardelume [PATH/TO/other/ardelume ...] [--runs N] [--seconds S]
       [--smaps]
The resident set only grows during start-up and then stays, so a few seconds suffice."""

import argparse
import collections
import statistics
import subprocess
import sys
import time

from Harness import Xvfb, status, stop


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
    args = parser.parse_args()

    xvfb = Xvfb()
    peaks = {p: [] for p in args.programs}
    maps = {}
    try:
        for _ in range(args.runs):
            for program in args.programs:
                process = subprocess.Popen([program], env=xvfb.env, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL)
                time.sleep(args.seconds)
                if process.poll() is not None:
                    raise RuntimeError(f"{program} ended early with code {process.returncode}")
                peaks[program].append(int(status(process.pid)["VmHWM"].split()[0]))
                if args.smaps:
                    maps[program] = resident_per_mapping(process.pid)
                stop(process)
    finally:
        xvfb.stop()

    print(f"peak resident set (VmHWM, MB of 2^20 bytes) after {args.seconds:g} s under Xvfb, {args.runs} starts "
          "each, in turn")
    for program in args.programs:
        p = peaks[program]
        print(f"  {program}: median {statistics.median(p) / 1024:.2f} MB (min {min(p) / 1024:.2f}, "
              f"max {max(p) / 1024:.2f}; kB: {', '.join(map(str, p))})")
    for program, totals in maps.items():
        print(f"where {program} keeps its resident pages, kB:")
        libraries = sum(v for k, v in totals.items() if ".so" in k)
        print(f"  {libraries:8d}  shared libraries and plugins together")
        for name, kb in totals.most_common(25):
            print(f"  {kb:8d}  {name}")


if __name__ == "__main__":
    sys.exit(main())
