# SPDX-License-Identifier: MIT
"""What the whole-program benchmarks share: the window's facts, an X server of their own, and
the CPU and memory counters of a process."""

import ctypes
import glob
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time

# The main window as the program makes it; the end-to-end tests check the same facts.
CAPTION = "Ardelume - Version 1.0"
CLIENT_SIZE = (583, 657)
BOX_LEFT, BOX_TOP = 27, 18  # the paint box inside the window's client area
BOX_SIZE = 520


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


def status(pid):
    """The fields of /proc/PID/status, by name."""
    with open(f"/proc/{pid}/status") as f:
        return {k: v.strip() for k, v in (line.split(":", 1) for line in f if ":" in line)}


def peak_rss_mb(pid):
    return int(status(pid)["VmHWM"].split()[0]) / 1024


def stop(process):
    """Ends a process with SIGTERM, or SIGKILL if it does not end within 5 s."""
    if process.poll() is not None:
        return
    process.send_signal(signal.SIGCONT)  # a stopped process would not act on SIGTERM
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int),
    ]


class Xvfb:
    """An X server of its own on a display number that Xvfb picks itself (-displayfd), so that
    runs in parallel never race for one. `env` is an environment in which Qt clients use it.
    A display server for the benchmarks offers what this one does: `pids` (whose CPU counts as
    the server's), `env`, and the window methods below."""

    def __init__(self, width=1280, height=1024):
        self.size = (width, height)
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp",
             "-br", "-noreset"], pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        # Xvfb writes the number once it accepts connections; an early end closes the pipe empty.
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            self.process.wait()
            raise RuntimeError(f"Xvfb did not start (exit code {self.process.returncode})")
        self.display = f":{number}"
        self.pids = [self.process.pid]
        self.env = dict(os.environ, DISPLAY=self.display, QT_QPA_PLATFORM="xcb")
        self.env.pop("WAYLAND_DISPLAY", None)
        self.xlib = None

    def stop(self):
        self.process.terminate()
        self.process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def find_window(self, pid, caption=None, timeout=10):
        """The id of the first visible window with that caption, or else of the process."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            args = ["xdotool", "search", "--onlyvisible"] + (["--name", f"^{caption}$"] if caption else
                                                             ["--pid", str(pid)])
            out = subprocess.run(args, env=self.env, capture_output=True, text=True).stdout.split()
            if out:
                return out[0]
            time.sleep(0.05)
        raise RuntimeError(f"no window for process {pid}")

    def geometry(self, window):
        """Left, top, width and height of a window's client area on the screen."""
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=self.env,
                             capture_output=True, text=True, check=True).stdout
        values = dict(line.split("=") for line in out.split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def set_mapped(self, window, mapped):
        subprocess.run(["xdotool", "windowmap" if mapped else "windowunmap", window], env=self.env, check=True)

    def band(self, origin):
        """The paint box's bottom row, where the start band burns, for a window whose client
        area has its top left corner at `origin`."""
        return self.row(origin[0] + BOX_LEFT, origin[1] + BOX_TOP + BOX_SIZE - 1, BOX_SIZE)

    def row(self, left, top, width):
        """One row of pixels of the screen as (r, g, b) tuples, read through libX11, which is
        cheap enough to poll every millisecond."""
        x, connection, root = self.connection()
        image = x.XGetImage(connection, root, left, top, width, 1, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return []
        img = image.contents
        data = ctypes.string_at(img.data, img.bytes_per_line)
        x.XDestroyImage(image)
        step = img.bits_per_pixel // 8
        return [(data[i * step + 2], data[i * step + 1], data[i * step]) for i in range(width)]

    def watch_maps(self):
        """From now on, keeps the map notifications of the screen's top-level windows."""
        x, connection, root = self.connection()
        x.XSelectInput(connection, root, 1 << 19)  # SubstructureNotifyMask
        x.XSync(connection, 1)  # and drops what came before

    def wait_for_map(self, timeout):
        """Waits without polling the server until a top-level window is mapped (watch_maps)."""
        x, connection, _ = self.connection()
        event = (ctypes.c_long * 24)()
        deadline = time.monotonic() + timeout
        while True:
            while x.XPending(connection):
                x.XNextEvent(connection, event)
                if ctypes.cast(event, ctypes.POINTER(ctypes.c_int))[0] == 19:  # MapNotify
                    return
            left = deadline - time.monotonic()
            if left <= 0:
                raise RuntimeError("no window was mapped")
            select.select([x.XConnectionNumber(connection)], [], [], left)

    def connection(self):
        if self.xlib is None:
            x = ctypes.CDLL("libX11.so.6")
            x.XOpenDisplay.restype = ctypes.c_void_p
            x.XOpenDisplay.argtypes = [ctypes.c_char_p]
            x.XDefaultRootWindow.restype = ctypes.c_ulong
            x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
            x.XGetImage.restype = ctypes.POINTER(XImage)
            x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                    ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
            x.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
            connection = x.XOpenDisplay(self.display.encode())
            if not connection:
                raise RuntimeError(f"cannot open display {self.display}")
            x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
            x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
            x.XPending.argtypes = [ctypes.c_void_p]
            x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
            x.XConnectionNumber.argtypes = [ctypes.c_void_p]
            self.xlib = (x, connection, x.XDefaultRootWindow(connection))
        return self.xlib


class Weston:
    """A headless Weston of its own (pixman renderer, its own runtime folder and socket) on a
    plain green desktop without panel or animations, in which Qt clients use Qt's Wayland
    platform. Wayland lets no client look at another's window, so the window is found, and the
    screen read, through weston-screenshooter (--debug), which takes about a tenth of a second
    a picture; hiding a window from outside is not possible at all."""

    DESKTOP = (0, 255, 0)

    def __init__(self, width=1280, height=1024):
        self.size = (width, height)
        self.runtime = tempfile.mkdtemp(prefix="ardelume-weston-")
        config = os.path.join(self.runtime, "weston.ini")
        with open(config, "w") as f:
            f.write("[shell]\nbackground-color=0xff00ff00\nbackground-image=\npanel-position=none\n"
                    "animation=none\nstartup-animation=none\nfocus-animation=none\n")
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["XDG_RUNTIME_DIR"] = self.runtime
        self.process = subprocess.Popen(
            ["weston", f"--config={config}", "--backend=headless-backend.so", "--use-pixman", "--debug",
             "--socket=bench", f"--width={width}", f"--height={height}"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        while not os.path.exists(os.path.join(self.runtime, "bench")):
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise RuntimeError("weston did not start")
            time.sleep(0.05)
        self.pids = [self.process.pid]
        self.env = dict(env, WAYLAND_DISPLAY="bench", QT_QPA_PLATFORM="wayland")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def screen(self):
        """The whole screen as rows of RGB bytes."""
        shots = tempfile.mkdtemp(dir=self.runtime)
        try:
            subprocess.run(["weston-screenshooter"], cwd=shots, env=self.env, timeout=10, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            png = os.path.join(shots, os.listdir(shots)[0])
            raw = subprocess.run(["convert", png, "rgb:-"], capture_output=True, check=True).stdout
        finally:
            shutil.rmtree(shots, ignore_errors=True)
        width = self.size[0] * 3
        return [raw[y * width:(y + 1) * width] for y in range(self.size[1])]

    def find_window(self, pid, caption=None, timeout=10):
        """Waits until the screen shows a window (the caption cannot be read on Wayland)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.frame():
                return "wayland"
            time.sleep(0.1)
        raise RuntimeError(f"no window for process {pid}")

    def frame(self, screen=None):
        """Left, top, width and height of what differs from the desktop: the one window with
        its decorations, or None."""
        desktop = bytes(self.DESKTOP)
        screen = screen or self.screen()
        rows = [y for y, row in enumerate(screen) if row != desktop * self.size[0]]
        if not rows:
            return None
        # The window is an opaque rectangle: a row through its middle spans it, and one row is
        # quick enough to read pixel by pixel while the start band still burns.
        middle = screen[(rows[0] + rows[-1]) // 2]
        columns = [x for x in range(self.size[0]) if middle[3 * x:3 * x + 3] != desktop]
        return columns[0], rows[0], columns[-1] - columns[0] + 1, rows[-1] - rows[0] + 1

    def geometry(self, window, screen=None):
        """Left, top, width and height of the client area, taken to be as high as the program
        makes it (the end-to-end test checks that it is): client-side decorations give it the
        same border on the left, the right and below, and a title bar above."""
        left, top, width, height = self.frame(screen)
        border = (width - CLIENT_SIZE[0]) // 2
        return left + border, top + height - border - CLIENT_SIZE[1], width - 2 * border, CLIENT_SIZE[1]

    def band(self, origin):
        """The paint box's bottom row, where the start band burns, wherever the window is on one
        screenshot: Weston puts each new window at a place of its own choosing, so `origin`, where
        an earlier one was, does not hold."""
        screen = self.screen()
        if not self.frame(screen):
            return []
        left, top = self.geometry(None, screen)[:2]
        y = top + BOX_TOP + BOX_SIZE - 1
        if not 0 <= y < self.size[1]:
            return []
        line = screen[y]
        return [tuple(line[3 * x:3 * x + 3]) for x in range(left + BOX_LEFT, left + BOX_LEFT + BOX_SIZE)]

    def watch_maps(self):
        pass

    def wait_for_map(self, timeout):
        """Wayland tells no other client when a window appears: the screen is read at once."""

    def set_mapped(self, window, mapped):
        raise NotImplementedError("a Wayland compositor lets no other client hide a window")
