// Levels by ICU's bidi algorithm; the line-end rule, the reordering and the x of a line here.
#include "richtext/unicode/TextBidi.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <climits>

namespace unicode {
namespace {

using Table = std::array<uint64_t, 65536 / 64>;

bool IsBidiClass(UChar32 c) {
    switch (u_charDirection(c)) {
    case U_RIGHT_TO_LEFT:
    case U_RIGHT_TO_LEFT_ARABIC:
    case U_ARABIC_NUMBER:
    case U_LEFT_TO_RIGHT_EMBEDDING:
    case U_LEFT_TO_RIGHT_OVERRIDE:
    case U_RIGHT_TO_LEFT_EMBEDDING:
    case U_RIGHT_TO_LEFT_OVERRIDE:
    case U_POP_DIRECTIONAL_FORMAT:
    case U_LEFT_TO_RIGHT_ISOLATE:
    case U_RIGHT_TO_LEFT_ISOLATE:
    case U_FIRST_STRONG_ISOLATE:
    case U_POP_DIRECTIONAL_ISOLATE:
        return true;
    default:
        return false;
    }
}

const Table& BidiTable() {
    static const Table table = [] {
        Table t{};
        for (UChar32 c = 0; c < 65536; ++c) {
            bool bidi = false;
            if (c >= 0xD800 && c <= 0xDBFF) {
                // A lead surrogate counts when any of the 1,024 characters it starts does.
                const UChar32 first = 0x10000 + ((c - 0xD800) << 10);
                for (UChar32 s = first; s < first + 1024 && !bidi; ++s) bidi = IsBidiClass(s);
            } else if (c < 0xDC00 || c > 0xDFFF) {
                bidi = IsBidiClass(c);
            }
            if (bidi) t[size_t(c) >> 6] |= uint64_t(1) << (c & 63);
        }
        return t;
    }();
    return table;
}

// What the line-end rule does with a character.
enum class LineEndClass { Other, Separator, Whitespace };

LineEndClass LineEndClassOf(UChar32 c) {
    switch (u_charDirection(c)) {
    case U_SEGMENT_SEPARATOR:
    case U_BLOCK_SEPARATOR:
        return LineEndClass::Separator;
    case U_WHITE_SPACE_NEUTRAL:
    case U_LEFT_TO_RIGHT_ISOLATE:
    case U_RIGHT_TO_LEFT_ISOLATE:
    case U_FIRST_STRONG_ISOLATE:
    case U_POP_DIRECTIONAL_ISOLATE:
    // The controls the algorithm removes keep a level here and go with the whitespace.
    case U_LEFT_TO_RIGHT_EMBEDDING:
    case U_LEFT_TO_RIGHT_OVERRIDE:
    case U_RIGHT_TO_LEFT_EMBEDDING:
    case U_RIGHT_TO_LEFT_OVERRIDE:
    case U_POP_DIRECTIONAL_FORMAT:
    case U_BOUNDARY_NEUTRAL:
        return LineEndClass::Whitespace;
    default:
        return LineEndClass::Other;
    }
}

} // namespace

bool IsBidiUnit(char16_t unit) {
    return BidiTable()[unit >> 6] >> (unit & 63) & 1;
}

bool NeedsBidi(std::u16string_view text) {
    const Table& t = BidiTable();
    for (char16_t u : text)
        if (t[u >> 6] >> (u & 63) & 1) return true;
    return false;
}

char32_t MirroredChar(char32_t c, uint8_t level) {
    if (!(level & 1) || c > 0x10FFFF) return c;
    return char32_t(u_charMirror(UChar32(c)));
}

struct BidiLevels::Icu {
    UBiDi* bidi = nullptr;
    ~Icu() {
        if (bidi) ubidi_close(bidi);
    }
};

BidiLevels::BidiLevels() = default;
BidiLevels::~BidiLevels() = default;

void BidiLevels::Compute(std::u16string_view text, ParagraphDirection direction) {
    text = text.substr(0, size_t(INT_MAX));
    const int n = int(text.size());
    paragraph_level_ = direction == ParagraphDirection::RightToLeft ? 1 : 0;
    levels_.assign(size_t(n), paragraph_level_);
    if (n == 0) return;
    if (!icu_) icu_ = std::make_unique<Icu>();
    if (!icu_->bidi) {
        icu_->bidi = ubidi_open();
        if (!icu_->bidi) return;
    }
    UBiDi* bidi = icu_->bidi;
    UBiDiLevel level = direction == ParagraphDirection::RightToLeft   ? 1
                       : direction == ParagraphDirection::LeftToRight ? 0
                                                                      : UBIDI_DEFAULT_LTR;
    UErrorCode status = U_ZERO_ERROR;
    ubidi_setPara(bidi, text.data(), n, level, nullptr, &status);
    if (U_SUCCESS(status) && level == UBIDI_DEFAULT_LTR && ubidi_countParagraphs(bidi) > 1) {
        // Every paragraph of ICU's takes the first one's base level.
        level = ubidi_getParaLevel(bidi);
        ubidi_setPara(bidi, text.data(), n, level, nullptr, &status);
    }
    if (U_FAILURE(status)) return;
    paragraph_level_ = ubidi_getParaLevel(bidi) & 1;
    const UBiDiLevel* levels = ubidi_getLevels(bidi, &status);
    if (U_FAILURE(status) || !levels) {
        std::fill(levels_.begin(), levels_.end(), paragraph_level_);
        return;
    }
    std::copy(levels, levels + n, levels_.begin());
}

void BidiLine::Order(std::u16string_view text, const uint8_t* levels, uint8_t paragraph_level,
                     int start, int end) {
    const int size = int(std::min<size_t>(text.size(), INT_MAX));
    start_ = std::clamp(start, 0, size);
    end_ = std::clamp(end, start_, size);
    paragraph_level_ = paragraph_level;
    x0_ = 0;
    const int n = end_ - start_;
    levels_.assign(levels + start_, levels + end_);
    lefts_.assign(size_t(n), 0);
    widths_.assign(size_t(n), 0);
    runs_.clear();
    if (n == 0) return;

    // The line-end rule, walking back from the end: separators, and the whitespace after which
    // only whitespace or a separator follows, take the paragraph's level.
    bool trailing = true;
    for (int i = end_; i > start_;) {
        UChar32 c;
        U16_PREV(text.data(), start_, i, c);
        switch (LineEndClassOf(c)) {
        case LineEndClass::Separator:
            trailing = true;
            break;
        case LineEndClass::Whitespace:
            break;
        case LineEndClass::Other:
            trailing = false;
            break;
        }
        if (trailing) {
            const int units = U_IS_SUPPLEMENTARY(c) ? 2 : 1;
            for (int k = 0; k < units; ++k) levels_[size_t(i - start_ + k)] = paragraph_level;
        }
    }

    // Runs of one level in logical order, then the reversals from the highest level down to
    // the lowest odd one.
    uint8_t highest = 0, lowest = UINT8_MAX;
    for (int i = 0; i < n;) {
        const uint8_t level = levels_[size_t(i)];
        int j = i + 1;
        while (j < n && levels_[size_t(j)] == level) ++j;
        runs_.push_back({start_ + i, j - i, level, 0, 0});
        highest = std::max(highest, level);
        lowest = std::min(lowest, level);
        i = j;
    }
    lowest |= 1;
    for (int level = highest; level >= lowest; --level) {
        for (size_t r = 0; r < runs_.size();) {
            if (runs_[r].level < level) {
                ++r;
                continue;
            }
            size_t s = r + 1;
            while (s < runs_.size() && runs_[s].level >= level) ++s;
            std::reverse(runs_.begin() + std::ptrdiff_t(r), runs_.begin() + std::ptrdiff_t(s));
            r = s;
        }
    }
}

int BidiLine::LogicalAt(int v) const {
    for (const VisualRun& run : runs_) {
        if (v < run.length)
            return run.IsRightToLeft() ? run.start + run.length - 1 - v : run.start + v;
        v -= run.length;
    }
    return -1;
}

int BidiLine::VisualIndexOf(int i) const {
    int v = 0;
    for (const VisualRun& run : runs_) {
        if (i >= run.start && i < run.start + run.length)
            return v + (run.IsRightToLeft() ? run.start + run.length - 1 - i : i - run.start);
        v += run.length;
    }
    return -1;
}

void BidiLine::Maps(std::vector<int>& logical_to_visual,
                    std::vector<int>& visual_to_logical) const {
    const size_t n = size_t(end_ - start_);
    logical_to_visual.assign(n, 0);
    visual_to_logical.assign(n, 0);
    int v = 0;
    for (const VisualRun& run : runs_)
        for (int k = 0; k < run.length; ++k, ++v) {
            const int i = run.IsRightToLeft() ? run.start + run.length - 1 - k : run.start + k;
            visual_to_logical[size_t(v)] = i;
            logical_to_visual[size_t(i - start_)] = v;
        }
}

int BidiLine::Place(const int* widths, int x0) {
    x0_ = x0;
    int x = x0;
    for (VisualRun& run : runs_) {
        run.x = x;
        int width = 0;
        for (int i = run.start; i < run.start + run.length; ++i) width += widths[i];
        run.width = width;
        int pen = run.IsRightToLeft() ? x + width : x;
        for (int i = run.start; i < run.start + run.length; ++i) {
            const size_t k = size_t(i - start_);
            widths_[k] = widths[i];
            if (run.IsRightToLeft()) {
                pen -= widths[i];
                lefts_[k] = pen;
            } else {
                lefts_[k] = pen;
                pen += widths[i];
            }
        }
        x += width;
    }
    return x - x0;
}

int BidiLine::UnitLeft(int i) const {
    if (i < start_ || i >= end_) return x0_;
    return lefts_[size_t(i - start_)];
}

int BidiLine::UnitRight(int i) const {
    if (i < start_ || i >= end_) return x0_;
    return lefts_[size_t(i - start_)] + widths_[size_t(i - start_)];
}

int BidiLine::CaretX(int position) const {
    if (end_ == start_) return x0_;
    position = std::clamp(position, start_, end_);
    if (position > start_) {
        const int before = position - 1;
        return levels_[size_t(before - start_)] & 1 ? UnitLeft(before) : UnitRight(before);
    }
    return levels_[0] & 1 ? UnitRight(start_) : UnitLeft(start_);
}

int BidiLine::PositionAt(int x) const {
    for (const VisualRun& run : runs_) {
        if (x < run.x || x >= run.x + run.width) continue;
        for (int i = run.start; i < run.start + run.length; ++i) {
            const size_t k = size_t(i - start_);
            if (widths_[k] > 0 && x >= lefts_[k] && x < lefts_[k] + widths_[k]) return i;
        }
    }
    // Beside the line: before its start or after its end in the paragraph's direction.
    const bool left = runs_.empty() || x < runs_.front().x;
    return left == bool(paragraph_level_ & 1) ? end_ : start_;
}

void BidiLine::Spans(int from, int to, std::vector<std::pair<int, int>>& spans) const {
    spans.clear();
    from = std::max(from, start_);
    to = std::min(to, end_);
    if (from >= to) return;
    for (const VisualRun& run : runs_) {
        const int a = std::max(from, run.start), b = std::min(to, run.start + run.length);
        if (a >= b) continue;
        const int left = run.IsRightToLeft() ? UnitLeft(b - 1) : UnitLeft(a);
        const int right = run.IsRightToLeft() ? UnitRight(a) : UnitRight(b - 1);
        if (!spans.empty() && spans.back().second == left)
            spans.back().second = right;
        else
            spans.push_back({left, right});
    }
}

} // namespace unicode
