// Positions of a paragraph: carets, hit tests, what is at a position, labels and index entries.
// Every query places the paragraph and walks its lines exactly as painting does.
#include "richtext/layout/RichLayout.h"
#include "richtext/model/Utf8.h"
#include "richtext/unicode/TextBreaks.h"

#include <algorithm>

namespace {

// Laid-out character k is the second half of a pair whose first half is k - 1 (k > 0).
bool SplitsPair(const RichParaLayout& l, int k) {
    return IsLowSurrogate(l.chars[size_t(k)]) && IsHighSurrogate(l.chars[size_t(k) - 1]);
}

// The grapheme clusters of a shaped layout's characters (null for a layout that was not
// shaped, whose only multi-unit characters are pairs), in a buffer kept per thread.
const unicode::TextBreaks* Clusters(const RichParaLayout& l) {
    if (l.glyph_runs.empty()) return nullptr;
    thread_local unicode::TextBreaks breaks;
    breaks.Compute({l.chars.data(), size_t(l.char_total)}, {}, unicode::kGraphemes);
    return &breaks;
}

// Whether laid-out character k (k > 0) lies inside a cluster (a pair, or one of the shaper's).
bool InsideCluster(const RichParaLayout& l, const unicode::TextBreaks* clusters, int k) {
    return clusters ? !clusters->IsGraphemeStart(k) : SplitsPair(l, k);
}

} // namespace

RichCaret ParaGetCaret(const RichParagraph& paragraph, int position, const Rect& page, PagePos pos,
                       int next_before, int next_first_height) {
    const RichParaLayout l = PlaceParagraph(paragraph, page, pos, next_before, next_first_height);
    position = std::clamp(position, 0, l.length);
    const FontMetrics& fm = GetFontMetrics(paragraph.format.run_format.font);
    RichCaret c;
    c.caret_ascent = fm.Ascent();
    c.caret_descent = fm.Descent();

    RichLineWalk walk(l, page, pos);
    bool found = false;
    while (walk.Next()) {
        const RichLine& line = walk.Line();
        c.top = walk.top.y;
        c.bottom = walk.Bottom();
        c.page = walk.top.page;
        c.line_ascent = line.line_ascent;
        c.line_index = walk.index;
        if (position < line.first_position + line.position_count) {
            found = true;
            break;
        }
    }
    const RichLine& line = l.lines[size_t(c.line_index)];
    const unicode::BidiLine* bidi =
        l.bidi_lines.empty() ? nullptr : &l.bidi_lines[size_t(c.line_index)];
    if (!found && bidi) {
        // The paragraph's end, with the character before it.
        c.caret_x = page.left + line.x_offset + bidi->CaretX(line.first_char + line.char_count);
        c.left = c.caret_x;
        c.right = l.paragraph_level & 1 ? c.caret_x : page.right;
    } else if (!found) {
        c.left = page.left + line.x_offset + line.text_width;
        c.right = page.right;
    } else {
        int x = page.left + line.x_offset;
        int k = line.first_char;
        const int end = line.first_char + line.char_count;
        if (k < end) {
            c.caret_ascent = l.char_metrics[size_t(k)].ascent;
            c.caret_descent = l.char_metrics[size_t(k)].descent;
        }
        while (k < end && position > l.char_positions[size_t(k)]) {
            x += l.char_widths[size_t(k)];
            c.caret_ascent = l.char_metrics[size_t(k)].ascent;
            c.caret_descent = l.char_metrics[size_t(k)].descent;
            ++k;
        }
        // A position inside a cluster (between the halves of a pair, after a base before its
        // marks) stands before the cluster.
        const unicode::TextBreaks* clusters = Clusters(l);
        while (k > line.first_char && k < end && InsideCluster(l, clusters, k)) {
            --k;
            x -= l.char_widths[size_t(k)];
        }
        c.left = x;
        c.right = k < end ? x + l.char_widths[size_t(k)] : x;
        if (bidi) {
            const int x0 = page.left + line.x_offset;
            c.caret_x = x0 + bidi->CaretX(k);
            c.left = k < end ? x0 + bidi->UnitLeft(k) : c.caret_x;
            c.right = k < end ? x0 + bidi->UnitRight(k) : c.caret_x;
        }
        if (k < end && l.char_metrics[size_t(k)].object_run) {
            const RichCharMetrics& m = l.char_metrics[size_t(k)];
            c.object_height = m.ascent + m.ydelta;
            c.object_ydelta = m.ydelta;
        }
    }
    if (!bidi) c.caret_x = c.left;
    c.caret_descent = std::min(c.caret_descent, c.bottom - c.top - c.line_ascent);
    return c;
}

int PositionInLine(const RichParaLayout& l, int i, int x, const Rect& page) {
    if (i < 0 || i >= int(l.lines.size())) return 0;
    const RichLine& line = l.lines[size_t(i)];
    int end = line.first_char + line.char_count;
    if (i + 1 < int(l.lines.size()) && end > line.first_char && l.chars[size_t(end) - 1] == 32)
        --end;
    auto position = [&](int k) {
        return k < l.char_total ? l.char_positions[size_t(k)] : l.length;
    };
    const unicode::TextBreaks* clusters = Clusters(l);
    if (!l.bidi_lines.empty()) {
        // The character under x in the line's visual order, inside a cluster of several units
        // the nearer of its edges; beside the line its logical start or end, the end being
        // before the break space of a wrapped line.
        const unicode::BidiLine& b = l.bidi_lines[size_t(i)];
        const int rx = x - (page.left + line.x_offset);
        const int k = std::min(b.PositionAt(rx), end);
        if (k < end && clusters) {
            const int e = std::min(clusters->NextGrapheme(k), end);
            if (e - k >= 2) {
                const int left = b.UnitLeft(k), right = b.UnitRight(k);
                const bool rtl = b.Levels()[size_t(k - line.first_char)] & 1;
                const bool at_start = rtl ? right - rx <= rx - left : rx - left < right - rx;
                return position(at_start ? k : e);
            }
        }
        return position(k);
    }
    int right = page.left + line.x_offset;
    for (int k = line.first_char; k < end; ++k) {
        const int left = right;
        right += l.char_widths[size_t(k)];
        if (right > x) {
            if (!clusters) {
                // Under the second half of a pair is under the pair.
                if (k > line.first_char && SplitsPair(l, k)) --k;
                return l.char_positions[size_t(k)];
            }
            // Inside a cluster of several units the nearer of its edges.
            int s = k, cluster_left = left;
            while (s > line.first_char && !clusters->IsGraphemeStart(s))
                cluster_left -= l.char_widths[size_t(--s)];
            const int e = std::min(clusters->NextGrapheme(s), end);
            if (e - s < 2) return position(s);
            int cluster_right = cluster_left;
            for (int j = s; j < e; ++j) cluster_right += l.char_widths[size_t(j)];
            return position(x - cluster_left < cluster_right - x ? s : e);
        }
    }
    return position(end);
}

int ParaGetPosition(const RichParagraph& paragraph, int x, PagePos target, const Rect& page,
                    PagePos pos, int next_before, int next_first_height) {
    const RichParaLayout l = PlaceParagraph(paragraph, page, pos, next_before, next_first_height);
    if (l.length == 0) return 0;
    RichLineWalk walk(l, page, pos);
    // Takes the first line whose bottom lies below the target, so a point above the paragraph hits
    // its first line, and the last line takes whatever is left.
    while (walk.Next())
        if (target < PagePos{walk.top.page, walk.Bottom()} || walk.IsLast())
            return PositionInLine(l, walk.index, x, page);
    return l.length;
}

RichPositionInfo ParaPositionInfo(const RichParagraph& paragraph, int position) {
    RichPositionInfo info;
    info.para_format = paragraph.format;
    position = std::max(position, 0);
    const int r = paragraph.FindRun(position);
    // Past the last run stands the paragraph end, reported as a line feed with the paragraph's own
    // format.
    if (r >= int(paragraph.runs.size())) {
        info.character = 10;
        return info;
    }
    const RichRun& run = paragraph.runs[size_t(r)];
    info.para_format.run_format = run.format;
    // Negative codes set fields (-2) and objects (-1) apart from text.
    if (run.IsField()) {
        info.character = -2;
        info.field_id = run.field_id;
        info.field_param = run.field_param();
        if (!run.field_runs().empty()) info.field_format = run.field_runs().front().format;
    } else if (run.IsObject()) {
        info.character = -1;
        info.object = run.object;
    } else {
        info.character = run.text[size_t(position)];
    }
    return info;
}

void ParaGatherLabels(const RichParagraph& paragraph, const Rect& page, PagePos pos,
                      int start_position, int next_before, int next_first_height,
                      std::vector<RichValuePos>& out) {
    const RichParaLayout l = PlaceParagraph(paragraph, page, pos, next_before, next_first_height);
    RichLineWalk walk(l, page, pos);
    // One step of the walk puts walk.top at the first line, where the label is reported.
    if (!walk.Next() || paragraph.format.label.empty()) return;
    out.push_back({walk.top, start_position, Utf8ToWide(paragraph.format.label)});
}

void ParaGatherIndexEntries(const RichParagraph& paragraph, const Rect& page, PagePos pos,
                            int start_position, int next_before, int next_first_height,
                            std::vector<RichValuePos>& out) {
    const RichParaLayout l = PlaceParagraph(paragraph, page, pos, next_before, next_first_height);
    RichLineWalk walk(l, page, pos);
    // Points at the entry text of the previous stretch, inside formats owned by l, which must
    // outlive the loop.
    const std::u16string* last = nullptr;
    while (walk.Next()) {
        const RichLine& line = walk.Line();
        for (int k = line.first_char; k < line.first_char + line.char_count; ++k) {
            const std::u16string& entry = l.char_formats[size_t(k)]->index_entry;
            // Reports an entry once per unbroken stretch, even across lines. An empty entry ends
            // the stretch, so A, A, empty, A gives two results.
            if (last ? entry == *last : entry.empty()) continue;
            last = &entry;
            if (!entry.empty())
                out.push_back({walk.top, start_position + l.char_positions[size_t(k)], entry});
        }
    }
}
