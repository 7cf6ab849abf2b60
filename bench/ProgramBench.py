#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Measures the running program in a display server of its own: CPU at its steady pace (client
plus server) shown, hidden and shown again; start-up time from exec until the fire is on the
screen; peak resident memory; and the CPU against a yardstick (xflame at 520 x 520), over many
rounds, alternating (one program at a time, the other stopped) and simultaneously.

Usage: ProgramBench.py PATH/TO/ardelume [--scenario NAME] [--rounds N] [--seconds S] [--starts N]
       ProgramBench.py PATH/TO/ardelume --versus PATH/TO/other/ardelume [--rounds N] [--seconds S]
       ProgramBench.py PATH/TO/ardelume --scale F [--rounds N] [--seconds S]
       ProgramBench.py PATH/TO/ardelume --wayland [--rounds N] [--seconds S] [--starts N]
       ProgramBench.py PATH/TO/ardelume --wayland --versus PATH/TO/other/ardelume [--rounds N] [--seconds S]
       ProgramBench.py PATH/TO/ardelume --root [--screen WxH] [--versus PATH/TO/other/ardelume] [--rounds N] [--seconds S]
The second form compares two builds instead: CPU in rounds, alternating and simultaneously,
and start-ups in turn. The third compares the program at QT_SCALE_FACTOR F with itself at 1,
in CPU rounds, on a screen that holds the window at 3 x. The fourth compares the program on
Wayland, in a headless Weston, with itself on X: CPU in rounds (the compositor's as the
server's), peak resident set and start-ups in turn; on Wayland the screen is read through
screenshots, so a start-up there is known only to within about 0.15 s. The fifth compares
`ardelume --root` with `xflame -root` (or, with --versus, with the other build's `--root`), in CPU
rounds, each on a screen of its own, 1920 x 1080 unless --screen gives another size.
Needs Xvfb, xdotool and xflame, and for the fourth weston, Qt's Wayland platform and
ImageMagick (bench/run.sh installs them). With --versus as well, it compares two builds, each
on Wayland in a Weston of its own, in CPU rounds.

A scenario (SCENARIOS below) names the display server, the program's environment and arguments
and the yardstick's command; every mode measures within one."""

import argparse
import dataclasses
import os
import shutil
import signal
import statistics
import subprocess
import sys
import time
from dataclasses import dataclass, field
from typing import Callable

from Harness import BOX_SIZE, CAPTION, Weston, Xvfb, cpu_seconds, peak_rss_mb, stop

XFLAME = next((p for p in ["/usr/libexec/xscreensaver/xflame", "/usr/lib/xscreensaver/xflame"]
               if os.path.exists(p)), shutil.which("xflame"))
RESUME_SECONDS = 0.5  # after a program is woken or the window mapped, before its CPU is counted


@dataclass
class Scenario:
    """Where and how the program and its yardstick run."""
    description: str
    server: Callable = Xvfb  # makes a display server of its own for each program
    env: dict = field(default_factory=dict)  # added to the server's environment for the program
    args: list = field(default_factory=list)  # the program's arguments
    yardstick: list = field(default_factory=lambda: [XFLAME, "-geometry", f"{BOX_SIZE}x{BOX_SIZE}"])


SCENARIOS = {
    "xvfb": Scenario("Xvfb 1280x1024x24, no window manager"),
}


@dataclass
class Cpu:
    """Percent of one core over a measurement."""
    client: float
    server: float

    @property
    def total(self):
        return self.client + self.server

    def __str__(self):
        return f"{self.total:5.2f} % of one core (client {self.client:.2f} %, server {self.server:.2f} %)"


@dataclass
class Subject:
    """A command measured in a display server: the program or its yardstick."""
    label: str
    command: list
    env: dict = field(default_factory=dict)
    caption: str | None = None  # how its window is found; without one, by its process id
    root: bool = False  # draws on the root window, and has no window of its own


def program(path, scenario):
    return Subject(path, [path] + scenario.args, scenario.env, CAPTION)


def yardstick(scenario):
    if not scenario.yardstick[0]:
        raise SystemExit("xflame is not installed (xscreensaver-data-extra): no yardstick")
    return Subject(os.path.basename(scenario.yardstick[0]), scenario.yardstick)


class Running:
    """A subject started in a server, its window mapped."""

    def __init__(self, subject, server):
        self.subject = subject
        self.server = server
        self.process = subprocess.Popen(subject.command, env={**server.env, **subject.env},
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = None if subject.root else server.find_window(self.process.pid, subject.caption)

    def size(self):
        """Width and height of what it draws on."""
        return self.server.size if self.window is None else self.server.geometry(self.window)[2:]

    def pause(self):
        self.process.send_signal(signal.SIGSTOP)

    def resume(self):
        self.process.send_signal(signal.SIGCONT)

    def stop(self):
        stop(self.process)


def measure_cpu(runnings, seconds):
    """The CPU of each running subject and its server over the same `seconds`. Subjects that
    share a server would each be charged all of it: give each a server of its own."""
    def counters():
        return [(cpu_seconds(r.process.pid), sum(cpu_seconds(p) for p in r.server.pids)) for r in runnings]
    before = counters()
    start = time.monotonic()
    time.sleep(seconds)
    wall = time.monotonic() - start
    return [Cpu(100 * (a[0] - b[0]) / wall, 100 * (a[1] - b[1]) / wall) for a, b in zip(counters(), before)]


def spread(values, unit=""):
    """Median and spread of a sample: quartiles (with four values or more) and range."""
    v = sorted(values)
    text = f"median {statistics.median(v):.2f}{unit}"
    if len(v) >= 4:
        q1, _, q3 = statistics.quantiles(v, n=4)
        text += f", quartiles {q1:.2f} to {q3:.2f}"
    return text + f", range {v[0]:.2f} to {v[-1]:.2f} ({len(v)})"


def fire_shown(pixels):
    """Whether a row shows the start band's fire: it burns white and yellow for the first ticks
    and then glows dark red, which may be all that a screenshot every tenth of a second sees of
    it. Every colour of the table but black has a red of 4, 12, ... 252, which the window's
    greys have not."""
    return sum(1 for r, g, b in pixels if r % 8 == 4) >= 50


def startup_ms(subject, server, origin, timeout=10):
    """Milliseconds from just before exec until the start band's fire is on the screen."""
    server.watch_maps()
    start = time.monotonic()
    process = subprocess.Popen(subject.command, env={**server.env, **subject.env},
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        # Each look at the screen is a request that the server serves between the program's own,
        # so none is made before the window is mapped; the fire follows within a few ticks.
        server.wait_for_map(timeout)
        while not fire_shown(server.band(origin)):
            if time.monotonic() - start > timeout:
                raise RuntimeError("the fire never appeared on the screen")
            time.sleep(0.001)
        return (time.monotonic() - start) * 1000
    finally:
        stop(process)


@dataclass
class Figures:
    """Every figure of one start of the program."""
    shown: Cpu
    hidden: Cpu
    shown_again: Cpu
    rss_mb: float
    server_idle: float
    startups_ms: list


def measure_program(subject, scenario, args):
    with scenario.server() as server:
        run = Running(subject, server)
        try:
            left, top, _, _ = server.geometry(run.window)
            time.sleep(args.warmup)  # past start-up, the fire spread out, at the steady pace
            shown = measure_cpu([run], args.seconds)[0]
            rss = peak_rss_mb(run.process.pid)
            # Hidden: unmapped, the window is not exposed; the ticks go on, presenting stops.
            server.set_mapped(run.window, False)
            time.sleep(1)
            hidden = measure_cpu([run], args.seconds)[0]
            server.set_mapped(run.window, True)
            time.sleep(1)
            shown_again = measure_cpu([run], args.seconds / 2)[0]
        finally:
            run.stop()
        time.sleep(RESUME_SECONDS)
        before = sum(cpu_seconds(p) for p in server.pids)
        time.sleep(args.seconds / 2)
        idle = 100 * (sum(cpu_seconds(p) for p in server.pids) - before) / (args.seconds / 2)
        startups = []
        for _ in range(args.starts):
            time.sleep(0.3)
            startups.append(startup_ms(subject, server, (left, top)))
    return Figures(shown, hidden, shown_again, rss, idle, startups)


def measure_startups(subjects, scenario, starts):
    """Start-ups of each subject in turn, in one server."""
    times = [[] for _ in subjects]
    with scenario.server() as server:
        origins = []
        for s in subjects:
            run = Running(s, server)
            origins.append(server.geometry(run.window)[:2])
            run.stop()
        for _ in range(starts):
            for s, origin, t in zip(subjects, origins, times):
                time.sleep(0.3)
                t.append(startup_ms(s, server, origin))
    return times


@dataclass
class Rounds:
    """CPU of two subjects, each in a server of its own, round after round."""
    sizes: list  # of each subject's window
    alternating: tuple = ([], [])  # one at a time, the other stopped (SIGSTOP)
    together: tuple = ([], [])  # both running, measured over the same seconds


def measure_rounds(subjects, scenario, args, servers=None):
    """Alternating rounds, A B then B A so that a drift of the shared machine's load weighs on
    both alike, each followed by one with both running. `servers` makes each subject's server
    (the scenario's by default)."""
    servers = [make() for make in (servers or (scenario.server, scenario.server))]
    runs = []
    try:
        runs = [Running(s, server) for s, server in zip(subjects, servers)]
        rounds = Rounds([r.size() for r in runs], ([], []), ([], []))
        time.sleep(args.warmup)
        # A subject that ended would measure as an idle one: none may have.
        ended = [r.subject.label for r in runs if r.process.poll() is not None]
        if ended:
            raise RuntimeError(f"ended before it was measured: {', '.join(ended)}")
        for n in range(args.rounds):
            for i in ((0, 1) if n % 2 == 0 else (1, 0)):
                runs[1 - i].pause()
                runs[i].resume()
                time.sleep(RESUME_SECONDS)
                rounds.alternating[i].append(measure_cpu([runs[i]], args.seconds)[0])
            for r in runs:
                r.resume()
            time.sleep(RESUME_SECONDS)
            for i, cpu in enumerate(measure_cpu(runs, args.seconds)):
                rounds.together[i].append(cpu)
    finally:
        for r in runs:
            r.stop()
        for server in servers:
            server.stop()
    return rounds


def measure_peaks_and_startups(subjects, servers, args):
    """Each subject's peak resident set after `args.warmup` seconds, then start-ups in turn,
    each subject in a server of its own, made by `servers`."""
    peaks, origins, times = [], [], [[] for _ in subjects]
    running = [make() for make in servers]
    try:
        for s, server in zip(subjects, running):
            run = Running(s, server)
            time.sleep(args.warmup)
            peaks.append(peak_rss_mb(run.process.pid))
            origins.append(server.geometry(run.window)[:2])
            run.stop()
        for _ in range(args.starts):
            for s, server, origin, t in zip(subjects, running, origins, times):
                time.sleep(0.3)
                t.append(startup_ms(s, server, origin))
    finally:
        for server in running:
            server.stop()
    return peaks, times


def print_rounds(subjects, rounds, args):
    labels = [f"{s.label} ({w}x{h})" for s, (w, h) in zip(subjects, rounds.sizes)]
    print(f"CPU, client + server, {args.rounds} rounds of {args.seconds:g} s, each program in a server of its own:")
    for name, sample in (("alternating", rounds.alternating), ("simultaneous", rounds.together)):
        print(f"  {name}:")
        for label, cpus in zip(labels, sample):
            print(f"    {label}: {spread([c.total for c in cpus], ' %')}")
            print(f"      client {spread([c.client for c in cpus])}; server {spread([c.server for c in cpus])}")
        ratios = [x.total / y.total for x, y in zip(*sample)]
        print(f"    first / second, round by round: {spread(ratios)}")


def print_figures(label, scenario, f):
    print(f"{label} in {scenario.description}, {os.cpu_count()} cores, {time.strftime('%Y-%m-%d')}")
    print(f"  shown:                  {f.shown}")
    print(f"  hidden:                 {f.hidden}")
    print(f"  shown again:            {f.shown_again}")
    print(f"  server idle:            {f.server_idle:5.2f} % of one core")
    print(f"  start-up to fire shown: {spread(f.startups_ms, ' ms')}")
    print(f"  peak resident set:      {f.rss_mb:.1f} MB")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("--versus", help="another build to compare with, in place of the yardstick")
    parser.add_argument("--scale", type=float, help="a scale factor to compare the program at with itself at 1")
    parser.add_argument("--wayland", action="store_true", help="compare the program on Wayland with itself on X")
    parser.add_argument("--root", action="store_true", help="compare the program on the root window with xflame's")
    parser.add_argument("--screen", default="1920x1080", help="the screen's size for --root, WIDTHxHEIGHT")
    parser.add_argument("--scenario", choices=SCENARIOS, default="xvfb")
    parser.add_argument("--seconds", type=float, default=5, help="length of each CPU measurement")
    parser.add_argument("--rounds", type=int, default=8, help="rounds of the CPU comparison")
    parser.add_argument("--starts", type=int, default=10, help="start-ups to take the median of")
    parser.add_argument("--warmup", type=float, default=10, help="seconds to run before measuring the CPU")
    args = parser.parse_args()
    scenario = SCENARIOS[args.scenario]

    first = program(args.program, scenario)
    if args.scale:
        scenario = dataclasses.replace(scenario, server=lambda: Xvfb(2560, 2048))
        subjects = tuple(dataclasses.replace(program(args.program, scenario), label=f"at scale {f:g}",
                                             env={**scenario.env, "QT_SCALE_FACTOR": f"{f:g}"})
                         for f in (1, args.scale))
        print(f"{first.label} at scale factors 1 and {args.scale:g}, Xvfb 2560x2048x24, no window manager")
        print_rounds(subjects, measure_rounds(subjects, scenario, args), args)
        return 0
    if args.root:
        width, height = (int(n) for n in args.screen.split("x"))
        scenario = dataclasses.replace(scenario, server=lambda: Xvfb(width, height),
                                       yardstick=[scenario.yardstick[0], "-root"])
        second = (Subject(f"{args.versus} --root", [args.versus, "--root"], scenario.env, root=True) if args.versus
                  else dataclasses.replace(yardstick(scenario), label="xflame -root", root=True))
        subjects = (Subject(f"{args.program} --root", [args.program, "--root"], scenario.env, root=True), second)
        print(f"on the root window, each in an Xvfb {width}x{height}x24 of its own, no window manager")
        print_rounds(subjects, measure_rounds(subjects, scenario, args), args)
        return 0
    if args.wayland and args.versus:
        second = program(args.versus, scenario)
        subjects = (first, second)
        print(f"first:  {first.label}\nsecond: {second.label}\n"
              "each on Wayland, in a headless Weston of its own (pixman), 1280x1024, Weston's desktop shell")
        rounds = measure_rounds(subjects, scenario, args, (Weston, Weston))
        print_rounds(subjects, rounds, args)
        ratios = [a.client / b.client for a, b in zip(*rounds.alternating)]
        print(f"  client CPU, first / second, alternating rounds: {spread(ratios)}")
        return 0
    if args.wayland:
        subjects = (dataclasses.replace(first, label="on X (Xvfb)"),
                    dataclasses.replace(first, label="on Wayland (headless Weston, pixman)"))
        servers = (Xvfb, Weston)
        print(f"{first.label} on X and on Wayland, 1280x1024, no window manager on X, Weston's desktop shell")
        rounds = measure_rounds(subjects, scenario, args, servers)
        print_rounds(subjects, rounds, args)
        ratios = [w.client / x.client for x, w in zip(*rounds.alternating)]
        print(f"  client CPU, Wayland / X, alternating rounds: {spread(ratios)}")
        peaks, times = measure_peaks_and_startups(subjects, servers, args)
        for s, peak, t in zip(subjects, peaks, times):
            print(f"  {s.label}: peak resident set {peak:.1f} MB; start-up to fire shown {spread(t, ' ms')}")
        return 0
    if args.versus:
        second = program(args.versus, scenario)
        subjects = (first, second)
        print(f"first:  {first.label}\nsecond: {second.label}\nin {scenario.description}")
        print_rounds(subjects, measure_rounds(subjects, scenario, args), args)
        print("start-up to fire shown, in turn:")
        for s, times in zip(subjects, measure_startups(subjects, scenario, args.starts)):
            print(f"  {s.label}: {spread(times, ' ms')}")
        return 0

    print_figures(first.label, scenario, measure_program(first, scenario, args))
    subjects = (first, yardstick(scenario))
    print_rounds(subjects, measure_rounds(subjects, scenario, args), args)
    return 0


if __name__ == "__main__":
    sys.exit(main())
