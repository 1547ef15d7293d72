#!/usr/bin/python3
# What Orca says while a user reads the program with it. Run by orca.sh inside a D-Bus session,
# on a display of its own, with the environment orca.sh sets up (the program, the speech file,
# a home of the test's own). Starts the accessibility bus, openbox, speech-dispatcher, Orca and
# the program, drives the program with xdotool as a user would (a modifier stays down until
# the program has answered the key), and checks the speech file after each step.
#
# Every wait is bounded and polls; no step sleeps a fixed time to let the program catch up.
import os
import re
import signal
import subprocess
import sys
import time

# Checks that fail for now, for the reason given: each is run and reported, an expected failure
# does not fail the test, and one that passes says so (then remove it from this list).
EXPECTED_FAILURES = {
}

env = os.environ
program, qtf, artefacts = env["program"], env["qtf"], env["artefacts"]
speech_file = env["speech"]
MAIN_TITLE = "Vellumora"
HELP_TITLE = "This is the help for this program."
FRONT_PAGE = "topic://vellumora/app/main$en-us"
HELP_PAGE = "topic://vellumora/app/help$en-us"

passed = failed = expected_failures = 0
processes = []


def check(name, ok, detail=""):
    global passed, failed, expected_failures
    expected = EXPECTED_FAILURES.get(name)
    if ok:
        passed += 1
    if ok and expected:
        print("XPASS " + name + " (passes now: take it off EXPECTED_FAILURES)")
    elif ok:
        print("ok   " + name)
    elif expected:
        expected_failures += 1
        print("XFAIL " + name + " (expected: " + expected + ")")
    else:
        print("FAIL " + name)
        failed += 1
    if not ok and detail:
        print("     " + detail)
    return ok


def start(name, args, **kwargs):
    log = open(os.path.join(artefacts, "orca-" + name + ".log"), "wb")
    p = subprocess.Popen(args, stdout=log, stderr=subprocess.STDOUT, **kwargs)
    processes.append((name, p))
    return p


def stop_all():
    for name, p in reversed(processes):
        if p.poll() is None:
            p.terminate()
    for name, p in reversed(processes):
        try:
            p.wait(5)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()


def wait_until(predicate, seconds, every=0.1):
    end = time.time() + seconds
    while True:
        value = predicate()
        if value or time.time() >= end:
            return value
        time.sleep(every)


def speech():
    with open(speech_file, encoding="utf-8", errors="replace") as f:
        return f.read()


class Said:
    """What Orca says from now on."""

    def __init__(self):
        self.start = len(speech())

    def text(self):
        return speech()[self.start:]

    def lines(self):
        return [l.strip() for l in self.text().split("\n") if l.strip()]

    def wait(self, predicate, seconds=10):
        """Waits until predicate(text said so far) holds; answers the text."""
        wait_until(lambda: predicate(self.text()), seconds)
        return self.text()

    def wait_quiet(self, seconds=1.0, limit=15):
        """Waits until Orca has said nothing new for `seconds` (at most `limit`)."""
        end = time.time() + limit
        last, since = self.text(), time.time()
        while time.time() < end:
            time.sleep(0.1)
            now = self.text()
            if now != last:
                last, since = now, time.time()
            elif time.time() - since >= seconds:
                break
        return last


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.strip()


def key(*keys):
    xdotool("key", "--clearmodifiers", *keys)


def hold(modifier, keys, until, seconds=10):
    """Presses `keys` with `modifier` held until `until()` holds (the program answered)."""
    xdotool("keydown", modifier)
    try:
        xdotool("key", *keys)
        return wait_until(until, seconds)
    finally:
        xdotool("keyup", modifier)


def stop_say_all(tries=5):
    """Stops a say-all with a key (Ctrl: Esc would close the window). Orca speaks the key, and
    the say-all is over when nothing follows it; a say-all that read on gets the key again.
    Answers how many keys it took (0: it did not stop)."""
    for n in range(1, tries + 1):
        said = Said()
        key("ctrl")
        said.wait(lambda t: "control" in t, 5)
        said.wait_quiet(1.0, 5)
        lines = said.lines()
        if lines and lines[-1] == "left control":
            if n > 1:
                print("     (the say-all read on after the key; it took %d)" % n)
            return n
    return 0


def window_title():
    return xdotool("getactivewindow", "getwindowname")


def plain_text(link):
    source = subprocess.run([qtf, "topic", link], check=True, capture_output=True).stdout
    text = subprocess.run([qtf, "text", "-"], input=source, check=True,
                          capture_output=True).stdout.decode()
    return text.replace("\r\n", "\n")


def flat(text):
    return re.sub(r"\s+", " ", text).strip()


def said_line(text, line):
    """Whether `line` was said as a whole utterance (Orca may end it with a full stop)."""
    return any(flat(l).rstrip(".") == line for l in text.split("\n"))


def program_nodes(pid):
    """Every accessible object of the program's windows."""
    import pyatspi

    def walk(node, depth=0):
        if node is None or depth > 30:
            return
        yield node
        for i in range(node.childCount):
            yield from walk(node.getChildAtIndex(i), depth + 1)

    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == pid:
            yield from walk(app)


def tool_button(pid, name):
    """The centre of the tool button `name` of the program's window, on the screen."""
    import pyatspi
    for node in program_nodes(pid):
        if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name == name and \
                node.getState().contains(pyatspi.STATE_SHOWING):
            box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            return box.x + box.width // 2, box.y + box.height // 2
    return None


def view_text(pid):
    """The text interface of the program's view (the focused text)."""
    import pyatspi
    for node in program_nodes(pid):
        if node.getRole() == pyatspi.ROLE_TEXT and node.getState().contains(pyatspi.STATE_FOCUSED):
            return node.queryText()
    return None


def picture_name():
    """How the help's picture is named: by its size in pixels, from the PNG's header."""
    png = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "app",
                       "help-window.png")
    with open(png, "rb") as f:
        head = f.read(24)
    return "picture, %d by %d" % (int.from_bytes(head[16:20], "big"),
                                  int.from_bytes(head[20:24], "big"))


def no_object_character(text):
    return "\ufffc" not in text and "object replacement" not in text


def run():
    front = plain_text(FRONT_PAGE)
    front_lines = [l.strip() for l in front.split("\n") if l.strip()]
    # The help's paragraph after its picture, whole.
    help_lines = [l.strip() for l in plain_text(HELP_PAGE).split("\n")]
    after_picture = help_lines[help_lines.index("\x7f") + 1].rstrip(".")

    start("bus", [env["launcher"], "--launch-immediately"])
    bus_up = wait_until(lambda: subprocess.run(
        ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
         "org.a11y.Bus.GetAddress"], capture_output=True).returncode == 0, 10)
    if not check("the accessibility bus starts", bus_up):
        return
    start("openbox", ["openbox"])
    start("speech-dispatcher", ["speech-dispatcher", "-s", "-t", "0"])
    said = Said()
    orca = start("orca", ["orca", "--replace", "-u", os.path.join(env["scratch"], "orca-prefs"),
                          "--debug-file=" + os.path.join(artefacts, "orca-debug.log")])
    up = said.wait(lambda t: "Screen reader on" in t, 30)
    if not check("Orca starts and speaks", "Screen reader on" in up,
                 "Orca exited with %s; see orca-orca.log" % orca.poll()
                 if orca.poll() is not None else "nothing said; see orca-*.log"):
        return

    app_env = dict(env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
                   QT_QPA_PLATFORM="xcb")
    app = start("program", [program], env=app_env, cwd=os.path.dirname(program))
    shown = wait_until(lambda: xdotool("search", "--onlyvisible", "--pid", str(app.pid)), 30)
    if not check("the program shows a window", shown):
        return
    said = Said()
    key("Return")
    hold_until_main = wait_until(lambda: window_title() == MAIN_TITLE, 20)
    if not check("Enter closes the splash and the front page shows", hold_until_main):
        return

    # The first line, whole.
    text = said.wait(lambda t: "Welcome to Vellum" in t)
    text = said.wait_quiet()
    check("the first line is said whole", said_line(text, "Welcome to Vellumora"),
          "said: %r" % text)

    # Say all (the number pad's plus) reads to the topic's last line.
    said = Said()
    key("KP_Add")
    last = front_lines[-1]
    text = said.wait(lambda t: flat(last) in flat(t), 40)
    check("say-all reads the front page to its last line", flat(last) in flat(text),
          "said: %r" % text[-300:])
    said.wait_quiet()

    # Caret browsing on is announced (and stays on: the arrow keys move the caret).
    said = Said()
    key("F7")
    text = said.wait(lambda t: "Caret browsing on" in t, 5)
    check("F7 announces caret browsing on", "Caret browsing on" in text, "said: %r" % text)
    said.wait_quiet(0.5)

    # Tab to a link: said as a link with its name, described by where it leads.
    said = Said()
    hold("ctrl", ["Home"], lambda: said.text(), 5)
    said.wait_quiet(0.5)
    said = Said()
    key("Tab")
    text = said.wait(lambda t: "link" in t, 5)
    said.wait_quiet(0.5)
    text = said.text()
    check("Tab to the first link says its name and that it is a link",
          "Browsing" in text and "link" in text, "said: %r" % text)
    check("Tab to a link describes it by its target's title",
          HELP_TITLE.rstrip(".") in text and "topic://" not in text, "said: %r" % text)

    # Enter on the section link, then say-all starts at the section.
    said = Said()
    key("Return")
    moved = wait_until(lambda: window_title() == HELP_TITLE, 10)
    check("Enter on the link opens the help topic", moved, "title: %r" % window_title())
    said.wait_quiet(1.0, 10)
    said = Said()
    key("KP_Add")
    text = said.wait(lambda t: len([l for l in said.lines() if l != "plus"]) >= 2, 10)
    spoken = [flat(l) for l in said.lines() if flat(l) != "plus"]
    check("say-all after following a section link starts at the section",
          bool(spoken) and spoken[0].startswith("Browsing"), "said: %r" % text[:300])
    # (Still reading, Orca would leave the caret moves below unsaid.)
    check("a key stops say-all", stop_say_all() > 0)

    # Back: the front page's title is announced.
    said = Said()
    hold("alt", ["Left"], lambda: window_title() == MAIN_TITLE)
    # The title alone or followed by a role ("Vellumora read only text"), not a line of the
    # topic that begins with the same word.
    def is_title(line):
        line = flat(line).rstrip(".")
        return line == MAIN_TITLE or line.startswith(MAIN_TITLE + " ") and \
            not any(flat(f).startswith(line) for f in front_lines)

    said.wait(lambda t: any(is_title(l) for l in said.lines()), 5)
    text = said.wait_quiet()
    check("Back announces the title", any(is_title(l) for l in said.lines()),
          "said: %r" % text)

    # Tab to the first link again, then Down reads the line after the link's.
    said = Said()
    key("Tab")
    said.wait(lambda t: "Browsing" in t, 5)
    said.wait_quiet(0.5)
    said = Said()
    key("Down")
    text = said.wait_quiet(1.0, 5)
    after = flat(front[front.index("(see Browsing)") + len("(see Browsing)"):])
    spoken = [flat(l).rstrip(".") for l in said.lines()]
    # (Orca may end the line early where a link begins: its start is enough.)
    check("Down after Tab to a link reads the next line",
          bool(spoken) and len(spoken[0]) > 10 and spoken[0][:25] in after, "said: %r" % text)

    # The help's picture, wherever Orca meets it: by line, by character, in say-all, it is named
    # by its size and its object character is never said.
    said = Said()
    key("F1")
    wait_until(lambda: window_title() == HELP_TITLE, 10)
    said.wait_quiet(1.0, 10)
    picture = picture_name()
    text = view_text(app.pid)
    # (Its paragraph is the picture alone; the help's text names it too, in a sentence.)
    at = text.getText(0, -1).find("\n" + picture + "\n") + 1 if text else 0
    if check("the help's picture is in the view's text as its name", at > 0):
        def from_offset(offset):
            """Puts the caret at `offset` through the text interface, lets Orca say what it
            makes of the move (it takes it for one of the last key's kind), then listens."""
            text.setCaretOffset(offset)
            wait_until(lambda: text.caretOffset == offset, 5)
            Said().wait_quiet(0.5, 5)
            return Said()

        said = from_offset(at - 1)  # the end of the paragraph before it
        key("Down")
        line = said.wait_quiet(1.0, 5)
        check("Down onto the picture's line says its name",
              said_line(line, picture) and no_object_character(line), "said: %r" % line)
        said = from_offset(at + len(picture))
        key("Left")
        step = said.wait(lambda t: picture in t, 5)
        step = said.wait_quiet(1.0, 5)
        check("Left onto the picture says its name", picture in step and
              no_object_character(step), "said: %r" % step)
        said = from_offset(at - 1)
        key("KP_Add")
        read = said.wait(lambda t: picture in t and said_line(t, after_picture), 15)
        check("say-all over the picture says its name",
              said_line(read, picture) and no_object_character(read), "said: %r" % read)
        check("a key stops say-all over the picture", stop_say_all() > 0)
    said = Said()
    hold("alt", ["Left"], lambda: window_title() == MAIN_TITLE)
    said.wait_quiet(1.0, 10)

    said = Said()
    key("F7")
    text = said.wait(lambda t: "Caret browsing off" in t, 5)
    check("F7 again announces caret browsing off", "Caret browsing off" in text,
          "said: %r" % text)
    said.wait_quiet(0.5)

    # Ctrl+F and a word: the match count is said.
    word = "libraries"
    count = len(re.findall(r"\b%s\b" % word, front, re.I))
    assert count and not re.search(r"\b%s\w" % word, front, re.I), "pick another word"
    said = Said()
    hold("ctrl", ["f"], lambda: "Find in topic" in said.text())
    said.wait_quiet(0.5)
    said = Said()
    xdotool("type", "--delay", "60", word)
    expected = "1 of %d" % count
    text = said.wait(lambda t: expected in t, 10)
    check("Ctrl+F and a word say the count", expected in text, "said: %r" % text)
    said.wait_quiet()
    # Enter steps to the next match; past the last one the wrap is said with the count.
    said = Said()
    for n in range(2, count + 1):
        key("Return")
        said.wait(lambda t: "%d of %d" % (n, count) in t, 5)
    key("Return")
    text = said.wait(lambda t: "Reached the end of the topic" in t and expected in t, 10)
    check("stepping past the last match says the wrap and the count",
          "Reached the end of the topic" in text and expected in text, "said: %r" % text)
    said.wait_quiet()

    # F10 opens the first menu; Down says an item of it.
    said = Said()
    key("F10")
    text = said.wait(lambda t: "File" in t, 5)
    said.wait_quiet(0.5)
    menu_open = check("F10 opens the File menu", "File" in said.text(),
                      "said: %r" % said.text())
    said = Said()
    # Down lands on the File menu's first item, "Print…" (spoken with three dots), with its help.
    key("Down")
    first_item = lambda t: re.search(r"Print(…|\.\.\.)\s*\n?.*Print the topic shown", t, re.S)
    text = said.wait(first_item, 5)
    said.wait_quiet(0.5)
    check("F10 then Down says a menu item", first_item(text) is not None,
          "said: %r" % said.text())
    # Esc closes the menu, a second Esc leaves the menu bar (only when the menu opened: in the
    # view, Esc would close the window).
    if menu_open:
        key("Escape")
        key("Escape")
    said.wait_quiet(0.5)

    # The view's pop-up menu is read: the right button opens it, Down says its item.
    said = Said()
    eval_geometry = dict(l.split("=") for l in xdotool(
        "getactivewindow", "getwindowgeometry", "--shell").split())
    x = int(eval_geometry["X"]) + int(eval_geometry["WIDTH"]) // 2
    y = int(eval_geometry["Y"]) + int(eval_geometry["HEIGHT"]) // 2
    xdotool("mousemove", str(x), str(y), "click", "3")
    said.wait_quiet(1.0, 5)
    said = Said()
    key("Down")
    text = said.wait(lambda t: "Copy" in t, 5)
    said.wait_quiet(0.5)
    check("the view's pop-up menu is read: Down says Copy", "Copy" in text,
          "said: %r" % said.text())
    key("Escape")
    said.wait_quiet(0.5)

    # A click on the Font size button says the new text size: one step up from the normal
    # size, 180/160 of it.
    button = tool_button(app.pid, "Font size")
    if check("the Font size button is on the accessibility bus", button):
        said = Said()
        xdotool("mousemove", str(button[0]), str(button[1]), "click", "1")
        text = said.wait(lambda t: "Text size 112 %" in t, 5)
        check("Font size says the new text size", "Text size 112 %" in text,
              "said: %r" % said.text())
    said.wait_quiet(0.5)

    # Orca understood every signal the program sent.
    with open(os.path.join(artefacts, "orca-orca.log"), errors="replace") as f:
        warnings = [l.strip() for l in f if "invalid signature" in l]
    check("Orca logs no signal with a wrong signature", not warnings,
          "%d warnings, the first: %s" % (len(warnings), warnings[0] if warnings else ""))


def main():
    try:
        run()
    finally:
        stop_all()
    print("%d passed, %d failed (%d expected failures not counted)"
          % (passed, failed, expected_failures))
    return 1 if failed else 0


sys.exit(main())
