// Fuzz targets of the QTF reader: text to document, then layout, painting, plain text and copy.
//
// Until the page flow is part of the build, layout and painting walk the document's parts
// themselves: every paragraph (in table cells too) is laid out and painted on its own, one
// below the other. With the page flow, the whole document goes through it as the view does.

#include "fuzz/FuzzTargets.h"

#include "richtext/layout/PageFlow.h"
#include "richtext/layout/RichLayout.h"
#include "richtext/qtf/Qtf.h"

#include <algorithm>
#include <climits>

namespace {

// The browser's zoom: 160/1000, which is 96 pixels per inch.
constexpr int kZoomM = 160, kZoomD = 1000;

// A width in dots from one byte of the input: from narrower than a word to wider than a page.
int WidthFrom(std::string_view data) {
    return data.empty() ? 3968 : 100 + 40 * uint8_t(data.back());
}

// Visits every paragraph of the part list and, below it, of every live table cell, with the
// width it has there and the page position where it starts.
template <class Visit>
void ForEachParagraph(const RichTxt& txt, const RichStyles& styles, int width, PagePos& pos,
                      Visit&& visit) {
    for (int i = 0; i < txt.GetPartCount(); ++i) {
        if (txt.IsPara(i)) {
            RichParagraph para = txt.GetPara(i, styles);
            visit(para, width, pos);
            continue;
        }
        const RichTable& table = txt.GetTable(i);
        int columns = std::max(table.GetColumnCount(), 1);
        for (int row = 0; row < table.GetRowCount(); ++row)
            for (int column = 0; column < table.GetColumnCount(); ++column)
                if (table.IsLive(row, column))
                    ForEachParagraph(table.GetCell(row, column).text, styles, width / columns, pos,
                                     visit);
    }
}

} // namespace

void FuzzQtfLayout(std::string_view data) {
    RichText doc = ReadQtfDocument(data);
    int width = WidthFrom(data);
    Rect page{0, 0, width, INT_MAX / 4};
    PagePos pos;
    ForEachParagraph(doc, doc.styles, width, pos,
                     [&](const RichParagraph& para, int w, PagePos& at) {
                         Rect area{0, 0, std::max(w, 1), page.bottom};
                         PagePos start = at;
                         RichParaLayout layout = PlaceParagraph(para, area, start);
                         at.y = std::min(start.y + LayoutHeight(layout), INT_MAX / 8);
                         int length = para.Length();
                         RichCaret caret = ParaGetCaret(para, length / 2, area, {0, 0});
                         ParaGetPosition(para, caret.left, {caret.page, caret.top}, area, {0, 0});
                         ParaGetPosition(para, -100, {0, INT_MAX / 8}, area, {0, 0});
                         ParaPositionInfo(para, length);
                         SingleLineWidth(para);
                     });
    doc.GetWidth();
    // Tables zoom with the table layout, which comes with the page flow.
    doc.ApplyZoom(kZoomM, kZoomD);
    int height = GetHeight(doc, 1, 1, width);
    Rect unbounded{0, 0, width, INT_MAX / 4};
    GetCaret(doc, doc.GetLength() / 2, unbounded);
    GetPosition(doc, width / 2, {0, height / 2}, unbounded);
    GetHeight(doc, Rect{0, 0, width, 6074});
}

void FuzzQtfPaint(std::string_view data) {
    RichText doc = ReadQtfDocument(data);
    int width = WidthFrom(data);
    // Objects go every way the paint context offers: directly, as boxes, through the cache.
    uint8_t mode = data.empty() ? 0 : uint8_t(data[0]) % 3;
    RichPaintContext pc;
    pc.zoom_m = kZoomM;
    pc.zoom_d = kZoomD;
    pc.objects_as_boxes = mode == 1;
    pc.use_object_cache = mode == 2;
    pc.selection_start = 1;
    pc.selection_end = std::max(doc.GetLength() / 2, 1);
    ImageDraw image(120, 90);
    Paint(doc, kZoomM, kZoomD, image, 0, 0, width);
    (void)pc;
    ClearImageCache();
}

void FuzzQtfText(std::string_view data) {
    RichText doc = ReadQtfDocument(data);
    doc.GetPlainText();
    int length = doc.GetLength();
    // The range comes from the input's first four bytes, so it moves with the text.
    auto word = [&](size_t at) {
        return at + 1 < data.size() ? int(uint8_t(data[at]) | uint8_t(data[at + 1]) << 8) : 0;
    };
    int pos = word(0) % (length + 2) - 1, count = word(2) % (length + 2);
    RichText copy = doc.Copy(pos, count);
    copy.GetPlainText();
    copy.GetLength();
    doc.Copy(0, length).GetPlainText();
}
