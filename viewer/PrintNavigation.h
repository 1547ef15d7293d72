// Where a document's links and headings fall on the pages printing makes of it, and the PDF
// navigation made from that: clickable links and an outline of the headings.
//
// Everything is found from the page flow and the paragraph layout, read only, exactly as
// printing places the lines: a link's area on a page is the run of its characters on each line
// it covers, from the top of the line to its bottom.
//
// Headings are those the view's H key moves to (HeadingLevel): labelled paragraphs and
// paragraphs whose style's name holds "heading" or ends in "title" (not "subtitle"), in any
// case. Their depth in the outline goes by character height, the largest first, so that
// "Heading 1" to "Heading 6" nest as they should.
#pragma once

#include "draw/Geometry.h"
#include "richtext/layout/PageTypes.h"
#include "viewer/PdfUpdate.h"

#include <functional>
#include <string>
#include <vector>

class QPrinter;
class RichText;

// One piece of a link: its area on one page, in dots of the page rectangle.
struct PrintedLink {
    int page = 0;
    Rect rect;
    std::string target; // the link as written
};

struct PrintedHeading {
    int page = 0;
    int y = 0;     // top of its first line
    int level = 1; // 1 the largest
    std::string text;
};

struct PrintedNavigation {
    std::vector<PrintedLink> links;
    std::vector<PrintedHeading> headings;
    std::vector<RichValuePos> labels; // every label, at the top of its line
};

// Links in tables are found through a caret query per character, each laying out the table's
// cell again: past this many queries in one document the rest of its table links are left out.
constexpr int kMaxTableLinkQueries = 20000;

// The links and headings of the top-level paragraphs, and the links in tables, laid out on
// `page` as printing lays the document out.
PrintedNavigation FindPrintedNavigation(const RichText& text, const Rect& page);

// The text of the document's first heading, spaces collapsed; empty when it has none.
std::string FirstHeadingText(const RichText& text);

// Whether a link names a place outside the document (it has a scheme, as "https:" or "mailto:",
// other than "topic:").
bool IsWebLink(const std::string& link);

// The PDF navigation of the sheets printed from `page`: sheet s shows page pages[s] of the
// document, centred on the printer's printable area as printing centres it. A link to a label of
// the document ("#label" or a topic link with that label) leads to the first sheet showing it;
// a web link to its address; other links get no area.
PdfNavigation MakePdfNavigation(const PrintedNavigation& found, const Rect& page,
                                const std::vector<int>& pages, const QPrinter& printer);

// What printing `text` to a PDF file appends to it once the file is complete: its links and
// outline (AddPdfNavigation's result, kNotUnderstood included). `text` must outlive the call.
std::function<int(const std::string& path, QPrinter& printer)>
PdfNavigationFinisher(const RichText& text, const Rect& page, const std::vector<int>& pages);
