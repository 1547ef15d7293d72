#include "bench/corpus/Corpus.h"
#include "bench/corpus/ScriptSentences.h"
#include "richtext/model/Utf8.h"
#include "richtext/qtf/Qtf.h"

#include <gtest/gtest.h>
#if VELLUMORA_BENCH_MD4C
#include <md4c.h>
#endif

#include <optional>
#include <sstream>

namespace {

TEST(Corpus, SameSeedSameTextOtherSeedOtherText) {
    EXPECT_EQ(corpus::PlainCorpus(20000), corpus::PlainCorpus(20000));
    EXPECT_EQ(corpus::StyledCorpus(20000, 7), corpus::StyledCorpus(20000, 7));
    EXPECT_NE(corpus::PlainCorpus(20000, 1), corpus::PlainCorpus(20000, 2));
    // A larger corpus starts with the smaller one.
    const std::string small = corpus::PlainCorpus(5000), large = corpus::PlainCorpus(50000);
    // The size only decides when the generator stops drawing paragraphs, so with one seed the
    // shorter text is a prefix of the longer.
    EXPECT_EQ(large.compare(0, small.size(), small), 0);
}

TEST(Corpus, SizesAndParagraphs) {
    for (size_t size : {size_t(0), size_t(1), size_t(4096), size_t(300000)}) {
        SCOPED_TRACE(size);
        const std::string plain = corpus::PlainCorpus(size);
        EXPECT_GE(plain.size(), std::max<size_t>(size, 1));
        // The overshoot is less than one paragraph: 200 words of at most 14 bytes, each with up to
        // two bytes of punctuation and separator, make 3200.
        EXPECT_LT(plain.size(), size + 4000); // stops at the paragraph that reaches the size
        EXPECT_GE(corpus::StyledCorpus(size).size(), size);

        std::istringstream lines(plain);
        std::string line;
        size_t count = 0;
        while (std::getline(lines, line)) {
            count++;
            int words = 1;
            // Counting blanks works because words are separated by exactly one blank and no line
            // ends in one.
            for (char c : line) words += c == ' ';
            EXPECT_GE(words, corpus::kMinWords) << line;
            EXPECT_LE(words, corpus::kMaxWords) << line;
        }
        EXPECT_EQ(count, corpus::Paragraphs(size).size());
        EXPECT_EQ(plain.back(), '\n');
    }
}

TEST(Corpus, QtfEscapeAndSizes) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Plain words, 12 (really)!", "Plain words, 12 (really)!"},
        {"a_b&c", "a`_b`&c"},
        {"[x]{y}", "`[x`]`{y`}"},
        {"e-mail: `", "e`-mail`: ``"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
    };
    for (const Case& c : cases) EXPECT_EQ(corpus::QtfEscape(c.in), c.out) << c.in;

    EXPECT_EQ(corpus::ParseSize("123"), 123);
    EXPECT_EQ(corpus::ParseSize("64K"), 65536);
    EXPECT_EQ(corpus::ParseSize("10m"), 10 << 20);
    // "1G" and "12x" have an unknown suffix, "1KK" goes on after its suffix, "K" and "-5" do not
    // start with a digit, and the last number passes the 2^40 limit.
    for (const char* bad : {"", "K", "1G", "12x", "1KK", "-5", "99999999999999"})
        EXPECT_EQ(corpus::ParseSize(bad), -1) << bad;
}

// Splits at blanks and control characters alike, so line ends separate words too; a run of
// separators gives no empty word.
std::vector<std::u16string> Words(const std::u16string& text) {
    std::vector<std::u16string> words;
    std::u16string w;
    for (char16_t c : text) {
        if (c > 32) {
            w += c;
        } else if (!w.empty()) {
            words.push_back(w);
            w.clear();
        }
    }
    if (!w.empty()) words.push_back(w);
    return words;
}

// The styled corpus reads without error, keeps every word of the plain corpus in order, and
// holds the styling it promises.
TEST(Corpus, StyledCorpusReadsBackAsThePlainText) {
    std::optional<QtfError> error;
    const RichText doc = ReadQtfDocument(corpus::StyledCorpus(80000), error);
    const std::u16string text = doc.GetPlainText();
    EXPECT_FALSE(error) << error->message << " at byte " << error->offset;
    EXPECT_GT(doc.GetTableCount(), 0);

    const std::vector<std::u16string> read = Words(text);
    size_t k = 0;
    for (const std::string& p : corpus::Paragraphs(60000))
        for (const std::u16string& w : Words(Utf8ToWide(p))) {
            while (k < read.size() && read[k] != w) k++;
            ASSERT_LT(k, read.size()) << "word missing or out of order";
            k++;
        }

    bool bold = false, link = false, bullet = false;
    for (int i = 0; i < doc.GetPartCount(); i++) {
        if (!doc.IsPara(i)) continue;
        const RichParagraph p = doc.GetPara(i);
        bullet = bullet || p.format.bullet != RichBullet::None;
        for (const RichRun& r : p.runs) {
            bold = bold || r.format.font.IsBold();
            link = link || !r.format.link_target.empty();
        }
    }
    EXPECT_TRUE(bold);
    EXPECT_TRUE(link);
    EXPECT_TRUE(bullet);
}

#if VELLUMORA_BENCH_MD4C
// md4c's reading of the Markdown corpus: its text, a space at the end of every block.
struct MarkdownRead {
    std::string text;
    int bold = 0, links = 0, headings = 0, items = 0, cells = 0;
};

MarkdownRead ReadMarkdown(const std::string& markdown) {
    MarkdownRead read;
    MD_PARSER parser{};
    parser.flags = MD_FLAG_TABLES;
    parser.enter_block = [](MD_BLOCKTYPE type, void*, void* data) {
        MarkdownRead& r = *static_cast<MarkdownRead*>(data);
        r.headings += type == MD_BLOCK_H;
        r.items += type == MD_BLOCK_LI;
        r.cells += type == MD_BLOCK_TH || type == MD_BLOCK_TD;
        return 0;
    };
    parser.leave_block = [](MD_BLOCKTYPE, void*, void* data) {
        static_cast<MarkdownRead*>(data)->text += ' ';
        return 0;
    };
    parser.enter_span = [](MD_SPANTYPE type, void*, void* data) {
        MarkdownRead& r = *static_cast<MarkdownRead*>(data);
        r.bold += type == MD_SPAN_STRONG;
        r.links += type == MD_SPAN_A;
        return 0;
    };
    parser.leave_span = [](MD_SPANTYPE, void*, void*) { return 0; };
    parser.text = [](MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* data) {
        std::string& out = static_cast<MarkdownRead*>(data)->text;
        if (type == MD_TEXT_SOFTBR || type == MD_TEXT_BR)
            out += ' ';
        else
            out.append(text, size);
        return 0;
    };
    EXPECT_EQ(md_parse(markdown.data(), MD_SIZE(markdown.size()), &parser, &read), 0);
    return read;
}

// The Markdown corpus is the QTF corpus's text: md4c and our reader give the same words in the
// same order, and the same number of bold spans, links, headings and bullet items.
TEST(Corpus, MarkdownReadsAsTheSameTextAsTheQtf) {
    for (size_t size : {size_t(0), size_t(300000)}) {
        SCOPED_TRACE(size);
        const MarkdownRead md = ReadMarkdown(corpus::StyledMarkdown(size));
        std::optional<QtfError> error;
        const RichText doc = ReadQtfDocument(corpus::StyledCorpus(size), error);
        EXPECT_FALSE(error) << error->message << " at byte " << error->offset;
        const std::vector<std::u16string> ours = Words(doc.GetPlainText());
        const std::vector<std::u16string> theirs = Words(Utf8ToWide(md.text));
        ASSERT_GT(ours.size(), 50u);
        EXPECT_EQ(ours, theirs);

        int bold = 0, links = 0, headings = 0, items = 0;
        for (int i = 0; i < doc.GetPartCount(); i++) {
            if (!doc.IsPara(i)) continue;
            const RichParagraph p = doc.GetPara(i);
            // The heading style's height; its text is bold too.
            const bool heading = !p.runs.empty() && p.runs[0].format.font.height == 134;
            headings += heading;
            items += p.format.bullet != RichBullet::None;
            const std::string* link = nullptr;
            for (const RichRun& r : p.runs) {
                bold += r.format.font.IsBold() && !heading;
                if (!r.format.link_target.empty() && (!link || *link != r.format.link_target))
                    links++;
                link = &r.format.link_target;
            }
        }
        EXPECT_EQ(md.headings, headings);
        EXPECT_EQ(md.items, items);
        EXPECT_EQ(md.links, links);
        EXPECT_GT(md.bold, 0);
        EXPECT_GE(bold, md.bold); // a bold span of several words may be several runs
        if (size) {
            EXPECT_GT(md.cells, 0);
            EXPECT_GT(links, 0);
            EXPECT_GT(items, 0);
        }
    }
}

#endif

// Every script's sentence shows up in the mixed corpus between English sentences, and the QTF
// reads back as the same paragraphs, each span in its language.
TEST(Corpus, MixedCorpusHoldsEveryScriptAndReadsBack) {
    constexpr size_t kScripts = std::size(corpus::kScriptSentences);
    const std::vector<corpus::MixedParagraph> paragraphs = corpus::MixedParagraphs(30000);
    ASSERT_GE(paragraphs.size(), kScripts);
    size_t bytes = 0;
    for (size_t i = 0; i < paragraphs.size(); i++) {
        const corpus::MixedParagraph& p = paragraphs[i];
        ASSERT_EQ(p.size(), 3u);
        EXPECT_EQ(p[1].text, corpus::kScriptSentences[i % kScripts].text);
        EXPECT_EQ(p[1].language, corpus::kScriptSentences[i % kScripts].language);
        EXPECT_EQ(p[0].language, "en-us");
        EXPECT_GE(Words(Utf8ToWide(p[0].text)).size(), 6u);
        bytes += corpus::MixedPlainText(p).size() + 1;
    }
    EXPECT_GE(bytes, 30000u);
    EXPECT_LT(bytes - corpus::MixedPlainText(paragraphs.back()).size() - 1, 30000u);

    std::optional<QtfError> error;
    const RichText doc = ReadQtfDocument(corpus::MixedCorpus(30000), error);
    EXPECT_FALSE(error) << error->message << " at byte " << error->offset;
    std::vector<RichParagraph> read;
    for (int i = 0; i < doc.GetPartCount(); i++)
        if (doc.IsPara(i) && doc.GetPara(i).Length() > 0) read.push_back(doc.GetPara(i));
    ASSERT_EQ(read.size(), paragraphs.size());
    for (size_t i = 0; i < read.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[i].GetPlainText(), Utf8ToWide(corpus::MixedPlainText(paragraphs[i])));
        // The run holding the script sentence's first character.
        int position = int(Utf8ToWide(paragraphs[i][0].text).size()) + 1;
        const int run = read[i].FindRun(position);
        ASSERT_LT(run, int(read[i].runs.size()));
        const RichRun* script = &read[i].runs[size_t(run)];
        // The packed code of "zh-cn": its four letters, 1 for A, five bits each.
        const std::string& tag = paragraphs[i][1].language;
        ASSERT_EQ(tag.size(), 5u);
        const auto letter = [&](size_t k) { return uint32_t(tag[k] - 'a' + 1); };
        EXPECT_EQ(script->format.language,
                  letter(0) << 15 | letter(1) << 10 | letter(3) << 5 | letter(4));
        EXPECT_EQ(script->format.font.height, 100);
        EXPECT_EQ(script->format.font.face, Font::SANSSERIF);
    }
}

} // namespace
