// md4c walks the Markdown and calls back per block, span and piece of text; the converter keeps
// a stack of the blocks it is in and writes each paragraph as one QTF block "[sN;codes text&]",
// spans as nested format blocks, tables in the grid form "{{1:1 cell:: cell}}".
//
// Every ASCII punctuation character of the text is escaped with a backquote, so no text can
// start a QTF sequence; links and labels escape their terminator the same way.
#include "app/qtf/Markdown.h"

#include "app/qtf/Output.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>

#include <md4c.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace {

// Pictures are read from files of at most this size, and kept at 96 pixels per inch.
constexpr std::uintmax_t kMaxImageBytes = 32u << 20;
constexpr int kDotsPerPixelNum = 600, kDotsPerPixelDen = 96;
// Reports quote at most this many bytes of what they are about.
constexpr size_t kQuoteBytes = 40;
// Lists and quotes nest by this much each, in dots.
constexpr int kIndent = 300;
// Lists nested deeper than QTF's numbering levels are numbered at the deepest level.
constexpr int kMaxNumberLevels = 8;

enum Style { kHeading1 = 1, kBody = 7, kCode = 8, kList = 9, kQuote = 10, kCell = 11 };

const char kStyles[] = "[ $$0,0#00000000000000000000000000000000:Default]\n"
                       "[*+167;b160;a80;K $$1,7#6D64B0A1000000000000000000000001:Heading 1]\n"
                       "[*+134;b200;a60;K $$2,7#6D64B0A1000000000000000000000002:Heading 2]\n"
                       "[*+117;b160;a50;K $$3,7#6D64B0A1000000000000000000000003:Heading 3]\n"
                       "[*+100;b140;a40;K $$4,7#6D64B0A1000000000000000000000004:Heading 4]\n"
                       "[*/+92;b120;a40;K $$5,7#6D64B0A1000000000000000000000005:Heading 5]\n"
                       "[*/+84;b120;a40;K $$6,7#6D64B0A1000000000000000000000006:Heading 6]\n"
                       "[+84;a80; $$7,7#6D64B0A1000000000000000000000007:Body]\n"
                       "[C+75;a0; $$8,8#6D64B0A1000000000000000000000008:Code]\n"
                       "[+84;a40; $$9,9#6D64B0A1000000000000000000000009:List]\n"
                       "[+84;a80;@(80) $$10,10#6D64B0A100000000000000000000000A:Quote]\n"
                       "[+84;a0; $$11,11#6D64B0A100000000000000000000000B:Cell]\n";

bool IsSafe(unsigned char c) {
    return c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= '0' && c <= '9') || c == ' ' ||
           std::string_view(".,;!?%()/<>#").find(char(c)) != std::string_view::npos;
}

// Text as QTF plain text: punctuation escaped, control bytes dropped.
std::string EscapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c < 32) continue;
        if (!IsSafe(c)) out += '`';
        out += char(c);
    }
    return out;
}

// An argument read "up to" `end`: only the terminator and the backquote need escaping.
std::string EscapeArgument(std::string_view text, char end) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 32) continue;
        if (c == '`' || c == end) out += '`';
        out += char(c);
    }
    return out;
}

// The payload bytes as QTF writes them after "@@": groups of seven behind a lead byte holding
// their high bits, every byte 0x80 or above.
std::string EncodePayload(const QByteArray& data) {
    std::string out;
    out.reserve(size_t(data.size()) * 8 / 7 + 8);
    for (qsizetype i = 0; i < data.size(); i += 7) {
        const qsizetype n = std::min<qsizetype>(7, data.size() - i);
        unsigned lead = 0x80;
        for (qsizetype k = 0; k < n; ++k)
            if (uint8_t(data[i + k]) & 0x80) lead |= 1u << k;
        out += char(lead);
        for (qsizetype k = 0; k < n; ++k) out += char(0x80 | (uint8_t(data[i + k]) & 0x7F));
    }
    return out;
}

std::string Attribute(const MD_ATTRIBUTE& a);

std::string Quote(std::string_view s) {
    std::string q(s.substr(0, kQuoteBytes));
    for (char& c : q)
        if (c == '\n' || c == '\t' || c == '\r') c = ' ';
    return "\"" + q + (s.size() > kQuoteBytes ? "...\"" : "\"");
}

void AppendUtf8(std::string& out, uint32_t c) {
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// An entity as its character; false for a named one not in the table.
bool DecodeEntity(std::string_view e, std::string& out) {
    if (e.size() < 3 || e.front() != '&' || e.back() != ';') return false;
    std::string_view body = e.substr(1, e.size() - 2);
    if (body[0] == '#') {
        uint32_t c = 0;
        bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
        for (char d : body.substr(hex ? 2 : 1)) {
            int v = d >= '0' && d <= '9'          ? d - '0'
                    : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                    : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                  : -1;
            if (v < 0) return false;
            c = std::min<uint32_t>(c * (hex ? 16 : 10) + uint32_t(v), 0x110000);
        }
        AppendUtf8(out, c);
        return true;
    }
    static const std::map<std::string_view, uint32_t> named = {
        {"amp", '&'},      {"lt", '<'},        {"gt", '>'},       {"quot", '"'},
        {"apos", '\''},    {"nbsp", 0xA0},     {"copy", 0xA9},    {"reg", 0xAE},
        {"trade", 0x2122}, {"hellip", 0x2026}, {"mdash", 0x2014}, {"ndash", 0x2013},
        {"laquo", 0xAB},   {"raquo", 0xBB},    {"euro", 0x20AC},  {"times", 0xD7},
        {"ldquo", 0x201C}, {"rdquo", 0x201D},  {"lsquo", 0x2018}, {"rsquo", 0x2019},
        {"deg", 0xB0},     {"middot", 0xB7},   {"sect", 0xA7},    {"para", 0xB6},
    };
    auto it = named.find(body);
    if (it == named.end()) return false;
    AppendUtf8(out, it->second);
    return true;
}

std::string Attribute(const MD_ATTRIBUTE& a) {
    std::string out;
    if (!a.text) return out;
    for (int i = 0; a.substr_offsets[i] < a.size; ++i) {
        std::string_view piece(a.text + a.substr_offsets[i],
                               a.substr_offsets[i + 1] - a.substr_offsets[i]);
        if (a.substr_types[i] == MD_TEXT_ENTITY) {
            if (!DecodeEntity(piece, out)) out += piece;
        } else if (a.substr_types[i] == MD_TEXT_NULLCHAR) {
            AppendUtf8(out, 0xFFFD);
        } else {
            out += piece;
        }
    }
    return out;
}

class Converter {
public:
    Converter(const std::string& folder, const std::vector<std::string>& topics)
        : folder_(folder), topics_(topics.begin(), topics.end()) {}

    MarkdownResult Run(const std::string& markdown) {
        MD_PARSER parser = {};
        parser.flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH;
        parser.enter_block = [](MD_BLOCKTYPE t, void* d, void* self) {
            return static_cast<Converter*>(self)->EnterBlock(t, d);
        };
        parser.leave_block = [](MD_BLOCKTYPE t, void* d, void* self) {
            return static_cast<Converter*>(self)->LeaveBlock(t, d);
        };
        parser.enter_span = [](MD_SPANTYPE t, void* d, void* self) {
            return static_cast<Converter*>(self)->EnterSpan(t, d);
        };
        parser.leave_span = [](MD_SPANTYPE t, void* d, void* self) {
            return static_cast<Converter*>(self)->LeaveSpan(t, d);
        };
        parser.text = [](MD_TEXTTYPE t, const MD_CHAR* s, MD_SIZE n, void* self) {
            return static_cast<Converter*>(self)->Text(t, std::string_view(s, n));
        };
        out_ = kStyles;
        out_ += "[{_} \n";
        if (md_parse(markdown.data(), MD_SIZE(markdown.size()), &parser, this) != 0)
            result_.reports.push_back("the Markdown could not be read to its end");
        CloseParagraph();
        out_ += "]\n";
        result_.qtf = std::move(out_);
        return std::move(result_);
    }

private:
    struct List {
        bool ordered = false;
        int items = 0;
    };

    void Report(std::string what) { result_.reports.push_back(std::move(what)); }

    int Margin() const {
        return kIndent * quotes_ + (lists_.empty() ? 0 : 180 + kIndent * int(lists_.size() - 1));
    }

    // Opens a paragraph of `style` with the codes of where it stands.
    void OpenParagraph(int style, const std::string& codes = {}) {
        CloseParagraph();
        para_style_ = style;
        para_codes_ = codes;
        para_ = "[s" + std::to_string(style) + ";";
        const int margin = Margin() + (style == kCode ? kIndent : 0);
        if (margin > 0 && style != kCell) para_ += "l" + std::to_string(margin) + ";";
        para_ += codes + " ";
        open_ = true;
    }
    // A paragraph of body text where one is needed (text in a tight list item, say).
    void EnsureParagraph() {
        if (open_) return;
        if (in_cell_) {
            OpenParagraph(kCell, cell_codes_);
        } else if (!lists_.empty()) {
            OpenParagraph(kList, ItemCodes());
        } else {
            OpenParagraph(quotes_ > 0 ? kQuote : kBody);
        }
    }
    void CloseParagraph() {
        if (!open_) return;
        // Spans a paragraph ends inside of (a hard break) are closed with it.
        para_ += std::string(span_codes_.size(), ']');
        span_codes_.clear();
        out_ += para_;
        out_ += in_cell_ ? "]" : "&]\n";
        open_ = false;
        para_.clear();
        if (in_cell_) cell_has_paragraph_ = true;
    }
    // The codes of a list item's first paragraph (its bullet or number), then of the rest.
    std::string ItemCodes() {
        if (lists_.empty()) return {};
        List& list = lists_.back();
        if (!item_fresh_) return "i150;";
        item_fresh_ = false;
        if (!list.ordered) return "i150;O0;";
        std::string levels(size_t(std::min<int>(int(lists_.size()), kMaxNumberLevels) - 1), '-');
        return "i150;N" + levels + "1" + (list.items == 1 ? "!" : "") + "m.;";
    }

    int EnterBlock(MD_BLOCKTYPE type, void* detail) {
        switch (type) {
        case MD_BLOCK_DOC:
            break;
        case MD_BLOCK_QUOTE:
            CloseParagraph();
            ++quotes_;
            break;
        case MD_BLOCK_UL:
        case MD_BLOCK_OL: {
            CloseParagraph();
            List list;
            list.ordered = type == MD_BLOCK_OL;
            if (list.ordered) {
                auto* d = static_cast<MD_BLOCK_OL_DETAIL*>(detail);
                if (d->start != 1)
                    Report("an ordered list starting at " + std::to_string(d->start) +
                           " is numbered from 1");
            }
            lists_.push_back(list);
            break;
        }
        case MD_BLOCK_LI:
            CloseParagraph();
            if (!lists_.empty()) ++lists_.back().items;
            item_fresh_ = true;
            break;
        case MD_BLOCK_HR:
            CloseParagraph();
            Report("a thematic break (horizontal rule) is not kept");
            break;
        case MD_BLOCK_H: {
            auto* d = static_cast<MD_BLOCK_H_DETAIL*>(detail);
            heading_level_ = int(std::clamp<unsigned>(d->level, 1, 6));
            heading_text_.clear();
            // The label is known only at the end of the heading: the paragraph is built apart.
            CloseParagraph();
            OpenParagraph(kHeading1 - 1 + heading_level_);
            heading_start_ = para_.size();
            break;
        }
        case MD_BLOCK_CODE:
            in_code_ = true;
            code_line_.clear();
            CloseParagraph();
            break;
        case MD_BLOCK_HTML:
            CloseParagraph();
            in_html_block_ = true;
            html_block_.clear();
            break;
        case MD_BLOCK_P:
            if (in_cell_) break;
            if (!lists_.empty())
                OpenParagraph(kList, ItemCodes());
            else
                OpenParagraph(quotes_ > 0 ? kQuote : kBody);
            break;
        case MD_BLOCK_TABLE: {
            CloseParagraph();
            auto* d = static_cast<MD_BLOCK_TABLE_DETAIL*>(detail);
            out_ += "{{";
            for (unsigned c = 0; c < std::max(1u, d->col_count); ++c) out_ += c ? ":1" : "1";
            out_ += "h1A80;a/30 ";
            first_cell_ = true;
            break;
        }
        case MD_BLOCK_THEAD:
        case MD_BLOCK_TBODY:
        case MD_BLOCK_TR:
            break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD: {
            if (!first_cell_) out_ += ":: ";
            first_cell_ = false;
            in_cell_ = true;
            cell_has_paragraph_ = false;
            auto* d = static_cast<MD_BLOCK_TD_DETAIL*>(detail);
            cell_codes_ = d->align == MD_ALIGN_CENTER ? "=" : d->align == MD_ALIGN_RIGHT ? ">" : "";
            if (type == MD_BLOCK_TH) cell_codes_ += "*";
            break;
        }
        }
        return 0;
    }

    int LeaveBlock(MD_BLOCKTYPE type, void*) {
        switch (type) {
        case MD_BLOCK_QUOTE:
            CloseParagraph();
            --quotes_;
            break;
        case MD_BLOCK_UL:
        case MD_BLOCK_OL:
            CloseParagraph();
            if (!lists_.empty()) lists_.pop_back();
            break;
        case MD_BLOCK_LI:
            CloseParagraph();
            break;
        case MD_BLOCK_H: {
            std::string anchor = HeadingAnchor(heading_text_);
            int& seen = anchors_[anchor];
            if (seen > 0) anchor += "-" + std::to_string(seen);
            ++seen;
            // The label goes with the codes, before the blank that ends them.
            if (open_ && heading_start_ > 0 && heading_start_ <= para_.size())
                para_.insert(heading_start_ - 1, ":" + EscapeArgument(anchor, ':') + ":");
            CloseParagraph();
            heading_level_ = 0;
            break;
        }
        case MD_BLOCK_CODE:
            // md4c ends every line with a line feed; a last line without one is kept too.
            if (!code_line_.empty()) FlushCodeLine();
            in_code_ = false;
            break;
        case MD_BLOCK_HTML:
            in_html_block_ = false;
            Report("raw HTML is kept as text: " + Quote(html_block_));
            break;
        case MD_BLOCK_P:
            if (!in_cell_) CloseParagraph();
            break;
        case MD_BLOCK_TABLE:
            out_ += "}}&\n";
            break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD:
            // Every cell has a paragraph, an empty one included.
            if (!open_ && !cell_has_paragraph_) OpenParagraph(kCell, cell_codes_);
            CloseParagraph();
            in_cell_ = false;
            break;
        default:
            break;
        }
        return 0;
    }

    void FlushCodeLine() {
        OpenParagraph(kCode);
        std::string line;
        for (char c : code_line_) line += c == '\t' ? std::string("-|") : EscapeText({&c, 1});
        para_ += line;
        CloseParagraph();
        code_line_.clear();
    }

    void OpenSpan(const std::string& codes) {
        EnsureParagraph();
        para_ += "[" + codes + " ";
        span_codes_.push_back(codes);
    }
    void CloseSpan() {
        if (span_codes_.empty()) return;
        para_ += "]";
        span_codes_.pop_back();
    }

    std::string LinkTarget(const std::string& href) {
        // "NAME.md" or "NAME.md#anchor" of a file converted with this one: its topic.
        std::string path = href, anchor;
        size_t hash = href.find('#');
        if (hash != std::string::npos) {
            path = href.substr(0, hash);
            anchor = href.substr(hash);
        }
        if (path.empty()) return anchor.empty() ? href : "#" + anchor.substr(1);
        if (path.size() > 3 && path.compare(path.size() - 3, 3, ".md") == 0 &&
            path.find(':') == std::string::npos) {
            std::string name = std::filesystem::path(path).stem().string();
            if (topics_.count(name)) return "topic://" + name + anchor;
        }
        return href;
    }

    int EnterSpan(MD_SPANTYPE type, void* detail) {
        if (image_depth_ > 0) {
            if (type == MD_SPAN_IMG) ++image_depth_;
            return 0;
        }
        switch (type) {
        case MD_SPAN_EM:
            OpenSpan("/");
            break;
        case MD_SPAN_STRONG:
            OpenSpan("*");
            break;
        case MD_SPAN_DEL:
            OpenSpan("-");
            break;
        case MD_SPAN_CODE:
            OpenSpan("C");
            break;
        case MD_SPAN_A: {
            auto* d = static_cast<MD_SPAN_A_DETAIL*>(detail);
            std::string href = Attribute(d->href);
            if (d->title.text && d->title.size > 0)
                Report("the title of the link to " + Quote(href) + " is not kept");
            OpenSpan("^" + EscapeArgument(LinkTarget(href), '^') + "^");
            break;
        }
        case MD_SPAN_IMG: {
            auto* d = static_cast<MD_SPAN_IMG_DETAIL*>(detail);
            image_src_ = Attribute(d->src);
            if (d->title.text && d->title.size > 0)
                Report("the title of the image " + Quote(image_src_) + " is not kept");
            image_alt_.clear();
            image_depth_ = 1;
            break;
        }
        default:
            Report("a span md4c reports but QTF does not express is kept as plain text");
            OpenSpan("");
            break;
        }
        return 0;
    }

    int LeaveSpan(MD_SPANTYPE type, void*) {
        if (image_depth_ > 0) {
            if (type == MD_SPAN_IMG && --image_depth_ == 0) Image();
            return 0;
        }
        CloseSpan();
        return 0;
    }

    // The image as a picture object, or its alternative text when it cannot be one.
    void Image() {
        EnsureParagraph();
        std::string why;
        QByteArray png;
        QImage image;
        namespace fs = std::filesystem;
        const bool remote = image_src_.find("://") != std::string::npos;
        fs::path path = fs::path(folder_) / image_src_;
        std::error_code ec;
        if (remote) {
            why = "it is not a local file";
        } else if (!fs::is_regular_file(path, ec)) {
            why = "no such file";
        } else if (fs::file_size(path, ec) > kMaxImageBytes) {
            why = "larger than 32 MiB";
        } else {
            std::ifstream in(path, std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
            QByteArray data(bytes.data(), qsizetype(bytes.size()));
            const bool is_png = data.startsWith("\x89PNG\r\n\x1A\n");
            const bool is_jpeg = data.startsWith("\xFF\xD8\xFF");
            if (!is_png && !is_jpeg) {
                why = "not a PNG or JPEG file";
            } else if (!image.loadFromData(data, is_png ? "PNG" : "JPEG") || image.isNull()) {
                why = "it cannot be decoded";
            } else if (is_png) {
                png = data;
            } else {
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                if (!image.save(&buffer, "PNG")) why = "it cannot be made a PNG";
            }
        }
        if (!why.empty()) {
            Report("the image " + Quote(image_src_) + " is kept as its text: " + why);
            para_ += EscapeText(image_alt_);
            return;
        }
        if (!image_alt_.empty())
            Report("the alternative text of the image " + Quote(image_src_) + " is not kept");
        const int64_t w = int64_t(image.width()) * kDotsPerPixelNum / kDotsPerPixelDen;
        const int64_t h = int64_t(image.height()) * kDotsPerPixelNum / kDotsPerPixelDen;
        para_ += "@@PNG:" + std::to_string(std::max<int64_t>(w, 1)) + "&" +
                 std::to_string(std::max<int64_t>(h, 1)) + EncodePayload(png);
        // An empty format block ends the payload before text that starts with a byte of 128 or
        // above.
        para_ += "[ ]";
    }

    void AddText(std::string_view text) {
        if (heading_level_ > 0) heading_text_ += text;
        EnsureParagraph();
        para_ += EscapeText(text);
    }

    int Text(MD_TEXTTYPE type, std::string_view text) {
        if (in_html_block_) {
            html_block_ += text;
            // Kept as text, line by line.
            std::string line(text);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            if (!line.empty()) {
                OpenParagraph(quotes_ > 0 ? kQuote : kBody);
                para_ += EscapeText(line);
                CloseParagraph();
            }
            return 0;
        }
        if (image_depth_ > 0) {
            if (type == MD_TEXT_ENTITY) {
                if (!DecodeEntity(text, image_alt_)) image_alt_ += text;
            } else if (type != MD_TEXT_BR && type != MD_TEXT_SOFTBR) {
                image_alt_ += text;
            } else {
                image_alt_ += ' ';
            }
            return 0;
        }
        if (in_code_) {
            for (char c : text) {
                if (c == '\n')
                    FlushCodeLine();
                else
                    code_line_ += c;
            }
            return 0;
        }
        switch (type) {
        case MD_TEXT_NULLCHAR:
            AddText("\xEF\xBF\xBD");
            break;
        case MD_TEXT_BR: {
            if (heading_level_ > 0 || in_cell_) {
                Report("a hard line break in a heading or table cell is a space");
                AddText(" ");
                break;
            }
            Report("a hard line break starts a new paragraph");
            // The new paragraph has the codes of this one, without a bullet or number, and the
            // spans open at the break go on in it.
            const std::vector<std::string> spans = span_codes_;
            const int style = para_style_;
            const std::string codes = style == kList ? "i150;" : para_codes_;
            OpenParagraph(style, codes);
            for (const std::string& span : spans) OpenSpan(span);
            break;
        }
        case MD_TEXT_SOFTBR:
            AddText(" ");
            break;
        case MD_TEXT_ENTITY: {
            std::string decoded;
            if (DecodeEntity(text, decoded)) {
                AddText(decoded);
            } else {
                Report("the entity " + std::string(text) + " is kept as written");
                AddText(text);
            }
            break;
        }
        case MD_TEXT_HTML:
            Report("raw HTML is kept as text: " + Quote(text));
            AddText(text);
            break;
        default:
            AddText(text);
            break;
        }
        return 0;
    }

    std::string folder_;
    std::set<std::string> topics_;
    MarkdownResult result_;
    std::string out_;
    std::string para_;
    bool open_ = false;
    int para_style_ = kBody;
    std::string para_codes_;
    std::vector<std::string> span_codes_; // the codes of the spans open, outermost first
    int quotes_ = 0;
    std::vector<List> lists_;
    bool item_fresh_ = false;
    int heading_level_ = 0;
    size_t heading_start_ = 0;
    std::string heading_text_;
    std::map<std::string, int> anchors_;
    bool in_code_ = false;
    std::string code_line_;
    bool in_html_block_ = false;
    std::string html_block_;
    bool in_cell_ = false;
    bool cell_has_paragraph_ = false;
    bool first_cell_ = true;
    std::string cell_codes_;
    int image_depth_ = 0;
    std::string image_src_, image_alt_;
};

} // namespace

std::string HeadingAnchor(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c >= 'A' && c <= 'Z')
            out += char(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                 c >= 0x80)
            out += char(c);
        else if (c == ' ')
            out += '-';
    }
    return out;
}

MarkdownResult MarkdownToQtf(const std::string& markdown, const std::string& folder,
                             const std::vector<std::string>& topics) {
    return Converter(folder, topics).Run(markdown);
}

int FromMarkdownCommand(const std::vector<std::string>& files,
                        const std::optional<std::string>& output, bool strict,
                        const InputReader& read) {
    namespace fs = std::filesystem;
    auto fail = [](const std::string& message) {
        std::fprintf(stderr, "qtf: %s\n", message.c_str());
        return 1;
    };
    std::vector<std::optional<std::string>> outputs;
    if (auto error = PlanConversionOutputs("from-markdown", files, output, ".qtf", outputs))
        return fail(*error);
    std::vector<std::string> topics;
    for (const std::string& f : files)
        if (f != "-") topics.push_back(fs::path(f).stem().string());
    bool reported = false;
    for (size_t i = 0; i < files.size(); ++i) {
        std::string markdown;
        if (auto error = read(files[i], markdown)) return fail(*error);
        const std::string folder =
            files[i] == "-" ? std::string(".") : fs::path(files[i]).parent_path().string();
        MarkdownResult r = MarkdownToQtf(markdown, folder.empty() ? "." : folder, topics);
        for (const std::string& report : r.reports)
            std::fprintf(stderr, "qtf: %s: %s\n", files[i].c_str(), report.c_str());
        reported |= !r.reports.empty();
        if (auto error = WriteOutput(outputs[i], r.qtf)) return fail(*error);
    }
    return reported && strict ? 2 : 0;
}
