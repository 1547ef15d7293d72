// Finding text in documents: one matcher for finding in a topic, searching all topics and the
// command line.
//
// Chief header of the search library (depends on the model only). Use it in three steps:
//
//   RichSearchIndex index(document);          // once per document: folds its text
//   RichSearchQuery query = ParseSearchQuery(typed);
//   std::vector<RichRange> found = FindMatches(index, query);          // find in one document
//   std::vector<RichSearchResult> results = SearchDocuments(indexes, query); // ranked, all docs
//
// Matching. The text is the document's plain text in reading order: its paragraphs, and the
// paragraphs of table cells row by row (nested tables inside their cell), objects and fields
// each one position that nothing matches. Text and query are compared folded: every code point
// is case-folded (full Unicode case folding, so "ß" is "ss"), decomposed canonically, and
// stripped of its combining marks ("é" is "e"); every Unicode space, tab and line break is a
// plain space. A match is any substring of a paragraph's folded text; it never spans two
// paragraphs (nor two cells, nor an object), but it spans run and format boundaries freely.
//
// Queries. A query is a list of terms: the words separated by white space, and every part in
// double quotes (straight or typographic) as one term, spaces and all ("exact phrase"). A
// paragraph is found when it holds every term; its matches are all occurrences of all terms.
// A query with no term (empty, only spaces, only marks) finds nothing. Invalid UTF-8 in a
// query decodes as in the rest of the engine (Utf8ToWide: U+FFFD for each bad byte).
//
// Positions. Matches are ranges of document positions (RichRange), exactly the characters that
// produced the matched folded text: a match that covers part of a character's folding ("s" in
// the "ss" of "ß") covers the whole character, and combining marks after a matched character
// belong to the match. The index keeps a folded-offset -> position map for every paragraph
// whose folding is not one byte per position.
//
// Nothing here fails or throws; every input gives an answer. Work per query is linear in the
// folded text for each term (glibc's memmem is linear in the worst case), and a query uses at
// most kMaxSearchTerms terms.
#pragma once

#include "richtext/model/RichRange.h"
#include "richtext/model/RichText.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Terms past this many are ignored: nobody types more, and each term costs a pass.
constexpr int kMaxSearchTerms = 32;

// Appends the folded form of the code point `c` to `out` (UTF-8): case folding, canonical
// decomposition, combining marks removed, white space as ' '. Text and query use this alone.
void FoldCodePoint(char32_t c, std::string& out);
// The folded UTF-8 of UTF-16 text (a lone surrogate folds as U+FFFD).
std::string FoldText(std::u16string_view text);

struct RichSearchQuery {
    std::vector<std::string> terms; // folded UTF-8, none empty, no two equal, in typed order
    bool IsEmpty() const { return terms.empty(); }
};

// The query as typed (UTF-8 as in the engine: bad bytes become U+FFFD).
RichSearchQuery ParseSearchQuery(std::string_view utf8);
RichSearchQuery ParseSearchQuery(std::u16string_view text);

// A document made searchable: the folded text of every paragraph in reading order, where each
// lies in the document, its plain text (for snippets) and its section. Built once per document
// and searched any number of times with no folding. Holds no reference to the document.
class RichSearchIndex {
public:
    // One paragraph of the document, in reading order.
    struct Para {
        int pos = 0;       // document position of its first character
        int length = 0;    // positions (characters, objects and fields)
        int section = -1;  // index of the nearest labelled paragraph at or before it; -1: none
        size_t folded = 0; // its folded text: folded_text()[folded, folded_end)
        size_t folded_end = 0;
        size_t plain = 0;  // its plain text: plain_text()[plain, plain + length)
        int64_t map = -1;  // where its map starts in the map pool; -1: byte i is position i
        std::string label; // its own label (empty for most paragraphs)
    };

    RichSearchIndex() = default; // an empty document: finds nothing
    explicit RichSearchIndex(const RichText& document);

    int GetParaCount() const { return int(paras_.size()); }
    const Para& GetPara(int i) const { return paras_[size_t(i)]; }
    // Every paragraph's folded text, each followed by one 0xFF byte (never valid UTF-8, so no
    // folded term matches across it); objects fold to 0xFF too.
    const std::string& folded_text() const { return folded_; }
    // Every paragraph's plain text, objects and fields as character 127.
    const std::u16string& plain_text() const { return plain_; }
    std::u16string_view GetPlainText(int para) const;

    // The document range of folded bytes [begin, end) of paragraph `para` (paragraph-relative
    // byte offsets); widened to whole characters.
    RichRange MapRange(int para, size_t begin, size_t end) const;
    // The paragraph holding a document position that starts or lies in a paragraph; -1 when
    // it lies in none (past the end).
    int FindPara(int pos) const;

private:
    void Add(const RichParagraph& para, int pos);

    std::vector<Para> paras_;
    std::string folded_;
    std::u16string plain_;
    std::vector<int32_t> map_; // per mapped paragraph: the position of each byte, then its length
    int last_label_ = -1;
};

// The matches of the query in the document, in document order (sorted by begin; matches of
// different terms may overlap). Empty for an empty query.
std::vector<RichRange> FindMatches(const RichSearchIndex& index, const RichSearchQuery& query);

// One found paragraph.
struct RichSearchResult {
    int document = 0;               // the document's place in the list searched
    int para = 0;                   // the paragraph in that document's index
    std::vector<RichRange> matches; // all matches in it, in document order (never empty)
    bool in_heading = false;        // the paragraph is its section's labelled paragraph
};

// The paragraphs of one document that hold every term, in document order.
std::vector<RichSearchResult> FindParagraphs(const RichSearchIndex& index,
                                             const RichSearchQuery& query, int document = 0);

// The result order: matches in a section's own heading first, then more matches (each
// occurrence of a term counts), then document order (the list's, then positions).
bool RanksBefore(const RichSearchResult& a, const RichSearchResult& b);

// Every found paragraph of every document, ranked (RanksBefore). `documents` are searched in
// their order, which is the topic order of the ranking.
std::vector<RichSearchResult> SearchDocuments(std::span<const RichSearchIndex* const> documents,
                                              const RichSearchQuery& query);

// The section a paragraph belongs to: the nearest labelled paragraph at or before it.
struct RichSearchSection {
    std::u16string text; // that paragraph's plain text; empty when there is no such paragraph
    std::string label;   // its label; empty when there is none
    int pos = -1;        // its document position; -1 when there is none
};
RichSearchSection GetSection(const RichSearchIndex& index, int para);

// About `width` characters of a paragraph's text around a match, on one line: control
// characters, tabs, line breaks and objects as spaces, cut at spaces where that costs little.
struct RichSearchSnippet {
    std::u16string text;
    int match_begin = 0; // the match within `text` (clipped to it)
    int match_end = 0;
    bool cut_front = false; // text of the paragraph comes before / after the snippet
    bool cut_back = false;
};
constexpr int kSnippetWidth = 80;
RichSearchSnippet MakeSnippet(const RichSearchIndex& index, int para, RichRange match,
                              int width = kSnippetWidth);
