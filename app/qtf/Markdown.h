// qtf from-markdown: Markdown (CommonMark with md4c's table and strikethrough extensions) made
// into QTF for the viewer's engine.
//
// Headings become the styles "Heading 1" to "Heading 6", each labelled with its anchor (the
// heading's text in lower case, spaces as "-", punctuation but "-" and "_" removed, "-1", "-2"
// ... after a repeated one), so "other.md#anchor" reaches it. Emphasis, strong emphasis and
// strikethrough are italic, bold and struck-out runs; code spans and code blocks use the
// monospaced face; lists are bullets and numbering (nested by indentation); block quotes are
// indented; tables are QTF tables with their header row and column alignment; PNG and JPEG
// images (from files beside the Markdown file) become pictures. A link to "NAME.md" or
// "NAME.md#anchor" where NAME.md is one of the files converted together becomes the topic link
// "topic://NAME" (with "#anchor"); "#anchor" alone links into the same file.
//
// What QTF cannot express is reported, one message each, and kept as far as it can be: raw
// HTML as plain text, an image that cannot be read as its alternative text; a thematic break,
// an ordered list's start number, a link's or image's title are reported as not kept.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct MarkdownResult {
    std::string qtf;
    std::vector<std::string> reports; // what could not be expressed, in the order met
};

// Converts `markdown` (UTF-8). `folder` is where relative image paths are looked up; `topics`
// are the names (file names without ".md") of the files converted together, for links.
MarkdownResult MarkdownToQtf(const std::string& markdown, const std::string& folder,
                             const std::vector<std::string>& topics);

// The anchor of a heading's text, before repeats are numbered.
std::string HeadingAnchor(const std::string& text);

// The command: converts each FILE (or "-", standard input, when alone); one FILE goes to `output`
// (standard output when none), several to `output` as a folder, each as NAME.qtf. Reports go to
// standard error as "qtf: FILE: MESSAGE". The exit code: 0, 1 for bad usage or a file that cannot
// be read or written, 2 when something was reported and `strict` is set.
//
// InputReader reads a named file (or "-") into its second argument, answering why it cannot.
using InputReader = std::function<std::optional<std::string>(const std::string&, std::string&)>;
int FromMarkdownCommand(const std::vector<std::string>& files,
                        const std::optional<std::string>& output, bool strict,
                        const InputReader& read);
