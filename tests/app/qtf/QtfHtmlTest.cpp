// qtf html: valid pages (Debian's tidy), links that lead to pages and anchors that exist, and a
// round trip Markdown -> QTF -> HTML that says what md4c's own HTML of the Markdown says.
#include "tests/app/qtf/QtfRun.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <md4c-html.h>

#include <gtest/gtest.h>

#include <regex>

using namespace qtf_run;

namespace {

const std::string kFixtures = VELLUMORA_SOURCE_DIR "/tests/app/qtf/fixtures/";
const std::string kTokens = VELLUMORA_SOURCE_DIR "/tests/app/qtf/html-tokens.py";

std::string Tokens(const std::string& html_file) {
    Result r = RunTool("/usr/bin/python3", {kTokens, html_file});
    EXPECT_EQ(r.code, 0) << r.err;
    return r.out;
}

std::string Md4cHtml(const std::string& markdown) {
    std::string out;
    md_html(
        markdown.data(), MD_SIZE(markdown.size()),
        [](const MD_CHAR* text, MD_SIZE size, void* data) {
            static_cast<std::string*>(data)->append(text, size);
        },
        &out, MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH, 0);
    return out;
}

// tidy's errors (not its warnings) about the page; empty when it is valid.
std::string TidyErrors(const std::string& html_file) {
    Result r = RunTool("tidy", {"-errors", "-q", html_file});
    return r.code == 0 ? std::string() : "exit " + std::to_string(r.code) + ": " + r.err;
}

class QtfHtmlTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string Path(const std::string& name) {
        return dir.filePath(QString::fromStdString(name)).toStdString();
    }
};

// Every construct Markdown and QTF share.
const char kEveryConstruct[] = R"(# A guide *to* everything

Text with *emphasis*, **strong**, ***both***, ~~struck~~, `code [spans]`, & and < and
"quotes", a [web link](https://example.org/a?b=c&d) and a [link here](#lists).

## Lists

- first
- second **bold**
  1. inner one
  2. inner `two`
- third

1. one
2. two

> A quote, *emphasised* in part.

```
line one
  indented line

after an empty line
```

| Left | Centre | Right |
|:-----|:------:|------:|
| a | *b* | `c` |
| d | [e](https://e.org) | f |

A picture: ![red](red.png) and text after it.

### Third level
#### Fourth
##### Fifth
###### Sixth
)";

} // namespace

TEST_F(QtfHtmlTest, MarkdownToQtfToHtmlSaysWhatMd4cSays) {
    QImage red(12, 6, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(Path("red.png")), "PNG"));
    WriteFile(Path("page.md"), kEveryConstruct);
    WriteFile(Path("md4c.html"), Md4cHtml(kEveryConstruct));
    Result md = Qtf({"from-markdown", Path("page.md"), "-o", Path("page.qtf")});
    ASSERT_EQ(md.code, 0) << md.err;
    // The picture's alternative text is the one thing reported: QTF objects have none.
    EXPECT_EQ(md.err, "qtf: " + Path("page.md") +
                          ": the alternative text of the image \"red.png\" is not kept\n");
    Result html = Qtf({"html", Path("page.qtf"), "-o", Path("page.html")});
    ASSERT_EQ(html.code, 0) << html.err;
    EXPECT_EQ(html.err, "");
    const std::string ours = Tokens(Path("page.html")), theirs = Tokens(Path("md4c.html"));
    EXPECT_FALSE(theirs.empty());
    EXPECT_EQ(ours, theirs);
    EXPECT_EQ(TidyErrors(Path("page.html")), "");
}

TEST_F(QtfHtmlTest, PagesConvertedTogetherLinkToEachOther) {
    WriteFile(Path("guide.md"), "# Guide\n\nSee [the part](part.md#the-part), [all of it](part.md)"
                                " and [below](#more).\n\n## More\n\nText.\n");
    WriteFile(Path("part.md"), "# The part\n\nBack to [the guide](guide.md#more).\n");
    ASSERT_EQ(
        Qtf({"from-markdown", Path("guide.md"), Path("part.md"), "-o", dir.path().toStdString()})
            .code,
        0);
    QDir(dir.path()).mkdir("site");
    Result r = Qtf({"html", Path("guide.qtf"), Path("part.qtf"), "-o", Path("site")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const char* page : {"site/guide.html", "site/part.html"}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(TidyErrors(Path(page)), "");
        Result links = RunTool("/usr/bin/python3", {kTokens, "--links", Path(page), Path("site")});
        EXPECT_EQ(links.code, 0) << links.err;
        EXPECT_EQ(links.out, "");
    }
    const std::string guide = ReadFile(Path("site/guide.html"));
    EXPECT_NE(guide.find("<a href=\"part.html#the-part\">the part</a>"), std::string::npos);
    EXPECT_NE(guide.find("<a href=\"part.html\">all of it</a>"), std::string::npos);
    EXPECT_NE(guide.find("<a href=\"#more\">below</a>"), std::string::npos);
    EXPECT_NE(guide.find("<title>Guide</title>"), std::string::npos);

    // Alone, a page's links to the other cannot be followed: reported, kept as text.
    Result alone = Qtf({"html", Path("part.qtf"), "-o", Path("alone.html"), "--strict"});
    EXPECT_EQ(alone.code, 2);
    EXPECT_EQ(alone.err, "qtf: " + Path("part.qtf") +
                             ": the link topic://guide#more leads to no page converted with "
                             "this one: kept as text\n");
    const std::string part = ReadFile(Path("alone.html"));
    EXPECT_EQ(part.find("<a "), std::string::npos);
    EXPECT_NE(part.find("Back to the guide."), std::string::npos);
}

TEST_F(QtfHtmlTest, TheHelpTopicAndATableWithSpansAndColours) {
    Result topic = Qtf({"topic", "topic://vellumora/app/help$en-us"});
    ASSERT_EQ(topic.code, 0);
    WriteFile(Path("help.qtf"), topic.out);
    ASSERT_EQ(Qtf({"html", Path("help.qtf"), "-o", Path("help.html")}).code, 0);
    EXPECT_EQ(TidyErrors(Path("help.html")), "");
    const std::string help = ReadFile(Path("help.html"));
    EXPECT_NE(help.find("<html lang=\"en-US\">"), std::string::npos);
    EXPECT_NE(help.find("<title>Vellumora Help</title>"), std::string::npos);
    // Its picture, embedded, said what it is; its links to its own sections lead there.
    EXPECT_NE(help.find("<img src=\"data:image/png;base64,iVBORw0KGgo"), std::string::npos);
    // The object's size as the topic's text gives it.
    std::smatch size;
    ASSERT_TRUE(std::regex_search(topic.out, size, std::regex("@@image:([0-9]+)[&*]([0-9]+)")));
    EXPECT_NE(help.find("alt=\"image of " + size[1].str() + " by " + size[2].str() + " dots\""),
              std::string::npos);
    EXPECT_NE(help.find("<a href=\"#intro\">"), std::string::npos);
    Result links = RunTool("/usr/bin/python3",
                           {kTokens, "--links", Path("help.html"), dir.path().toStdString()});
    EXPECT_EQ(links.out, "");

    // A cell over two columns and one over two rows (the cells they cover written as well);
    // a red run; two cells' background.
    WriteFile(Path("spans.qtf"),
              "[s0; Before [@6 red text] after&]{{1:1:1-1 [s0; wide]:: [s0; x]:: [s0; c]::|1 "
              "[s0; tall]:: [s0; e]::@(0.128.0) [s0; green]:: [s0; y]:: [s0; g]::@2 [s0; h]}}&");
    ASSERT_EQ(Qtf({"html", Path("spans.qtf"), "-o", Path("spans.html")}).code, 0);
    EXPECT_EQ(TidyErrors(Path("spans.html")), "");
    const std::string spans = ReadFile(Path("spans.html"));
    EXPECT_NE(spans.find("<span style=\"color:#ff0000;\">red text</span>"), std::string::npos);
    std::vector<std::string> cells;
    std::regex cell("<td( [a-z]+=\"[0-9]+\")? style=\"[^\"]*background-color:(#[0-9a-f]+)");
    for (std::sregex_iterator it(spans.begin(), spans.end(), cell), end; it != end; ++it)
        cells.push_back((*it)[1].str() + " " + (*it)[2].str());
    const std::vector<std::string> expected_cells = {" colspan=\"2\" #ffffff",
                                                     " #ffffff",
                                                     " rowspan=\"2\" #ffffff",
                                                     " #ffffff",
                                                     " #008000",
                                                     " #008000",
                                                     " #ffffff"};
    EXPECT_EQ(cells, expected_cells);
    EXPECT_EQ(Tokens(Path("spans.html")),
              "<p>\ntext Before red text after []\n</p>\n<table>\n<tbody>\n<tr>\n<td>\ntext "
              "wide []\n</td>\n<td>\ntext c []\n</td>\n</tr>\n<tr>\n<td>\ntext tall []\n</td>\n"
              "<td>\ntext e []\n</td>\n<td>\ntext green []\n</td>\n</tr>\n<tr>\n<td>\ntext g "
              "[]\n</td>\n<td>\ntext h []\n</td>\n</tr>\n</tbody>\n</table>\n");
}
