#!/usr/bin/python3
# The real program read as a screen reader reads it: through the accessibility bus with pyatspi
# (the interface Orca uses). Run by screen-reader.sh inside a D-Bus session on a display of its
# own, with a window manager.
#
# Checks: the view's text is the front page's plain text (as `qtf text` writes it, line breaks
# aside); its attribute runs cover it without an empty run; its links are children with the Link
# role, named by their text and described by their topics (a web link by its address); Tab puts
# the caret at a link's start with nothing selected; a link's action follows it (the window title
# changes) with the caret at the section, and Back and Forward put it at the restored place; after F1 the view reads the
# help topic, and a listener hears its text arrive; every tool button that shows has a name and
# a description, none shows twice and none of an earlier topic stays behind hidden; a selection
# set through the text interface is what Ctrl+C copies; the File menu's items are named by
# their text and described by their help; the index pane's keywords are list items, narrowed by
# typing, under named tabs; the help's picture reads as its name ("picture, W by H", its size in
# pixels), one character and one word with the caret before or after it, and no object
# character anywhere; Ctrl+X still ends the program with 0.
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
SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
MAIN_TITLE = "Vellumora"
HELP_TITLE = "This is the help for this program."
FRONT_PAGE = "topic://vellumora/app/main$en-us"
HELP_PAGE = "topic://vellumora/app/help$en-us"

# The tool bar's buttons in order, the browser's and then the main window's, and the File menu's
# items with their help, as the window offers them.
TOOL_BUTTONS = ["Go Back", "Go Forward", "Font size", "Print", "End this program",
                "Display the help for this program",
                "Display the About information for this program"]
FILE_MENU = [("Print…", "Print the topic shown"),
             ("Print Preview…", "Show the pages of the topic as printing prints them"),
             ("Exit", "Quit running this program")]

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
                          capture_output=True).stdout.decode(errors="replace")


def unescape(text):
    return re.sub(r"`(.)", r"\1", text)


# A link in QTF: "[^" target "^ " text "]", with ` escaping the character after it.
QTF_LINK = re.compile(r"\[\^((?:`.|[^^`])*)\^ ((?:`.|[^\]`\[])*)\]")


def qtf_links(source):
    """The links of a topic's QTF source, in reading order: [(text, target)]."""
    return [(unescape(text), unescape(target)) for target, text in QTF_LINK.findall(source)]


def qtf_headings(source):
    """The texts of the paragraphs a reader takes for headings: those of a title style (not a
    subtitle), of a heading or subheading style, or with a label."""
    styles = dict(re.findall(r"\$\$(\d+),\d+#[0-9A-F]+:([^\]]*)\]", source))
    found = []
    for style, label, text in re.findall(r"\[s(\d+);(:[^:]*:)?[^ ]* ((?:`.|[^\]`&])*)[&\]]",
                                         source):
        name = styles.get(style, "").lower()
        if (name.endswith("title") and not name.endswith("subtitle")) or "heading" in name or \
                label:
            # An index entry ("[Iwords;") or a format ("[* ") opening the text is not read.
            text = re.sub(r"^\[(?:I(?:`.|[^;`])*;)?[^ \]]* ", "", text)
            found.append(words(unescape(text)))
    return found


def topic_source(link):
    # The picture's payload is not text; the links and headings are UTF-8.
    out = subprocess.run([qtf, "topic", link], check=True, capture_output=True).stdout
    return out.decode(errors="replace")


def words(text):
    # Line breaks aside: the view joins paragraphs with '\n', qtf with CR LF.
    return re.sub(r"\s+", " ", text).strip()


def picture_name(png):
    """How the view names a picture: by its size in pixels, read from the PNG's header."""
    with open(png, "rb") as f:
        head = f.read(24)
    width, height = int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")
    return f"picture, {width} by {height}"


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
    source = topic_source(FRONT_PAGE)
    front_links = qtf_links(source)
    check("the view's text is the front page's",
          wait_for(lambda: words(view_text(view)) == expected, 5) is not None,
          f"view: {words(view_text(view))[:200]!r}\nqtf:  {expected[:200]!r}")
    check("the view is named by the topic's title", view.name == MAIN_TITLE, f"{view.name!r}")

    # Every link of the topic's source, in order, and no other.
    found = links(view)
    check("the front page's links are children with the Link role",
          len(found) == len(front_links) and len(front_links) >= 5,
          f"{len(found)} links, the topic has {len(front_links)}")
    names = [l.name for l in found]
    check("every link is named by its text", names == [t for t, _ in front_links],
          f"view: {names}\nqtf:  {[t for t, _ in front_links]}")
    targets = [l.description for l in found]
    check("every link has a description, none a raw topic address",
          all(t and not t.startswith("topic://") for t in targets), f"{targets}")
    headings = [c for c in (view.getChildAtIndex(i) for i in range(view.childCount))
                if c is not None and c.getRole() == pyatspi.ROLE_HEADING]
    check("the headings are children with the Heading role",
          [h.name for h in headings] == qtf_headings(source) and len(headings) >= 2,
          f"view: {[h.name for h in headings]}\nqtf:  {qtf_headings(source)}")

    # Attribute runs, as Orca builds its lines from them: from offset 0 each run starts where
    # the one before ended, none is empty, and together they cover the text; the bridge hands
    # on the standard names.
    text = view.queryText()
    count = text.characterCount
    at, runs, empty, first = 0, 0, None, None
    while at < count and runs < 10000:
        attrs, start, end = text.getAttributeRun(at, False)
        if first is None:
            first = attrs
        if start != at or end <= start:
            empty = (at, start, end)
            break
        at, runs = end, runs + 1
    check("the attribute runs cover the text, none empty", empty is None and at == count,
          f"at {at} of {count}: {empty}")
    names_given = [a.split(":")[0] for a in first] if isinstance(first, list) else list(first or {})
    check("the attribute runs have the standard names",
          all(n in names_given for n in ("family-name", "size", "weight", "style", "fg-color")),
          f"{first}")
    attrs, start, end = text.getAttributeRun(count, False)
    check("the end offset answers the last run", start < end == count, f"{start}, {end}")

    # Tab to a link: the caret goes to its start, nothing selected, the focus on the text.
    key("Tab")
    first_link = found[0].name

    def caret_on_link():
        t = view.queryText()
        if t.getNSelections() != 0:
            return None
        s = t.caretOffset
        return s if words(t.getText(s, s + len(first_link))) == words(first_link) else None
    check("Tab puts the caret at the link's start with nothing selected",
          wait_for(caret_on_link, 10) is not None,
          f"caret {view.queryText().caretOffset}, link {first_link!r}")
    check("the focus stays on the text after Tab",
          view.getState().contains(pyatspi.STATE_FOCUSED))

    # A link's action follows it; the caret is at the section; Back and Forward restore the
    # place and the caret with it.
    browsing = next((l for l in found if l.description.startswith("Browsing, in ")), None)
    check("a topic link is described by its section and topic",
          browsing is not None and browsing.description == f"Browsing, in {HELP_TITLE}",
          f"{[l.description for l in found]}")
    if browsing is not None:
        action = browsing.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        check("a link has a jump action", "jump" in names, f"{names}")
        action.doAction(names.index("jump") if "jump" in names else 0)
        check("the link's action follows it",
              wait_for(lambda: frame_name(app) == HELP_TITLE, 10) is not None,
              f"title: {frame_name(app)!r}")

        # Each topic is a new object on the bus (readers announce the focus moving to it).
        def caret():
            return the_view(app).queryText().caretOffset

        def section_caret():
            t = the_view(app).queryText()
            c = t.caretOffset
            line, _, _ = t.getTextAtOffset(c, pyatspi.TEXT_BOUNDARY_LINE_START)
            return c if c > 0 and line.startswith("Browsing") else None
        at_section = wait_for(section_caret, 10)
        check("after a link to a section the caret is at the section", at_section is not None,
              f"caret {caret()}")
        key("alt+Left")
        check("Back shows the front page", wait_for(lambda: frame_name(app) == MAIN_TITLE, 10)
              is not None)
        check("after Back the caret is at the restored place (the top)",
              wait_for(lambda: caret() == 0, 10) is not None, f"caret {caret()}")
        key("alt+Right")
        check("after Forward the caret is at the restored section",
              wait_for(lambda: frame_name(app) == HELP_TITLE and caret() == at_section, 10)
              is not None, f"caret {caret()}, section at {at_section}")
        key("alt+Left")
        check("Alt+Left returns to the front page",
              wait_for(lambda: frame_name(app) == MAIN_TITLE, 10) is not None,
              f"title: {frame_name(app)!r}")
    else:
        check("a link to the help's browsing section is exposed", False)

    # F1 shows the help topic, and the view reads it; a reader hears that the view's text
    # changed.
    events.clear()
    key("F1")
    check("F1 shows the help topic",
          wait_for(lambda: frame_name(app) == HELP_TITLE, 10) is not None)
    # qtf writes the picture as character 127; the view as its name.
    picture = picture_name(os.path.join(SOURCE, "app", "help-window.png"))
    help_text = words(topic_text(HELP_PAGE).replace("\x7f", picture))
    view = wait_for(lambda: the_view(app), 10)
    check("after F1 the view reads the help topic",
          wait_for(lambda: words(view_text(view)) == help_text, 10) is not None,
          f"view: {words(view_text(view))[:200]!r}")
    check("the help's text has no object character", "\ufffc" not in view_text(view))

    # The picture is read as its name: its line, one character and one word; the caret before
    # and after it.
    text = view.queryText()
    # (Its paragraph is the picture alone; the help's text names it too, in a sentence.)
    at = view_text(view).find("\n" + picture + "\n") + 1 or -1
    line = text.getTextAtOffset(at + 1, pyatspi.TEXT_BOUNDARY_LINE_START) if at >= 0 else None
    check("the picture's line is its name", line is not None and
          (line[0], line[1], line[2]) == (picture + "\n", at, at + len(picture) + 1), f"{line}")
    units = [tuple(text.getTextAtOffset(at + k, kind)) for k in (0, len(picture) // 2)
             for kind in (pyatspi.TEXT_BOUNDARY_CHAR, pyatspi.TEXT_BOUNDARY_WORD_START)]
    check("the picture is one character and one word",
          at >= 0 and set(units) == {(picture, at, at + len(picture))}, f"{units}")
    places = []
    for offset in (at + 5, at + len(picture)):
        text.setCaretOffset(offset)
        places.append(wait_for(lambda: text.caretOffset if text.caretOffset in
                               (at, at + len(picture)) else None, 5))
    check("the caret stands before or after the picture, never inside its name",
          places == [at, at + len(picture)], f"{places}, name at {at}")
    attrs, start, end = text.getAttributeRun(at + 3, False)
    check("the picture's name has one attribute run", start <= at and end >= at + len(picture),
          f"{start}, {end}, name at {at}")

    check("the reader hears the new topic's text",
          wait_for(lambda: heard_from(view, "object:text-changed"), 5) is not None,
          f"{events[:5]}")
    help_links = [(l.name, l.description) for l in links(view)]
    wanted_links = qtf_links(topic_source(HELP_PAGE))
    # Named by their text, in the source's order; described by where they lead: a section of
    # the help by its heading and the help's title, never by the raw address.
    described = all(not d.startswith("topic://") and
                    (not t.startswith(HELP_PAGE + "#") or d.endswith(f", in {HELP_TITLE}"))
                    for (_, d), (_, t) in zip(help_links, wanted_links))
    check("the links are the help topic's",
          [n for n, _ in help_links] == [n for n, _ in wanted_links] and described and
          help_links != front_links, f"view: {help_links}\nqtf:  {wanted_links}")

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
    check("every showing tool button has a name", names == TOOL_BUTTONS,
          f"view: {names}\nwanted: {TOOL_BUTTONS}")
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
    check("the File menu's items are named by their text", names == [n for n, _ in FILE_MENU],
          f"{names}; actions {actions}")
    check("the File menu's items are described by their help",
          [i.description for i in opened] == [d for _, d in FILE_MENU],
          f"{[i.description for i in opened]}")
    key("Escape")

    # The view's pop-up menu (a right click on the text) is on the bus as a menu whose first
    # items are Copy and Select All.
    view = the_view(app)
    box = view.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(box.x + box.width // 2),
                    str(box.y + box.height // 2), "click", "3"], check=False)

    def context_items():
        for node in walk(app):
            if node.getRole() == pyatspi.ROLE_POPUP_MENU and \
                    node.getState().contains(pyatspi.STATE_SHOWING):
                found = [n.name for n in walk(node) if n.getRole() == pyatspi.ROLE_MENU_ITEM]
                if found:
                    return found
        return None
    context = wait_for(context_items, 5) or []
    check("the view's pop-up menu is read: Copy, Select All first", context[:2] == ["Copy",
                                                                                   "Select All"],
          f"{context}")
    key("Escape")

    # The index pane (Ctrl+I): its keywords are list items, named by the keyword and where it
    # is; typing in its field narrows them. The tabs above it are named page tabs.
    key("ctrl+i")

    def index_items():
        for node in walk(main_frame(app)):
            if node.getRole() == pyatspi.ROLE_LIST and \
                    node.getState().contains(pyatspi.STATE_SHOWING):
                found = [c for c in (node.getChildAtIndex(i) for i in range(node.childCount))
                         if c is not None and c.getRole() == pyatspi.ROLE_LIST_ITEM]
                if found:
                    return found
        return None
    entries = wait_for(lambda: (lambda f: f if f and len(f) >= 30 else None)(index_items()),
                       10) or []
    names = [i.name for i in entries]
    check("the index pane's keywords are list items on the bus", len(entries) >= 30 and
          any(n.startswith("printing. Printing") for n in names), f"{names[:8]}")
    tabs = [n.name for n in walk(main_frame(app)) if n.getRole() == pyatspi.ROLE_PAGE_TAB]
    check("the side panes' tabs are named page tabs", tabs == ["Topics", "Index", "Search"],
          f"{tabs}")
    subprocess.run(["xdotool", "type", "--delay", "40", "licen"], check=False)
    first = wait_for(lambda: (lambda f: f[0].name if f and f[0].name.startswith("licences")
                              else None)(index_items()), 10)
    check("typing in the index narrows its list", first is not None,
          f"{[i.name for i in index_items() or []][:5]}")


if __name__ == "__main__":
    sys.exit(main())
