#!/usr/bin/env python3
"""The real program on a virtual X display of its own, driven for many steps as a person would:
F1, Alt+Left, a click on a link of the front page and Alt+Left again, the Font size button and a
window resize, over and over. Every step is checked for its effect: F1, the link and Alt+Left
show the topic they lead to (by the window title); every fifth cycle Back and Forward are pressed
past the ends of the history, which must stop there; the Font size button makes the front page's
title as much wider as the next text size of the cycle 160, 180, 200, 220, 120, 140 asks; a
resize gives the window the size asked and centres the title in the new width.

Resident memory (VmRSS, and its anonymous part RssAnon, the heap) is read in the same state each
time (the same window size and text size, the program idle), after the warm-up steps and then
every 1000 steps. No reading of VmRSS may be more than --growth above the first, and the heap may
not grow in every phase (a steady state after the warm-up). Esc ends the program, which must
exit with 0 (in a sanitizer build that is also the leak check: a leak report changes the exit
code).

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
# The text sizes the Font size button steps through from the start (160), in turn.
TEXT_SIZES = [180, 200, 220, 120, 140, 160]
START_TEXT_SIZE = 160
# How far a measured title may be from the size that its text size asks: its width from the
# proportional width (glyph advances are whole pixels), its centre from the window's centre (the
# scroll bar takes some pixels at the right).
WIDTH_TOLERANCE = 0.03
CENTRE_TOLERANCE = 16
# Every this many cycles, Back and Forward are pressed past the ends of the history.
HISTORY_CHECK_CYCLES = 5
# Growth of the heap below this share of the resident memory over the whole run is noise, even
# if it grows in every phase.
NOISE = 0.01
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
        lib.XMoveResizeWindow.argtypes = [vp, ul, c_int, c_int, ctypes.c_uint, ctypes.c_uint]
        lib.XGetGeometry.argtypes = [vp, ul, ctypes.POINTER(ul), ctypes.POINTER(c_int),
                                     ctypes.POINTER(c_int), ctypes.POINTER(ctypes.c_uint),
                                     ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint),
                                     ctypes.POINTER(ctypes.c_uint)]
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

    def size(self, window):
        """The window's width and height as the X server has them, or None."""
        root, x, y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
        w, h, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
        if not self.lib.XGetGeometry(self.dpy, window, ctypes.byref(root), ctypes.byref(x),
                                     ctypes.byref(y), ctypes.byref(w), ctypes.byref(h),
                                     ctypes.byref(border), ctypes.byref(depth)):
            return None
        return w.value, h.value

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
        """At the screen's top left corner, so that the whole window can be grabbed."""
        self.lib.XMoveResizeWindow(self.dpy, window, 0, 0, width, height)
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
    """Resident memory in KiB: (all of it, its anonymous part: the heap and the like)."""
    found = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key = line.split(":")[0]
            if key in ("VmRSS", "RssAnon"):
                found[key] = int(line.split()[1])
    if len(found) != 2:
        raise RuntimeError("no VmRSS or RssAnon")
    return found["VmRSS"], found["RssAnon"]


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


# A link's blue, channel by channel: 1 where a byte may belong to it, else 0.
BLUE_B = bytes(int(v >= 0xE0) for v in range(256))
BLUE_GR = bytes(int(v <= 0x20) for v in range(256))


def first_blue(data, stride):
    """The first link-blue pixel from the top, as (x, y) in the grabbed area (BGRX pixels)."""
    masks = [int.from_bytes(data[i::4].translate(table), "big")
             for i, table in ((0, BLUE_B), (1, BLUE_GR), (2, BLUE_GR))]
    blue = (masks[0] & masks[1] & masks[2]).to_bytes(len(data) // 4, "big")
    at = blue.find(1)
    if at < 0:
        return None
    return at % (stride // 4), at // (stride // 4)


PAPER = 0xFF  # the view's paper is white: each of B, G and R


def first_line(data, stride, width):
    """The first line of text below the tool bar in a grab of the window's top: (top, bottom,
    left, right) of its ink, or None. The view starts at the first row of paper alone (the bars
    above it are grey); the line is the first band of rows with ink below that."""
    paper = bytes([PAPER]) * width
    seen_paper = False
    band = None
    for y in range(len(data) // stride):
        row = data[y * stride:y * stride + width * 4]
        channels = (row[0::4], row[1::4], row[2::4])
        if all(c == paper for c in channels):
            if band:
                return band
            seen_paper = True
            continue
        if not seen_paper:
            continue
        left = min(width - len(c.lstrip(paper[:1])) for c in channels)
        right = max(len(c.rstrip(paper[:1])) for c in channels)
        band = (band[0], y + 1, min(band[2], left), max(band[3], right)) if band else \
            (y, y + 1, left, right)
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
        self.text_steps = 0  # presses of the Font size button so far
        self.title_width = None  # of the front page's title at the start text size
        self.last_title = None

    def text_size(self):
        return TEXT_SIZES[(self.text_steps - 1) % len(TEXT_SIZES)] if self.text_steps else \
            START_TEXT_SIZE

    def front_title(self):
        """The front page's title, as (top, bottom, left, right) in window coordinates, once two
        grabs in a row agree; None when the window shows no such line."""
        # Right of the view's frame, left of the scroll bar.
        left, width = 4, self.size[0] - 40
        grabbed = self.x.grab(self.window, left, 0, width, 200)
        if grabbed is None:
            return None
        line = first_line(grabbed[0], grabbed[1], width)
        if line is not None:
            line = (line[0], line[1], line[2] + left, line[3] + left)
        same = line is not None and line == self.last_title
        self.last_title = line
        return line if same else None

    def title_fits(self):
        """Whether the front page's title shows as wide as the text size asks, centred in the
        window's width."""
        line = self.front_title()
        if line is None:
            return False
        width, centre = line[3] - line[2], (line[2] + line[3]) / 2
        if abs(centre - self.size[0] / 2) > CENTRE_TOLERANCE:
            return False
        if self.title_width is None:
            return True
        wanted = self.title_width * self.text_size() / START_TEXT_SIZE
        return abs(width - wanted) <= WIDTH_TOLERANCE * wanted

    def title_report(self):
        line = self.last_title
        if line is None:
            return (f"no title line shows in a window of {self.x.size(self.window)} (asked "
                    f"{self.size})")
        wanted = self.title_width * self.text_size() / START_TEXT_SIZE if self.title_width \
            else None
        return (f"the title spans x {line[2]}..{line[3]} (width {line[3] - line[2]}, wanted "
                f"{wanted and round(wanted)} for text size {self.text_size()}; centre wanted at "
                f"{self.size[0] / 2:.0f}) in a window of {self.x.size(self.window)} "
                f"(asked {self.size})")

    def measure_title(self):
        """The title's width at the start text size, which the Font size steps scale."""
        self.last_title = None
        if not wait_until(self.timeout, self.title_fits, 0.005):
            raise RuntimeError(f"the front page's title does not show: {self.title_report()}")
        self.title_width = self.last_title[3] - self.last_title[2]

    def font_size(self):
        self.click_in_window(*self.font_button)
        self.text_steps += 1
        # Away from the button, so that no tool tip comes up.
        left, top = self.x.origin(self.window)
        self.x.move(left + 400, top + 300)
        self.last_title = None
        if not wait_until(self.timeout, self.title_fits, 0.005):
            raise RuntimeError(f"Font size: {self.title_report()}")

    def resize(self, size):
        self.size = size
        self.x.resize(self.window, *size)
        self.last_title = None
        if not wait_until(self.timeout, lambda: self.x.size(self.window) == size and
                          self.title_fits(), 0.005):
            raise RuntimeError(f"resize: {self.title_report()}")

    def history_ends(self):
        """At the front page with an empty Back history and one place (the link's) ahead: Back
        twice more stays, so the next Forward shows the link's topic; Forward once more stays
        there, so the next Back shows the front page again."""
        self.x.key("alt+Left", "alt+Left", "alt+Right")
        if not self.title_is(HELP_TITLE):
            raise RuntimeError(f"Back past the start, then Forward: the title is "
                               f"{self.x.title(self.window)!r}, not the link's topic")
        self.x.key("alt+Right", "alt+Left")
        if not self.title_is(MAIN_TITLE):
            raise RuntimeError(f"Forward past the end, then Back: the title is "
                               f"{self.x.title(self.window)!r}, not the front page's")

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
            if kind == 3 and ok and n // 6 % HISTORY_CHECK_CYCLES == 0:
                self.history_ends()
        elif kind == 2:
            ok = False
            # The page may still be moving (a resize just before); a miss is clicked again. The
            # first link from the top is "Browsing", into the help.
            for _ in range(5):
                self.click_in_window(*self.settled_link())
                if wait_until(2, lambda: self.x.title(self.window) != MAIN_TITLE):
                    ok = self.title_is(HELP_TITLE)
                    break
                self.retries += 1
        elif kind == 4:
            self.font_size()
            ok = True
        else:
            self.resize(SIZES[self.sizes % len(SIZES)])
            self.sizes += 1
            ok = True
        if not ok:
            raise RuntimeError(f"step {n} ({['F1', 'Alt+Left', 'link', 'Alt+Left', 'Font size', 'resize'][kind]}) did not take")

    def idle_rss(self, pid):
        """Resident memory once the program is idle, in the same state each time: at one window
        size (the size of the window's surface counts) and the start text size, after the front
        page shows and settles."""
        self.resize(SIZES[-1])
        self.x.key("F1")
        if not self.title_is(HELP_TITLE):
            raise RuntimeError("F1 did not show the help")
        self.x.key("alt+Left")
        if not self.title_is(MAIN_TITLE):
            raise RuntimeError("Alt+Left did not return to the front page")
        while self.text_size() != START_TEXT_SIZE:
            self.font_size()
        self.settled_link()
        readings = [rss_kb(pid)]
        # Idle: two readings in a row agree.
        wait_until(3, lambda: readings.append(rss_kb(pid)) or readings[-1] == readings[-2], 0.1)
        return readings[-1]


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
        driver = Driver(x, window, None, 10)
        driver.resize(SIZES[-1])
        driver.settled_link()
        driver.measure_title()
        driver.font_button = find_font_size_button(x, window, scratch)
        figures = []
        step = 0
        for checkpoint in sorted({args.warm_up, *range(1000, args.steps, 1000), args.steps}):
            while step < checkpoint:
                try:
                    driver.step(step)
                except RuntimeError as e:
                    raise RuntimeError(f"step {step}: {e}")
                step += 1
            rss, anon = driver.idle_rss(pid)
            figures.append((step, rss, anon))
            print(f"after {step:5d} steps: VmRSS {rss / 1024:6.1f} MiB, RssAnon {anon / 1024:6.1f} "
                  f"MiB ({time.monotonic() - began:.0f} s)", flush=True)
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
    # Judged phase by phase, from the reading after the warm-up: no reading above the bound, and
    # a heap that does not grow in every phase (one that keeps growing, however slowly, leaks; the
    # rest of the resident memory, such as the window's shared picture, comes and goes).
    start_step, start, start_anon = figures[0]
    heap_growth = []
    for (_, before, anon_before), (step, rss, anon) in zip(figures, figures[1:]):
        heap_growth.append(anon - anon_before)
        print(f"     to {step:5d} steps: VmRSS {(rss / before - 1) * 100:+5.1f} % in the phase, "
              f"{(rss / start - 1) * 100:+5.1f} % since step {start_step}; RssAnon "
              f"{heap_growth[-1]:+6d} KiB in the phase")
    if args.growth >= 0:
        over = [(step, rss / start - 1) for step, rss, _ in figures[1:]
                if rss / start - 1 > args.growth]
        for step, growth in over:
            print(f"FAIL after {step} steps resident memory is {growth * 100:+.1f} % of its "
                  f"value after {start_step}, more than {args.growth * 100:.0f} %")
        total = figures[-1][2] - start_anon
        if len(heap_growth) >= 2 and all(g > 0 for g in heap_growth) and total > NOISE * start:
            print(f"FAIL the heap grows in every phase, by {total} KiB in all")
            over.append(None)
        failed = failed or bool(over)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
