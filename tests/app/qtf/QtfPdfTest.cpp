// PDFs as a reader expects them: titled by the topic, links that can be clicked (to a place of
// the file or to their address) and an outline of the headings, from `qtf pdf` and from printing
// to a file. What the files offer is read back with Debian's tools (pdfinfo, qpdf, pypdf and
// pdftotext's word boxes), never with the code that wrote them.
#include "tests/app/qtf/QtfRun.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string_view>

using namespace qtf_run;

namespace {

const std::string kFixtures = VELLUMORA_SOURCE_DIR "/tests/app/qtf/fixtures/";
const std::string kNavigationScript = VELLUMORA_SOURCE_DIR "/tests/app/qtf/pdf-navigation.py";

std::string Info(const std::string& pdf, const std::string& key) {
    Result r = RunTool("pdfinfo", {pdf});
    std::smatch m;
    std::regex line("(^|\n)" + key + ": *([^\n]*)");
    return std::regex_search(r.out, m, line) ? m[2].str() : "<none>";
}

// The navigation lines, with an outline entry's gap to its words told only as "near" (within
// 4 points, the place is the top of the heading's line) or as the gap itself.
std::vector<std::string> Navigation(const std::string& pdf) {
    Result r = RunTool("/usr/bin/python3", {kNavigationScript, pdf});
    EXPECT_EQ(r.code, 0) << r.err;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("outline\t", 0) == 0) {
            size_t tab = line.rfind('\t');
            int gap = std::stoi(line.substr(tab + 1));
            line = line.substr(0, tab) + (gap <= 4 ? "\tnear" : "\tgap " + std::to_string(gap));
        }
        lines.push_back(line);
    }
    return lines;
}

// The rows of tests/richtext/fixtures/scripts.qtf as written there, each with its language (the
// "@$" codes of the emoji row as the characters they name).
struct ScriptRow {
    const char* language;
    const char* text;
};
const ScriptRow kScriptRows[] = {
    {"heading", " One paragraph per script"},
    {"EN-US",
     "All human beings are born free and equal in dignity and rights. They are endowed with reason "
     "and conscience and should act towards one another in a spirit of brotherhood."},
    {"FR-FR", "Tous les êtres humains naissent libres et égaux en dignité et en droits. Ils sont "
              "doués de raison et de conscience."},
    {"EL-GR",
     "Όλοι οι άνθρωποι γεννιούνται ελεύθεροι και ίσοι στην αξιοπρέπεια και τα δικαιώματα."},
    {"RU-RU", "Все люди рождаются свободными и равными в своем достоинстве и правах."},
    {"ZH-CN",
     "人人生而自由，在尊严和权利上一律平等。他们赋有理性和良心，并应以兄弟关系的精神相对待。"},
    {"JA-JP",
     "すべての人間は、生まれながらにして自由であり、かつ、尊厳と権利とについて平等である。人間は、"
     "理性と良心とを授けられており、互いに同胞の精神をもって行動しなければならない。"},
    {"KO-KR", "모든 인간은 태어날 때부터 자유로우며 그 존엄과 권리에 있어 동등하다. 인간은 "
              "천부적으로 이성과 양심을 부여받았으며 서로 형제애의 정신으로 행동하여야 한다."},
    {"HI-IN", "सभी मनुष्यों को गौरव और अधिकारों के मामले में जन्मजात स्वतन्त्रता और समानता प्राप्त है। उन्हें बुद्धि "
              "और अन्तरात्मा की देन प्राप्त है और परस्पर उन्हें भाईचारे के भाव से बर्ताव करना चाहिये।"},
    {"BN-BD", "সমস্ত মানুষ স্বাধীনভাবে সমান মর্যাদা এবং অধিকার নিয়ে জন্মগ্রহণ করে। তাঁদের বিবেক এবং বুদ্ধি "
              "আছে; সুতরাং সকলেরই একে অপরের প্রতি ভ্রাতৃত্বসুলভ মনোভাব নিয়ে আচরণ করা উচিত।"},
    {"TA-IN", "மனிதப் பிறவியினர் சகலரும் சுதந்திரமாகவே பிறக்கின்றனர்; அவர்கள் மதிப்பிலும், உரிமைகளிலும் "
              "சமமானவர்கள். அவர்கள் நியாயத்தையும் மனசாட்சியையும் இயற்பண்பாகப் பெற்றவர்கள்."},
    {"TH-TH", "มนุษย์ทั้งหลายเกิดมามีอิสระและเสมอภาคกันในเกียรติศักดิ์และสิทธิ ต่างมีเหตุผลและมโนธรรม "
              "และควรปฏิบัติต่อกันด้วยเจตนารมณ์แห่งภราดรภาพ"},
    {"KM-KH", "មនុស្សទាំងអស់ កើតមកមានសេរីភាព និងសមភាព ក្នុងផ្នែកសេចក្តីថ្លៃថ្នូរ និងសិទ្ធិ។ មនុស្សគ្រប់រូបមានវិចារណញ្ញាណ "
              "និងសតិសម្បជញ្ញៈ ហើយត្រូវប្រព្រឹត្តចំពោះគ្នាទៅវិញទៅមក ក្នុងស្មារតីភាតរភាព។"},
    {"LO-LA", "ມະນຸດທຸກຄົນເກີດມາມີອິດສະລະພາບ ແລະ ສະເໝີພາບກັນ."},
    {"AR-EG", "يولد جميع الناس أحرارًا متساوين في الكرامة والحقوق. وقد وهبوا عقلاً وضميرًا وعليهم أن "
              "يعامل بعضهم بعضًا بروح الإخاء."},
    {"EN-US", "The same emoji written as codes: \U0001F44D\U0001F3FD and a flag "
              "\U0001F1EB\U0001F1F7, after e\U00000301."},
    {"EN-US", "Well done \U0001F44D\U0001F3FD! The family \U0001F468\u200D\U0001F469\u200D"
              "\U0001F467 flew to \U0001F1EB\U0001F1F7 and came back \u2764\uFE0F with "
              "photos \U0001F4F7."},
    {"HE-IL", "כל בני האדם נולדו בני חורין ושווים בערכם ובזכויותיהם. כולם חוננו בתבונה ובמצפון, "
              "לפיכך חובה עליהם לנהוג איש ברעהו ברוח של אחוה."},
};

// Whether pdftotext reads the row from a page of its own: it reads a right-to-left line on a
// page of mostly left-to-right text as left-to-right segments split at its punctuation,
// whatever the writer did.
bool RightToLeftRow(const ScriptRow& row) {
    return std::string_view(row.language) == "AR-EG" || std::string_view(row.language) == "HE-IL";
}
const char* RowText(const char* language) {
    return std::find_if(
               std::begin(kScriptRows), std::end(kScriptRows),
               [&](const ScriptRow& row) { return std::string_view(row.language) == language; })
        ->text;
}

// Code points of UTF-8 text, without whitespace and without the direction marks U+202A to
// U+202E. pdftotext makes its spaces from the gaps it sees between glyphs and its line ends
// from the lines (also inside a Bengali or Khmer word, also for Pango's PDFs), and marks a run
// of the other direction with embedding marks: none of that is text a row wrote, so both sides
// are compared without it; every other character must come back, in order.
std::u32string Letters(const std::string& utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char b = uint8_t(utf8[i]);
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
        for (int k = 1; k < n && i + size_t(k) < utf8.size(); ++k)
            c = c << 6 | (uint8_t(utf8[i + size_t(k)]) & 0x3F);
        i += size_t(n);
        const bool white = (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 ||
                           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
                           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
        if (!white && !(c >= 0x202A && c <= 0x202E)) out += c;
    }
    return out;
}

std::string Hex(const std::u32string& s) {
    std::string out;
    char buffer[16];
    for (char32_t c : s) {
        std::snprintf(buffer, sizeof buffer, "%s%04X", out.empty() ? "" : " ", unsigned(c));
        out += buffer;
    }
    return out;
}

class QtfPdfTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string Path(const std::string& name) {
        return dir.filePath(QString::fromStdString(name)).toStdString();
    }
};

} // namespace

TEST_F(QtfPdfTest, LinksOutlineAndTitleOfAFixture) {
    const std::string pdf = Path("nav.pdf");
    Result r = Qtf({"pdf", kFixtures + "navigation.qtf", "-o", pdf});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Info(pdf, "Title"), "Navigation Guide");
    EXPECT_EQ(Info(pdf, "Pages"), "2");
    Result check = RunTool("qpdf", {"--check", pdf});
    EXPECT_EQ(check.code, 0) << check.out << check.err;

    const std::vector<std::string> expected = {
        "outline\t0\t1\tNavigation Guide\tnear",
        "outline\t1\t1\tFirst part\tnear",
        "outline\t1\t2\tSecond part\tnear",
        "outline\t2\t2\tLabelled body\tnear",
        "link\t1\turi\thttps://example.org/a%20b\tthe example site (fits)",
        "link\t1\tgoto\t2\tthe second part (fits)",
        // One area per line of a link that wraps; each covers only its own words.
        "link\t1\tgoto\t2\tone two three four five six seven eight nine ten eleven twelve "
        "thirteen fourteen fifteen sixteen (fits)",
        "link\t1\tgoto\t2\tseventeen eighteen nineteen twenty thirty forty fifty sixty seventy "
        "eighty ninety hundred (fits)",
        // A link in a table cell; the link to another topic and to a missing label have none.
        "link\t2\turi\tmailto:someone@example.org\tmail me (fits)",
    };
    std::vector<std::string> found = Navigation(pdf);
    // A link that wraps in a table cell: one fitting area per line, together all its words.
    const std::string long_link = "link\t2\turi\thttps://example.org/long\t";
    std::string words;
    int pieces = 0;
    for (auto it = found.begin(); it != found.end();) {
        if (it->rfind(long_link, 0) != 0) {
            ++it;
            continue;
        }
        std::string piece = it->substr(long_link.size());
        EXPECT_TRUE(piece.size() > 7 && piece.substr(piece.size() - 7) == " (fits)") << piece;
        words += (words.empty() ? "" : " ") + piece.substr(0, piece.size() - 7);
        ++pieces;
        it = found.erase(it);
    }
    EXPECT_GE(pieces, 2);
    EXPECT_EQ(words, "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi "
                     "omicron pi rho sigma tau upsilon");
    EXPECT_EQ(found, expected);

    Result text = RunTool("pdftotext", {pdf, "-"});
    EXPECT_NE(text.out.find("the example site"), std::string::npos);
    EXPECT_NE(text.out.find("Labelled body"), std::string::npos);
}

TEST_F(QtfPdfTest, TitleIsTheFirstHeadingOrTheFilesName) {
    // The help topic, through standard input: its title paragraph.
    Result topic = Qtf({"topic", "topic://vellumora/app/help$en-us"});
    ASSERT_EQ(topic.code, 0);
    const std::string help = Path("help.pdf");
    ASSERT_EQ(Qtf({"pdf", "-", "-o", help}, topic.out).code, 0);
    EXPECT_EQ(Info(help, "Title"), "Vellumora Help");
    EXPECT_EQ(RunTool("qpdf", {"--check", help}).code, 0);
    std::vector<std::string> nav = Navigation(help);
    ASSERT_FALSE(nav.empty());
    EXPECT_EQ(nav.front(), "outline\t0\t1\tVellumora Help\tnear");

    // No heading: the file's name without its folder and extension; no outline, no links.
    const std::string plain = Path("Release notes.qtf");
    WriteFile(plain, "[s0; Just text, nothing to follow.&]");
    const std::string pdf = Path("plain.pdf");
    ASSERT_EQ(Qtf({"pdf", plain, "-o", pdf}).code, 0);
    EXPECT_EQ(Info(pdf, "Title"), "Release notes");
    EXPECT_TRUE(Navigation(pdf).empty());
    EXPECT_EQ(RunTool("qpdf", {"--check", pdf}).code, 0);
}

TEST_F(QtfPdfTest, AFailedAppendFailsThePrintAndKeepsTheOlderFile) {
    // The whole file's size, links and outline included; then a limit on file sizes that the
    // writer's part of the file stays under and the links and outline do not.
    const std::string fixture = kFixtures + "navigation.qtf";
    const std::string whole = Path("whole.pdf");
    ASSERT_EQ(Qtf({"pdf", fixture, "-o", whole}).code, 0);
    const long limit = long(ReadFile(whole).size()) - 64;
    const std::string pdf = Path("out.pdf"), err = Path("err.txt");
    WriteFile(pdf, "older");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct rlimit r = {rlim_t(limit), rlim_t(limit)};
        setrlimit(RLIMIT_FSIZE, &r);
        signal(SIGXFSZ, SIG_IGN);
        int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        execl(QTF_BINARY, QTF_BINARY, "pdf", fixture.c_str(), "-o", pdf.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::string message = ReadFile(err);
    const size_t lsan = message.find("-----------------------------------------------------\n"
                                     "Suppressions used:");
    if (lsan != std::string::npos) message.erase(lsan);
    EXPECT_EQ(message, "qtf: cannot write " + pdf + ": File too large\n");
    EXPECT_EQ(ReadFile(pdf), "older");
    EXPECT_EQ(RunTool("ls", {"-A", dir.path().toStdString()}).out, "err.txt\nout.pdf\nwhole.pdf\n");
}

TEST_F(QtfPdfTest, EveryScriptsRowComesBackThroughPdftotext) {
    const std::string pdf = Path("scripts.pdf");
    Result r = Qtf({"pdf", VELLUMORA_SOURCE_DIR "/tests/richtext/fixtures/scripts.qtf", "-o", pdf});
    ASSERT_EQ(r.code, 0) << r.err;
    Result text = RunTool("pdftotext", {pdf, "-"});
    ASSERT_EQ(text.code, 0) << text.err;
    const std::u32string found = Letters(text.out);
    // Row after row, in the order written; the right-to-left rows are read from pages of their
    // own below.
    size_t at = 0;
    for (const ScriptRow& row : kScriptRows) {
        if (RightToLeftRow(row)) continue;
        const std::u32string want = Letters(row.text);
        const size_t where = found.find(want, at);
        EXPECT_NE(where, std::u32string::npos)
            << row.language << " row not found after letter " << at << ":\n"
            << Hex(want) << "\npdftotext gave:\n"
            << text.out;
        if (where != std::u32string::npos) at = where + want.size();
    }

    // Pages of their own: the Arabic and Hebrew rows, in reading order (the period that ends
    // each stands at the left end of its last line, and is read after its text); CJK
    // ideographs that have look-alike radicals (文 is U+6587, not the Kangxi radical U+2F42).
    const struct {
        const char* language;
        std::string text;
    } pages[] = {
        {"AR-EG", RowText("AR-EG")},
        {"HE-IL", RowText("HE-IL")},
        {"ZH-CN", "中文的文字，一二三。"},
        {"JA-JP", "日本語の文章と文字。"},
    };
    for (const auto& page : pages) {
        const std::string qtf = Path("page.qtf"), out = Path("page.pdf");
        WriteFile(qtf, "[s0;%" + std::string(page.language) + " " + page.text + "]");
        ASSERT_EQ(Qtf({"pdf", qtf, "-o", out}).code, 0);
        Result page_text = RunTool("pdftotext", {out, "-"});
        EXPECT_EQ(Hex(Letters(page_text.out)), Hex(Letters(page.text)))
            << page.language << ": pdftotext gave " << page_text.out;
    }

    // A Hebrew line with Latin letters, a number and brackets: pdftotext has no reading order
    // of its own for a mixed line (it reads the brackets' glyphs by their places), but every
    // word comes back whole.
    const std::string qtf = Path("mixed.qtf"), out = Path("mixed.pdf");
    WriteFile(qtf, "[s0;%HE-IL שלום (abc) עולם 123 סוף.]");
    ASSERT_EQ(Qtf({"pdf", qtf, "-o", out}).code, 0);
    const std::u32string mixed = Letters(RunTool("pdftotext", {out, "-"}).out);
    for (const char* word : {"שלום", "abc", "עולם", "123", "סוף"})
        EXPECT_NE(mixed.find(Letters(word)), std::u32string::npos) << word;
}
