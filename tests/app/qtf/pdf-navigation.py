#!/usr/bin/python3
"""Prints what a PDF offers a reader beside its text, one line each, tab-separated:

  outline DEPTH SHEET TITLE TOP-GAP   an outline entry (depth 0 at the top, sheets from 1);
                                      TOP-GAP: points from its place to the top of the first
                                      word of the sheet that starts its title
  link SHEET uri ADDRESS WORDS        a link to an address, and the words it covers
  link SHEET goto SHEET WORDS         a link to a place of the file

WORDS are those whose centre is inside the link's area, from `pdftotext -bbox`, followed by
"(fits)" when the area ends within a point of its first and last words. Run with
Debian's python3 (python3-pypdf)."""
import subprocess
import sys
import xml.etree.ElementTree as ET

import pypdf

path = sys.argv[1]
reader = pypdf.PdfReader(path)
words = {}  # sheet -> [(xmin, ymin, xmax, ymax, text)] in points from the top left
html = subprocess.run(["pdftotext", "-bbox", path, "-"], capture_output=True, check=True).stdout
root = ET.fromstring(html)
ns = "{http://www.w3.org/1999/xhtml}"
for number, page in enumerate(root.iter(ns + "page"), 1):
    words[number] = [(float(w.get("xMin")), float(w.get("yMin")), float(w.get("xMax")),
                      float(w.get("yMax")), w.text or "") for w in page.iter(ns + "word")]


def sheet_of(ref):
    for i, page in enumerate(reader.pages):
        if page.indirect_reference.idnum == ref.idnum:
            return i + 1
    return 0


def outline(items, depth):
    for item in items:
        if isinstance(item, list):
            outline(item, depth + 1)
            continue
        sheet = reader.get_destination_page_number(item) + 1
        height = float(reader.pages[sheet - 1].mediabox.height)
        top = height - float(item.top)
        first = item.title.split()[0]
        gaps = [w[1] - top for w in words[sheet] if w[4] == first and w[1] >= top - 1]
        gap = min(gaps) if gaps else -1
        print(f"outline\t{depth}\t{sheet}\t{item.title}\t{abs(round(gap))}")


outline(reader.outline, 0)
for i, page in enumerate(reader.pages, 1):
    height = float(page.mediabox.height)
    annots = page.get("/Annots")
    for annot in annots.get_object() if annots is not None else []:
        a = annot.get_object()
        if a.get("/Subtype") != "/Link":
            continue
        left, bottom, right, top = (float(v) for v in a["/Rect"])
        boxes = [w for w in words[i]
                 if left <= (w[0] + w[2]) / 2 <= right
                 and height - top <= (w[1] + w[3]) / 2 <= height - bottom]
        inside = [w[4] for w in boxes]
        # The area's ends against its first and last words: within a point, or how far off.
        if boxes and abs(boxes[0][0] - left) <= 1 and abs(boxes[-1][2] - right) <= 1:
            inside.append("(fits)")
        elif boxes:
            inside.append(f"(off {boxes[0][0] - left:.1f} {boxes[-1][2] - right:.1f})")
        if "/A" in a:
            print(f"link\t{i}\turi\t{a['/A']['/URI']}\t{' '.join(inside)}")
        else:
            print(f"link\t{i}\tgoto\t{sheet_of(a['/Dest'][0])}\t{' '.join(inside)}")
