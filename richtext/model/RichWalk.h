// Reading order: the paragraphs of a document, and the cells of its tables, as a reader meets
// them, each with its document position and the path of cells leading to it; and the paragraph
// at a document position.
//
// Reading order is the order of document positions: the parts of a list one after the other,
// a table's live cells row by row (ForEachLiveCell), a nested table inside its cell. Walks of a
// document in that order (plain text, copying, links, the search index) go through
// ForEachInReadingOrder, and "which paragraph holds this position" through FindParagraph, so
// the rule of where a part or a cell starts is written here once.
#pragma once

#include "richtext/model/RichTable.h"

#include <type_traits>
#include <utility>
#include <vector>

// A step from a part list into a cell of one of its tables.
struct RichCellStep {
    int part = 0; // the table's index in its part list
    int row = 0;
    int column = 0;
    friend bool operator==(const RichCellStep&, const RichCellStep&) = default;
};

// Where a paragraph lies in a document.
struct RichParaPlace {
    const RichTxt* txt = nullptr;   // the part list holding it: the document or a cell's text
    int part = 0;                   // its index in txt
    int pos = 0;                    // the document position of its first character
    int txt_pos = 0;                // the document position where txt starts
    std::vector<RichCellStep> path; // the cells leading from the document to txt, outermost first

    // False when no paragraph is there (FindParagraph past the end, or on an empty table).
    bool IsPara() const {
        return txt && part >= 0 && part < txt->GetPartCount() && txt->IsPara(part);
    }
    // Paragraph places only (IsPara()).
    const RichTxt::Para& Stored() const { return txt->GetStoredPara(part); }
    int Length() const { return Stored().length; }
    RichParagraph Get(const RichStyles& styles) const { return txt->GetPara(part, styles); }
    // Both places name the same paragraph (places in one document).
    bool SameParagraph(const RichParaPlace& other) const {
        return part == other.part && path == other.path;
    }
};

// A live table cell as the walk enters it, before its paragraphs.
struct RichCellPlace {
    const RichTable& table;
    int row = 0;
    int column = 0;
    int pos = 0;                           // the document position of its text's first character
    const std::vector<RichCellStep>& path; // the cells leading to it, this cell last
    const RichTxt& text() const { return table.GetCell(row, column).text; }
};

// The place of the paragraph holding document position `pos` (inside table cells too): the one
// it lies in, or whose end (the position of its line break) it is. Past the end, or in a table
// with no live cell, the place names the innermost part list reached and is no paragraph
// (IsPara() false): part is then the list's part count, or the table's index.
RichParaPlace FindParagraph(const RichTxt& txt, int pos);

// Calls f(table, row, column, pos) for every live cell of the table in reading order (row by
// row), pos being the document position of the cell's text when the table starts at `first`.
// f may return void, or a bool (false stops); the answer is whether it went to the end.
template <class F> bool ForEachLiveCell(const RichTable& table, int first, F&& f) {
    int pos = first;
    for (int r = 0; r < table.GetRowCount(); ++r)
        for (int c = 0; c < table.GetColumnCount(); ++c) {
            if (!table.IsLive(r, c)) continue;
            if constexpr (std::is_void_v<std::invoke_result_t<F&, const RichTable&, int, int, int>>)
                f(table, r, c, pos);
            else if (!f(table, r, c, pos))
                return false;
            pos += table.GetCell(r, c).text.GetLength() + 1;
        }
    return true;
}

namespace rich_walk_detail {

// Calls f(arg); a callback may return void (go on) or a bool (false stops the walk).
template <class F, class A> bool Visit(F& f, const A& arg) {
    if constexpr (std::is_void_v<std::invoke_result_t<F&, const A&>>) {
        f(arg);
        return true;
    } else {
        return bool(f(arg));
    }
}

template <class OnPara, class OnCell>
bool Walk(RichParaPlace& at, OnPara& on_para, OnCell& on_cell) {
    const RichTxt& txt = *at.txt;
    const int txt_pos = at.txt_pos;
    int pos = txt_pos;
    for (int i = 0; i < txt.GetPartCount(); ++i) {
        if (txt.IsPara(i)) {
            at.part = i;
            at.pos = pos;
            if (!Visit(on_para, std::as_const(at))) return false;
        } else {
            const bool went_on = ForEachLiveCell(
                txt.GetTable(i), pos, [&](const RichTable& table, int r, int c, int cell_pos) {
                    at.path.push_back({i, r, c});
                    bool go_on = Visit(on_cell, RichCellPlace{table, r, c, cell_pos, at.path});
                    if (go_on) {
                        at.txt = &table.GetCell(r, c).text;
                        at.txt_pos = cell_pos;
                        go_on = Walk(at, on_para, on_cell);
                        at.txt = &txt;
                        at.txt_pos = txt_pos;
                    }
                    at.path.pop_back();
                    return go_on;
                });
            if (!went_on) return false;
        }
        pos += txt.GetPartLength(i) + 1;
    }
    return true;
}

} // namespace rich_walk_detail

// Walks `txt` (a document, or a part list standing alone: positions count from 0 at its start)
// in reading order: on_cell(const RichCellPlace&) as each live cell is entered, on_para(const
// RichParaPlace&) for each paragraph. The places are valid during the call only. A callback that
// returns false stops the walk (a cell's: before its paragraphs); the answer is whether the walk
// went to the end.
template <class OnPara, class OnCell>
bool ForEachInReadingOrder(const RichTxt& txt, OnPara&& on_para, OnCell&& on_cell) {
    RichParaPlace at;
    at.txt = &txt;
    return rich_walk_detail::Walk(at, on_para, on_cell);
}

// The paragraphs alone.
template <class OnPara> bool ForEachParagraph(const RichTxt& txt, OnPara&& on_para) {
    return ForEachInReadingOrder(txt, on_para, [](const RichCellPlace&) {});
}
