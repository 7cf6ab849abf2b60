#!/usr/bin/env python3
"""Measures the running program under Xvfb: CPU at its steady pace (client plus X server),
side by side with the screensaver collection's xflame at the same 520 x 520 size; start-up
time from exec until the fire is on the screen; peak resident memory; and the CPU while the
window is hidden, when no presentation work should be done.

Usage: ProgramBench.py PATH/TO/ardelume [--seconds N] [--starts N] [--warmup N]
       ProgramBench.py PATH/TO/ardelume --baseline PATH/TO/other/ardelume [--rounds N]
The second form measures two builds side by side in one X server, alternating between them
round after round, and reports both with their ratio.
Needs Xvfb, xdotool and xflame (bench/program_bench.sh installs them)."""

import argparse
import ctypes
import glob
import os
import shutil
import signal
import statistics
import subprocess
import sys
import time

SCREEN_W, SCREEN_H = 1280, 1024
CAPTION = "Ardelume - Version 1.0"
BOX_LEFT, BOX_TOP = 27, 18  # the paint box inside the window's client area
XFLAME_CANDIDATES = ["/usr/libexec/xscreensaver/xflame", "/usr/lib/xscreensaver/xflame"]


def cpu_seconds(pid):
    """CPU time of every thread of a process, from the scheduler's nanosecond counters."""
    total = 0
    for stat in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            with open(stat) as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total / 1e9


def peak_rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def measure_cpu(pids, seconds):
    """Percent of one core that the processes used together over the next `seconds`."""
    before = [cpu_seconds(p) for p in pids]
    start = time.monotonic()
    time.sleep(seconds)
    wall = time.monotonic() - start
    after = [cpu_seconds(p) for p in pids]
    return [100 * (a - b) / wall for a, b in zip(after, before)]


class Screen:
    """Reads pixels of the X screen through libX11, fast enough to poll every millisecond."""

    class XImage(ctypes.Structure):
        _fields_ = [
            ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
            ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
            ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
            ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
            ("bits_per_pixel", ctypes.c_int),
        ]

    def __init__(self, display):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.POINTER(Screen.XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XDestroyImage.argtypes = [ctypes.POINTER(Screen.XImage)]
        self.display = self.x.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError(f"cannot open display {display}")
        self.root = self.x.XDefaultRootWindow(self.display)

    def row(self, left, top, width):
        """One row of pixels as (r, g, b) tuples."""
        image = self.x.XGetImage(self.display, self.root, left, top, width, 1, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return []
        img = image.contents
        data = ctypes.string_at(img.data, img.bytes_per_line)
        self.x.XDestroyImage(image)
        step = img.bits_per_pixel // 8
        return [(data[i * step + 2], data[i * step + 1], data[i * step]) for i in range(width)]


def fire_shown(pixels):
    """Whether a row shows the start band's fire: red at full, green on (yellow to white)."""
    return sum(1 for r, g, b in pixels if r == 252 and g > 0) >= 50


class Xvfb:
    def __init__(self):
        for n in range(90, 140):
            if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
                self.display = f":{n}"
                break
        self.process = subprocess.Popen(
            ["Xvfb", self.display, "-screen", "0", f"{SCREEN_W}x{SCREEN_H}x24", "-nolisten", "tcp", "-br",
             "-noreset"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        socket = f"/tmp/.X11-unix/X{self.display[1:]}"
        for _ in range(200):
            if os.path.exists(socket):
                break
            time.sleep(0.02)
        time.sleep(0.2)
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env["QT_QPA_PLATFORM"] = "xcb"

    def stop(self):
        self.process.terminate()
        self.process.wait()


def window_of(env, pid, name=None, timeout=10):
    """The id of the first visible window of a process (or with a name), once it is mapped."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        args = ["xdotool", "search", "--onlyvisible"] + (["--name", name] if name else ["--pid", str(pid)])
        out = subprocess.run(args, env=env, capture_output=True, text=True).stdout.split()
        if out:
            return out[0]
        time.sleep(0.05)
    raise RuntimeError(f"no window for process {pid}")


def geometry(env, wid):
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], env=env, capture_output=True,
                         text=True).stdout
    values = dict(line.split("=") for line in out.split())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def stop(process):
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def measure_program(x, screen, program_path, args):
    """Every figure of one program: CPU shown, hidden and shown again, peak RSS, start-ups."""
    results = {}
    # Where the window appears: the program centres it, and there is no window manager.
    program = subprocess.Popen([program_path], env=x.env)
    wid = window_of(x.env, program.pid, CAPTION)
    left, top, _, _ = geometry(x.env, wid)
    time.sleep(args.warmup)  # past start-up, the fire spread out, at the steady pace
    results["shown"] = measure_cpu([program.pid, x.process.pid], args.seconds)
    results["rss"] = peak_rss_mb(program.pid)
    # Hidden: unmapped, the window is not exposed; the ticks go on, presenting stops.
    subprocess.run(["xdotool", "windowunmap", wid], env=x.env, check=True)
    time.sleep(1)
    results["hidden"] = measure_cpu([program.pid, x.process.pid], args.seconds)
    subprocess.run(["xdotool", "windowmap", wid], env=x.env, check=True)
    time.sleep(1)
    results["shown again"] = measure_cpu([program.pid, x.process.pid], args.seconds / 2)
    stop(program)

    # Start-up: from just before exec until the band's fire is on the screen.
    startups = []
    band_row = top + BOX_TOP + 519
    for _ in range(args.starts):
        time.sleep(0.3)
        start = time.monotonic()
        program = subprocess.Popen([program_path], env=x.env)
        shown = None
        while time.monotonic() - start < 10:
            if fire_shown(screen.row(left + BOX_LEFT, band_row, 520)):
                shown = time.monotonic() - start
                break
            time.sleep(0.0005)
        stop(program)
        if shown is None:
            raise RuntimeError("the fire never appeared on the screen")
        startups.append(shown * 1000)
    results["startups"] = startups
    return results


def measure_xflame(x, xflame, seconds):
    """CPU of xflame at 520 x 520 and the size its window took, or None without xflame."""
    if not xflame:
        return None
    flame = subprocess.Popen([xflame, "-geometry", "520x520"], env=x.env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    fwid = window_of(x.env, flame.pid)
    size = geometry(x.env, fwid)[2:]
    time.sleep(2)
    cpu = measure_cpu([flame.pid, x.process.pid], seconds)
    stop(flame)
    return cpu, size


def cpu_line(label, cpu):
    return f"  {label:<24}{cpu[0] + cpu[1]:5.2f} % of one core (client {cpu[0]:.2f} %, X server {cpu[1]:.2f} %)"


def median_cpu(runs, key):
    """Client and X server figures, each the median over the runs."""
    return [statistics.median(r[key][i] for r in runs) for i in range(2)]


def compare(x, screen, xflame, args):
    """Alternates the baseline and the program, round after round, in the same X server."""
    runs = {"before": [], "after": []}
    flames = []
    paths = {"before": args.baseline, "after": args.program}
    for round_ in range(args.rounds):
        # A B, then B A: a drift of the shared machine's load weighs on both alike.
        for name in (["before", "after"] if round_ % 2 == 0 else ["after", "before"]):
            runs[name].append(measure_program(x, screen, paths[name], args))
            time.sleep(1)
        flame = measure_xflame(x, xflame, args.seconds)
        if flame:
            flames.append(flame)

    print(f"before: {args.baseline}\nafter:  {args.program}\n{args.rounds} rounds, alternating, each figure the "
          f"median over the rounds (start-up over every start, peak resident set the highest)")
    for name in ("before", "after"):
        r = runs[name]
        print(f"{name}:")
        for key in ("shown", "hidden", "shown again"):
            print(cpu_line(f"{key}:", median_cpu(r, key)))
            print("    rounds: " + ", ".join(f"{c[0] + c[1]:.2f} ({c[0]:.2f} + {c[1]:.2f})" for c in (run[key] for run in r)))
        startups = [t for run in r for t in run["startups"]]
        print(f"  start-up to fire shown: median {statistics.median(startups):.1f} ms of {len(startups)} "
              f"(min {min(startups):.1f}, max {max(startups):.1f})")
        rss = [run["rss"] for run in r]
        print(f"  peak resident set:      {max(rss):.1f} MB (rounds: {', '.join(f'{m:.1f}' for m in rss)})")
    if flames:
        f = [statistics.median(c[0][i] for c in flames) for i in range(2)]
        w, h = flames[0][1]
        print(cpu_line(f"xflame {w}x{h}:", f))
        print("    rounds: " + ", ".join(f"{c[0][0] + c[0][1]:.2f}" for c in flames))
    b, a = median_cpu(runs["before"], "shown"), median_cpu(runs["after"], "shown")
    print(f"  shown, after / before:  {(a[0] + a[1]) / (b[0] + b[1]):5.2f} (client {a[0] / b[0]:.2f}, "
          f"X server {a[1] / b[1] if b[1] else float('nan'):.2f})")
    if flames:
        print(f"  after / xflame:         {(a[0] + a[1]) / (f[0] + f[1]):5.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("--seconds", type=float, default=10, help="length of each CPU measurement")
    parser.add_argument("--starts", type=int, default=10, help="start-ups to take the median of")
    parser.add_argument("--warmup", type=float, default=10, help="seconds to run before measuring the CPU")
    parser.add_argument("--baseline", help="another build of the program to measure side by side, alternating")
    parser.add_argument("--rounds", type=int, default=2, help="rounds of the side by side comparison")
    args = parser.parse_args()
    xflame = next((p for p in XFLAME_CANDIDATES if os.path.exists(p)), shutil.which("xflame"))

    x = Xvfb()
    try:
        screen = Screen(x.display)
        if args.baseline:
            compare(x, screen, xflame, args)
            return 0
        results = measure_program(x, screen, args.program, args)
        time.sleep(1)
        idle_x = measure_cpu([x.process.pid], args.seconds / 2)[0]
        flame = measure_xflame(x, xflame, args.seconds)
    finally:
        x.stop()

    cores = os.cpu_count()
    print(f"whole program under Xvfb ({SCREEN_W}x{SCREEN_H}x24, no window manager), {cores} cores, "
          f"{time.strftime('%Y-%m-%d')}")
    a = results["shown"]
    print(f"  ardelume, shown:        {a[0] + a[1]:5.2f} % of one core (client {a[0]:.2f} %, X server {a[1]:.2f} %)")
    h = results["hidden"]
    print(f"  ardelume, hidden:       {h[0] + h[1]:5.2f} % of one core (client {h[0]:.2f} %, X server {h[1]:.2f} %)")
    s = results["shown again"]
    print(f"  ardelume, shown again:  {s[0] + s[1]:5.2f} % of one core (client {s[0]:.2f} %, X server {s[1]:.2f} %)")
    if flame:
        f, (w, hh) = flame
        print(f"  xflame {w}x{hh}:         {f[0] + f[1]:5.2f} % of one core (client {f[0]:.2f} %, X server {f[1]:.2f} %)")
        print(f"  ardelume / xflame:      {(a[0] + a[1]) / (f[0] + f[1]):5.2f}")
    else:
        print("  xflame: not installed, no comparison")
    print(f"  X server idle:          {idle_x:5.2f} % of one core")
    startups = results["startups"]
    print(f"  start-up to fire shown: median {statistics.median(startups):.1f} ms of {len(startups)} "
          f"(min {min(startups):.1f}, max {max(startups):.1f})")
    print(f"  peak resident set:      {results['rss']:.1f} MB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
