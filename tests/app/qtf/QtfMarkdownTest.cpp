// qtf from-markdown: each construct of a small input, read back with `qtf dump` and told as one
// line per paragraph (its style, label, bullet or numbering, margin and runs) or table.
#include "tests/app/qtf/QtfRun.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qtf_run;

namespace {

std::string Runs(const QJsonArray& runs) {
    std::string out;
    for (const QJsonValue& v : runs) {
        QJsonObject run = v.toObject();
        QJsonObject f = run["format"].toObject();
        QJsonObject font = f["font"].toObject();
        const int flags = font["flags"].toInt();
        std::string marks;
        if (flags & 0x8000) marks += "b";
        if (flags & 0x4000) marks += "i";
        if (flags & 0x1000) marks += "s";
        if (font["face"].toInt() == 6) marks += "m";
        const std::string link = f["link_target"].toString().toStdString();
        if (!link.empty()) marks += "^" + link;
        if (run.contains("object")) {
            QJsonObject o = run["object"].toObject();
            QJsonObject size = o["size"].toObject();
            out += "<picture " + std::to_string(size["cx"].toInt()) + "x" +
                   std::to_string(size["cy"].toInt()) + ">";
            continue;
        }
        const std::string text = run["text"].toString().toStdString();
        out += marks.empty() ? text : "{" + marks + " " + text + "}";
    }
    return out;
}

void Describe(const QJsonArray& parts, const std::map<std::string, std::string>& styles,
              const std::string& indent, std::vector<std::string>& out) {
    for (const QJsonValue& v : parts) {
        QJsonObject part = v.toObject();
        if (part.contains("table")) {
            QJsonObject table = part["table"].toObject();
            QJsonArray rows = table["rows"].toArray();
            out.push_back(
                indent + "table " + std::to_string(rows.size()) + "x" +
                std::to_string(table["format"].toObject()["column_widths"].toArray().size()) +
                " header " + std::to_string(table["format"].toObject()["header_rows"].toInt()));
            for (const QJsonValue& row : rows)
                for (const QJsonValue& cell : row.toArray())
                    Describe(cell.toObject()["text"].toObject()["parts"].toArray(), styles,
                             indent + "  ", out);
            continue;
        }
        QJsonObject para = part["para"].toObject();
        QJsonObject f = para["format"].toObject();
        std::string line = indent + styles.at(para["style"].toString().toStdString());
        const std::string label = f["label"].toString().toStdString();
        if (!label.empty()) line += " :" + label;
        if (f["bullet"].toInt() != 0) line += " bullet";
        QJsonObject numbering = f["numbering"].toObject();
        std::string levels;
        for (const QJsonValue& l : numbering["number_levels"].toArray())
            levels += std::to_string(l.toInt());
        if (levels != "00000000")
            line += " N" + levels + (numbering["number_restart"].toBool() ? "!" : "");
        if (f["left_margin"].toInt() != 0) line += " l" + std::to_string(f["left_margin"].toInt());
        const int align = f["align"].toInt();
        if (align != 1) line += align == 2 ? " right" : align == 3 ? " centre" : " justify";
        line += ": " + Runs(para["runs"].toArray());
        out.push_back(line);
    }
}

// The document's parts, described; the empty paragraph QTF ends with is left out.
std::vector<std::string> Parts(const std::string& qtf) {
    Result dump = Qtf({"dump", "-"}, qtf);
    EXPECT_EQ(dump.code, 0) << dump.err;
    QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(dump.out)).object();
    std::map<std::string, std::string> styles;
    for (const QJsonValue& s : doc["styles"].toArray())
        styles[s.toObject()["id"].toString().toStdString()] =
            s.toObject()["name"].toString().toStdString();
    std::vector<std::string> out;
    Describe(doc["parts"].toArray(), styles, "", out);
    if (!out.empty() && out.back() == "Default: ") out.pop_back();
    return out;
}

struct Case {
    const char* name;
    const char* markdown;
    std::vector<std::string> parts;
    std::vector<std::string> reports; // on standard error, after "qtf: -: "
};

} // namespace

TEST(QtfMarkdown, ConstructsReadBack) {
    const Case cases[] = {
        {"paragraphs and soft breaks", "one\ntwo\n\nthree\n", {"Body: one two", "Body: three"}, {}},
        {"headings labelled by anchors, repeats numbered",
         "# Top Level!\n## Second `code`\n###### Six\n## Second code\n",
         {"Heading 1 :top-level: {b Top Level!}", "Heading 2 :second-code: {b Second }{bm code}",
          "Heading 6 :six: {bi Six}", "Heading 2 :second-code-1: {b Second code}"},
         {}},
        {"emphasis, strong, strikethrough, code span",
         "*a* **b** ~~c~~ `d` ***e***\n",
         {"Body: {i a} {b b} {s c} {m d} {bi e}"},
         {}},
        {"QTF's own characters are text",
         "[x] & _y_ `z` {a} @$1; ^b^ -- :: ||\n",
         {"Body: [x] & {i y} {m z} {a} @$1; ^b^ -- :: ||"},
         {}},
        {"entities",
         "&copy; &#x41; &#66; &amp; &bogus;\n",
         {"Body: \u00a9 A B & &bogus;"},
         {"the entity &bogus; is kept as written"}},
        {"bullets, nested numbering restarting per list",
         "- a\n- b\n  1. c\n  2. d\n\n1. e\n",
         {"List bullet l180: a", "List bullet l180: b", "List N01000000! l480: c",
          "List N01000000 l480: d", "List N10000000! l180: e"},
         {}},
        {"an ordered list's start",
         "3. x\n",
         {"List N10000000! l180: x"},
         {"an ordered list starting at 3 is numbered from 1"}},
        {"a loose item's second paragraph has no bullet",
         "- a\n\n  more\n",
         {"List bullet l180: a", "List l180: more"},
         {}},
        {"block quote", "> q\n> r\n", {"Quote l300: q r"}, {}},
        {"code blocks, fenced and indented",
         "```\nx  y\n\nz\n```\n\n    w\n",
         {"Code l300: {m x  y}", "Code l300: ", "Code l300: {m z}", "Code l300: {m w}"},
         {}},
        {"links: web and anchors; .md files not converted with it stay as written",
         "[w](https://e.org/p?q=1) [s](#top) [o](other.md#part) [n](none.md#x) [f](other.md)\n",
         {"Body: {^https://e.org/p?q=1 w} {^#top s} {^other.md#part o} {^none.md#x n} "
          "{^other.md f}"},
         {}},
        {"a table with header and alignment",
         "| a | b | c |\n|:--|:-:|--:|\n| 1 | *2* | 3 |\n",
         {"table 2x3 header 1", "  Cell: {b a}", "  Cell centre: {b b}", "  Cell right: {b c}",
          "  Cell: 1", "  Cell centre: {i 2}", "  Cell right: 3"},
         {}},
        {"raw HTML kept and reported",
         "<b>x</b> y\n\n<div>\nz\n</div>\n",
         {"Body: <b>x</b> y", "Body: <div>", "Body: z", "Body: </div>"},
         {"raw HTML is kept as text: \"<b>\"", "raw HTML is kept as text: \"</b>\"",
          "raw HTML is kept as text: \"<div> z </div> \""}},
        {"thematic break and link title reported",
         "a\n\n---\n\n[t](https://e.org \"T\")\n",
         {"Body: a", "Body: {^https://e.org t}"},
         {"a thematic break (horizontal rule) is not kept",
          "the title of the link to \"https://e.org\" is not kept"}},
        {"a hard break starts a paragraph of the same kind",
         "- a  \n  b\n",
         {"List bullet l180: a", "List l180: b"},
         {"a hard line break starts a new paragraph"}},
        {"a missing image keeps its text",
         "![alt *text*](missing.png)\n",
         {"Body: alt text"},
         {"the image \"missing.png\" is kept as its text: no such file"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = Qtf({"from-markdown", "-"}, c.markdown);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(Parts(r.out), c.parts);
        std::string reports;
        for (const std::string& report : c.reports) reports += "qtf: -: " + report + "\n";
        EXPECT_EQ(r.err, reports);
        // With --strict a report is a failure, the output written all the same.
        Result strict = Qtf({"from-markdown", "-", "--strict"}, c.markdown);
        EXPECT_EQ(strict.code, c.reports.empty() ? 0 : 2);
        EXPECT_EQ(strict.out, r.out);
    }
}

TEST(QtfMarkdown, FilesTogetherPicturesAndAFolder) {
    QTemporaryDir dir;
    auto path = [&](const char* name) { return dir.filePath(name).toStdString(); };
    // A 20 x 10 PNG and a 16 x 8 JPEG: at 96 pixels per inch, 125 x 62 and 100 x 50 dots.
    QImage png(20, 10, QImage::Format_RGB32), jpeg(16, 8, QImage::Format_RGB32);
    png.fill(Qt::red);
    jpeg.fill(Qt::blue);
    ASSERT_TRUE(png.save(QString::fromStdString(path("red.png")), "PNG"));
    ASSERT_TRUE(jpeg.save(QString::fromStdString(path("blue.jpg")), "JPEG"));
    WriteFile(path("not.png"), "GIF89a not a picture");
    WriteFile(path("guide.md"), "# Guide\n\n![](red.png) and ![](blue.jpg) ![x](not.png)\n\n"
                                "See [the part](part.md#the-part).\n");
    WriteFile(path("part.md"), "# The part\n\nBack to [the guide](guide.md#guide).\n");
    QDir(dir.path()).mkdir("out");
    Result r = Qtf({"from-markdown", path("guide.md"), path("part.md"), "-o", path("out")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "qtf: " + path("guide.md") +
                         ": the image \"not.png\" is kept as its text: not a PNG or JPEG file\n");
    const std::vector<std::string> guide = {
        "Heading 1 :guide: {b Guide}",
        "Body: <picture 125x62> and <picture 100x50> x",
        "Body: See {^topic://part#the-part the part}.",
    };
    EXPECT_EQ(Parts(ReadFile(path("out/guide.qtf"))), guide);
    const std::vector<std::string> part = {
        "Heading 1 :the-part: {b The part}",
        "Body: Back to {^topic://guide#guide the guide}.",
    };
    EXPECT_EQ(Parts(ReadFile(path("out/part.qtf"))), part);

    // Several files need a folder to go to.
    Result no_folder =
        Qtf({"from-markdown", path("guide.md"), path("part.md"), "-o", path("x.qtf")});
    EXPECT_EQ(no_folder.code, 1);
    EXPECT_NE(no_folder.err.find("needs -o FOLDER"), std::string::npos) << no_folder.err;
    // An output that is one of the inputs is refused.
    Result self = Qtf({"from-markdown", path("guide.md"), "-o", path("guide.md")});
    EXPECT_EQ(self.code, 1);
    EXPECT_EQ(ReadFile(path("part.md")), "# The part\n\nBack to [the guide](guide.md#guide).\n");
}
