// qtf html: a document as one self-contained HTML5 page.
//
// Each style of the document is a CSS class (its face, size, weight, slant, colour, margins,
// indent and alignment); a paragraph names its style's class and carries only what it sets
// differently. Paragraphs of the styles "Heading 1" to "Heading 6" are h1 to h6, paragraphs with a
// bullet or numbering are list items (nested by their left margin), paragraphs of the style
// "Code" are lines of one pre block, those of the style "Quote" stand in a blockquote; runs are
// strong, em, del, u, code (the monospaced face), sup, sub and a, relative to their paragraph's
// style, with a span for other colours and sizes. Tables keep their column widths, spans, frame,
// grid, cell borders and backgrounds, and their header rows as thead. Pictures are embedded PNGs
// (data: addresses) at their size, their alternative text saying what they are. Labels are ids.
//
// Links: web and mail links as they are; "#label" and topic links with a label of this page to
// their anchor; topic links to the pages converted together ("topic://NAME#label", NAME the
// page's file name without its extension) to NAME.html; any other topic link cannot be followed
// from a page and is reported and kept as plain text.
#pragma once

#include "app/qtf/Markdown.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

class RichText;

struct HtmlSettings {
    std::string title;
    std::string self;            // this page's NAME
    std::set<std::string> pages; // the NAMEs converted together
};

struct HtmlPage {
    std::string html;
    std::vector<std::string> reports;
};

HtmlPage DocumentToHtml(const RichText& text, const HtmlSettings& settings);

// The command: one FILE to `output` (standard output when none), several FILEs into the folder
// `output` as NAME.html. Reader errors and reports go to standard error; exit 0, 1 for bad usage
// or files that cannot be read or written, 2 under `strict` after a reader error or a report.
int HtmlCommand(const std::vector<std::string>& files, const std::optional<std::string>& output,
                bool strict, const InputReader& read);
