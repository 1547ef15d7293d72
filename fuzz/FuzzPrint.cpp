// Fuzz target of printing: QTF text laid out on paper pages at 1:1 and painted page by page,
// the way the print job and `qtf pdf` print it, onto a surface that keeps what the painter asks
// of it instead of a printer.

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzTargets.h"

#include "richtext/layout/PageFlow.h"
#include "richtext/model/Utf8.h"
#include "richtext/qtf/Qtf.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

// The page rectangle printing uses, in dots.
constexpr Rect kPrintPage = {0, 0, 3968, 6074};
// A4 at 600 dots an inch with no margins (210 x 297 mm, 6000/254 dots a millimetre, truncated),
// the sheet `qtf pdf` prints on, and the offset that centres the page rectangle on it.
constexpr Rect kSheet = {0, 0, 210 * 6000 / 254, 297 * 6000 / 254};
constexpr Point kPageOffset = {(kSheet.right - kPrintPage.right) / 2,
                               (kSheet.bottom - kPrintPage.bottom) / 2};

// Pages painted per input: the first kLeadingPages and the last kTrailingPages. Painting a page
// walks the document from its start up to that page, so painting every page of an input that
// breaks a page per part would cost its part count times its page count, far past the fuzzer's
// timeout for a 16 KiB input; the pages between add nothing the first and the last do not
// reach.
constexpr int kLeadingPages = 8;
constexpr int kTrailingPages = 2;

int64_t Clamp(int64_t v) {
    return std::clamp<int64_t>(v, INT_MIN, INT_MAX);
}

// One sheet as a surface: it keeps the states (origin and clip) the painter opens, answers
// IsPainting against the clip, reads what it is given as a printer would, and replays drawings
// into itself. Painting must end every state it opens, and end no state it did not open.
class SheetDraw : public Draw {
public:
    SheetDraw() { states_.push_back({{0, 0}, kSheet}); }

    // The states open beyond the sheet itself.
    int Depth() const { return int(states_.size()) - 1; }
    int64_t Calls() const { return calls_; }

    void DrawRect(int x, int y, int cx, int cy, Color) override { Reach(x, y, cx, cy); }
    void DrawEllipse(int x, int y, int cx, int cy, Color) override { Reach(x, y, cx, cy); }
    void DrawText(int x, int y, const char16_t* text, int n, Font font, Color,
                  const int* dx) override {
        FUZZ_CHECK(n >= 0);
        FUZZ_CHECK(n == 0 || text);
        // Every unit and advance is read, as the printer's surface reads them.
        int64_t sum = 0;
        for (int i = 0; i < n; ++i) sum += text[i] + (dx ? dx[i] : 0);
        checksum_ += sum;
        Reach(x, y, 1, font.height);
    }
    void DrawGlyphs(int x, int y, const GlyphRun& run, Color) override {
        FUZZ_CHECK(run.count >= 0);
        FUZZ_CHECK(run.count == 0 || (run.glyphs && run.xs && run.ys));
        FUZZ_CHECK(run.text_length == 0 || (run.text && run.clusters));
        // Every glyph, place and unit of text is read, as the printer's surface reads them.
        int64_t sum = 0;
        for (int k = 0; k < run.count; ++k) sum += int64_t(run.glyphs[k]) + run.xs[k] + run.ys[k];
        for (int i = 0; i < run.text_length; ++i) sum += run.text[i];
        checksum_ += sum;
        Reach(x, y - run.height, std::max(run.advance, 1), run.height);
    }
    void DrawImage(int x, int y, const Image& image, Color) override {
        Touch(image);
        Reach(x, y, image.GetWidth(), image.GetHeight());
    }
    void DrawImage(int x, int y, int cx, int cy, const Image& image) override {
        Touch(image);
        Reach(x, y, cx, cy);
    }
    void DrawDrawing(int x, int y, int cx, int cy, const Drawing& drawing) override {
        PlayDrawing(*this, Rect::FromSize(x, y, cx, cy), drawing);
    }
    void Clipoff(int x, int y, int cx, int cy) override {
        const State& s = states_.back();
        Rect r = Absolute(x, y, cx, cy);
        states_.push_back({{r.left, r.top}, s.clip.Intersect(r)});
    }
    void Offset(int x, int y) override {
        const State& s = states_.back();
        states_.push_back(
            {{int(Clamp(int64_t(s.offset.x) + x)), int(Clamp(int64_t(s.offset.y) + y))}, s.clip});
    }
    void End() override {
        FUZZ_CHECK(Depth() > 0);
        states_.pop_back();
    }
    bool IsPainting(int x, int y, int cx, int cy) const override {
        return states_.back().clip.Intersects(Absolute(x, y, cx, cy));
    }
    int GetPixelsPerInch() const override { return 600; }

    using Draw::DrawText;

private:
    struct State {
        Point offset;
        Rect clip; // in sheet coordinates
    };

    Rect Absolute(int x, int y, int cx, int cy) const {
        const Point o = states_.back().offset;
        const int64_t left = Clamp(int64_t(o.x) + x), top = Clamp(int64_t(o.y) + y);
        return {int(left), int(top), int(Clamp(left + cx)), int(Clamp(top + cy))};
    }
    void Reach(int x, int y, int cx, int cy) {
        if (IsPainting(x, y, std::max(cx, 1), std::max(cy, 1))) ++calls_;
    }
    void Touch(const Image& image) {
        if (image.IsEmpty()) return;
        FUZZ_CHECK(image.GetLength() == size_t(image.GetWidth()) * size_t(image.GetHeight()));
        checksum_ += image.Pixels()[0].a + image.Pixels()[image.GetLength() - 1].a;
    }

    std::vector<State> states_;
    int64_t calls_ = 0;
    int64_t checksum_ = 0;
};

// The page flow's painting routed to the sheet being printed, as the print job routes it: the
// page being printed reaches the sheet, every other page of the flow nothing. Pages past the
// flow's last one are never printed, so painting may ask for one but must draw nothing on it.
class SheetPages : public PageDraw {
public:
    SheetPages(SheetDraw& sheet, int last) : sheet_(sheet), last_(last) {}
    Draw& InfoDraw() override { return sheet_; }
    Draw& Page(int n) override {
        FUZZ_CHECK(n >= 0);
        if (n > last_) return beyond_;
        return n == page_ ? static_cast<Draw&>(sheet_) : nil_;
    }
    void SetPage(int n) { page_ = n; }
    // Whatever reached a page past the last one, and the states left open there.
    int64_t LostCalls() const { return beyond_.Calls(); }
    int BeyondDepth() const { return beyond_.Depth(); }

private:
    SheetDraw& sheet_;
    SheetDraw beyond_;
    NilDraw nil_;
    int last_ = 0;
    int page_ = 0;
};

} // namespace

void FuzzQtfPrint(std::string_view data) {
    std::optional<QtfError> error;
    RichText doc = ReadQtfDocument(data, error);
    FUZZ_CHECK(!error || error->offset <= data.size());

    // The flow ends on one of its pages. (Its y may lie above the page rectangle's top: the
    // space before and after a paragraph may be negative.)
    const PagePos end = GetHeight(doc, kPrintPage);
    FUZZ_CHECK(end.page >= 0);
    const int last = end.page;

    std::vector<int> pages;
    for (int r = 0; r <= last && r < kLeadingPages; ++r) pages.push_back(r);
    for (int r = std::max(kLeadingPages, last - kTrailingPages + 1); r <= last; ++r)
        pages.push_back(r);

    SheetDraw sheet;
    SheetPages page_draw(sheet, last);
    const std::u16string footer = Utf8ToWide(doc.footer);
    for (int r : pages) {
        sheet.Offset(kPageOffset.x, kPageOffset.y);
        page_draw.SetPage(r);
        Paint(doc, page_draw, kPrintPage, PrintPageContext(doc, r));
        sheet.End();
        FUZZ_CHECK(sheet.Depth() == 0);
        FUZZ_CHECK(page_draw.LostCalls() == 0 && page_draw.BeyondDepth() == 0);
        // The footer's line where the print job puts it (the job formats the page numbers
        // into it first).
        if (!footer.empty() && last != 0) {
            Font font(Font::SANSSERIF, 90);
            font.Italic();
            const int width = GetTextSize(footer, font).cx;
            sheet.DrawText(kPageOffset.x + kPrintPage.Width() - width,
                           kPageOffset.y + kPrintPage.Height() + 100, footer, font, Color(0, 0, 0));
        }
    }
    // Painting filled the layout caches; the flow still ends where it did.
    FUZZ_CHECK(GetHeight(doc, kPrintPage) == end);
}
