#!/usr/bin/env python3
"""The real program on a virtual X display of its own, driven for many steps as a person would:
F1, Alt+Left, a click on a link of the front page and Alt+Left again, the Font size button and a
window resize, over and over. Its resident memory (VmRSS) is read after the first steps and at
the end; the end may be at most --growth above the start. Esc ends the program, which must exit
with 0 (in a sanitizer build that is also the leak check: a leak report changes the exit code).

Each step waits on what it changes (the window title, the picture of the page) rather than for a
fixed time. Usage: soak.py PROGRAM ARTEFACT_FOLDER [--steps N] [--warm-up N] [--growth F]"""
import argparse
import ctypes
import ctypes.util
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

MAIN_TITLE = "Vellumora"
HELP_TITLE = "This is the help for this program."
SCREEN_W, SCREEN_H = 1280, 1024
# The window sizes a resize step goes through, in turn.
SIZES = [(1000, 760), (1180, 900), (820, 640), (1260, 980), (900, 1000)]
HERE = os.path.dirname(os.path.abspath(__file__))
FONT_SIZE_PNG = os.path.join(HERE, "..", "..", "..", "toolkit", "images", "font_size.png")


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class X:
    """The few Xlib and XTest calls the driver needs."""

    def __init__(self):
        self.lib = lib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
        self.tst = tst = ctypes.cdll.LoadLibrary(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        vp, ul, c_int = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int
        lib.XOpenDisplay.restype = vp
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XDefaultRootWindow.restype = ul
        lib.XDefaultRootWindow.argtypes = [vp]
        lib.XInternAtom.restype = ul
        lib.XInternAtom.argtypes = [vp, ctypes.c_char_p, c_int]
        lib.XGetWindowProperty.argtypes = [
            vp, ul, ul, ctypes.c_long, ctypes.c_long, c_int, ul, ctypes.POINTER(ul),
            ctypes.POINTER(c_int), ctypes.POINTER(ul), ctypes.POINTER(ul),
            ctypes.POINTER(ctypes.c_void_p)]
        lib.XFree.argtypes = [vp]
        lib.XGetImage.restype = ctypes.POINTER(XImage)
        lib.XGetImage.argtypes = [vp, ul, c_int, c_int, ctypes.c_uint, ctypes.c_uint, ul, c_int]
        lib.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        lib.XTranslateCoordinates.argtypes = [vp, ul, ul, c_int, c_int, ctypes.POINTER(c_int),
                                              ctypes.POINTER(c_int), ctypes.POINTER(ul)]
        lib.XResizeWindow.argtypes = [vp, ul, ctypes.c_uint, ctypes.c_uint]
        lib.XKeysymToKeycode.restype = ctypes.c_ubyte
        lib.XKeysymToKeycode.argtypes = [vp, ul]
        lib.XStringToKeysym.restype = ul
        lib.XStringToKeysym.argtypes = [ctypes.c_char_p]
        lib.XFlush.argtypes = [vp]
        lib.XSync.argtypes = [vp, c_int]
        lib.XSetErrorHandler.restype = vp
        tst.XTestFakeKeyEvent.argtypes = [vp, ctypes.c_uint, c_int, ul]
        tst.XTestFakeButtonEvent.argtypes = [vp, ctypes.c_uint, c_int, ul]
        tst.XTestFakeMotionEvent.argtypes = [vp, c_int, c_int, c_int, ul]
        self.dpy = lib.XOpenDisplay(None)
        if not self.dpy:
            raise RuntimeError("cannot open the display")
        # A window that went away between two calls is not worth ending the run for.
        self._handler = ctypes.CFUNCTYPE(c_int, vp, vp)(lambda d, e: 0)
        lib.XSetErrorHandler(self._handler)
        self.root = lib.XDefaultRootWindow(self.dpy)
        self.net_wm_name = lib.XInternAtom(self.dpy, b"_NET_WM_NAME", 0)
        self.utf8 = lib.XInternAtom(self.dpy, b"UTF8_STRING", 0)

    def title(self, window):
        actual, fmt, count, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        status = self.lib.XGetWindowProperty(self.dpy, window, self.net_wm_name, 0, 1024, 0,
                                             self.utf8, ctypes.byref(actual), ctypes.byref(fmt),
                                             ctypes.byref(count), ctypes.byref(after),
                                             ctypes.byref(data))
        if status != 0 or not data.value:
            return None
        text = ctypes.string_at(data.value, count.value).decode("utf-8", "replace")
        self.lib.XFree(data)
        return text

    def origin(self, window):
        x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        self.lib.XTranslateCoordinates(self.dpy, window, self.root, 0, 0, ctypes.byref(x),
                                       ctypes.byref(y), ctypes.byref(child))
        return x.value, y.value

    def grab(self, window, left, top, width, height):
        """Pixels of a part of the window: (bytes BGRX per pixel, bytes per line) or None."""
        image = self.lib.XGetImage(self.dpy, window, left, top, width, height, 0xFFFFFFFF, 2)
        if not image:
            return None
        im = image.contents
        if im.bits_per_pixel != 32:
            bits = im.bits_per_pixel
            self.lib.XDestroyImage(image)
            raise RuntimeError(f"the display has {bits} bits per pixel, not 32")
        data = ctypes.string_at(im.data, im.bytes_per_line * im.height)
        stride = im.bytes_per_line
        self.lib.XDestroyImage(image)
        return data, stride

    def key(self, *names):
        """Presses each chord in turn, e.g. key("F1") or key("alt+Left")."""
        for name in names:
            codes = [self.lib.XKeysymToKeycode(self.dpy, self.lib.XStringToKeysym(
                {"alt": b"Alt_L", "ctrl": b"Control_L"}.get(k, k.encode()))) for k in name.split("+")]
            for c in codes:
                self.tst.XTestFakeKeyEvent(self.dpy, c, 1, 0)
            for c in reversed(codes):
                self.tst.XTestFakeKeyEvent(self.dpy, c, 0, 0)
        self.lib.XFlush(self.dpy)

    def click(self, x, y):
        self.tst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        self.tst.XTestFakeButtonEvent(self.dpy, 1, 1, 0)
        self.tst.XTestFakeButtonEvent(self.dpy, 1, 0, 0)
        self.lib.XFlush(self.dpy)

    def move(self, x, y):
        self.tst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        self.lib.XFlush(self.dpy)

    def resize(self, window, width, height):
        self.lib.XResizeWindow(self.dpy, window, width, height)
        self.lib.XSync(self.dpy, 0)


def wait_until(seconds, condition, poll=0.005):
    end = time.monotonic() + seconds
    while True:
        if condition():
            return True
        if time.monotonic() > end:
            return False
        time.sleep(poll)


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def start_display(log):
    """A display of our own, on a number the usual ones do not take: (process, name)."""
    for n in random.sample(range(200, 600), 20):
        if os.path.exists(f"/tmp/.X{n}-lock") or os.path.exists(f"/tmp/.X11-unix/X{n}"):
            continue
        xvfb = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", f"{SCREEN_W}x{SCREEN_H}x24",
                                 "-nolisten", "tcp", "-noreset"], stderr=log)
        os.environ["DISPLAY"] = f":{n}"
        ready = lambda: subprocess.run(["xdotool", "getmouselocation"], capture_output=True
                                       ).returncode == 0 or xvfb.poll() is not None
        if wait_until(10, ready, 0.1) and xvfb.poll() is None:
            return xvfb
        xvfb.kill()
        xvfb.wait()
    raise RuntimeError("Xvfb did not start")


def visible_windows(name="."):
    """The display is ours: every window on it is the program's."""
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                         capture_output=True, text=True).stdout
    return [int(w) for w in out.split()]


def window_pid(window):
    out = subprocess.run(["xdotool", "getwindowpid", str(window)], capture_output=True,
                         text=True).stdout
    return int(out)


BLUE = re.compile(rb"[\xe0-\xff][\x00-\x20][\x00-\x20].", re.S)  # a link's blue, BGRX


def first_blue(data, stride):
    """The first link-blue pixel from the top, as (x, y) in the grabbed area."""
    for m in BLUE.finditer(data):
        if m.start() % 4 == 0:
            return (m.start() % stride) // 4, m.start() // stride
    return None


def find_font_size_button(x, window, scratch):
    """The centre of the Font size button, in window coordinates, found by its picture."""
    bar = os.path.join(scratch, "bar.png")
    button = os.path.join(scratch, "button.png")
    left, top = x.origin(window)
    subprocess.run(["import", "-window", "root", "-crop", f"700x70+{left}+{top}", "+repage", bar],
                   check=True)
    bg = subprocess.run(["convert", bar, "-format", "%[pixel:p{690,45}]", "info:"],
                        capture_output=True, text=True, check=True).stdout
    subprocess.run(["convert", FONT_SIZE_PNG, "-background", bg, "-flatten", button], check=True)
    out = subprocess.run(["compare", "-metric", "RMSE", "-subimage-search", bar, button, "null:"],
                         capture_output=True, text=True).stderr
    m = re.search(r"@ (\d+),(\d+)", out)
    if not m:
        raise RuntimeError("the Font size button is not on the tool bar")
    return int(m.group(1)) + 8, int(m.group(2)) + 8


class Driver:
    def __init__(self, x, window, font_button, timeout):
        self.x, self.window, self.font_button, self.timeout = x, window, font_button, timeout
        self.sizes = 0
        self.size = SIZES[-1]
        self.retries = 0

    def title_is(self, text):
        return wait_until(self.timeout, lambda: self.x.title(self.window) == text)

    def settled_link(self):
        """Waits until the page stops changing and shows a link; its (x, y) in the window."""
        # Inside the window whatever its size: below the bars, left of the scroll bar.
        area = (4, 60, min(900, self.size[0] - 40), min(600, self.size[1] - 120))
        last = None
        found = []

        def settled():
            nonlocal last
            grabbed = self.x.grab(self.window, *area)
            if grabbed is None:
                return False
            same = grabbed[0] == last
            last = grabbed[0]
            if not same:
                return False
            at = first_blue(*grabbed)
            if at:
                found.append((area[0] + at[0], area[1] + at[1]))
            return bool(at)

        if not wait_until(self.timeout, settled, 0.02):
            raise RuntimeError("no link shows on the front page")
        return found[-1]

    def click_in_window(self, wx, wy):
        left, top = self.x.origin(self.window)
        self.x.click(left + wx, top + wy)

    def step(self, n):
        """Step n of the cycle F1, Alt+Left, link, Alt+Left, Font size, resize."""
        kind = n % 6
        if kind == 0:
            self.x.key("F1")
            ok = self.title_is(HELP_TITLE)
        elif kind in (1, 3):
            self.x.key("alt+Left")
            ok = self.title_is(MAIN_TITLE)
        elif kind == 2:
            ok = False
            # The page may still be moving (a resize just before); a miss is clicked again.
            for _ in range(5):
                self.click_in_window(*self.settled_link())
                if wait_until(2, lambda: self.x.title(self.window) != MAIN_TITLE):
                    ok = True
                    break
                self.retries += 1
        elif kind == 4:
            self.click_in_window(*self.font_button)
            # Away from the button, so that no tool tip comes up.
            left, top = self.x.origin(self.window)
            self.x.move(left + 400, top + 300)
            ok = True
        else:
            self.size = SIZES[self.sizes % len(SIZES)]
            self.sizes += 1
            self.x.resize(self.window, *self.size)
            ok = True
        if not ok:
            raise RuntimeError(f"step {n} ({['F1', 'Alt+Left', 'link', 'Alt+Left', 'Font size', 'resize'][kind]}) did not take")

    def idle_rss(self, pid):
        """Resident memory once the program is idle, at one window size (the size of the window's
        surface counts): after the front page shows and settles."""
        self.size = SIZES[-1]
        self.x.resize(self.window, *self.size)
        self.x.key("F1")
        self.title_is(HELP_TITLE)
        self.x.key("alt+Left")
        self.title_is(MAIN_TITLE)
        self.settled_link()
        time.sleep(0.3)
        return rss_kb(pid)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("artefacts")
    parser.add_argument("--steps", type=int, default=5000)
    parser.add_argument("--warm-up", type=int, default=200)
    parser.add_argument("--growth", type=float, default=0.05,
                        help="most growth allowed after the warm-up; negative: not checked")
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool", "import", "convert", "compare"):
        if not shutil.which(tool):
            print(f"missing {tool} (scripts/setup installs it)")
            return 1
    os.makedirs(args.artefacts, exist_ok=True)
    scratch = tempfile.mkdtemp()
    os.environ["XDG_RUNTIME_DIR"] = scratch
    # Bookmarks go to a folder of the run's own, never to the user's.
    os.environ["XDG_DATA_HOME"] = os.path.join(scratch, "data")
    os.environ["QT_QPA_PLATFORM"] = "xcb"
    xvfb_log = open(os.path.join(args.artefacts, "soak-xvfb.log"), "w")
    program_log = open(os.path.join(args.artefacts, "soak-program.log"), "w")
    xvfb = start_display(xvfb_log)
    program = None
    began = time.monotonic()
    try:
        # SOAK_WRAPPER runs the program under a tool (heaptrack, valgrind) when looking into it.
        wrapper = os.environ.get("SOAK_WRAPPER", "").split()
        program = subprocess.Popen(wrapper + [args.program], stdout=program_log,
                                   stderr=subprocess.STDOUT)
        if not wait_until(30 * (1 + 10 * bool(wrapper)), visible_windows, 0.1):
            raise RuntimeError("the splash did not open")
        x = X()
        x.key("Return")
        main_windows = []
        if not wait_until(15, lambda: main_windows.extend(
                visible_windows(f"^{MAIN_TITLE}$")) or main_windows, 0.1):
            raise RuntimeError("the front page did not show")
        window = main_windows[0]
        pid = window_pid(window)
        x.resize(window, *SIZES[-1])
        driver = Driver(x, window, None, 10)
        driver.settled_link()
        driver.font_button = find_font_size_button(x, window, scratch)
        figures = []
        step = 0
        for checkpoint in sorted({args.warm_up, *range(1000, args.steps, 1000), args.steps}):
            while step < checkpoint:
                driver.step(step)
                step += 1
            rss = driver.idle_rss(pid)
            figures.append((step, rss))
            print(f"after {step:5d} steps: VmRSS {rss / 1024:6.1f} MiB "
                  f"({time.monotonic() - began:.0f} s)", flush=True)
        x.key("Escape")
        try:
            code = program.wait(60)
        except subprocess.TimeoutExpired:
            raise RuntimeError("Esc did not end the program")
        program = None
    except RuntimeError as e:
        print(f"FAIL {e}")
        return 1
    finally:
        if program:
            program.kill()
            program.wait()
        xvfb.kill()
        xvfb.wait()
        shutil.rmtree(scratch, ignore_errors=True)
        program_log.close()
    failed = False
    if driver.retries:
        print(f"     ({driver.retries} link clicks missed a moving page and were repeated)")
    if code != 0:
        print(f"FAIL the program ended with {code}; its output is in "
              f"{os.path.join(args.artefacts, 'soak-program.log')}:")
        with open(os.path.join(args.artefacts, "soak-program.log")) as f:
            sys.stdout.write(f.read()[-6000:])
        failed = True
    start, end = figures[0][1], figures[-1][1]
    growth = end / start - 1
    print(f"resident memory after {figures[-1][0]} steps is {growth * 100:+.1f} % of its value "
          f"after {figures[0][0]}")
    if args.growth >= 0 and growth > args.growth:
        print(f"FAIL more than {args.growth * 100:.0f} % growth")
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
