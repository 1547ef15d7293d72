// Line formatting: measuring, breaking, tabs, closing lines, justification and page rules.
//
// Model: two passes over flat arrays reserved once from the character count. Measuring looks
// the font metrics up once per run and appends each run to every per-character array in one go
// (each entry written once, none zero-filled first), with the spans of equal line metrics;
// breaking walks the widths forward with the pen x, remembering the last space, and rescans the
// characters after that space when it breaks there (each character is rescanned at most once
// per line). A line holds only indices into the arrays; its height comes from the spans it
// touches. Callers that lay out one paragraph after another (the page flow's height pass,
// widths) keep one layout whose arrays keep their capacity. The rejected alternative, a list of
// measured words, costs an allocation per word and makes tabs, whose width depends on the pen,
// awkward.
//
// A paragraph whose text needs more than breaking at spaces (Thai, Khmer and Lao words without
// spaces between them, ideographs, clusters of combining marks) breaks at ICU's line-break
// opportunities instead, computed once per paragraph into a buffer kept per thread; the
// breaker then remembers the last opportunity where it remembered the last space, and cuts a
// word wider than the line only between grapheme clusters. Every other paragraph never calls
// ICU: a pass over its units (and, for units beyond Latin, a table lookup each) decides.
//
// Such a paragraph is also shaped before it is broken: each grapheme cluster gets a font file
// (the run's face or a fallback), the text is cut into pieces of one script, direction,
// format and file, and each piece is shaped with the whole paragraph as context. The shaper's
// widths (a cluster's advance on its first unit, 0 on the others) replace the measured ones, so
// breaking, positions and painting need no other change, and the glyphs are kept beside the
// per-unit arrays for painting. Where a line break cuts a piece between units that may join or
// ligate, the parts on each side are shaped again with their line as context.
//
// A shaped paragraph with right-to-left text gets its bidi levels once, before shaping (each
// shaped piece lies in one level and is shaped in its direction); after breaking, each line is
// put into visual order once and its characters placed from its left end, and painting and the
// position queries read those places.
#include "richtext/layout/RichLayout.h"
#include "draw/Limits.h"
#include "richtext/layout/RichTextStops.h"
#include "richtext/model/Utf8.h"
#include "richtext/unicode/TextBidi.h"
#include "richtext/unicode/TextBreaks.h"
#include "richtext/unicode/TextClass.h"
#include "richtext/unicode/TextLanguage.h"
#include "richtext/unicode/TextRuns.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// Field runs showing field runs are followed this deep at most (a cycle in a field type cannot
// recurse without end); tab stops and object sizes are taken within the layout extent.
constexpr int kMaxFieldDepth = limits::kMaxFieldNesting;
constexpr int kMaxExtent = limits::kMaxLayoutExtent;
// Entries a layout kept for reuse may hold on to (about 350 KB of arrays): a longer paragraph's
// are released once it has been used.
constexpr size_t kKeptChars = 1 << 13;
// Advances summed in 32 bits before they are added to the total.
constexpr int kSumBlock = 1 << 15;

// Applied to object sizes, offsets and tab stops before any arithmetic, so an extreme value in a
// document cannot overflow the pen position or the line heights. Both signs are limited.
int Extent(int v) {
    return std::clamp(v, -kMaxExtent, kMaxExtent);
}

// Laid-out characters of the runs, and the positions they occupy (one per field).
struct RunCount {
    int chars = 0;
    int positions = 0;
};
// Gives the sizes FormatLines allocates the arrays with, so it must follow the runs exactly as
// Measurer::Runs does, with the same depth test; if the two differed, the measurer would write
// past the arrays or leave entries unset. A field adds the characters of its nested runs but one
// position: a field showing "2024" counts as 4 characters and 1 position.
RunCount CountRuns(const std::vector<RichRun>& runs, int depth) {
    RunCount n;
    for (const RichRun& run : runs) {
        if (run.IsField()) {
            if (depth < kMaxFieldDepth) n.chars += CountRuns(run.field_runs(), depth + 1).chars;
            ++n.positions;
        } else if (run.IsObject()) {
            ++n.chars;
            ++n.positions;
        } else {
            n.chars += int(run.text.size());
            n.positions += int(run.text.size());
        }
    }
    return n;
}

// Integer scaling that truncates toward zero: a height of 11 at 3/5 becomes 6. Callers use 3/5 for
// super- and subscripts and 4/5 for small capitals, and apply one after the other when a run has
// both.
Font ScaledFont(Font font, int num, int den) {
    font.height = int16_t(font.height * num / den);
    return font;
}

// The line metrics of the characters before `end` and after the previous span's end, which
// all share them: the plain path closes a line from the few spans it touches rather than from
// each of its characters.
struct MetricSpan {
    int end = 0;
    int ascent = 0, descent = 0, line_gap = 0;
};

// Kept per thread and reused by every paragraph measured on it.
std::vector<MetricSpan>& MetricSpans() {
    thread_local std::vector<MetricSpan> spans;
    return spans;
}

// Yields f(0), f(1), ... as a random-access range: vector::insert of it sizes the array once and
// writes each entry straight from f, so an array is appended without being filled first. A
// reference that f returns is passed on (a record is then copied straight from where it is,
// not through a temporary as insert(n, x) does).
template <typename F> class GeneratedIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using difference_type = std::ptrdiff_t;
    using reference = decltype(std::declval<const F&>()(difference_type(0)));
    using value_type = std::remove_cvref_t<reference>;
    using pointer = const value_type*;

    GeneratedIterator(const F& f, difference_type index) : f_(&f), index_(index) {}
    reference operator*() const { return (*f_)(index_); }
    reference operator[](difference_type d) const { return (*f_)(index_ + d); }
    GeneratedIterator& operator++() {
        ++index_;
        return *this;
    }
    GeneratedIterator operator++(int) {
        GeneratedIterator old = *this;
        ++index_;
        return old;
    }
    GeneratedIterator& operator--() {
        --index_;
        return *this;
    }
    GeneratedIterator& operator+=(difference_type d) {
        index_ += d;
        return *this;
    }
    GeneratedIterator operator+(difference_type d) const {
        return GeneratedIterator(*f_, index_ + d);
    }
    difference_type operator-(const GeneratedIterator& o) const { return index_ - o.index_; }
    bool operator==(const GeneratedIterator& o) const { return index_ == o.index_; }
    bool operator!=(const GeneratedIterator& o) const { return index_ != o.index_; }
    bool operator<(const GeneratedIterator& o) const { return index_ < o.index_; }

private:
    const F* f_;
    difference_type index_;
};

// Appends f(0) ... f(n - 1) to the array, each entry written once.
template <typename T, typename F> void AppendGenerated(std::vector<T>& v, int n, const F& f) {
    v.insert(v.end(), GeneratedIterator<F>(f, 0), GeneratedIterator<F>(f, n));
}

// Appends to the per-character arrays run by run, each entry written once (the arrays start
// empty, their capacity kept from an earlier paragraph or reserved for this one).
class Measurer {
public:
    Measurer(RichParaLayout& layout, const RichParaFormat& format, std::vector<MetricSpan>& spans)
        : l_(layout), para_metrics_(GetFontMetrics(format.run_format.font)), spans_(spans) {}

    void Runs(const std::vector<RichRun>& runs, int& position, bool advance, int depth) {
        for (const RichRun& run : runs) {
            if (run.IsField()) {
                if (depth < kMaxFieldDepth) {
                    int field_position = position;
                    Runs(run.field_runs(), field_position, false, depth + 1);
                }
                position += advance;
            } else if (run.IsObject()) {
                const RichObject& o = run.object;
                const int cy = std::max(Extent(o.size.cy), 0), ydelta = Extent(o.ydelta);
                const int width = std::max(Extent(o.size.cx), 0);
                Append(u'x', position, width, {cy - ydelta, std::max(ydelta, 0), 0, ydelta, &run},
                       &run.format);
                total_ += width;
                highest_ = std::max(highest_, u'x');
                position += advance;
            } else if (run.format.small_caps) {
                SmallCaps(run, position, advance);
            } else {
                Text(run, position, advance);
            }
        }
    }

    // The sum of the advances and the highest unit of everything measured.
    int64_t Total() const { return total_; }
    char16_t Highest() const { return highest_; }

private:
    void Append(char16_t c, int position, int width, const RichCharMetrics& m,
                const RichRunFormat* format) {
        l_.chars.push_back(c);
        l_.char_positions.push_back(position);
        l_.char_widths.push_back(width);
        l_.char_metrics.push_back(m);
        l_.char_formats.push_back(format);
        AddSpan(int(l_.chars.size()), m);
    }

    // Extends the spans to `end` with the metrics `m`.
    void AddSpan(int end, const RichCharMetrics& m) {
        if (spans_.empty()) {
            if (end > 0) spans_.push_back({end, m.ascent, m.descent, m.line_gap});
            return;
        }
        MetricSpan& last = spans_.back();
        if (end <= last.end) return;
        if (last.ascent == m.ascent && last.descent == m.descent && last.line_gap == m.line_gap)
            last.end = end;
        else
            spans_.push_back({end, m.ascent, m.descent, m.line_gap});
    }

    static const FontMetrics& WidthMetrics(const RichRunFormat& f, const FontMetrics& fm) {
        return f.script != RichScript::Normal ? GetFontMetrics(ScaledFont(f.font, 3, 5)) : fm;
    }

    RichCharMetrics TabMetrics() const {
        return {para_metrics_.Ascent(), para_metrics_.Descent(), para_metrics_.ExternalLeading(), 0,
                nullptr};
    }

    // A run in one font: every array is appended in one go, and the rare units that measure
    // otherwise (controls, surrogates) are put right after.
    void Text(const RichRun& run, int& position, bool advance) {
        const RichRunFormat& f = run.format;
        const FontMetrics& fm = GetFontMetrics(f.font);
        const FontMetrics& wm = WidthMetrics(f, fm);
        const RichCharMetrics cm{fm.Ascent(), fm.Descent(), fm.ExternalLeading(), 0, nullptr};
        const int n = int(run.text.size());
        const char16_t* text = run.text.data();
        const int step = advance ? 1 : 0;
        const size_t k = l_.chars.size();
        l_.chars.insert(l_.chars.end(), text, text + n);
        AppendGenerated(l_.char_positions, n,
                        [&](std::ptrdiff_t i) { return position + int(i) * step; });
        AppendGenerated(l_.char_widths, n, [&](std::ptrdiff_t i) { return wm.Advance(text[i]); });
        // Copied from a member: from a local, the compiler builds each copy on the stack.
        run_metrics_ = cm;
        AppendGenerated(l_.char_metrics, n,
                        [this](std::ptrdiff_t) -> const RichCharMetrics& { return run_metrics_; });
        l_.char_formats.insert(l_.char_formats.end(), size_t(n), &f);
        position += n * step;

        int* widths = l_.char_widths.data() + k;
        // Two passes the compiler vectorises: the lowest and highest unit, and the sum of the
        // advances in blocks short enough for 32 bits (an advance is at most 32767 either way).
        char16_t lowest = 0xFFFF, highest = 0;
        for (int i = 0; i < n; ++i) {
            lowest = std::min(lowest, text[i]);
            highest = std::max(highest, text[i]);
        }
        highest_ = std::max(highest_, highest);
        if (lowest >= 32 && highest < 0xD800) {
            for (int b = 0; b < n; b += kSumBlock) {
                int32_t sum = 0;
                for (int i = b; i < std::min(n, b + kSumBlock); ++i) sum += widths[i];
                total_ += sum;
            }
            AddSpan(int(k) + n, cm);
            return;
        }
        // Controls take no width and tabs the paragraph font's height; a surrogate pair
        // measures as its character, all on its first unit.
        RichCharMetrics* metrics = l_.char_metrics.data() + k;
        const RichCharMetrics tab = TabMetrics();
        int64_t total = 0;
        for (int i = 0; i < n; ++i) {
            const char16_t c = text[i];
            if (c < 32) {
                widths[i] = 0;
                if (c == 9) {
                    metrics[i] = tab;
                    AddSpan(int(k) + i, cm);
                    AddSpan(int(k) + i + 1, tab);
                }
            } else if ((c & 0xF800) == 0xD800) {
                if (c < 0xDC00 && i + 1 < n && IsLowSurrogate(text[i + 1]))
                    widths[i] = wm.SupplementaryAdvance(CombineSurrogates(c, text[i + 1]));
                else if (c >= 0xDC00 && i > 0 && IsHighSurrogate(text[i - 1]))
                    widths[i] = 0;
            }
            total += widths[i];
        }
        AddSpan(int(k) + n, cm);
        total_ += total;
    }

    // A run in small capitals: lower-case units are upper-cased and measured in a font four
    // fifths as high, one by one.
    void SmallCaps(const RichRun& run, int& position, bool advance) {
        const RichRunFormat& f = run.format;
        const FontMetrics& fm = GetFontMetrics(f.font);
        const FontMetrics& wm = WidthMetrics(f, fm);
        const RichCharMetrics cm{fm.Ascent(), fm.Descent(), fm.ExternalLeading(), 0, nullptr};
        const RichCharMetrics tab = TabMetrics();
        auto derived = std::make_shared<RichRunFormat>(f);
        derived->font = ScaledFont(f.font, 4, 5);
        const RichRunFormat* caps = derived.get();
        l_.owned_formats.push_back(std::move(derived));
        const FontMetrics* caps_fm = &GetFontMetrics(caps->font);
        const FontMetrics* caps_wm = f.script != RichScript::Normal
                                         ? &GetFontMetrics(ScaledFont(caps->font, 3, 5))
                                         : caps_fm;
        const RichCharMetrics caps_cm{caps_fm->Ascent(), caps_fm->Descent(),
                                      caps_fm->ExternalLeading(), 0, nullptr};
        const int n = int(run.text.size());
        const char16_t* text = run.text.data();
        const int step = advance ? 1 : 0;
        int p = position;
        for (int i = 0; i < n; ++i) {
            const char16_t c = text[i];
            const int at = p;
            p += step;
            // Units that need shaping keep their case: upper-casing one would change what it
            // combines with.
            if (c < 2048 && IsLower(c) && !unicode::IsComplexUnit(c)) {
                const char16_t upper = ToUpper(c);
                if (upper != c) {
                    const int width = caps_wm->Advance(upper);
                    Append(upper, at, width, caps_cm, caps);
                    total_ += width;
                    highest_ = std::max(highest_, upper);
                    continue;
                }
            }
            int width = 0;
            if (c >= 32) {
                width = wm.Advance(c);
                if ((c & 0xF800) == 0xD800) {
                    if (c < 0xDC00 && i + 1 < n && IsLowSurrogate(text[i + 1]))
                        width = wm.SupplementaryAdvance(CombineSurrogates(c, text[i + 1]));
                    else if (c >= 0xDC00 && i > 0 && IsHighSurrogate(text[i - 1]))
                        width = 0;
                }
            }
            Append(c, at, width, c == 9 ? tab : cm, &f);
            total_ += width;
            highest_ = std::max(highest_, c);
        }
        position = p;
    }

    RichParaLayout& l_;
    const FontMetrics& para_metrics_;
    std::vector<MetricSpan>& spans_;
    RichCharMetrics run_metrics_;
    int64_t total_ = 0;
    char16_t highest_ = 0;
};

// Breaks the measured characters into lines.
class Breaker {
public:
    Breaker(RichParaLayout& layout, const RichParaFormat& format,
            const std::vector<MetricSpan>* spans = nullptr)
        : l_(layout), f_(format), avail_(layout.width - format.right_margin - format.left_margin),
          spans_(spans) {}

    // Breaks after spaces, closing lines from the measured spans. The same breaks as Run<false>
    // with one test for most units: neither a space nor a tab and within the line.
    void RunPlain() {
        const int n = l_.char_total;
        char16_t* chars = l_.chars.data();
        int* widths = l_.char_widths.data();
        int x = l_.first_line_start;
        int line_start = 0;
        int space = -1, space_x = 0;
        bool has_tabs = false;
        int i = 0;
        while (i < n) {
            const char16_t c = chars[i];
            const int w = widths[i];
            // A space is remembered without a branch: spaces come too irregularly to predict.
            const int is_space = c == 32;
            const int keep = is_space - 1; // all ones but at a space
            space = (space & keep) | (i & ~keep);
            space_x = (space_x & keep) | (x & ~keep);
            const bool is_tab = c == 9;
            if (is_space | (!is_tab & (x + w <= avail_))) [[likely]] {
                x += w;
                ++i;
                continue;
            }
            RichTabTarget stop;
            if (is_tab) {
                stop = NextTabStop(f_, x + f_.left_margin);
                stop.position = Extent(stop.position);
                space = -1;
            }
            if (i != line_start &&
                (x + w > avail_ || (is_tab && stop.position - f_.left_margin >= avail_)) &&
                !(IsLowSurrogate(c) && IsHighSurrogate(chars[i - 1]))) {
                int end = i, text_width = x;
                if (space >= 0) {
                    end = space + 1;
                    text_width = space_x;
                }
                Close<false>(line_start, end, text_width, has_tabs);
                line_start = end;
                x = l_.next_line_start;
                space = -1;
                has_tabs = false;
                i = end; // rescans what followed the break space
                continue;
            }
            if (is_tab) {
                x += Tab(i, x, stop);
                has_tabs = true;
            } else {
                x += w;
            }
            ++i;
        }
        Close<false>(line_start, n, x, has_tabs);
    }

    // Breaks after spaces, or, with `breaks`, at its line-break opportunities and between its
    // grapheme clusters.
    template <bool kComplex> void Run(const unicode::TextBreaks* breaks = nullptr) {
        const int n = l_.char_total;
        char16_t* chars = l_.chars.data();
        int* widths = l_.char_widths.data();
        int x = l_.first_line_start;
        int line_start = 0;
        // The last place to break: the line ends before `space + 1` and is `space_x` wide (a
        // space before the break hangs past the line's width).
        int space = -1, space_x = 0;
        bool has_tabs = false;
        int i = 0;
        while (i < n) {
            const char16_t c = chars[i];
            const bool is_tab = c == 9;
            RichTabTarget stop;
            if constexpr (kComplex) {
                if (i != line_start && (breaks->Flags(i) & unicode::kLineBreak)) {
                    space = i - 1;
                    space_x = chars[i - 1] == 32 ? x - widths[i - 1] : x;
                }
            }
            if (c == 32) {
                if constexpr (!kComplex) {
                    space = i;
                    space_x = x;
                }
            } else {
                if (is_tab) {
                    stop = NextTabStop(f_, x + f_.left_margin);
                    stop.position = Extent(stop.position);
                    space = -1;
                }
                // The first character of a line never breaks: it stands alone however wide it
                // is (a surrogate pair with it), and a tab whose stop lies beyond the line would
                // otherwise leave an empty line behind it.
                if (i != line_start &&
                    (x + widths[i] > avail_ ||
                     (is_tab && stop.position - f_.left_margin >= avail_)) &&
                    !(IsLowSurrogate(c) && IsHighSurrogate(chars[i - 1]))) {
                    int end = i, text_width = x;
                    if (space >= 0) {
                        end = space + 1;
                        text_width = space_x;
                    } else if constexpr (kComplex) {
                        Cut(*breaks, line_start, end, text_width);
                        if (end == n) { // the last cluster is the rest of the paragraph
                            x = text_width;
                            break;
                        }
                    }
                    Close(line_start, end, text_width, has_tabs);
                    line_start = end;
                    x = l_.next_line_start;
                    space = -1;
                    has_tabs = false;
                    i = end; // rescans what followed the break space
                    continue;
                }
            }
            if (is_tab) {
                chars[i] = char16_t(9 + std::clamp(int(stop.fill), 0, 3));
                int target = stop.position - f_.left_margin;
                if (stop.align == RichTabAlign::Right || stop.align == RichTabAlign::Center) {
                    int s = 0;
                    for (int j = i + 1; j < n && chars[j] != 9; ++j) s += widths[j];
                    if (stop.align == RichTabAlign::Center) s /= 2;
                    target -= s;
                }
                // A stop behind the pen (right and centre tabs, or a tab size of 0) takes no
                // width; the pen never moves back.
                widths[i] = std::max(target - x, 0);
                x += widths[i];
                has_tabs = true;
            } else {
                x += widths[i];
            }
            ++i;
        }
        Close(line_start, n, x, has_tabs);
    }

private:
    // A word wider than the line is cut before `end` (the unit that no longer fits): moved back
    // to the start of its grapheme cluster, or, when the line holds only part of one cluster,
    // forward past that cluster's end so that the cluster stands alone however wide it is.
    void Cut(const unicode::TextBreaks& breaks, int line_start, int& end, int& text_width) const {
        const int* widths = l_.char_widths.data();
        int b = end;
        while (b > line_start && !breaks.IsGraphemeStart(b)) --b;
        if (b > line_start) {
            for (int k = b; k < end; ++k) text_width -= widths[k];
        } else {
            b = breaks.NextGrapheme(line_start);
            for (int k = end; k < b; ++k) text_width += widths[k];
        }
        end = b;
    }

    // Sets the tab at i to its fill code and its width for a pen at x; returns the width.
    int Tab(int i, int x, const RichTabTarget& stop) {
        char16_t* chars = l_.chars.data();
        int* widths = l_.char_widths.data();
        const int n = l_.char_total;
        chars[i] = char16_t(9 + std::clamp(int(stop.fill), 0, 3));
        int target = stop.position - f_.left_margin;
        if (stop.align == RichTabAlign::Right || stop.align == RichTabAlign::Center) {
            int s = 0;
            for (int j = i + 1; j < n && chars[j] != 9; ++j) s += widths[j];
            if (stop.align == RichTabAlign::Center) s /= 2;
            target -= s;
        }
        // A stop behind the pen (right and centre tabs, or a tab size of 0) takes no width;
        // the pen never moves back.
        widths[i] = std::max(target - x, 0);
        return widths[i];
    }

    template <bool kComplex = true> void Close(int a, int b, int text_width, bool has_tabs) {
        RichLine line;
        int ascent = 0, descent = 0, gap = 0;
        if constexpr (kComplex) {
            const RichCharMetrics* m = l_.char_metrics.data();
            for (int k = a; k < b; ++k) {
                ascent = std::max(ascent, m[k].ascent);
                descent = std::max(descent, m[k].descent);
                gap = std::max(gap, m[k].line_gap);
            }
        } else if (a < b) {
            // The spans from the first that reaches past a to the one that reaches b.
            const MetricSpan* spans = spans_->data();
            const size_t count = spans_->size();
            size_t r = span_;
            while (spans[r].end <= a) ++r;
            span_ = r;
            for (; r < count; ++r) {
                ascent = std::max(ascent, spans[r].ascent);
                descent = std::max(descent, spans[r].descent);
                gap = std::max(gap, spans[r].line_gap);
                if (spans[r].end >= b) break;
            }
        }
        if (f_.line_spacing == RichLineSpacing::OneAndHalf) {
            ascent = ascent * 3 >> 1;
            descent = descent * 3 >> 1;
        } else if (f_.line_spacing == RichLineSpacing::Double) {
            ascent *= 2;
            descent *= 2;
        }
        line.line_ascent = ascent;
        line.line_descent = descent;
        line.line_gap = gap;
        line.first_char = a;
        line.char_count = b - a;
        line.has_tabs = has_tabs;
        const int indent = l_.lines.empty() ? l_.first_line_start : l_.next_line_start;
        line.x_offset = f_.left_margin + indent;
        if (!has_tabs) {
            if (f_.align == RichAlign::Right)
                line.x_offset += avail_ - text_width;
            else if (f_.align == RichAlign::Center)
                line.x_offset += (avail_ - text_width) / 2;
        }
        line.text_width = text_width - indent;
        line.first_position = a < l_.char_total ? l_.char_positions[size_t(a)] : l_.length;
        const int after = b < l_.char_total ? l_.char_positions[size_t(b)] : l_.length;
        line.position_count = after - line.first_position;
        l_.lines.push_back(line);
    }

    RichParaLayout& l_;
    const RichParaFormat& f_;
    const int avail_;
    const std::vector<MetricSpan>* spans_; // RunPlain's
    size_t span_ = 0;                      // the first span the next line may touch
};

// Whether the units need more than breaking at spaces. Units below U+02B0 (ASCII, Latin-1, the
// Latin extensions and IPA, before the modifier letters, two of which are Bopomofo) never do; a
// paragraph of them alone, most of what the engine lays out, is told by one pass the compiler
// vectorises, without the table.
bool NeedsComplexBreaks(const char16_t* chars, int n) {
    char16_t highest = 0;
    for (int k = 0; k < n; ++k) highest = std::max(highest, chars[k]);
    return highest >= 0x2B0 && unicode::NeedsComplexText({chars, size_t(n)});
}

// Grapheme clusters and line-break opportunities of the laid-out units, in a buffer reused by
// every paragraph this thread lays out. An object's unit is given to ICU (and to the shaper,
// as context) as U+FFFC, the object replacement character, so that a line may break on both
// sides of it, as at spaces; RestoreObjects puts the layout's 'x' back.
const unicode::TextBreaks& ComplexBreaks(RichParaLayout& l, const RichParagraph& paragraph) {
    thread_local unicode::TextBreaks breaks;
    const int n = l.char_total;
    char16_t* chars = l.chars.data();
    const RichCharMetrics* metrics = l.char_metrics.data();
    for (int k = 0; k < n; ++k)
        if (metrics[k].object_run) chars[k] = u'\uFFFC';
    breaks.Compute({chars, size_t(n)}, unicode::LanguageTag(BreakLanguage(paragraph)),
                   unicode::kGraphemes | unicode::kLines);
    return breaks;
}

void RestoreObjects(RichParaLayout& l) {
    for (int k = 0; k < l.char_total; ++k)
        if (l.char_metrics[size_t(k)].object_run) l.chars[size_t(k)] = u'x';
}

// ---------------------------------------------------------------------------------------------
// Shaping. A paragraph that needs it is given a font file per grapheme cluster, cut into pieces
// of one script, direction, format and file, and each piece shaped with the whole paragraph as
// context; the shaper's per-unit widths replace the measured ones and its glyphs are kept for
// painting. Objects and control units (tabs) are not shaped: they keep their measured widths.

// The font a run's units are laid out in: the script-scaled one for super- and subscript.
Font LaidOutFont(const RichRunFormat& f) {
    return f.script != RichScript::Normal ? ScaledFont(f.font, 3, 5) : f.font;
}

// The em height a font is drawn at, its standard height resolved as the metrics resolve it.
int EmHeight(Font font) {
    const int h = std::abs(int(font.height));
    return h ? std::min(h, 32767) : StdFontHeight();
}

bool SameFile(const FontFileId* a, const FontFileId* b) {
    return a == b || (a && b && a->index == b->index && a->path == b->path);
}

// Whether a cluster starting with `c` belongs to no script of its own (spaces, digits,
// punctuation), so that it may stay in the fallback font of the text before it.
bool IsCommonStart(char16_t c) {
    if (c < 0x80) return !((c | 32) >= 'a' && (c | 32) <= 'z');
    return (c >= 0xA0 && c <= 0xBF) || (c >= 0x2000 && c <= 0x206F) || (c >= 0x3000 && c <= 0x3003);
}

// What shaping needs per thread, reused by every paragraph.
struct ShapingState {
    Shaper shaper;
    std::vector<const FontFileId*> files; // per unit; null for objects and control units
    std::vector<unicode::TextRun> runs;
    std::vector<int> widths;
};
ShapingState& Shaping() {
    thread_local ShapingState state;
    return state;
}

// Shapes units [start, start + length) of the layout in `file`, with units [context_start,
// context_end) as context, and appends the piece's glyph run. False, leaving the measured
// widths and appending nothing, when the shaper cannot shape it.
bool ShapePiece(RichParaLayout& l, ShapingState& st, int context_start, int context_end, int start,
                int length, const FontFileId* file, uint32_t script, bool rtl) {
    const RichRunFormat& f = *l.char_formats[size_t(start)];
    const Font font = LaidOutFont(f);
    const std::string language = unicode::LanguageTag(f.language);
    ShapeRequest request;
    request.file = file;
    request.height = EmHeight(font);
    request.width = std::max(int(font.width), 0);
    request.script = script;
    request.right_to_left = rtl;
    request.language = language;
    const size_t first = l.glyphs.size();
    st.widths.resize(size_t(length));
    const std::u16string_view context(l.chars.data() + context_start,
                                      size_t(context_end - context_start));
    if (!st.shaper.Shape(request, context, start - context_start, length, l.glyphs,
                         st.widths.data()))
        return false;
    if (context_start != 0)
        for (size_t g = first; g < l.glyphs.size(); ++g) l.glyphs[g].cluster += context_start;
    std::copy(st.widths.begin(), st.widths.end(), l.char_widths.begin() + start);
    RichGlyphRun run;
    run.first_unit = start;
    run.unit_count = length;
    run.file = file;
    run.height = request.height;
    run.width = request.width;
    run.first_glyph = int(first);
    run.glyph_count = int(l.glyphs.size() - first);
    run.right_to_left = rtl;
    l.glyph_runs.push_back(run);
    // Units drawn from another file than the run's face stand as high as that file says.
    const FontFileId* face = GetFontFile(f.font);
    if (!SameFile(file, face)) {
        const FontFileMetrics m = GetFontFileMetrics(*file, EmHeight(f.font));
        if (m.ascent > 0 || m.descent > 0)
            for (int k = start; k < start + length; ++k)
                l.char_metrics[size_t(k)] = {m.ascent, m.descent, m.external_leading, 0, nullptr};
    }
    return true;
}

// Whether a piece needs the shaper. A left-to-right piece in its run's own face whose every
// unit needs only its advance keeps the widths the measuring gave it and is drawn as text,
// exactly as in a paragraph that needs no shaping: a Latin phrase measures the same wherever
// it stands, and costs no shaping beside the script that made its paragraph complex.
bool NeedsShaping(const RichParaLayout& l, int start, int end, const FontFileId* file, bool rtl) {
    if (rtl || !SameFile(file, GetFontFile(LaidOutFont(*l.char_formats[size_t(start)]))))
        return true;
    for (int k = start; k < end; ++k)
        if (unicode::IsComplexUnit(l.chars[size_t(k)])) return true;
    return false;
}

void ShapeParagraph(RichParaLayout& l, const unicode::TextBreaks& breaks) {
    ShapingState& st = Shaping();
    const int n = l.char_total;
    const char16_t* chars = l.chars.data();
    st.files.assign(size_t(n), nullptr);
    const RichRunFormat* format = nullptr;
    const FontFileId* face = nullptr;
    std::string language;
    const FontFileId* previous = nullptr;
    const RichRunFormat* previous_format = nullptr;
    for (int i = 0; i < n;) {
        const int e = breaks.NextGrapheme(i);
        const FontFileId* file = nullptr;
        if (!l.char_metrics[size_t(i)].object_run && chars[i] >= 32) {
            const RichRunFormat* f = l.char_formats[size_t(i)];
            if (f != format) {
                format = f;
                face = GetFontFile(LaidOutFont(*f));
                language = unicode::LanguageTag(f->language);
            }
            const std::u16string_view cluster(chars + i, size_t(e - i));
            // A space after text of a fallback font stays in that font, so that a phrase is
            // one piece rather than one per word; not after an emoji, whose font's spaces are
            // as wide as its pictures.
            if (previous && previous_format == f && !previous->color && !SameFile(previous, face) &&
                IsCommonStart(chars[i]) && FontCoversCluster(*previous, cluster))
                file = previous;
            else
                file = GetClusterFont(LaidOutFont(*f), language, cluster);
        }
        for (int k = i; k < e; ++k) st.files[size_t(k)] = file;
        previous = file;
        previous_format = l.char_formats[size_t(i)];
        i = e;
    }
    const bool bidi = !l.char_levels.empty();
    unicode::Itemize({chars, size_t(n)},
                     bidi ? unicode::ParagraphDirection::FirstStrong
                          : unicode::ParagraphDirection::LeftToRight,
                     st.runs);
    const uint8_t* levels = l.char_levels.data();
    for (const unicode::TextRun& run : st.runs) {
        int k = run.start;
        const int end = run.start + run.length;
        while (k < end) {
            const FontFileId* file = st.files[size_t(k)];
            if (!file) {
                ++k;
                continue;
            }
            const int start = k;
            const RichRunFormat* f = l.char_formats[size_t(k)];
            // A piece lies in one level of the paragraph's own (the itemiser's runs may differ
            // at its end, where trailing spaces take the paragraph's level).
            while (k < end && st.files[size_t(k)] == file && l.char_formats[size_t(k)] == f &&
                   (!bidi || levels[k] == levels[start]))
                ++k;
            const bool rtl = bidi ? (levels[start] & 1) != 0 : run.IsRightToLeft();
            if (!NeedsShaping(l, start, k, file, rtl)) continue;
            ShapePiece(l, st, 0, n, start, k - start, file, run.script, rtl);
        }
    }
}

// Whether a line that starts at unit b inside a shaped piece changes the piece's glyphs: the
// glyphs on either side of a break after a space are those of shaping each line alone (no
// script joins or ligates across a space), and so are those on either side of a break after
// an ideograph, kana, a Hangul syllable or East Asian punctuation (their fonts' default
// features never reach from one to the next); elsewhere they may not be (Arabic joining, a
// ligature, a word cut because it was wider than the line).
bool BreakChangesGlyphs(const RichParaLayout& l, int b) {
    const char16_t c = l.chars[size_t(b) - 1];
    const bool east_asian = (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
                            (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
    return !(c == 32 || east_asian);
}

// Shapes again, with its line as context, every part of a piece that a line break which
// changes its glyphs cuts, so that each line shows the glyphs of its own text; the lines'
// widths and alignment follow the new widths. Rare: most breaks fall after spaces or between
// pieces.
void ReshapeAtBreaks(RichParaLayout& l, const RichParaFormat& f) {
    const std::vector<RichLine>& lines = l.lines;
    auto line_of = [&](int unit) {
        const auto it = std::partition_point(lines.begin(), lines.end(), [&](const RichLine& line) {
            return line.first_char + line.char_count <= unit;
        });
        return size_t(std::min<ptrdiff_t>(it - lines.begin(), ptrdiff_t(lines.size()) - 1));
    };
    bool any = false;
    for (const RichGlyphRun& run : l.glyph_runs) {
        for (size_t li = line_of(run.first_unit) + 1;
             li < lines.size() && lines[li].first_char < run.first_unit + run.unit_count; ++li)
            any = any || BreakChangesGlyphs(l, lines[li].first_char);
        if (any) break;
    }
    if (!any) return;

    ShapingState& st = Shaping();
    std::vector<RichGlyphRun> runs;
    runs.swap(l.glyph_runs);
    std::vector<ShapedGlyph> glyphs;
    glyphs.swap(l.glyphs);
    std::vector<int> delta(lines.size(), 0);
    // Appends the glyphs of units [a, b) of an old run, unchanged.
    auto keep = [&](const RichGlyphRun& run, int a, int b) {
        RichGlyphRun part = run;
        part.first_unit = a;
        part.unit_count = b - a;
        part.first_glyph = int(l.glyphs.size());
        for (int g = run.first_glyph; g < run.first_glyph + run.glyph_count; ++g)
            if (glyphs[size_t(g)].cluster >= a && glyphs[size_t(g)].cluster < b)
                l.glyphs.push_back(glyphs[size_t(g)]);
        part.glyph_count = int(l.glyphs.size()) - part.first_glyph;
        l.glyph_runs.push_back(part);
    };
    for (const RichGlyphRun& run : runs) {
        const int end = run.first_unit + run.unit_count;
        size_t li = line_of(run.first_unit);
        bool cut = false;
        for (size_t lj = li + 1; lj < lines.size() && lines[lj].first_char < end; ++lj)
            cut = cut || BreakChangesGlyphs(l, lines[lj].first_char);
        if (!cut) {
            keep(run, run.first_unit, end);
            continue;
        }
        for (int a = run.first_unit; a < end; ++li) {
            const RichLine& line = lines[li];
            const int line_end = line.first_char + line.char_count;
            const int b = std::min(end, line_end);
            // A space the line ends in hangs past its width and does not count in it.
            const int counted =
                li + 1 < lines.size() && b == line_end && l.chars[size_t(b) - 1] == 32 ? b - 1 : b;
            int before = 0;
            for (int k = a; k < counted; ++k) before += l.char_widths[size_t(k)];
            if (ShapePiece(l, st, line.first_char, line_end, a, b - a, run.file, 0,
                           run.right_to_left)) {
                for (int k = a; k < counted; ++k) delta[li] += l.char_widths[size_t(k)];
                delta[li] -= before;
            } else {
                keep(run, a, b);
            }
            a = std::min(end, line_end);
        }
    }
    const int avail = l.width - f.right_margin - f.left_margin;
    for (size_t li = 0; li < lines.size(); ++li) {
        if (delta[li] == 0) continue;
        RichLine& line = l.lines[li];
        line.text_width += delta[li];
        if (line.has_tabs) continue;
        const int indent = li == 0 ? l.first_line_start : l.next_line_start;
        if (f.align == RichAlign::Right)
            line.x_offset = f.left_margin + indent + avail - (line.text_width + indent);
        else if (f.align == RichAlign::Center)
            line.x_offset = f.left_margin + indent + (avail - (line.text_width + indent)) / 2;
    }
}

// The bidi levels of a paragraph that has anything right to left, from its text as given to
// the line breaker (objects as U+FFFC, a neutral). A paragraph without stays in logical order
// and keeps no levels.
void ComputeLevels(RichParaLayout& l) {
    const std::u16string_view text(l.chars.data(), size_t(l.char_total));
    if (!unicode::NeedsBidi(text)) return;
    thread_local unicode::BidiLevels levels;
    levels.Compute(text, unicode::ParagraphDirection::FirstStrong);
    l.char_levels.assign(levels.data(), levels.data() + levels.size());
    l.paragraph_level = levels.ParagraphLevel();
}

// Places the characters of line i in their visual order from its left end. A space the line was
// broken at hangs outside its width at the line's logical end: past the right end of a line of a
// left-to-right paragraph, before the left end of a right-to-left one's.
void PlaceBidiLine(RichParaLayout& l, size_t i) {
    const RichLine& line = l.lines[i];
    const int end = line.first_char + line.char_count;
    const bool hangs =
        i + 1 < l.lines.size() && line.char_count > 0 && l.chars[size_t(end) - 1] == 32;
    const int hang = hangs && (l.paragraph_level & 1) ? l.char_widths[size_t(end) - 1] : 0;
    l.bidi_lines[i].Place(l.char_widths.data(), -hang);
}

// Puts every line of a paragraph with levels into visual order, once.
void OrderLines(RichParaLayout& l) {
    if (l.char_levels.empty()) return;
    const std::u16string_view text(l.chars.data(), size_t(l.char_total));
    l.bidi_lines.resize(l.lines.size());
    for (size_t i = 0; i < l.lines.size(); ++i) {
        const RichLine& line = l.lines[i];
        l.bidi_lines[i].Order(text, l.char_levels.data(), l.paragraph_level, line.first_char,
                              line.first_char + line.char_count);
        PlaceBidiLine(l, i);
    }
}

} // namespace

// x and the answer are measured from the page's left edge. The nearest explicit stop strictly
// beyond x wins, whatever the order of the list; without one the regular grid of tab_size applies.
RichTabTarget NextTabStop(const RichParaFormat& format, int x) {
    const RichTabStop* best = nullptr;
    for (const RichTabStop& stop : format.tab_stops)
        if (stop.position > x && (!best || stop.position < best->position)) best = &stop;
    // A text bullet gets an implicit left stop at the indent, so a tab after the bullet lands
    // where the following lines start.
    if (format.bullet == RichBullet::Text) {
        const int indent = format.left_margin + format.first_indent;
        if (indent > x && (!best || indent < best->position)) return {indent};
    }
    if (best) return {best->position, best->align, best->fill};
    const int size = format.tab_size;
    if (size == 0) return {0};
    // The next multiple strictly beyond x: with size 50, both 100 and 120 give 150. The sum is
    // 64-bit because x + size could overflow an int.
    const int64_t next = int64_t(size) * ((int64_t(x) + size) / size);
    return {int(std::clamp<int64_t>(next, INT_MIN, INT_MAX))};
}

void FitObjectsToWidth(RichParagraph& paragraph, int width) {
    const RichParaFormat& f = paragraph.format;
    const int64_t indent = std::max(f.first_indent, 0);
    const int64_t limit = int64_t(width) - f.left_margin - f.right_margin - indent;
    if (limit <= 0) return;
    for (RichRun& run : paragraph.runs) {
        if (!run.IsObject()) continue;
        RichObject& o = run.object;
        const int cx = Extent(o.size.cx);
        if (cx <= limit) continue;
        o.size.cy = int(int64_t(Extent(o.size.cy)) * limit / cx);
        o.ydelta = int(int64_t(Extent(o.ydelta)) * limit / cx);
        o.size.cx = int(limit);
    }
}

namespace {

// Empties the layout for the next paragraph of `n` characters: every member as a new layout's,
// the arrays keeping their capacity unless it is far beyond what the paragraph needs (a long
// paragraph does not hold its memory for every short one after it).
void Reset(RichParaLayout& l, int n) {
    if (l.chars.capacity() > kKeptChars && l.chars.capacity() / 4 > size_t(n)) {
        l = RichParaLayout();
        return;
    }
    std::vector<char16_t> chars = std::move(l.chars);
    std::vector<int> positions = std::move(l.char_positions);
    std::vector<int> widths = std::move(l.char_widths);
    std::vector<RichCharMetrics> metrics = std::move(l.char_metrics);
    std::vector<const RichRunFormat*> formats = std::move(l.char_formats);
    std::vector<RichLine> lines = std::move(l.lines);
    std::vector<RichGlyphRun> glyph_runs = std::move(l.glyph_runs);
    std::vector<ShapedGlyph> glyphs = std::move(l.glyphs);
    l = RichParaLayout();
    auto keep = [](auto& into, auto& from) {
        from.clear();
        into = std::move(from);
    };
    keep(l.chars, chars);
    keep(l.char_positions, positions);
    keep(l.char_widths, widths);
    keep(l.char_metrics, metrics);
    keep(l.char_formats, formats);
    keep(l.lines, lines);
    keep(l.glyph_runs, glyph_runs);
    keep(l.glyphs, glyphs);
}

} // namespace

RichParaLayout FormatLines(const RichParagraph& paragraph, int width) {
    RichParaLayout l;
    FormatLines(paragraph, width, l);
    return l;
}

void FormatLines(const RichParagraph& paragraph, int width, RichParaLayout& l) {
    const RichParaFormat& f = paragraph.format;
    const RunCount count = CountRuns(paragraph.runs, 0);
    const int n = count.chars;
    Reset(l, n);
    l.length = count.positions;
    l.width = width;
    l.first_line_start = f.bullet == RichBullet::Text ? 0 : f.first_indent;
    l.next_line_start = f.bullet == RichBullet::None && !HasNumbering(f) ? 0 : f.first_indent;
    l.allow_orphans = f.allow_orphans;
    l.char_total = n;

    if (n == 0) {
        // One line as tall as the paragraph's font; line spacing does not apply to it.
        const FontMetrics& fm = GetFontMetrics(f.run_format.font);
        RichLine line;
        line.line_ascent = fm.Ascent();
        line.line_descent = fm.Descent();
        line.line_gap = fm.ExternalLeading();
        line.position_count = l.length;
        line.x_offset = f.left_margin + l.first_line_start;
        const int avail = width - f.right_margin - f.left_margin;
        if (f.align == RichAlign::Right)
            line.x_offset += avail - l.first_line_start;
        else if (f.align == RichAlign::Center)
            line.x_offset += (avail - l.first_line_start) / 2;
        l.lines.push_back(line);
        return;
    }

    l.chars.reserve(size_t(n));
    l.char_positions.reserve(size_t(n));
    l.char_widths.reserve(size_t(n));
    l.char_metrics.reserve(size_t(n));
    l.char_formats.reserve(size_t(n));
    std::vector<MetricSpan>& spans = MetricSpans();
    spans.clear();
    Measurer measurer(l, f, spans);
    int position = 0;
    measurer.Runs(paragraph.runs, position, true, 0);

    const int64_t total = measurer.Total();
    const int avail = std::max(width - f.right_margin - f.left_margin, 1);
    // Wrapping at spaces leaves some room at the end of each line: a quarter more lines than the
    // widths alone need is rarely exceeded.
    l.lines.reserve(
        size_t(std::min<int64_t>(total / avail + total / (4 * int64_t(avail)) + 2, n + 1)));
    if (measurer.Highest() >= 0x2B0 && NeedsComplexBreaks(l.chars.data(), n)) {
        const unicode::TextBreaks& breaks = ComplexBreaks(l, paragraph);
        ComputeLevels(l);
        ShapeParagraph(l, breaks);
        RestoreObjects(l);
        Breaker(l, f).Run<true>(&breaks);
        ReshapeAtBreaks(l, f);
        OrderLines(l);
    } else {
        Breaker(l, f, &spans).RunPlain();
    }
    if (spans.capacity() > kKeptChars) std::vector<MetricSpan>().swap(spans);
}

void TrimLayout(RichParaLayout& layout) {
    if (layout.chars.capacity() > kKeptChars || layout.lines.capacity() > kKeptChars ||
        layout.glyphs.capacity() > kKeptChars || layout.glyph_runs.capacity() > kKeptChars)
        layout = RichParaLayout();
}

void Justify(RichParaLayout& layout, const RichParagraph& paragraph) {
    const RichParaFormat& f = paragraph.format;
    if (f.align != RichAlign::Justify) return;
    const char16_t* chars = layout.chars.data();
    int* widths = layout.char_widths.data();
    const int avail = layout.width - f.right_margin - f.left_margin;
    for (size_t li = 0; li + 1 < layout.lines.size(); ++li) {
        const RichLine& line = layout.lines[li];
        if (line.has_tabs || line.char_count == 0) continue;
        int a = line.first_char, b = a + line.char_count;
        while (b - 1 > a && chars[b - 1] == 32) --b;
        while (a < b && (chars[a] == 32 || chars[a] == 160)) ++a;
        int spaces = 0;
        for (int k = a; k < b; ++k) spaces += chars[k] == 32 || chars[k] == 160;
        if (spaces == 0) continue;
        const int indent = li == 0 ? layout.first_line_start : layout.next_line_start;
        const int64_t free = int64_t(avail) - line.text_width - indent;
        const int64_t step = free * 65536 / spaces;
        int64_t acc = 0;
        for (int k = a; k < b; ++k) {
            if (chars[k] != 32 && chars[k] != 160) continue;
            acc += step;
            widths[k] += int(acc >> 16);
            acc &= 0xFFFF;
        }
        if (!layout.bidi_lines.empty()) PlaceBidiLine(layout, li);
    }
}

int LayoutHeight(const RichParaLayout& layout) {
    int h = 0;
    for (const RichLine& line : layout.lines) h += line.Height();
    return h;
}

bool StartsOnNextPage(const RichParaStart& para, int64_t y, const Rect& page) {
    if (IsUnboundedPage(page)) return false;
    if (para.page_break_before) return true;
    const int64_t need =
        int64_t(para.space_before) +
        (para.keep_together || para.keep_with_next ? para.height : para.first_line_height);
    const int64_t with_next =
        para.keep_with_next ? int64_t(para.space_after) + para.next_before + para.next_first_height
                            : 0;
    return y + need + with_next > page.bottom && need < page.Height();
}

// y is the top of line k of n. A line as tall as the page never moves, as no page would hold it.
bool BreaksLineAt(int64_t y, int k, int n, int h, int h_next, bool allow_orphans,
                  const Rect& page) {
    if (IsUnboundedPage(page) || h >= page.Height()) return false;
    if (y + h > page.bottom) return true;
    if (allow_orphans || n < 2) return false;
    return (k == 0 || k == n - 2) && y + h + h_next > page.bottom;
}

RichParaLayout PlaceParagraph(const RichParagraph& paragraph, const Rect& page, PagePos& pos,
                              int next_before, int next_first_height) {
    const RichParaFormat& f = paragraph.format;
    RichParaLayout layout = FormatLines(paragraph, page.Width());
    RichParaStart start;
    start.space_before = f.space_before;
    // Summing every line costs as much as the layout's line count: only keeping decides by it.
    if (f.keep_together || f.keep_with_next) start.height = LayoutHeight(layout);
    start.first_line_height = layout.lines.front().Height();
    start.page_break_before = f.page_break_before;
    start.keep_together = f.keep_together;
    start.keep_with_next = f.keep_with_next;
    start.space_after = f.space_after;
    start.next_before = next_before;
    start.next_first_height = next_first_height;
    if (StartsOnNextPage(start, pos.y, page)) {
        ++pos.page;
        pos.y = page.top;
    }
    pos.y = int(std::clamp<int64_t>(int64_t(pos.y) + f.space_before, INT_MIN, INT_MAX));
    Justify(layout, paragraph);
    return layout;
}

// Answers for line i with its top at y. An index outside the layout never breaks, and the last
// line has a next height of 0, so only its own height counts.
bool BreaksPage(int y, const RichParaLayout& layout, int i, const Rect& page) {
    const int n = int(layout.lines.size());
    if (i < 0 || i >= n) return false;
    const int h_next = i + 1 < n ? layout.lines[size_t(i) + 1].Height() : 0;
    return BreaksLineAt(y, i, n, layout.lines[size_t(i)].Height(), h_next, layout.allow_orphans,
                        page);
}
