// Bidirectional text: the levels of a paragraph, the visual order of each of its lines, and the
// x of its characters, carets and clicks on a line in that order.
//
// A paragraph is laid out and broken into lines in logical order. `NeedsBidi` says, with one
// table lookup per 16-bit unit, whether it has anything that can change the order at all; a
// paragraph without it is drawn left to right and pays for nothing here. Otherwise `BidiLevels`
// gives one embedding level per unit (UAX #9 by ICU, once per paragraph), and `BidiLine` puts
// one line into visual order: runs of one level from left to right, the maps between logical
// and visual unit order, and, given the units' widths, the x of every unit, the position under
// an x and the caret's x for a position.
//
// Units are 16-bit units throughout; a surrogate pair or a cluster stays in one run, and a run
// is shaped as a whole (the shaper gives a right-to-left run's glyphs in visual order).
#pragma once

#include "richtext/unicode/TextRuns.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace unicode {

// Whether the unit is right to left (bidi class R, AL or AN), an explicit embedding, override
// or isolate control, or a lead surrogate of a block holding such characters. Thread-safe; the
// table is built on first use.
bool IsBidiUnit(char16_t unit);

// Whether any unit of the text is one: false means every level is 0 and every line is in
// logical order when the paragraph's direction is left to right or taken from its first strong
// character.
bool NeedsBidi(std::u16string_view text);

// The mirrored form of a character drawn at a right-to-left level (")" for "(" , "»" for "«"),
// or the character itself when it has none or the level is even. HarfBuzz does the same for a
// run it is told is right to left, so the shaped path need not ask.
char32_t MirroredChar(char32_t c, uint8_t level);

// The levels of one paragraph, in a buffer kept and reused from one paragraph to the next.
class BidiLevels {
public:
    BidiLevels();
    ~BidiLevels();
    BidiLevels(const BidiLevels&) = delete;
    BidiLevels& operator=(const BidiLevels&) = delete;

    // Computes the levels of `text` taken as one paragraph (a paragraph separator inside it
    // starts no new base level: the whole text keeps the level its first strong character
    // gives, or the one asked for). Trailing whitespace and segment separators are
    // at the paragraph level as on a line of their own (the line-end rule). Never fails: should
    // ICU fail, every unit takes the paragraph's level.
    void Compute(std::u16string_view text,
                 ParagraphDirection direction = ParagraphDirection::FirstStrong);

    int size() const { return int(levels_.size()); }
    const uint8_t* data() const { return levels_.data(); }
    // The level of unit i (the paragraph's outside [0, size)).
    uint8_t Level(int i) const {
        return i >= 0 && i < size() ? levels_[size_t(i)] : paragraph_level_;
    }
    // 0 for a left-to-right paragraph, 1 for a right-to-left one.
    uint8_t ParagraphLevel() const { return paragraph_level_; }

private:
    struct Icu;
    std::unique_ptr<Icu> icu_;
    std::vector<uint8_t> levels_;
    uint8_t paragraph_level_ = 0;
};

// One run of a line in visual order: logical units [start, start + length) at one level. After
// `BidiLine::Place`, `x` is its left edge and `width` its width.
struct VisualRun {
    int start = 0;
    int length = 0;
    uint8_t level = 0;
    int x = 0;
    int width = 0;

    bool IsRightToLeft() const { return level & 1; }
    friend bool operator==(const VisualRun&, const VisualRun&) = default;
};

// One line of a paragraph in visual order. Reused from line to line; allocates nothing once it
// has seen its longest line.
class BidiLine {
public:
    // Orders the units [start, end) of a paragraph whose text is `text` and whose levels per
    // unit are `levels` (both the whole paragraph's, indexed by unit). The line's own levels
    // are `levels` with the line-end rule applied: segment separators (tabs), paragraph
    // separators, and whitespace, isolate controls and the controls the algorithm removes
    // (embeddings, overrides, boundary neutrals) before them or at the line's end take the
    // paragraph's level. Runs of one level are then reversed from the highest level down to
    // the lowest odd one. A range outside the text is clamped to it.
    void Order(std::u16string_view text, const uint8_t* levels, uint8_t paragraph_level, int start,
               int end);

    int start() const { return start_; }
    int end() const { return end_; }
    uint8_t ParagraphLevel() const { return paragraph_level_; }
    // The line's levels, one per unit from start (after the line-end rule).
    const std::vector<uint8_t>& Levels() const { return levels_; }
    // The runs from left to right.
    const std::vector<VisualRun>& Runs() const { return runs_; }
    // The unit at visual index v from the left (a paragraph index), and the visual index of
    // paragraph unit i in [start, end). A right-to-left run's units are reversed one by one.
    int LogicalAt(int v) const;
    int VisualIndexOf(int i) const;
    // Both maps whole, indexed from start and from the left edge: logical_to_visual[i - start]
    // and visual_to_logical[v] (a paragraph index).
    void Maps(std::vector<int>& logical_to_visual, std::vector<int>& visual_to_logical) const;

    // Lays the runs out from x0 rightwards with the advance of each unit, `widths[i]` for
    // paragraph unit i (a cluster's width on its first unit, 0 on the others, as the layout
    // keeps them); inside a right-to-left run the first unit is at the run's right end. Returns
    // the line's width.
    int Place(const int* widths, int x0 = 0);
    // After Place: the left and right edge of paragraph unit i in [start, end) (equal for a
    // unit of width 0, which stands where the cluster it belongs to ends in reading order: at its
    // right edge in a left-to-right run, at its left edge in a right-to-left one).
    int UnitLeft(int i) const;
    int UnitRight(int i) const;
    // After Place: the position under x. Over a unit of some width, left or right half alike,
    // its position. Beside the line, the position where it ends in the paragraph's direction
    // (end right of a left-to-right paragraph's line, left of a right-to-left one's) or where
    // it starts (start on the other side), so a drag past a line's end selects to its end.
    // An empty line gives start.
    int PositionAt(int x) const;
    // After Place: the caret's x for a position in [start, end]. The caret stands with the
    // character before the position: at its right edge when that is left to right, at its left
    // edge when right to left. At the line's start (no character before it on the line) it
    // stands with the character at the position: at its left edge when left to right, at its
    // right edge when right to left. An empty line gives x0.
    int CaretX(int position) const;
    // After Place: the x ranges [left, right) that the logical range [from, to) covers on the
    // line, from left to right, one per visual run it meets (runs side by side merged), for a
    // selection or a found-text mark. Replaces `spans`; none for an empty range.
    void Spans(int from, int to, std::vector<std::pair<int, int>>& spans) const;

private:
    std::vector<uint8_t> levels_;
    std::vector<VisualRun> runs_;
    std::vector<int> lefts_; // per unit from start, after Place
    std::vector<int> widths_;
    int start_ = 0;
    int end_ = 0;
    int x0_ = 0;
    uint8_t paragraph_level_ = 0;
};

} // namespace unicode
