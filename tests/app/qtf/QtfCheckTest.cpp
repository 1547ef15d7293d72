// qtf check: one faulty fixture per problem with the exact line it prints, files that link to
// one another, the compiled-in topics, the exit codes; and a reader given a sink reads the same.
#include "richtext/model/RichDump.h"
#include "richtext/qtf/Qtf.h"
#include "tests/app/qtf/QtfRun.h"
#include "topics/TopicStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using qtf_run::Qtf;
using qtf_run::WriteFile;

namespace {

const std::string kHead = "[ $$0,0#00000000000000000000000000000000:Default]\n";

// The payload "garbage" in the 7-bit object encoding: no bit 7 set, so a lead byte of 0x80.
const std::string kGarbagePng = "@@PNG:100&100\x80\xE7\xE1\xF2\xE7\xE1\xE7\xE5 after&";

struct Case {
    const char* name;
    std::string line2;    // the text after kHead, on the file's second line
    std::string expected; // what follows "FILE:" on each line printed
};

const Case kCases[] = {
    {"style number", "[s7 x&]",
     "2:2: error: no style 7 is defined before this: the default style is used\n"},
    {"style name", "[s\"Body\" x&]",
     "2:2: error: no style is named \"Body\": the default style is used\n"},
    {"unknown code", "[Z x&]", "2:2: warning: unknown code 'Z' (ignored)\n"},
    {"tab among codes", "[*\t y&]", "2:3: warning: unknown code byte 0x09 (ignored)\n"},
    {"bracket among codes", "[*] bold&]",
     "2:3: warning: unknown code ']' in a block's codes: they end only at a blank (ignored)\n"},
    {"unmatched bracket", "a]", "2:3: error: Unmatched ']' (reading stopped here)\n"},
    {"stray bracket", "[ [* a]] b]",
     "2:8: warning: this ']' already closed the outermost block, opened at 2:1\n"
     "2:12: error: Unmatched ']' (reading stopped here)\n"},
    {"block never closed", "x&[* bold&",
     "2:3: error: '[' is never closed: its block runs to the end of the text\n"},
    {"table never closed", "x&{{1:1 a||b&",
     "2:3: error: '{{' is never closed by '}}': the table ends with the text\n"},
    {"old table never closed", "{{1 a||++b||c",
     "2:1: error: '{{' is never closed by '}}': the table ends with the text\n"
     "2:8: error: '++' is never closed by another '++': the table ends with the text\n"},
    {"font height", "[+9999 big&]",
     "2:2: warning: a font height of 9999 dots (\"+\") is out of range: 0 to 1200\n"},
    {"margin", "[l5000 x&]",
     "2:2: warning: a left margin of 5000 dots (\"l\") is out of range: 0 to 3968\n"},
    {"hanging indent", "[i-4000 x&]",
     "2:2: warning: a first-line indent of -4000 dots (\"i\") is out of range: -3968 to 3968\n"},
    {"colour value", "[@(0.300.0) x&]",
     "2:3: warning: colour value 300 is out of range: 0 to 255 (44 is used)\n"},
    {"colour code", "[$W x&]", "2:3: warning: unknown colour code 'W': white is used\n"},
    {"face number", "[.99 x&]", "2:5: error: Invalid face number (reading stopped here)\n"},
    {"object type", "@@foo:100&100 x&",
     "2:1: error: no object type \"foo\" is known: shown as a grey box\n"},
    {"undecodable picture", kGarbagePng,
     "2:1: error: the \"PNG\" object's data cannot be decoded: shown as an empty picture\n"},
    {"undecodable image", "@@image" + kGarbagePng.substr(5),
     "2:1: error: the \"image\" object's data cannot be decoded: shown as an empty picture\n"},
    {"label twice", "[:a: one&][:a: two&]",
     "2:13: error: the label \"a\" is defined twice: links go to the first, at 2:3\n"},
    {"label on two paragraphs", "[:a: one&two&]",
     "2:3: error: the label \"a\" is on 2 paragraphs: its block goes on past the paragraph's "
     "end\n"},
    {"label lost", "[:a: one] [* two]&",
     "2:3: error: the label \"a\" is on no paragraph: a later block of its paragraph gives the "
     "paragraph a format without it\n"},
    {"topic", "[^topic://vellumora/app/nothing$en-us^ x]&",
     "2:3: error: link to \"topic://vellumora/app/nothing$en-us\": neither the files nor the "
     "compiled-in topics hold that topic\n"},
    {"label of a compiled-in topic", "[^topic://vellumora/app/help$en-us#nosuch^ x]&",
     "2:3: error: link to \"topic://vellumora/app/help$en-us#nosuch\": that topic has no label "
     "\"nosuch\"\n"},
    {"own label", "[^#nosuch^ x]&",
     "2:3: error: link to the label \"nosuch\", which this file does not define\n"},
    {"no scheme", "[^www.example.org^ x]&",
     "2:3: warning: link to \"www.example.org\" has no scheme (such as https:) and names no "
     "topic\n"},
};

TEST(QtfCheck, EachFaultPrintsItsLine) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string file = dir.filePath("fault.qtf").toStdString();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        WriteFile(file, kHead + c.line2);
        const qtf_run::Result r = Qtf({"check", file});
        std::string expected;
        for (size_t at = 0; at < c.expected.size();) {
            const size_t end = c.expected.find('\n', at) + 1;
            expected += file + ":" + c.expected.substr(at, end - at);
            at = end;
        }
        EXPECT_EQ(r.out, expected);
        EXPECT_EQ(r.err, "");
        const bool errors = c.expected.find(": error: ") != std::string::npos;
        EXPECT_EQ(r.code, errors ? 1 : 0);
        if (!errors) {
            EXPECT_EQ(Qtf({"check", "--strict", file}).code, 2);
        }
    }
}

TEST(QtfCheck, FilesLinkToOneAnotherAndCleanFilesPrintNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string a = dir.filePath("a.qtf").toStdString();
    const std::string b = dir.filePath("b.qtf").toStdString();
    WriteFile(a, kHead + "[^topic://b#there^ to b] [^#here^ here] [^https://example.org^ web] "
                         "[^mailto:a@example.org^ mail] [^topic://vellumora/app/help$en-us^ "
                         "help]&[:here: Here]&");
    WriteFile(b, kHead + "[:there:\r\nThere [^topic://a#here^ back]]&"); // a CR LF ends codes
    const qtf_run::Result both = Qtf({"check", "--strict", a, b});
    EXPECT_EQ(both.out, "");
    EXPECT_EQ(both.code, 0);
    // Alone, a's link to b has nowhere to go.
    const qtf_run::Result alone = Qtf({"check", a});
    EXPECT_EQ(alone.out, a + ":2:3: error: link to \"topic://b#there\": neither the files nor "
                             "the compiled-in topics hold that topic\n");
    EXPECT_EQ(alone.code, 1);
    // A label b lacks.
    WriteFile(b, kHead + "[:elsewhere: There]&");
    EXPECT_EQ(Qtf({"check", a, b}).out,
              a + ":2:3: error: link to \"topic://b#there\": that topic has no label \"there\"\n");
}

TEST(QtfCheck, TheCompiledInTopicsAreClean) {
    const qtf_run::Result r = Qtf({"check", "--strict"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.code, 0);
}

TEST(QtfCheck, UnreadableFilesAndBadUsage) {
    const qtf_run::Result missing = Qtf({"check", "/nonexistent/x.qtf"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("cannot read /nonexistent/x.qtf"), std::string::npos);
    EXPECT_EQ(Qtf({"check", "-o", "x", "-"}).code, 1);
    // Standard input, named "-".
    const qtf_run::Result input = Qtf({"check", "-"}, "[Z x]");
    EXPECT_EQ(input.out, "-:1:2: warning: unknown code 'Z' (ignored)\n");
}

// A text of many faults lists the first 10,000 of each kind and says that there are more.
TEST(QtfCheck, ManyFaultsAreListedUpToTheLimit) {
    std::string codes, links;
    for (int i = 0; i < 20000; ++i) codes += "[Z x]";
    for (int i = 0; i < 20000; ++i) links += "[^#a^ x]";
    const qtf_run::Result many_codes = Qtf({"check", "-"}, codes);
    EXPECT_EQ(std::count(many_codes.out.begin(), many_codes.out.end(), '\n'), 10001);
    EXPECT_NE(many_codes.out.find("\n-:1:50002: warning: more than 10000 problems: the rest are "
                                  "not listed\n"),
              std::string::npos);
    const qtf_run::Result many_links = Qtf({"check", "-"}, links);
    EXPECT_EQ(std::count(many_links.out.begin(), many_links.out.end(), '\n'), 10001);
    EXPECT_NE(many_links.out.find("\n-:1:80003: warning: more than 10000 links: the rest are not "
                                  "checked\n"),
              std::string::npos);
}

// A sink changes nothing in what is read: the compiled-in topics, every faulty fixture and the
// fuzzing corpus.
TEST(QtfCheck, ReadingWithASinkReadsTheSameDocument) {
    std::vector<std::string> texts;
    for (const TopicListing& t : ListTopics())
        texts.push_back(FindTopicPage("topic://" + t.package + "/" + t.group + "/" + t.topic).text);
    for (const Case& c : kCases) texts.push_back(kHead + c.line2);
    // And every text the reader's fuzzing kept: what the sink notes may not differ either.
    for (const auto& entry :
         std::filesystem::directory_iterator(VELLUMORA_SOURCE_DIR "/fuzz/corpus/qtf_text"))
        texts.push_back(qtf_run::ReadFile(entry.path().string()));
    int compared = 0;
    for (const std::string& text : texts) {
        std::optional<QtfError> plain_error, checked_error;
        QtfDiagnostics diagnostics;
        const std::string plain = DumpRichTextJson(ReadQtfDocument(text, plain_error));
        // A style defined without an id takes a random one: such a text never reads the same.
        if (DumpRichTextJson(ReadQtfDocument(text, plain_error)) != plain) continue;
        const std::string checked =
            DumpRichTextJson(ReadQtfDocument(std::string_view(text), checked_error, &diagnostics));
        EXPECT_EQ(plain, checked);
        EXPECT_EQ(plain_error, checked_error);
        ++compared;
    }
    EXPECT_GE(compared, 1000);
}

} // namespace
