/*
 * Checks that corpus output is repeatable, that sizes and paragraph lengths stay in range, and
 * that escaping and size parsing handle odd input. The last test goes the whole way round: it
 * generates styled QTF, reads it back through the QTF reader and looks for the plain paragraphs'
 * words in the result. Both sides go through the same word splitter, so they compare as UTF-16
 * words.
 */
#include "bench/corpus/Corpus.h"
#include "richtext/model/Utf8.h"
#include "richtext/qtf/Qtf.h"

#include <gtest/gtest.h>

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
    // The message operands are evaluated only when the check fails, which is when `error` holds a
    // value.
    EXPECT_FALSE(error) << error->message << " at byte " << error->offset;
    EXPECT_GT(doc.GetTableCount(), 0);

    const std::vector<std::u16string> read = Words(text);
    // `k` only moves forward: read words that do not match, such as those a heading repeats, are
    // skipped, while a missing word runs `k` to the end.
    size_t k = 0;
    // Fewer bytes are asked for than the styled text has, because markup and headings take up part
    // of its 80000.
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

} // namespace
