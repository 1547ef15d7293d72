// The page is written in one walk over the parts. Blocks that group paragraphs (lists, pre,
// blockquote) are opened when a paragraph of their kind comes and closed when one of another
// kind does; runs are written as a stack of inline elements, closed down to what the next run
// shares with the one before.
//
// Lengths: dots at 600 per inch become CSS pixels at 96 per inch (x 0.16), written with two
// decimals by hand, since the C locale may want a decimal comma.
#include "app/qtf/Html.h"

#include "app/qtf/Output.h"
#include "draw/Draw.h"
#include "richtext/layout/PageFlow.h"
#include "richtext/model/Utf8.h"
#include "richtext/qtf/Qtf.h"
#include "topics/TopicStore.h"
#include "viewer/PrintNavigation.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <unordered_map>
#include <variant>

namespace {

// Pictures are embedded at most this many pixels large (a payload may claim any size).
constexpr int64_t kMaxPicturePixels = int64_t(4096) * 4096;

std::string Px(int64_t dots) {
    // dots * 0.16 in hundredths: dots * 16.
    int64_t h = dots * 16;
    std::string sign = h < 0 ? "-" : "";
    if (h < 0) h = -h;
    std::string cents = std::to_string(h % 100);
    if (cents.size() < 2) cents.insert(0, "0");
    return sign + std::to_string(h / 100) + "." + cents + "px";
}

std::string Hex(Color c) {
    char s[8];
    std::snprintf(s, sizeof s, "#%02x%02x%02x", c.GetR(), c.GetG(), c.GetB());
    return s;
}

std::string Escape(std::string_view text, bool attribute = false) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += attribute ? "&quot;" : "\"";
            break;
        default:
            if (static_cast<unsigned char>(c) >= 32 || c == '\n') out += c;
        }
    }
    return out;
}

std::string Family(int face) {
    switch (face) {
    // The families the viewer's engine draws its faces with, then the generic ones.
    case Font::SERIF:
        return "'Liberation Serif',serif";
    case Font::MONOSPACE:
        return "'Liberation Mono',monospace";
    default:
        return "'Liberation Sans',sans-serif";
    }
}

// The language code of a packed language ("EN-US" -> "en-US"); empty for none.
std::string LanguageTag(uint32_t language) {
    if (language == 0) return {};
    char letters[4];
    const int shifts[4] = {15, 10, 5, 0};
    for (int i = 0; i < 4; ++i) {
        int v = int(language >> shifts[i] & 31);
        if (v < 1 || v > 26) return {};
        letters[i] = char('A' + v - 1);
    }
    return std::string{char(letters[0] - 'A' + 'a'), char(letters[1] - 'A' + 'a'), '-', letters[2],
                       letters[3]};
}

std::string FontCss(const RichRunFormat& f) {
    std::string css = "font-family:" + Family(f.font.face) + ";";
    css += "font-size:" + Px(f.font.height > 0 ? f.font.height : 100) + ";";
    css += std::string("font-weight:") + (f.font.IsBold() ? "bold" : "normal") + ";";
    css += std::string("font-style:") + (f.font.IsItalic() ? "italic" : "normal") + ";";
    if (!f.text_color.IsNull()) css += "color:" + Hex(f.text_color) + ";";
    if (!f.background.IsNull()) css += "background-color:" + Hex(f.background) + ";";
    return css;
}

std::string ParaCss(const RichParaFormat& f) {
    // Space before and after as padding: QTF adds the space after a paragraph and the space
    // before the next where CSS would collapse two margins into the larger.
    std::string css = "padding:" + Px(f.space_before) + " 0 " + Px(f.space_after) + " 0;" +
                      "margin:0 " + Px(f.right_margin) + " 0 " + Px(f.left_margin) + ";";
    if (f.first_indent != 0) css += "text-indent:" + Px(f.first_indent) + ";";
    switch (f.align) {
    case RichAlign::Right:
        css += "text-align:right;";
        break;
    case RichAlign::Center:
        css += "text-align:center;";
        break;
    case RichAlign::Justify:
        css += "text-align:justify;";
        break;
    default:
        break;
    }
    return css;
}

// The paragraph's CSS that differs from its style's.
std::string ParaOverride(const RichParaFormat& f, const RichParaFormat& style) {
    std::string css;
    if (f.space_before != style.space_before) css += "padding-top:" + Px(f.space_before) + ";";
    if (f.space_after != style.space_after) css += "padding-bottom:" + Px(f.space_after) + ";";
    if (f.left_margin != style.left_margin) css += "margin-left:" + Px(f.left_margin) + ";";
    if (f.right_margin != style.right_margin) css += "margin-right:" + Px(f.right_margin) + ";";
    if (f.first_indent != style.first_indent) css += "text-indent:" + Px(f.first_indent) + ";";
    if (f.align != style.align) {
        css += f.align == RichAlign::Right     ? "text-align:right;"
               : f.align == RichAlign::Center  ? "text-align:center;"
               : f.align == RichAlign::Justify ? "text-align:justify;"
                                               : "text-align:left;";
    }
    return css;
}

std::string Base64(const std::string& bytes) {
    return QByteArray(bytes.data(), qsizetype(bytes.size())).toBase64().toStdString();
}

enum class Kind { Plain, Heading, Code, Quote, Item };

class Writer {
public:
    Writer(const RichText& text, const HtmlSettings& settings) : text_(text), settings_(settings) {
        for (int i = 0; i < text.GetStyles().GetCount(); ++i)
            classes_[text.GetStyles().GetId(i)] = i;
        for (const RichValuePos& v :
             GatherValuePositions(text, {0, 0, 3968, INT_MAX}, RichValueKind::Label))
            labels_.insert(WideToUtf8(v.data));
    }

    HtmlPage Run() {
        std::string lang;
        for (int i = 0; i < text_.GetPartCount() && lang.empty(); ++i)
            if (text_.IsPara(i)) lang = LanguageTag(text_.GetPara(i).format.run_format.language);
        out_ = "<!DOCTYPE html>\n<html";
        if (!lang.empty()) out_ += " lang=\"" + lang + "\"";
        out_ += ">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                Escape(settings_.title.empty() ? std::string("Untitled") : settings_.title) +
                "</title>\n<style>\n" + StyleSheet() + "</style>\n</head>\n<body>\n";
        Parts(text_, true);
        out_ += "</body>\n</html>\n";
        return {std::move(out_), std::move(reports_)};
    }

private:
    std::string StyleSheet() const {
        std::string css =
            "body{margin:0;padding:8px;background:#ffffff;color:#000000;max-width:" + Px(3968) +
            "}\np,h1,h2,h3,h4,h5,h6,li,pre,blockquote{margin:0;padding:0}\n"
            "ul,ol{margin:0;padding:0;list-style-position:inside}\n"
            "blockquote{margin:0}\npre{white-space:pre-wrap}\n"
            "table{border-collapse:collapse}\ntd,th{text-align:left}\n"
            "a{color:#0000ff}\nimg{vertical-align:baseline}\n";
        const RichStyles& styles = text_.GetStyles();
        for (int i = 0; i < styles.GetCount(); ++i) {
            const RichStyle& s = styles[i];
            css += ".s" + std::to_string(i) + "{" + FontCss(s.format.run_format) +
                   ParaCss(s.format) + "}";
            if (!s.name.empty()) {
                // The style's name, for a reader of the source.
                std::string name;
                for (char c : s.name)
                    if (c != '*' && c != '/') name += c;
                css += " /* " + name + " */";
            }
            css += "\n";
        }
        return css;
    }

    const RichStyle& StyleOf(const RichParagraph& p) const {
        return text_.GetStyle(p.format.style_id);
    }

    Kind KindOf(const RichParagraph& p, int& level) const {
        const std::string& name = StyleOf(p).name;
        if (name.size() == 9 && name.compare(0, 8, "Heading ") == 0 && name[8] >= '1' &&
            name[8] <= '6') {
            level = name[8] - '0';
            return Kind::Heading;
        }
        if (p.format.bullet != RichBullet::None || HasNumbering(p.format.numbering))
            return Kind::Item;
        if (name == "Code") return Kind::Code;
        if (name == "Quote") return Kind::Quote;
        return Kind::Plain;
    }

    // Closes the grouping blocks down to `keep_lists` open lists.
    void CloseLists(size_t keep) {
        while (lists_.size() > keep) {
            out_ += "</li>\n</" + lists_.back().tag + ">\n";
            lists_.pop_back();
        }
    }
    void CloseGroups(Kind next) {
        if (next != Kind::Code && in_pre_) {
            out_ += "</code></pre>\n";
            in_pre_ = false;
        }
        if (next != Kind::Quote && in_quote_) {
            out_ += "</blockquote>\n";
            in_quote_ = false;
        }
    }

    void Parts(const RichTxt& txt, bool top) {
        const int n = txt.GetPartCount();
        for (int i = 0; i < n; ++i) {
            if (txt.IsTable(i)) {
                CloseGroups(Kind::Plain);
                CloseLists(0);
                Table(txt.GetTable(i));
                continue;
            }
            const RichParagraph p = txt.GetPara(i, text_.GetStyles());
            // The empty paragraph a QTF text ends with shows nothing.
            if (top && i == n - 1 && n > 1 && p.runs.empty()) continue;
            Paragraph(p);
        }
        CloseGroups(Kind::Plain);
        CloseLists(0);
    }

    std::string Attributes(const RichParagraph& p) const {
        auto it = classes_.find(p.format.style_id);
        std::string a = " class=\"s" + std::to_string(it == classes_.end() ? 0 : it->second) + "\"";
        if (!p.format.label.empty()) a += " id=\"" + Escape(p.format.label, true) + "\"";
        std::string css = ParaOverride(p.format, StyleOf(p).format);
        if (!css.empty()) a += " style=\"" + css + "\"";
        return a;
    }

    void Paragraph(const RichParagraph& p) {
        int level = 0;
        const Kind kind = KindOf(p, level);
        CloseGroups(kind);
        // A list item, or a paragraph within the item before it (as far in as its text).
        const int margin = p.format.left_margin;
        if (kind == Kind::Item) {
            const std::string tag = HasNumbering(p.format.numbering) ? "ol" : "ul";
            while (!lists_.empty() && lists_.back().margin > margin) CloseLists(lists_.size() - 1);
            if (!lists_.empty() && lists_.back().margin == margin &&
                (lists_.back().tag != tag || p.format.numbering.number_restart))
                CloseLists(lists_.size() - 1);
            if (!lists_.empty() && lists_.back().margin == margin) {
                out_ += "</li>\n";
            } else {
                out_ += "\n<" + tag + ">\n";
                lists_.push_back({tag, margin});
            }
            out_ += "<li" + Attributes(p) + ">";
            Runs(p, false);
            return;
        }
        if (!lists_.empty() && kind == Kind::Plain && margin >= lists_.back().margin &&
            StyleOf(p).name == "List") {
            out_ += "<p" + Attributes(p) + ">";
            Runs(p, false);
            out_ += "</p>";
            return;
        }
        CloseLists(0);
        switch (kind) {
        case Kind::Heading: {
            const std::string tag = "h" + std::to_string(level);
            out_ += "<" + tag + Attributes(p) + ">";
            Runs(p, false);
            out_ += "</" + tag + ">\n";
            break;
        }
        case Kind::Code:
            if (!in_pre_) {
                out_ += "<pre" + Attributes(p) + "><code>";
                in_pre_ = true;
            }
            Runs(p, false, true);
            out_ += "\n";
            break;
        case Kind::Quote:
            if (!in_quote_) {
                out_ += "<blockquote>\n";
                in_quote_ = true;
            }
            out_ += "<p" + Attributes(p) + ">";
            Runs(p, false);
            out_ += "</p>\n";
            break;
        default:
            out_ += "<p" + Attributes(p) + ">";
            Runs(p, false);
            out_ += "</p>\n";
            break;
        }
    }

    // The inline elements of a run, outermost first, relative to the paragraph's style.
    std::vector<std::string> Inline(const RichRunFormat& f, const RichRunFormat& base, bool header,
                                    bool pre, const std::string& href) const {
        std::vector<std::string> tags;
        if (!href.empty()) tags.push_back("a href=\"" + Escape(href, true) + "\"");
        if (f.font.IsBold() && !base.font.IsBold() && !header) tags.push_back("strong");
        if (f.font.IsItalic() && !base.font.IsItalic()) tags.push_back("em");
        if (f.font.IsStrikeout() && !base.font.IsStrikeout()) tags.push_back("del");
        if (f.font.IsUnderline() && !base.font.IsUnderline() && href.empty()) tags.push_back("u");
        if (f.font.face == Font::MONOSPACE && base.font.face != Font::MONOSPACE && !pre)
            tags.push_back("code");
        if (f.script == RichScript::Super) tags.push_back("sup");
        if (f.script == RichScript::Sub) tags.push_back("sub");
        std::string css;
        if (f.text_color != base.text_color && !f.text_color.IsNull())
            css += "color:" + Hex(f.text_color) + ";";
        if (f.background != base.background && !f.background.IsNull())
            css += "background-color:" + Hex(f.background) + ";";
        if (f.font.height != base.font.height && f.font.height > 0)
            css += "font-size:" + Px(f.font.height) + ";";
        if (f.font.face != base.font.face && f.font.face != Font::MONOSPACE)
            css += "font-family:" + Family(f.font.face) + ";";
        if (!css.empty()) tags.push_back("span style=\"" + css + "\"");
        return tags;
    }

    // Where a link leads on this page, or empty when it leads nowhere a page can go.
    std::string Href(const std::string& link) {
        if (link.empty()) return {};
        if (IsWebLink(link)) return link;
        const TopicAddress a = ParseTopicAddress(link);
        const bool here = link.front() == '#' || a.topic == settings_.self;
        if (!here && settings_.pages.count(a.topic))
            return a.topic + ".html" + (a.label.empty() ? "" : "#" + a.label);
        // A label of this page: the link leads here, whatever the topic is called (a file's
        // name need not be its topic's).
        if (!a.label.empty() && labels_.count(a.label)) return "#" + a.label;
        if (here && a.label.empty()) return "#";
        if (reported_.insert(link).second)
            reports_.push_back("the link " + link +
                               " leads to no page converted with this one: " + "kept as text");
        return {};
    }

    void Runs(const RichParagraph& p, bool header, bool pre = false) {
        const RichRunFormat& base = StyleOf(p).format.run_format;
        std::vector<std::string> open;
        auto close_to = [&](size_t n) {
            while (open.size() > n) {
                const std::string& t = open.back();
                out_ += "</" + t.substr(0, t.find(' ')) + ">";
                open.pop_back();
            }
        };
        for (const RichRun& run : p.runs) {
            if (run.IsField()) continue;
            std::vector<std::string> tags =
                Inline(run.format, base, header, pre, Href(run.format.link_target));
            size_t same = 0;
            while (same < open.size() && same < tags.size() && open[same] == tags[same]) ++same;
            close_to(same);
            for (size_t k = same; k < tags.size(); ++k) {
                out_ += "<" + tags[k] + ">";
                open.push_back(tags[k]);
            }
            if (run.IsObject())
                Picture(run.object);
            else
                out_ += Escape(WideToUtf8(run.text));
        }
        close_to(0);
    }

    void Picture(const RichObject& object) {
        const int64_t w = std::max<int64_t>(1, (int64_t(object.size.cx) * 96 + 300) / 600);
        const int64_t h = std::max<int64_t>(1, (int64_t(object.size.cy) * 96 + 300) / 600);
        std::string png;
        if (const Image* image = std::get_if<Image>(&object.data);
            image && !image->IsEmpty() &&
            int64_t(image->GetWidth()) * image->GetHeight() <= kMaxPicturePixels)
            png = EncodePNG(*image);
        if (png.empty()) {
            // Rendered at its size on the page, at most as large as the limit allows.
            const double shrink =
                std::min(1.0, std::sqrt(double(kMaxPicturePixels) / double(w * h)));
            const int pw = std::max(1, int(double(w) * shrink)),
                      ph = std::max(1, int(double(h) * shrink));
            ImageDraw draw(pw, ph);
            draw.DrawRect(0, 0, pw, ph, Color(255, 255, 255));
            object.PaintInto(draw, pw, ph);
            draw.End();
            png = EncodePNG(draw.GetImage());
        }
        const std::string name = object.DisplayTypeName();
        const std::string alt = (name.empty() ? std::string("object") : name) + " of " +
                                std::to_string(object.size.cx) + " by " +
                                std::to_string(object.size.cy) + " dots";
        out_ += "<img src=\"data:image/png;base64," + Base64(png) + "\" alt=\"" +
                Escape(alt, true) + "\" width=\"" + std::to_string(w) + "\" height=\"" +
                std::to_string(h) + "\">";
    }

    std::string BorderCss(const char* side, int width, Color c) const {
        if (width <= 0) return {};
        return std::string("border-") + side + ":" + Px(width) + " solid " + Hex(c) + ";";
    }

    void Table(const RichTable& table) {
        const RichTableFormat& f = table.format;
        out_ += "<table style=\"margin:" + Px(f.space_before) + " " + Px(f.right_margin) + " " +
                Px(f.space_after) + " " + Px(f.left_margin) + ";width:calc(100% - " +
                Px(int64_t(f.left_margin) + f.right_margin) + ")";
        if (f.frame_width > 0)
            out_ += ";border:" + Px(f.frame_width) + " solid " + Hex(f.frame_color);
        out_ += "\">\n<colgroup>";
        int64_t total = 0;
        for (int w : f.column_widths) total += w;
        for (int w : f.column_widths) {
            const int64_t hundredths = total > 0 ? int64_t(w) * 10000 / total : 0;
            out_ += "<col style=\"width:" + std::to_string(hundredths / 100) + "." +
                    (hundredths % 100 < 10 ? "0" : "") + std::to_string(hundredths % 100) + "%\">";
        }
        out_ += "</colgroup>\n";
        const int rows = table.GetRowCount(), columns = table.GetColumnCount();
        const int header = std::clamp(f.header_rows, 0, rows);
        for (int r = 0; r < rows; ++r) {
            if (r == 0 && header > 0) out_ += "<thead>\n";
            if (r == header) out_ += "<tbody>\n";
            out_ += "<tr>";
            for (int c = 0; c < columns; ++c) {
                if (!table.IsLive(r, c)) continue;
                const RichCell& cell = table.GetCell(r, c);
                const RichCellFormat& cf = table.GetCellFormat(cell);
                const bool th = r < header;
                const std::string tag = th ? "th" : "td";
                out_ += "<" + tag;
                const int rowspan = std::min(cell.extra_rows + 1, rows - r);
                const int colspan = std::min(cell.extra_columns + 1, columns - c);
                if (rowspan > 1) out_ += " rowspan=\"" + std::to_string(rowspan) + "\"";
                if (colspan > 1) out_ += " colspan=\"" + std::to_string(colspan) + "\"";
                std::string css = "padding:" + Px(cf.margin.top) + " " + Px(cf.margin.right) + " " +
                                  Px(cf.margin.bottom) + " " + Px(cf.margin.left) + ";";
                // The grid between cells, then the cell's own borders over it.
                if (f.grid_width > 0)
                    css += "border:" + Px(f.grid_width) + " solid " + Hex(f.grid_color) + ";";
                css += BorderCss("left", cf.border.left, cf.border_color) +
                       BorderCss("top", cf.border.top, cf.border_color) +
                       BorderCss("right", cf.border.right, cf.border_color) +
                       BorderCss("bottom", cf.border.bottom, cf.border_color);
                if (!cf.background.IsNull()) css += "background-color:" + Hex(cf.background) + ";";
                css += cf.valign == RichVAlign::Top      ? "vertical-align:top;"
                       : cf.valign == RichVAlign::Bottom ? "vertical-align:bottom;"
                                                         : "vertical-align:middle;";
                if (cf.min_height > 0) css += "height:" + Px(cf.min_height) + ";";
                const RichTxt& t = cell.text;
                // A cell of one plain paragraph holds its text directly.
                int level = 0;
                const bool inline_text =
                    t.GetPartCount() == 1 && t.IsPara(0) &&
                    KindOf(t.GetPara(0, text_.GetStyles()), level) == Kind::Plain &&
                    t.GetPara(0, text_.GetStyles()).format.label.empty();
                if (inline_text) {
                    const RichParagraph p = t.GetPara(0, text_.GetStyles());
                    const RichRunFormat& base = StyleOf(p).format.run_format;
                    std::string font = FontCss(base);
                    if (th) {
                        // A header cell is bold in the browser's own style; the cell's runs say
                        // whether it should be.
                        bool bold = false;
                        for (const RichRun& run : p.runs)
                            if (run.IsText() && !run.text.empty()) {
                                bold = run.format.font.IsBold();
                                break;
                            }
                        const std::string normal = "font-weight:normal;",
                                          heavy = "font-weight:bold;";
                        size_t at = font.find(bold ? normal : heavy);
                        if (at != std::string::npos)
                            font.replace(at, (bold ? normal : heavy).size(), bold ? heavy : normal);
                    }
                    css += font;
                    css += p.format.align == RichAlign::Right    ? "text-align:right;"
                           : p.format.align == RichAlign::Center ? "text-align:center;"
                                                                 : "";
                    out_ += " style=\"" + css + "\">";
                    Runs(p, th);
                } else {
                    out_ += " style=\"" + css + "\">\n";
                    Parts(t, false);
                }
                out_ += "</" + tag + ">";
            }
            out_ += "</tr>\n";
            if (r == header - 1) out_ += "</thead>\n";
        }
        if (rows > header) out_ += "</tbody>\n";
        out_ += "</table>\n";
    }

    struct List {
        std::string tag;
        int margin = 0;
    };

    const RichText& text_;
    const HtmlSettings& settings_;
    std::unordered_map<StyleId, int> classes_;
    std::set<std::string> labels_;
    std::set<std::string> reported_;
    std::vector<std::string> reports_;
    std::vector<List> lists_;
    bool in_pre_ = false, in_quote_ = false;
    std::string out_;
};

} // namespace

HtmlPage DocumentToHtml(const RichText& text, const HtmlSettings& settings) {
    return Writer(text, settings).Run();
}

int HtmlCommand(const std::vector<std::string>& files, const std::optional<std::string>& output,
                bool strict, const InputReader& read) {
    namespace fs = std::filesystem;
    auto fail = [](const std::string& message) {
        std::fprintf(stderr, "qtf: %s\n", message.c_str());
        return 1;
    };
    std::vector<std::optional<std::string>> outputs;
    if (auto error = PlanConversionOutputs("html", files, output, ".html", outputs))
        return fail(*error);
    HtmlSettings settings;
    for (const std::string& f : files)
        if (f != "-") settings.pages.insert(fs::path(f).stem().string());
    bool trouble = false;
    for (size_t i = 0; i < files.size(); ++i) {
        std::string data;
        if (auto error = read(files[i], data)) return fail(*error);
        std::optional<QtfError> reader_error;
        RichText text = ReadQtfDocument(data, reader_error);
        if (reader_error) {
            std::fprintf(stderr,
                         "qtf: %s: byte %zu: %s (reading stopped there; shown at the end)\n",
                         files[i].c_str(), reader_error->offset, reader_error->message.c_str());
            trouble = true;
        }
        settings.self = files[i] == "-" ? std::string() : fs::path(files[i]).stem().string();
        settings.title = FirstHeadingText(text);
        if (settings.title.empty()) settings.title = settings.self;
        HtmlPage page = DocumentToHtml(text, settings);
        for (const std::string& report : page.reports)
            std::fprintf(stderr, "qtf: %s: %s\n", files[i].c_str(), report.c_str());
        trouble |= !page.reports.empty();
        if (auto error = WriteOutput(outputs[i], page.html)) return fail(*error);
    }
    return trouble && strict ? 2 : 0;
}
