#!/usr/bin/python3
"""Prints an HTML page (or fragment) as the tokens that carry its meaning, one a line:
block elements as <tag> and </tag>, pictures as <img>, and text with white space collapsed,
followed by the inline elements it stands in ([em strong a=HREF ...], sorted). Attributes other
than a link's address, styles, ids, the head and col elements are left out, so that two writers
of the same document give the same tokens.

With --links FOLDER it prints instead every link of the page that leads nowhere: a page of the
folder that does not exist, or an anchor no element of that page has."""
import html.parser
import os
import re
import sys

BLOCKS = {"h1", "h2", "h3", "h4", "h5", "h6", "p", "ul", "ol", "li", "blockquote", "pre",
          "table", "thead", "tbody", "tr", "th", "td"}
INLINE = {"em", "strong", "del", "code", "a", "sup", "sub", "u"}


class Tokens(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tokens, self.marks, self.skip, self.pre = [], [], 0, 0
        self.hrefs, self.ids = [], set()

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if "id" in attrs:
            self.ids.add(attrs["id"])
        if tag in ("head", "style", "title", "script"):
            self.skip += 1
        elif tag == "img":
            self.tokens.append("<img>")
        elif tag == "code" and self.pre:
            pass
        elif tag in INLINE:
            if tag == "a":
                self.hrefs.append(attrs.get("href", ""))
            self.marks.append("a=" + attrs.get("href", "") if tag == "a" else tag)
        elif tag in BLOCKS:
            self.pre += tag == "pre"
            self.tokens.append(f"<{tag}>")

    def handle_endtag(self, tag):
        if tag in ("head", "style", "title", "script"):
            self.skip -= 1
        elif tag == "code" and self.pre:
            pass
        elif tag in INLINE:
            for i in range(len(self.marks) - 1, -1, -1):
                if self.marks[i] == tag or (tag == "a" and self.marks[i].startswith("a=")):
                    del self.marks[i]
                    break
        elif tag in BLOCKS:
            self.pre -= tag == "pre"
            self.tokens.append(f"</{tag}>")

    def handle_data(self, data):
        if self.skip:
            return
        text = re.sub(r"\s+", " ", data)
        marks = " ".join(sorted(self.marks))
        if self.tokens and self.tokens[-1].startswith("text ") and \
                self.tokens[-1].endswith(f"[{marks}]"):
            last = self.tokens.pop()
            text = last[5:last.rindex(" [")] + text
        self.tokens.append(f"text {text} [{marks}]")

    def result(self):
        out = []
        for t in self.tokens:
            if t.startswith("text "):
                body, marks = t[5:t.rindex(" [")], t[t.rindex(" ["):]
                body = re.sub(r"\s+", " ", body)
                if out and not out[-1].startswith("text "):
                    body = body.lstrip()
                if not body.strip():
                    continue
                t = "text " + body + marks
            elif out and out[-1].startswith("text "):
                # No white space before a block boundary.
                last = out.pop()
                body, marks = last[5:last.rindex(" [")], last[last.rindex(" ["):]
                if body.rstrip():
                    out.append("text " + body.rstrip() + marks)
            out.append(t)
        return out


def parse(path):
    p = Tokens()
    with open(path, encoding="utf-8") as f:
        p.feed(f.read())
    p.close()
    return p


if len(sys.argv) == 4 and sys.argv[1] == "--links":
    page, folder = sys.argv[2], sys.argv[3]
    p = parse(page)
    for href in p.hrefs:
        if re.match(r"^[a-zA-Z][a-zA-Z0-9+.-]*:", href):
            continue  # an address outside the pages
        target, _, anchor = href.partition("#")
        other = p if not target else None
        if target:
            path = os.path.join(folder, target)
            if not os.path.isfile(path):
                print(f"missing page {href}")
                continue
            other = parse(path)
        if anchor and anchor not in other.ids:
            print(f"missing anchor {href}")
else:
    for token in parse(sys.argv[1]).result():
        print(token)
