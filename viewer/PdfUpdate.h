// Link annotations and an outline added to a finished PDF file as an incremental update: the
// new objects, the rewritten catalog (with /Outlines) and pages (with /Annots) are appended after
// the file's end, followed by a cross-reference section for them alone and a trailer whose /Prev
// points at the file's own. The bytes already in the file are never changed, so a reader that
// ignores the update still sees the document as it was written.
//
// The reader of the existing file understands what cairo's PDF surface (PdfDraw) and Qt's PDF
// engine write (a classic cross-reference table, uncompressed catalog, page tree and page
// dictionaries) and little more:
// a file it does not understand is left as it is, with kNotUnderstood, and printing goes on.
// It reads only the table and the few objects it rewrites, never the whole file.
//
// Coordinates are PDF points with the origin at the bottom left of the sheet.
#pragma once

#include <string>
#include <vector>

struct PdfRect {
    double left = 0, bottom = 0, right = 0, top = 0;
};

// A clickable area on a sheet (0-based, in the file's page order): to a web address, or to a
// place on a sheet of the same file.
struct PdfLink {
    int sheet = 0;
    PdfRect rect;
    std::string uri; // not empty: a web (or mail) address
    int dest_sheet = -1;
    double dest_top = 0; // y in points of the place shown at the top of the window
};

// An entry of the outline: its text (UTF-8), its depth (1 the top level; a deeper entry goes
// under the nearest shallower one before it) and where it leads.
struct PdfOutlineItem {
    std::string title;
    int level = 1;
    int sheet = 0;
    double top = 0;
};

struct PdfNavigation {
    std::vector<PdfLink> links;
    std::vector<PdfOutlineItem> outline;
    bool Empty() const { return links.empty() && outline.empty(); }
};

// The result of AddPdfNavigation: 0 done (or nothing to add), an errno value when reading or
// appending failed, or kNotUnderstood.
constexpr int kNotUnderstood = -1;

// Appends the navigation to the PDF file at `path`. Entries naming sheets the file does not have
// are left out. Nothing is appended when the file is not understood; a failed append leaves the
// file with a partial update, so the caller discards it.
int AddPdfNavigation(const std::string& path, const PdfNavigation& navigation);

// Limits on what one update holds (a document of links on every line of thousands of pages).
constexpr size_t kMaxPdfLinks = 200000;
constexpr size_t kMaxPdfOutlineItems = 50000;
