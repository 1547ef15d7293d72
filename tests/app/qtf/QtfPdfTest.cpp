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

#include <regex>
#include <sstream>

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
    // The whole file's size, links and outline included; then a limit on file sizes that Qt's
    // part of the file stays under and the links and outline do not.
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
