// The matcher: folding with utf8proc, the per-document index, queries, ranking and snippets.
//
// Model: a document is folded once into one byte string (UTF-8, every paragraph followed by a
// 0xFF byte) and searched with memmem, term by term: the first (longest) term over the whole
// string, every further term only inside the paragraphs that are still candidates. A byte
// string rather than code points keeps the text compact and lets memmem (linear in the worst
// case, fast in the usual one) do the scanning. Paragraphs whose folded text is one byte per
// position, most of them in English text, need no offset map; the others keep one int per
// folded byte.
//
// The rejected alternative, a word index (term -> paragraphs), cannot answer substring queries
// without scanning its vocabulary, and costs an index step a find-as-you-type does not need.
#include "richtext/search/RichSearch.h"

#include "richtext/model/RichWalk.h"
#include "richtext/model/Utf8.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr char kSeparator = '\xFF';

bool IsHighSurrogate(char32_t c) {
    return c >= 0xD800 && c < 0xDC00;
}
bool IsLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c < 0xE000;
}

// The code point starting at text[i] and the units it takes; a lone surrogate is U+FFFD.
char32_t DecodeAt(std::u16string_view text, size_t i, size_t& units) {
    const char32_t c = text[i];
    units = 1;
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
        units = 2;
        return 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
    }
    if (IsHighSurrogate(c) || IsLowSurrogate(c)) return 0xFFFD;
    return c;
}

void AppendUtf8(char32_t c, std::string& out) {
    utf8proc_uint8_t bytes[4];
    const utf8proc_ssize_t n = utf8proc_encode_char(utf8proc_int32_t(c), bytes);
    out.append(reinterpret_cast<const char*>(bytes), size_t(n));
}

bool IsQuote(char32_t c) {
    return c == u'"' || c == 0x201C || c == 0x201D || c == 0x201E;
}

} // namespace

void FoldCodePoint(char32_t c, std::string& out) {
    if (c < 0x80) {
        if (c >= 'A' && c <= 'Z')
            out += char(c + ('a' - 'A'));
        else if (c >= 9 && c <= 13)
            out += ' ';
        else
            out += char(c);
        return;
    }
    if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) c = 0xFFFD;
    const utf8proc_category_t category = utf8proc_category(utf8proc_int32_t(c));
    if (category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL ||
        category == UTF8PROC_CATEGORY_ZP || c == 0x85) {
        out += ' ';
        return;
    }
    // Full case folding expands a code point to at most three, and a canonical decomposition
    // of each to a handful more: 32 is ample, and the code point stays itself if ever not.
    utf8proc_int32_t folded[32];
    int last_boundclass = 0;
    const utf8proc_ssize_t n = utf8proc_decompose_char(
        utf8proc_int32_t(c), folded, 32,
        utf8proc_option_t(UTF8PROC_CASEFOLD | UTF8PROC_DECOMPOSE | UTF8PROC_STRIPMARK),
        &last_boundclass);
    if (n < 0 || n > 32) {
        AppendUtf8(c, out);
        return;
    }
    for (utf8proc_ssize_t k = 0; k < n; ++k) AppendUtf8(char32_t(folded[k]), out);
}

std::string FoldText(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0, units = 0; i < text.size(); i += units)
        FoldCodePoint(DecodeAt(text, i, units), out);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Queries

RichSearchQuery ParseSearchQuery(std::string_view utf8) {
    return ParseSearchQuery(Utf8ToWide(utf8));
}

RichSearchQuery ParseSearchQuery(std::u16string_view text) {
    RichSearchQuery q;
    std::string term;
    auto finish = [&] {
        // A phrase keeps its inner spaces, not those at its ends.
        const size_t first = term.find_first_not_of(' ');
        const size_t last = term.find_last_not_of(' ');
        if (first != std::string::npos && int(q.terms.size()) < kMaxSearchTerms) {
            std::string t = term.substr(first, last - first + 1);
            if (std::find(q.terms.begin(), q.terms.end(), t) == q.terms.end())
                q.terms.push_back(std::move(t));
        }
        term.clear();
    };
    bool in_phrase = false;
    for (size_t i = 0, units = 0; i < text.size(); i += units) {
        const char32_t c = DecodeAt(text, i, units);
        if (IsQuote(c)) {
            finish();
            in_phrase = !in_phrase;
            continue;
        }
        const size_t before = term.size();
        FoldCodePoint(c, term);
        if (!in_phrase && term.size() == before + 1 && term.back() == ' ') {
            term.pop_back();
            finish();
        }
    }
    finish();
    return q;
}

// ---------------------------------------------------------------------------------------------
// The index

RichSearchIndex::RichSearchIndex(const RichText& document) {
    ForEachParagraph(document, [&](const RichParaPlace& place) {
        Add(place.Get(document.GetStyles()), place.pos);
    });
}

void RichSearchIndex::Add(const RichParagraph& paragraph, int pos) {
    const std::u16string text = paragraph.GetPlainText();
    Para p;
    p.pos = pos;
    p.length = int(text.size());
    p.label = paragraph.format.label;
    if (!p.label.empty()) last_label_ = int(paras_.size());
    p.section = last_label_;
    p.plain = plain_.size();
    plain_ += text;
    p.folded = folded_.size();

    const size_t map_start = map_.size();
    bool identity = true;
    for (size_t i = 0, units = 0; i < text.size(); i += units) {
        const char32_t c = DecodeAt(text, i, units);
        const size_t before = folded_.size();
        if (c == 127)
            folded_ += kSeparator; // objects and fields
        else
            FoldCodePoint(c, folded_);
        const size_t produced = folded_.size() - before;
        if (produced != 1 || units != 1) identity = false;
        map_.insert(map_.end(), produced, int32_t(i));
    }
    p.folded_end = folded_.size();
    folded_ += kSeparator;
    if (identity) {
        map_.resize(map_start);
    } else {
        map_.push_back(int32_t(text.size()));
        p.map = int64_t(map_start);
    }
    paras_.push_back(std::move(p));
}

std::u16string_view RichSearchIndex::GetPlainText(int para) const {
    const Para& p = GetPara(para);
    return std::u16string_view(plain_).substr(p.plain, size_t(p.length));
}

RichRange RichSearchIndex::MapRange(int para, size_t begin, size_t end) const {
    const Para& p = GetPara(para);
    const size_t count = p.folded_end - p.folded;
    end = std::min(end, count);
    begin = std::min(begin, end);
    if (p.map < 0) return {p.pos + int(begin), p.pos + int(end)};
    const int32_t* m = map_.data() + p.map; // count + 1 entries, the last the length
    if (begin == end) return {p.pos + m[begin], p.pos + m[begin]};
    // The end widens to the character that produced the last byte, and past the marks that
    // folded to nothing after it: the next byte's character.
    size_t j = end;
    while (j < count && m[j] == m[end - 1]) ++j;
    return {p.pos + m[begin], p.pos + m[j]};
}

int RichSearchIndex::FindPara(int pos) const {
    auto it = std::upper_bound(paras_.begin(), paras_.end(), pos,
                               [](int v, const Para& p) { return v < p.pos; });
    if (it == paras_.begin()) return -1;
    --it;
    return pos <= it->pos + it->length ? int(it - paras_.begin()) : -1;
}

// ---------------------------------------------------------------------------------------------
// Searching

namespace {

struct Candidate {
    int para = 0;
    std::vector<std::pair<size_t, size_t>> bytes; // matches, paragraph-relative folded bytes
};

// Non-overlapping occurrences of `term` in text[from, to), as offsets from `from`.
template <class F>
void ForEachOccurrence(const std::string& text, size_t from, size_t to, const std::string& term,
                       F&& found) {
    const char* base = text.data() + from;
    const size_t n = to - from;
    size_t at = 0;
    while (at + term.size() <= n) {
        const void* hit = memmem(base + at, n - at, term.data(), term.size());
        if (!hit) return;
        const size_t offset = size_t(static_cast<const char*>(hit) - base);
        found(offset);
        at = offset + term.size();
    }
}

} // namespace

std::vector<RichSearchResult> FindParagraphs(const RichSearchIndex& index,
                                             const RichSearchQuery& query, int document) {
    if (query.IsEmpty() || index.GetParaCount() == 0) return {};
    // The longest term first: usually the rarest, so it leaves the fewest candidates.
    std::vector<const std::string*> terms;
    for (const std::string& t : query.terms) terms.push_back(&t);
    std::stable_sort(terms.begin(), terms.end(), [](const std::string* a, const std::string* b) {
        return a->size() > b->size();
    });

    const std::string& text = index.folded_text();
    std::vector<Candidate> candidates;
    {
        const std::string& term = *terms[0];
        int k = 0;
        ForEachOccurrence(text, 0, text.size(), term, [&](size_t offset) {
            while (index.GetPara(k).folded_end < offset + term.size()) ++k;
            const size_t start = index.GetPara(k).folded;
            if (candidates.empty() || candidates.back().para != k) candidates.push_back({k, {}});
            candidates.back().bytes.emplace_back(offset - start, offset - start + term.size());
        });
    }
    for (size_t t = 1; t < terms.size() && !candidates.empty(); ++t) {
        const std::string& term = *terms[t];
        size_t kept = 0;
        for (size_t i = 0; i < candidates.size(); ++i) {
            Candidate& c = candidates[i];
            const RichSearchIndex::Para& p = index.GetPara(c.para);
            const size_t before = c.bytes.size();
            ForEachOccurrence(text, p.folded, p.folded_end, term, [&](size_t offset) {
                c.bytes.emplace_back(offset, offset + term.size());
            });
            if (c.bytes.size() == before) continue;
            if (kept != i) candidates[kept] = std::move(c);
            ++kept;
        }
        candidates.resize(kept);
    }

    std::vector<RichSearchResult> results;
    results.reserve(candidates.size());
    for (Candidate& c : candidates) {
        std::sort(c.bytes.begin(), c.bytes.end());
        RichSearchResult r;
        r.document = document;
        r.para = c.para;
        r.in_heading = index.GetPara(c.para).section == c.para;
        r.matches.reserve(c.bytes.size());
        for (const auto& [b, e] : c.bytes) {
            const RichRange range = index.MapRange(c.para, b, e);
            if (r.matches.empty() || !(r.matches.back() == range)) r.matches.push_back(range);
        }
        std::sort(r.matches.begin(), r.matches.end(), [](const RichRange& a, const RichRange& b) {
            return a.begin != b.begin ? a.begin < b.begin : a.end < b.end;
        });
        results.push_back(std::move(r));
    }
    return results;
}

std::vector<RichRange> FindMatches(const RichSearchIndex& index, const RichSearchQuery& query) {
    std::vector<RichRange> out;
    for (const RichSearchResult& r : FindParagraphs(index, query))
        out.insert(out.end(), r.matches.begin(), r.matches.end());
    return out;
}

bool RanksBefore(const RichSearchResult& a, const RichSearchResult& b) {
    if (a.in_heading != b.in_heading) return a.in_heading;
    if (a.matches.size() != b.matches.size()) return a.matches.size() > b.matches.size();
    if (a.document != b.document) return a.document < b.document;
    return a.para < b.para;
}

std::vector<RichSearchResult> SearchDocuments(std::span<const RichSearchIndex* const> documents,
                                              const RichSearchQuery& query) {
    std::vector<RichSearchResult> all;
    for (size_t i = 0; i < documents.size(); ++i) {
        std::vector<RichSearchResult> found = FindParagraphs(*documents[i], query, int(i));
        all.insert(all.end(), std::make_move_iterator(found.begin()),
                   std::make_move_iterator(found.end()));
    }
    std::stable_sort(all.begin(), all.end(), RanksBefore);
    return all;
}

// ---------------------------------------------------------------------------------------------
// Sections and snippets

RichSearchSection GetSection(const RichSearchIndex& index, int para) {
    RichSearchSection s;
    if (para < 0 || para >= index.GetParaCount()) return s;
    const int k = index.GetPara(para).section;
    if (k < 0) return s;
    s.text = std::u16string(index.GetPlainText(k));
    s.label = index.GetPara(k).label;
    s.pos = index.GetPara(k).pos;
    return s;
}

RichSearchSnippet MakeSnippet(const RichSearchIndex& index, int para, RichRange match, int width) {
    RichSearchSnippet s;
    if (para < 0 || para >= index.GetParaCount()) return s;
    const std::u16string_view text = index.GetPlainText(para);
    const int n = int(text.size());
    const int base = index.GetPara(para).pos;
    width = std::max(width, 1);
    const int b = std::clamp(match.begin - base, 0, n);
    const int e = std::clamp(match.end - base, b, n);

    int start, end;
    if (e - b >= width) {
        start = b;
        end = b + width;
    } else {
        const int room = width - (e - b);
        start = b - room / 2;
        end = e + (room - room / 2);
        if (start < 0) {
            end = std::min(n, end - start);
            start = 0;
        }
        if (end > n) {
            start = std::max(0, start - (end - n));
            end = n;
        }
        // Cut at a space when one is near, so that the snippet shows whole words.
        constexpr int kWordSlack = 12;
        if (start > 0)
            for (int k = start; k < std::min(b, start + kWordSlack); ++k)
                if (text[size_t(k)] == u' ') {
                    start = k + 1;
                    break;
                }
        if (end < n)
            for (int k = end; k > std::max(e, end - kWordSlack); --k)
                if (text[size_t(k - 1)] == u' ') {
                    end = k - 1;
                    break;
                }
    }
    // Never half a surrogate pair at either end.
    if (start > 0 && start < n && IsLowSurrogate(text[size_t(start)])) --start;
    if (end > 0 && end < n && IsLowSurrogate(text[size_t(end)])) ++end;

    s.text.assign(text.substr(size_t(start), size_t(end - start)));
    for (char16_t& c : s.text)
        if (c < 32 || c == 127 || c == 0x85 || c == 0x2028 || c == 0x2029) c = u' ';
    s.match_begin = std::clamp(b - start, 0, int(s.text.size()));
    s.match_end = std::clamp(e - start, s.match_begin, int(s.text.size()));
    s.cut_front = start > 0;
    s.cut_back = end < n;
    return s;
}
