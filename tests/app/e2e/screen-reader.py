#!/usr/bin/python3
# The real program read as a screen reader reads it: through the accessibility bus with pyatspi
# (the interface Orca uses). Run by screen-reader.sh inside a D-Bus session on a display of its
# own, with a window manager.
#
# Checks: the view's text is the front page's plain text (as `qtf text` writes it, line breaks
# aside); its links are children with the Link role, named by their text and described by their
# targets; a link's action follows it (the window title changes); after F1 the view reads the
# help topic, and a listener hears its text arrive; every tool button that shows has a name and
# a description, none shows twice and none of an earlier topic stays behind hidden; a selection
# set through the text interface is what Ctrl+C copies; the File menu's items are named by
# their text and described by their help; Ctrl+X still ends the program with 0.
#
# Usage: screen-reader.py PROGRAM QTF ARTEFACT_FOLDER
import os
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

program, qtf, artefacts = sys.argv[1:4]
MAIN_TITLE = "Vellumora"
HELP_TITLE = "This is the help for this program."
FRONT_PAGE = "topic://vellumora/app/main$en-us"
HELP_PAGE = "topic://vellumora/app/help$en-us"

failed = 0


def check(name, ok, detail=""):
    global failed
    print(("ok   " if ok else "FAIL ") + name)
    if not ok:
        failed += 1
        if detail:
            print("     " + detail)


events = []


def heard(event):
    events.append((event.type, event.source))


def heard_from(source, kind):
    return any(s == source and str(t).startswith(kind) for t, s in events)


def wait_for(predicate, seconds):
    end = time.time() + seconds
    while time.time() < end:
        # Events reach the listeners from the main loop.
        while GLib.MainContext.default().iteration(False):
            pass
        try:
            value = predicate()
            if value:
                return value
        except Exception:  # the tree changes under us while the program works
            pass
        time.sleep(0.2)
    return None


def topic_text(link):
    source = subprocess.run([qtf, "topic", link], check=True, capture_output=True).stdout
    return subprocess.run([qtf, "text", "-"], input=source, check=True,
                          capture_output=True).stdout.decode()


def words(text):
    # Line breaks aside: the view joins paragraphs with '\n', qtf with CR LF; objects are
    # U+FFFC in one and character 127 in the other.
    return re.sub(r"\s+", " ", text.replace("\ufffc", "\x7f")).strip()


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    for i in range(node.childCount):
        yield from walk(node.getChildAtIndex(i), depth + 1)


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def main_frame(app):
    for i in range(app.childCount):
        frame = app.getChildAtIndex(i)
        if frame is not None and frame.getRoleName() == "frame" and \
                frame.getState().contains(pyatspi.STATE_SHOWING):
            return frame
    return None


def the_view(app):
    frame = main_frame(app)
    for node in walk(frame):
        if node.getRole() == pyatspi.ROLE_TEXT and \
                not node.getState().contains(pyatspi.STATE_EDITABLE) and \
                node.getState().contains(pyatspi.STATE_MULTI_LINE):
            return node
    return None


def view_text(view):
    text = view.queryText()
    return text.getText(0, text.characterCount)


def links(view):
    return [c for c in (view.getChildAtIndex(i) for i in range(view.childCount))
            if c is not None and c.getRole() == pyatspi.ROLE_LINK]


def frame_name(app):
    frame = main_frame(app)
    return frame.name if frame is not None else None


def key(*keys):
    subprocess.run(["xdotool", "key", *keys], check=False)


def main():
    log = open(os.path.join(artefacts, "screen-reader-program.log"), "w")
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
               QT_QPA_PLATFORM="xcb")
    proc = subprocess.Popen([program], stdout=log, stderr=subprocess.STDOUT, env=env)
    try:
        run(proc)
        # Read to the end, the program still ends cleanly (its accessible parts go with it).
        key("ctrl+x")
        try:
            code = proc.wait(30)
        except subprocess.TimeoutExpired:
            code = "hung"
        check("Ctrl+X ends the program with 0", code == 0, f"exit code {code}")
    finally:
        if proc.poll() is None:
            proc.terminate()
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                proc.kill()
    print(f"{failed} failed")
    return 1 if failed else 0


def run(proc):
    # Past the splash: Enter closes it, then the main window shows the front page.
    def splash_shown():
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid)],
                             capture_output=True, text=True).stdout.split()
        return out
    check("the splash opens", wait_for(splash_shown, 30) is not None)
    key("Return")
    app = wait_for(lambda: application(proc.pid), 20)
    check("the program is on the accessibility bus", app is not None)
    if app is None:
        return
    # Listen from the start: the program learns of new listeners through the registry, and a
    # slow program (the sanitizer build) may not have heard of one made just before a key.
    pyatspi.Registry.registerEventListener(heard, "object:text-changed:insert")
    pyatspi.Registry.registerEventListener(heard, "object:text-caret-moved")
    wait_for(lambda: False, 2)
    check("the main window shows the front page",
          wait_for(lambda: frame_name(app) == MAIN_TITLE, 20) is not None,
          f"title: {frame_name(app)!r}")
    view = wait_for(lambda: the_view(app), 10)
    check("the view is read-only multi-line text", view is not None)
    if view is None:
        return

    expected = words(topic_text(FRONT_PAGE))
    check("the view's text is the front page's",
          wait_for(lambda: words(view_text(view)) == expected, 5) is not None,
          f"view: {words(view_text(view))[:200]!r}\nqtf:  {expected[:200]!r}")
    check("the view is named by the topic's title", view.name == MAIN_TITLE, f"{view.name!r}")

    found = links(view)
    check("the front page's links are children with the Link role", len(found) >= 5,
          f"{len(found)} links")
    names = front_links = [l.name for l in found]
    check("every link is named by its text, as the view reads it",
          all(n.strip() and words(n) in expected for n in names), f"{names}")
    targets = [l.description for l in found]
    check("the links are described by their targets",
          f"{HELP_PAGE}#browsing" in targets and all(t for t in targets), f"{targets}")
    headings = [c for c in (view.getChildAtIndex(i) for i in range(view.childCount))
                if c is not None and c.getRole() == pyatspi.ROLE_HEADING]
    check("the headings are children with the Heading role",
          "What you can do" in [h.name for h in headings], f"{[h.name for h in headings]}")

    # A link's action follows it.
    browsing = next((l for l in found if l.description == f"{HELP_PAGE}#browsing"), None)
    if browsing is not None:
        action = browsing.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        check("a link has a jump action", "jump" in names, f"{names}")
        action.doAction(names.index("jump") if "jump" in names else 0)
        check("the link's action follows it",
              wait_for(lambda: frame_name(app) == HELP_TITLE, 10) is not None,
              f"title: {frame_name(app)!r}")
        key("alt+Left")
        wait_for(lambda: frame_name(app) == MAIN_TITLE, 10)
    else:
        check("a link to the help's browsing section is exposed", False)

    # F1 shows the help topic, and the view reads it; a reader hears that the view's text
    # changed.
    events.clear()
    key("F1")
    check("F1 shows the help topic",
          wait_for(lambda: frame_name(app) == HELP_TITLE, 10) is not None)
    help_text = words(topic_text(HELP_PAGE))
    view = wait_for(lambda: the_view(app), 10)
    check("after F1 the view reads the help topic",
          wait_for(lambda: words(view_text(view)) == help_text, 10) is not None,
          f"view: {words(view_text(view))[:200]!r}")
    check("the reader hears the new topic's text",
          wait_for(lambda: heard_from(view, "object:text-changed"), 5) is not None,
          f"{events[:5]}")
    help_links = [l.name for l in links(view)]
    check("the links are the help topic's", help_links != front_links and
          all(words(n) in help_text for n in help_links), f"{help_links}")

    # Tool buttons: each showing one has a name, none is there twice, and no button of an
    # earlier topic stays behind hidden (the bar's own overflow button, unnamed, aside).
    frame = main_frame(app)
    bars = [n for n in walk(frame) if n.getRole() == pyatspi.ROLE_TOOL_BAR]
    check("the tool bar is there", len(bars) == 1, f"{len(bars)} tool bars")
    # Go Back and Go Forward carry a drop-down menu: buttons with a menu.
    button_roles = {pyatspi.ROLE_PUSH_BUTTON, getattr(pyatspi, "ROLE_PUSH_BUTTON_MENU", None)}
    all_buttons = [n for bar in bars for n in walk(bar) if n.getRole() in button_roles]
    buttons = [b for b in all_buttons if b.getState().contains(pyatspi.STATE_SHOWING)]
    names = [b.name for b in buttons]
    check("every showing tool button has a name",
          len(buttons) >= 7 and all(n.strip() for n in names), f"{names}")
    check("no tool button is exposed twice", len(set(names)) == len(names), f"{names}")
    stale = [b.name for b in all_buttons if b not in buttons and b.name]
    check("no hidden tool buttons stay behind", not stale, f"{stale}")
    described = [b.description for b in buttons]
    check("the tool buttons have descriptions", all(d.strip() for d in described), f"{described}")

    # A selection set through the text interface is what Ctrl+C copies; a reader hears the
    # caret move.
    events.clear()
    text = view.queryText()
    start = text.characterCount // 3
    _, start, _ = text.getTextAtOffset(start, pyatspi.TEXT_BOUNDARY_LINE_START)
    end = start + 12
    if text.getNSelections():
        text.setSelection(0, start, end)
    else:
        text.addSelection(start, end)
    wanted = text.getText(start, end).replace("\n", "\r\n")  # copies end paragraphs with CR LF
    sel = text.getSelection(0)
    check("the selection reads back", (sel[0], sel[1]) == (start, end), f"{sel}")
    check("the caret is at the selection's end", text.caretOffset == end, f"{text.caretOffset}")
    check("the reader hears the caret move",
          wait_for(lambda: heard_from(view, "object:text-caret-moved"), 5) is not None,
          f"{events[:5]}")
    key("ctrl+c")

    def clipboard():
        out = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True)
        return out.stdout.decode(errors="replace")
    check("Ctrl+C copies the selection made through the text interface",
          wait_for(lambda: clipboard() == wanted, 5) is not None,
          f"clipboard {clipboard()!r}, selection {wanted!r}")

    # The menus: items named by their text (without the key), described by their help.
    frame = main_frame(app)
    file_menu = next((n for n in walk(frame) if n.getRole() == pyatspi.ROLE_MENU_ITEM and
                      n.name == "File"), None)
    check("the File menu is on the menu bar", file_menu is not None)
    if file_menu is None:
        return
    action = file_menu.queryAction()
    actions = [action.getName(i) for i in range(action.nActions)]
    action.doAction(actions.index("ShowMenu") if "ShowMenu" in actions else 0)

    def items():
        popup = next((n for n in walk(file_menu) if n.getRole() == pyatspi.ROLE_POPUP_MENU and
                      n.getState().contains(pyatspi.STATE_SHOWING)), None)
        found = [n for n in walk(popup) if n.getRole() == pyatspi.ROLE_MENU_ITEM] if popup else []
        return found if found else None
    opened = wait_for(items, 5) or []
    names = [i.name for i in opened]
    check("the File menu's items are named by their text", "Exit" in names and
          all(n.strip() and "\t" not in n for n in names), f"{names}; actions {actions}")
    check("the File menu's items are described by their help",
          all(i.description.strip() for i in opened), f"{[i.description for i in opened]}")
    key("Escape")


if __name__ == "__main__":
    sys.exit(main())
