// Fuzz targets of the QTF reader: text to document, then layout, painting, plain text and copy.
//
// Until the page flow is part of the build, layout and painting walk the document's parts
// themselves: every paragraph (in table cells too) is laid out and painted on its own, one
// below the other. With the page flow, the whole document goes through it as the view does.

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzTargets.h"

#include "richtext/layout/PageFlow.h"
#include "richtext/layout/RichLayout.h"
#include "richtext/layout/RichViewPaint.h"
#include "richtext/qtf/Qtf.h"

#include <algorithm>
#include <climits>
#include <optional>

namespace {

// The browser's zoom: 160/1000, which is 96 pixels per inch.
constexpr int kZoomM = 160, kZoomD = 1000;

// A width in dots from one byte of the input: from narrower than a word to wider than a page.
int WidthFrom(std::string_view data) {
    return data.empty() ? 3968 : 100 + 40 * uint8_t(data.back());
}

// Reads the input as the view does, and checks that an error, when there is one, lies inside
// the input.
RichText Read(std::string_view data) {
    std::optional<QtfError> error;
    RichText doc = ReadQtfDocument(data, error);
    FUZZ_CHECK(!error || error->offset <= data.size());
    FUZZ_CHECK(doc.GetLength() >= 0);
    return doc;
}

// A document position a hit test may answer: 0 to the length, or -1 for a document without
// parts.
bool IsHitPosition(const RichText& doc, int pos) {
    return doc.GetPartCount() == 0 ? pos == -1 : 0 <= pos && pos <= doc.GetLength();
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
    RichText doc = Read(data);
    int width = WidthFrom(data);
    Rect page{0, 0, width, INT_MAX / 4};
    PagePos pos;
    ForEachParagraph(
        doc, doc.styles, width, pos, [&](const RichParagraph& para, int w, PagePos& at) {
            Rect area{0, 0, std::max(w, 1), page.bottom};
            PagePos start = at;
            RichParaLayout layout = PlaceParagraph(para, area, start);
            FUZZ_CHECK(!layout.lines.empty());
            FUZZ_CHECK(LayoutHeight(layout) >= 0);
            at.y = std::min(start.y + LayoutHeight(layout), INT_MAX / 8);
            int length = para.Length();
            RichCaret caret = ParaGetCaret(para, length / 2, area, {0, 0});
            FUZZ_CHECK(caret.page >= 0);
            int hit = ParaGetPosition(para, caret.left, {caret.page, caret.top}, area, {0, 0});
            FUZZ_CHECK(0 <= hit && hit <= length);
            hit = ParaGetPosition(para, -100, {0, INT_MAX / 8}, area, {0, 0});
            FUZZ_CHECK(0 <= hit && hit <= length);
            ParaPositionInfo(para, length);
            SingleLineWidth(para);
        });
    GetWidth(doc);
    // Tables zoom with the table layout, which comes with the page flow.
    doc.ApplyZoom(kZoomM, kZoomD);
    int height = GetHeight(doc, 1, 1, width);
    Rect unbounded{0, 0, width, INT_MAX / 4};
    FUZZ_CHECK(GetCaret(doc, doc.GetLength() / 2, unbounded).page >= 0);
    FUZZ_CHECK(IsHitPosition(doc, GetPosition(doc, width / 2, {0, height / 2}, unbounded)));
    // On pages, the flow ends on one of them.
    FUZZ_CHECK(GetHeight(doc, Rect{0, 0, width, 6074}).page >= 0);
}

void FuzzQtfPaint(std::string_view data) {
    RichText doc = Read(data);
    int width = WidthFrom(data);
    // Objects go every way the paint context offers: directly, as boxes, through the cache.
    uint8_t mode = data.empty() ? 0 : uint8_t(data[0]) % 3;
    RichViewPaint view;
    view.zoom_m = kZoomM;
    view.zoom_d = kZoomD;
    view.objects_as_boxes = mode == 1;
    view.selection_start = 1;
    view.selection_end = std::max(doc.GetLength() / 2, 1);
    RichPaintContext pc = ViewPaintContext(view);
    // The view always paints objects through the cache; printing paints them directly.
    pc.use_object_cache = mode != 0;
    // One endless page, `width` pixels wide at the zoom, as the view paints it.
    ImageDraw image(120, 90);
    SimplePageDraw pages(image);
    Paint(doc, pages, Rect{0, 0, int(int64_t(width) * kZoomD / kZoomM), INT_MAX}, pc);
    ClearImageCache();
}

void FuzzQtfText(std::string_view data) {
    RichText doc = Read(data);
    doc.GetPlainText();
    int length = doc.GetLength();
    // The range comes from the input's first four bytes, so it moves with the text.
    auto word = [&](size_t at) {
        return at + 1 < data.size() ? int(uint8_t(data[at]) | uint8_t(data[at + 1]) << 8) : 0;
    };
    int pos = word(0) % (length + 2) - 1, count = word(2) % (length + 2);
    // A copy holds no more than the document (a table at either end of the range comes whole,
    // still part of the document), and one empty paragraph more when the range runs past the
    // end of the part list it starts in.
    RichText copy = doc.Copy(pos, count);
    copy.GetPlainText();
    FUZZ_CHECK(0 <= copy.GetLength() && copy.GetLength() <= length + 1);
    // The whole of a document of paragraphs copies to the same text.
    RichText whole = doc.Copy(0, length);
    bool only_paragraphs = true;
    for (int i = 0; i < doc.GetPartCount(); ++i) only_paragraphs = only_paragraphs && doc.IsPara(i);
    if (only_paragraphs) {
        FUZZ_CHECK(whole.GetLength() == length);
        FUZZ_CHECK(whole.GetPlainText() == doc.GetPlainText());
    } else {
        whole.GetPlainText();
    }
}
