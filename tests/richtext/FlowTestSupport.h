// Fixtures of the page-flow tests: documents built from paragraphs of known line counts with the
// layout test face (letters h wide, spaces h / 5, ascent 80 % and descent 20 % of h), tables of
// such cells, and a page-by-page recording target.
#pragma once

#include "richtext/layout/PageFlow.h"
#include "tests/richtext/RecordingDraw.h"

#include <map>
#include <string>
#include <vector>

// A paragraph of `lines` lines of height 100 on a page 1000 wide: one word of six letters
// (600 dots) per line.
inline RichParagraph LinesPara(int lines, RichParaFormat format = {}) {
    std::u16string text;
    for (int i = 0; i < lines; ++i) text += i ? u" aaaaaa" : u"aaaaaa";
    return TestPara(text, format);
}

inline RichText MakeDoc(const std::vector<RichParagraph>& paras) {
    RichText doc;
    for (const RichParagraph& p : paras) doc.SetPara(doc.GetPartCount(), p);
    return doc;
}

inline RichTxt MakeTxt(const std::vector<RichParagraph>& paras) {
    RichTxt txt;
    const RichStyles styles;
    for (const RichParagraph& p : paras) txt.SetPara(txt.GetPartCount(), p, styles);
    return txt;
}

// A table of equal columns whose cell (r, c) holds cells[r][c]; margins and the format as given.
inline RichTable MakeTable(const std::vector<std::vector<RichTxt>>& cells,
                           RichTableFormat format = {}, RichCellFormat cell_format = {}) {
    RichTable t;
    const size_t columns = cells.empty() ? 0 : cells.front().size();
    format.column_widths.assign(columns, 1);
    t.SetFormat(format);
    for (size_t r = 0; r < cells.size(); ++r)
        for (size_t c = 0; c < cells[r].size(); ++c) {
            t.SetCellText(int(r), int(c), cells[r][c]);
            t.SetCellFormat(int(r), int(c), cell_format);
        }
    t.Canonicalize();
    return t;
}

// One recording surface per page.
class PagesDraw : public PageDraw {
public:
    std::map<int, RecordingDraw> pages;
    Draw& InfoDraw() override { return info; }
    Draw& Page(int n) override { return pages[n]; }
    RecordingDraw info;
};

// A cell format without margins, so that cell text starts at the cell's edges.
inline RichCellFormat BareCell() {
    RichCellFormat f;
    f.margin = {0, 0, 0, 0};
    f.valign = RichVAlign::Top;
    return f;
}
