#include "viewer/PrintNavigation.h"

#include "richtext/layout/PageFlow.h"
#include "richtext/model/Utf8.h"
#include "topics/TopicStore.h"
#include "viewer/PrintJob.h"
#include "viewer/RichTextAccessible.h"

#include <QPageLayout>
#include <QPrinter>

#include <algorithm>
#include <map>
#include <set>

namespace {

// Outline entries and titles are cut to this many characters.
constexpr size_t kMaxHeadingChars = 200;

// The headings the view's H key goes to.
bool IsHeading(const RichText& text, const RichParagraph& para) {
    const RichStyle* style = text.GetStyles().Find(para.format.style_id);
    return HeadingLevel(style ? style->name : std::string(), !para.format.label.empty()) > 0;
}

// The paragraph's text with runs of white space as one space, without objects and fields.
std::string ParagraphText(const RichParagraph& para) {
    std::u16string out;
    bool space = false;
    for (const RichRun& run : para.runs) {
        if (!run.IsText()) continue;
        for (char16_t c : run.text) {
            if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0xA0) {
                space = !out.empty();
                continue;
            }
            if (out.size() >= kMaxHeadingChars) break;
            if (space) out += u' ';
            space = false;
            out += c;
        }
    }
    return WideToUtf8(out);
}

// The keep-with-next values the flow gives paragraph part i (its placement depends on them): the
// next paragraph's space before and the height of the lines it needs at the foot of the page,
// its first line with its second when the first may not stay alone.
void NextValues(const RichText& text, int i, const RichPageContext& ctx, int& before,
                int& first_height) {
    before = first_height = 0;
    const RichTxt::ParaCache& p = EnsureLayout(text, i, ctx);
    if (!p.cached_keep_next || i + 1 >= text.GetPartCount() || !text.IsPara(i + 1)) return;
    const RichTxt::ParaCache& next = EnsureLayout(text, i + 1, ctx);
    const auto& h = next.line_heights;
    int64_t start = h.empty() ? 0 : h.front();
    if (h.size() >= 2 && !next.cached_allow_orphans) start += h[1];
    before = next.cached_before;
    first_height = int(std::min<int64_t>(start, INT_MAX));
}

// A link range [begin, end) of positions, relative to the part list it was found in.
struct LinkRange {
    int begin = 0, end = 0;
    std::string target;
    std::u16string chars; // one per position: the text, objects and fields as 0x7F
};

// The document's links inside [first, first + length), relative to first.
std::vector<LinkRange> LinksWithin(const std::vector<RichLink>& links, int first, int length) {
    std::vector<LinkRange> out;
    for (const RichLink& link : links)
        if (link.range.begin >= first && link.range.end <= first + length)
            out.push_back(
                {link.range.begin - first, link.range.end - first, link.target, link.text});
    return out;
}

// The pieces of a link in a table, one per line, from the carets of its characters.
void TableLinkAreas(const RichTable& table, const RichPageContext& ctx, const LinkRange& range,
                    int& queries, std::vector<PrintedLink>& out) {
    auto caret = [&](int pos) {
        ++queries;
        return GetTableCaret(table, pos, ctx);
    };
    RichCaret first = caret(range.begin);
    RichCaret last = caret(range.end - 1);
    if (first.page == last.page && first.top == last.top) {
        out.push_back(
            {first.page, {first.left, first.top, last.right, first.bottom}, range.target});
        return;
    }
    PrintedLink piece{first.page, {first.left, first.top, first.right, first.bottom}, range.target};
    for (int pos = range.begin + 1; pos < range.end; ++pos) {
        if (queries >= kMaxTableLinkQueries) break;
        RichCaret c = pos == range.end - 1 ? last : caret(pos);
        if (c.page == piece.page && c.top == piece.rect.top) {
            // As in a paragraph: a wrapped line's break space is no part of the area.
            if (range.chars[size_t(pos - range.begin)] != u' ')
                piece.rect.right = std::max(piece.rect.right, c.right);
        } else {
            out.push_back(piece);
            piece = {c.page, {c.left, c.top, c.right, c.bottom}, range.target};
        }
    }
    out.push_back(piece);
}

// The link pieces and the place of the first line of a top-level paragraph.
void ParagraphAreas(const RichParagraph& para, const Rect& page, PagePos pos, int before,
                    int first_height, std::vector<PrintedLink>& links, PagePos& first_line) {
    const RichParaLayout l = PlaceParagraph(para, page, pos, before, first_height);
    RichLineWalk walk(l, page, pos);
    bool first = true;
    while (walk.Next()) {
        if (first) first_line = walk.top;
        first = false;
        const RichLine& line = walk.Line();
        int x = page.left + line.x_offset;
        const int x0 = x;
        // A line with right-to-left text stands in its visual order: each character at its place.
        const unicode::BidiLine* bidi =
            l.bidi_lines.empty() ? nullptr : &l.bidi_lines[size_t(walk.index)];
        const std::string* open = nullptr;
        PrintedLink piece;
        auto close = [&] {
            if (open && piece.rect.right > piece.rect.left) links.push_back(piece);
            open = nullptr;
        };
        for (int k = line.first_char; k < line.first_char + line.char_count; ++k) {
            const RichRunFormat* f = l.char_formats[size_t(k)];
            const std::string* target = f && !f->link_target.empty() ? &f->link_target : nullptr;
            const int w = l.char_widths[size_t(k)];
            const int left = bidi ? x0 + bidi->UnitLeft(k) : x;
            const int right = bidi ? x0 + bidi->UnitRight(k) : x + w;
            if (target && open && *target == *open) {
                // Spaces count only between words: a wrapped line's break space is no part of
                // the area.
                if (l.chars[size_t(k)] != u' ') {
                    piece.rect.left = std::min(piece.rect.left, left);
                    piece.rect.right = std::max(piece.rect.right, right);
                }
            } else {
                close();
                if (target) {
                    open = target;
                    piece = {walk.top.page, {left, walk.top.y, right, walk.Bottom()}, *target};
                }
            }
            x += w;
        }
        close();
    }
}

// Levels by character height among the headings found: the largest 1.
void AssignLevels(std::vector<PrintedHeading>& headings, const std::vector<int>& heights) {
    std::set<int, std::greater<int>> distinct(heights.begin(), heights.end());
    for (size_t i = 0; i < headings.size(); ++i)
        headings[i].level = 1 + int(std::distance(distinct.begin(), distinct.find(heights[i])));
}

std::string LowerScheme(const std::string& link) {
    size_t colon = link.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    std::string scheme = link.substr(0, colon);
    for (size_t i = 0; i < scheme.size(); ++i) {
        char c = scheme[i];
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && !(i > 0 && other)) return {};
        if (c >= 'A' && c <= 'Z') scheme[i] = char(c - 'A' + 'a');
    }
    return scheme;
}

// The address as a PDF reader hands it on: bytes outside printable ASCII, and spaces,
// percent-encoded.
std::string UriBytes(const std::string& link) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : link) {
        if (c <= 0x20 || c >= 0x7F) {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

} // namespace

bool IsWebLink(const std::string& link) {
    const std::string scheme = LowerScheme(link);
    return !scheme.empty() && scheme != "topic";
}

PrintedNavigation FindPrintedNavigation(const RichText& text, const Rect& page) {
    PrintedNavigation found;
    found.labels = GatherValuePositions(text, page, RichValueKind::Label);
    RichPageContext ctx;
    ctx.styles = &text.GetStyles();
    ctx.page = page;
    ctx.pos = {0, page.top};
    std::vector<int> heights;
    int queries = 0;
    const std::vector<RichLink> links = GatherLinks(text);
    int part_pos = 0;
    for (int i = 0; i < text.GetPartCount(); ++i) {
        const PagePos next = GetNextPagePos(text, i, ctx);
        const int part_length = text.GetPartLength(i);
        if (text.IsTable(i)) {
            for (const LinkRange& r : LinksWithin(links, part_pos, part_length)) {
                if (queries >= kMaxTableLinkQueries) break;
                TableLinkAreas(text.GetTable(i), ctx, r, queries, found.links);
            }
        } else {
            const RichParagraph para = text.GetPara(i);
            const bool heading = IsHeading(text, para);
            bool has_link = false;
            for (const RichRun& run : para.runs) has_link |= !run.format.link_target.empty();
            if (heading || has_link) {
                int before = 0, first_height = 0;
                NextValues(text, i, ctx, before, first_height);
                PagePos first_line = ctx.pos;
                ParagraphAreas(para, page, ctx.pos, before, first_height, found.links, first_line);
                std::string title = heading ? ParagraphText(para) : std::string();
                if (!title.empty()) {
                    found.headings.push_back({first_line.page, first_line.y, 1, std::move(title)});
                    heights.push_back(para.format.run_format.font.height);
                }
            }
        }
        ctx.pos = next;
        part_pos += part_length + 1;
    }
    AssignLevels(found.headings, heights);
    return found;
}

std::string FirstHeadingText(const RichText& text) {
    for (int i = 0; i < text.GetPartCount(); ++i) {
        if (!text.IsPara(i)) continue;
        const RichParagraph para = text.GetPara(i);
        if (!IsHeading(text, para)) continue;
        std::string title = ParagraphText(para);
        if (!title.empty()) return title;
    }
    return {};
}

PdfNavigation MakePdfNavigation(const PrintedNavigation& found, const Rect& page,
                                const std::vector<int>& pages, const QPrinter& printer) {
    PdfNavigation nav;
    // Sheets showing each page; the first one is where links to the page lead.
    std::map<int, std::vector<int>> sheets_of;
    for (size_t s = 0; s < pages.size(); ++s) sheets_of[pages[s]].push_back(int(s));
    auto first_sheet = [&](int p) {
        auto it = sheets_of.find(p);
        return it == sheets_of.end() ? -1 : it->second.front();
    };

    const Point offset = PrintCentringOffset({printer.widthMM(), printer.heightMM()}, page);
    const QPageLayout layout = printer.pageLayout();
    const QRectF paint = layout.paintRect(QPageLayout::Point);
    const double sheet_height = layout.fullRect(QPageLayout::Point).height();
    const double scale = 72.0 / PrintDraw::kDotsPerInch;
    auto x_of = [&](int x) { return paint.left() + (double(x) + offset.x) * scale; };
    auto y_of = [&](int y) {
        return sheet_height - (paint.top() + (double(y) + offset.y) * scale);
    };

    std::map<std::u16string, PagePos> labels;
    for (const RichValuePos& v : found.labels) labels.emplace(v.data, v.page_pos);

    for (const PrintedLink& link : found.links) {
        auto sheets = sheets_of.find(link.page);
        if (sheets == sheets_of.end()) continue;
        PdfLink pdf;
        pdf.rect = {x_of(link.rect.left), y_of(link.rect.bottom), x_of(link.rect.right),
                    y_of(link.rect.top)};
        if (IsWebLink(link.target)) {
            pdf.uri = UriBytes(link.target);
        } else {
            const std::string label = link.target.front() == '#'
                                          ? link.target.substr(1)
                                          : ParseTopicAddress(link.target).label;
            auto place = labels.find(Utf8ToWide(label));
            if (label.empty() || place == labels.end()) continue;
            pdf.dest_sheet = first_sheet(place->second.page);
            pdf.dest_top = y_of(place->second.y);
            if (pdf.dest_sheet < 0) continue;
        }
        for (int s : sheets->second) {
            pdf.sheet = s;
            nav.links.push_back(pdf);
        }
    }
    for (const PrintedHeading& h : found.headings) {
        const int sheet = first_sheet(h.page);
        if (sheet < 0) continue;
        nav.outline.push_back({h.text, h.level, sheet, y_of(h.y)});
    }
    return nav;
}

std::function<int(const std::string& path, QPrinter& printer)>
PdfNavigationFinisher(const RichText& text, const Rect& page, const std::vector<int>& pages) {
    return [&text, page, pages](const std::string& path, QPrinter& printer) {
        const PdfNavigation nav =
            MakePdfNavigation(FindPrintedNavigation(text, page), page, pages, printer);
        return AddPdfNavigation(path, nav);
    };
}
