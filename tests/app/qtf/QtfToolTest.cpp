// The qtf program run as a process: its commands on the compiled-in topics and on small
// fixtures, its pictures and PDFs read back, and its answers to bad usage and bad input.
#include "draw/DarkColors.h"
#include "draw/Draw.h"
#include "richtext/layout/PageFlow.h"
#include "richtext/model/RichDump.h"
#include "richtext/qtf/Qtf.h"
#include "tests/app/qtf/QtfRun.h"
#include "topics/TopicStore.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Runs the built command-line program as a child process and compares what it prints or writes
// with answers from the engine linked into the test itself, or with literal text. Arguments and
// standard input go through one process runner, which hands back exit code, output and error text.
// Topic text comes from the linked-in store, fixtures from the source tree, and files written by
// tests with a scratch folder go there. Exit codes carry the meaning: 0 for success, 1 for bad
// usage or failed input or output, 2 for reader errors under --strict.
const std::string kFixtures = VELLUMORA_SOURCE_DIR "/tests/app/qtf/fixtures/";

using qtf_run::Qtf;
using qtf_run::ReadFile;
using qtf_run::Result;

Result RunProgram(const std::string& program, const std::vector<std::string>& args) {
    return qtf_run::RunTool(program, args);
}

// How a child qtf is started by RunChild: its standard streams and limits.
struct ChildSetup {
    std::string input = "/dev/null"; // standard input
    std::string output;              // standard output, appended to; empty: captured
    bool close_output = false;       // standard output closed
    long file_size_limit = -1;       // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored
    std::string tmpdir;              // TMPDIR, when not empty
};

// Runs qtf with the streams and limits QProcess cannot give it. The child's standard error is
// captured through a file in `scratch`; so is its standard output unless the setup names one.
// Returns at once with the child's pid in `pid` when `wait` is false (code and output then
// empty).
Result RunChild(const std::vector<std::string>& args, const ChildSetup& setup,
                const std::string& scratch, bool wait = true, pid_t* pid = nullptr) {
    const std::string err_file = scratch + "/child.err", out_file = scratch + "/child.out";
    std::remove(err_file.c_str());
    std::remove(out_file.c_str());
    const std::string out = setup.output.empty() ? out_file : setup.output;
    const std::string tmpdir = "TMPDIR=" + setup.tmpdir;
    std::vector<std::string> strings = {QTF_BINARY};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : strings) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child == 0) {
        // Only calls that are safe between fork and exec.
        int in = open(setup.input.c_str(), O_RDONLY);
        int o = open(out.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
        int e = open(err_file.c_str(), O_WRONLY | O_TRUNC | O_CREAT, 0644);
        if (in < 0 || o < 0 || e < 0) _exit(120);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        if (setup.close_output) close(1);
        if (setup.file_size_limit >= 0) {
            rlimit limit = {rlim_t(setup.file_size_limit), rlim_t(setup.file_size_limit)};
            setrlimit(RLIMIT_FSIZE, &limit);
            signal(SIGXFSZ, SIG_IGN);
        }
        if (!setup.tmpdir.empty()) putenv(const_cast<char*>(tmpdir.c_str()));
        execv(argv[0], argv.data());
        _exit(121);
    }
    Result r;
    if (child < 0) return r;
    if (pid) *pid = child;
    if (!wait) return r;
    int status = 0;
    waitpid(child, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = ReadFile(err_file);
    if (setup.output.empty()) r.out = ReadFile(out_file);
    return r;
}

// The first line of a child's standard error (a sanitizer build may add its report after it).
std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// The names in a folder, sorted, hidden ones included (but for RunChild's own files).
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name != "child.err" && name != "child.out") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string Utf8(const std::u16string& text) {
    QByteArray bytes = QString::fromUtf16(text.data(), qsizetype(text.size())).toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// Keeps the order of ListTopics; the links have the form that both FindTopicPage and the topic
// command take.
std::vector<std::string> TopicLinks() {
    std::vector<std::string> links;
    for (const TopicListing& t : ListTopics())
        links.push_back("topic://" + t.package + "/" + t.group + "/" + t.topic);
    return links;
}

// Each test gets a fixture of its own and so a new folder, which QTemporaryDir removes with its
// contents when the fixture is destroyed. A failed assertion in SetUp keeps the test body from
// running.
class QtfToolTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    // Only joins the name to the folder and creates nothing, so tests also use it to name files
    // that must not exist.
    std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }
    QTemporaryDir dir_;
};

} // namespace

TEST(QtfTool, HelpAndBadUsage) {
    Result help = Qtf({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("usage: qtf COMMAND"), std::string::npos);
    EXPECT_NE(help.out.find("qtf png FILE -o OUT.png"), std::string::npos);
    EXPECT_NE(help.out.find("[--dark]"), std::string::npos);
    EXPECT_NE(help.out.find("qtf search QUERY [FILE...]"), std::string::npos);

    const std::string simple = kFixtures + "simple.qtf";
    // Each entry breaks one rule: no command or an unknown one, a missing or extra file, an option
    // that belongs to another command (--dark is for png alone), a missing value, or a value out
    // of range. Zoom must be a fraction within limits: "160" and "5/1" are refused, while "1/10"
    // is accepted in the PNG test below.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"frobnicate"},
        {"text"},
        {"text", simple, simple},
        {"text", simple, "--bogus"},
        {"text", simple, "--width", "10"},
        {"text", simple, "--paper", "a4"},
        {"png", simple},
        {"png", simple, "-o", "-"},
        {"png", simple, "-o"},
        {"png", simple, "-o", "x.png", "--width", "0"},
        {"png", simple, "-o", "x.png", "--width", "12abc"},
        {"png", simple, "-o", "x.png", "--zoom", "1/0"},
        {"png", simple, "-o", "x.png", "--zoom", "160"},
        {"png", simple, "-o", "x.png", "--zoom", "100000/1"},
        {"png", simple, "-o", "x.png", "--zoom", "5/1"},
        {"png", simple, "-o", "x.png", "--zoom", "1/101"},
        {"pdf", simple, "-o", "x.pdf", "--paper", "a5"},
        {"pdf", simple, "-o", "x.pdf", "--dark"},
        {"text", simple, "--dark"},
        {"topics", "extra"},
        {"topic"},
        {"search"},
        {"search", "word", "-o", "out.txt"},
        {"search", "word", "--strict"},
    };
    for (const auto& args : bad) {
        // Joins the arguments only to show in a failure message which command line went wrong.
        std::string line;
        for (const std::string& a : args) line += a + " ";
        Result r = Qtf(args);
        EXPECT_EQ(r.code, 1) << line;
        // Searching backwards from position 0 can match only at the very start, so the result is 0
        // exactly when the message begins with the prefix.
        EXPECT_EQ(r.err.rfind("qtf: ", 0), 0u) << line << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << line;
    }
}

TEST_F(QtfToolTest, UnreadableInputsAreErrors) {
    Result missing = Qtf({"text", Path("missing.qtf")});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("missing.qtf"), std::string::npos) << missing.err;
    EXPECT_NE(missing.err.find("No such file"), std::string::npos) << missing.err;

    Result directory = Qtf({"text", dir_.path().toStdString()});
    EXPECT_EQ(directory.code, 1);
    EXPECT_NE(directory.err.find("it is a directory"), std::string::npos) << directory.err;

    // This device opens like a file but never ends, so it has to be refused by its kind; reading
    // it to the end would run into the two-minute limit and give -1.
    Result device = Qtf({"dump", "/dev/zero"});
    EXPECT_EQ(device.code, 1);
    EXPECT_NE(device.err.find("not a regular file"), std::string::npos) << device.err;

    Result topic = Qtf({"topic", "topic://vellumora/app/nothing$en-us"});
    EXPECT_EQ(topic.code, 1);
    EXPECT_TRUE(topic.out.empty());
}

// Covers the four commands that take -o, each with a folder that does not exist and with a path
// that is itself a folder. Nothing may reach standard output as a substitute for the file.
TEST_F(QtfToolTest, UnwritableOutputsAreErrorsWithTheSystemsReason) {
    const std::string simple = kFixtures + "simple.qtf";
    const std::string folder = dir_.path().toStdString();
    for (const char* command : {"text", "dump", "png", "pdf"}) {
        const std::pair<std::string, int> outputs[] = {
            {std::string("/nonexistent/dir/out.") + command, ENOENT},
            {folder, EISDIR},
        };
        for (const auto& [path, error] : outputs) {
            Result r = Qtf({command, simple, "-o", path});
            // The expected reason is built with strerror from the errno value, so the program has
            // to pass on the system's own wording.
            EXPECT_EQ(r.code, 1) << command << " " << path;
            // The first line (a sanitizer build may add its report after it).
            EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
                      "qtf: cannot write " + path + ": " + std::strerror(error))
                << command;
            EXPECT_TRUE(r.out.empty()) << command;
        }
    }
}

TEST(QtfTool, TopicsAreListedInRegistrationOrder) {
    Result r = Qtf({"topics"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Stops the test here if the count is wrong, since the loop below indexes five lines. Adding a
    // compiled-in topic means changing this number, the names and the count in the next test.
    ASSERT_EQ(lines.size(), 5u) << r.out;
    const char* names[] = {"about", "help", "internetsites", "main", "splash"};
    // Four columns separated by tabs: the link, a text that is not empty, and two whole numbers.
    // regex_match must cover the entire line, so a further column fails.
    std::regex row("topic://vellumora/app/(\\w+)\\$en-us\\t[^\\t]+\\t\\d+\\t\\d+");
    for (size_t i = 0; i < 5; ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, row)) << lines[i];
        EXPECT_EQ(m[1], names[i]);
    }
    EXPECT_NE(r.out.find("\tThis is the help for this program.\t"), std::string::npos);
}

// Text and dump of every compiled-in topic, read from standard input, match the engine's own.
TEST(QtfTool, TextAndDumpOfTheTopicsMatchTheEngine) {
    std::vector<std::string> links = TopicLinks();
    ASSERT_EQ(links.size(), 5u);
    for (const std::string& link : links) {
        Result topic = Qtf({"topic", link});
        ASSERT_EQ(topic.code, 0) << link;
        std::string qtf = FindTopicPage(link).text;
        EXPECT_EQ(topic.out, qtf) << link;
        // The expected text and dump come from the same reader and dumper called in this process,
        // so the test shows that the program adds and loses nothing on the way.
        RichText text = ReadQtfDocument(qtf);

        // With --strict a reader error would give exit code 2, so 0 also shows that the topic's
        // markup reads without errors.
        Result plain = Qtf({"text", "-", "--strict"}, qtf);
        EXPECT_EQ(plain.code, 0) << link << ": " << plain.err;
        EXPECT_EQ(plain.out, Utf8(text.GetPlainText())) << link;
        EXPECT_EQ(plain.out.find("ERROR: "), std::string::npos) << link;

        Result dump = Qtf({"dump", "-", "--strict"}, qtf);
        EXPECT_EQ(dump.code, 0) << link << ": " << dump.err;
        EXPECT_EQ(dump.out, DumpRichTextJson(text)) << link;
    }
    Result help = Qtf({"text", "-"}, FindTopicPage("topic://vellumora/app/help$en-us").text);
    EXPECT_EQ(help.out.rfind("Vellumora Help\r\nThis help explains", 0), 0u) << help.out;
}

// A line end at the close of the text adds no empty last line, and empty text gives no lines, so
// the size is the number of result lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Search over the compiled-in topics: one line per paragraph the engine's matcher finds, a
// section's own heading first.
TEST(QtfTool, SearchOfTheTopics) {
    Result r = Qtf({"search", "PRINT"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    // Counted apart from the matcher: the paragraphs of the topics' plain text (CR LF between
    // them, a table cell each) that hold "print" in any case.
    size_t found = 0;
    for (const std::string& link : TopicLinks()) {
        std::string text = Utf8(ReadQtfDocument(FindTopicPage(link).text).GetPlainText());
        for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
        for (size_t at = 0; at <= text.size();) {
            size_t end = text.find("\r\n", at);
            if (end == std::string::npos) end = text.size();
            if (text.substr(at, end - at).find("print") != std::string::npos) ++found;
            at = end + 2;
        }
    }
    EXPECT_EQ(lines.size(), found);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "topic://vellumora/app/help$en-us#printing\tPrinting\tPrinting");
    const std::regex row("topic://vellumora/app/\\w+\\$en-us(#[\\w-]+)?\\t[^\\t]*\\t[^\\t]+");
    for (const std::string& line : lines) {
        EXPECT_TRUE(std::regex_match(line, row)) << line;
        std::string snippet = line.substr(line.rfind('\t') + 1);
        for (char& c : snippet) c = char(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_NE(snippet.find("print"), std::string::npos) << line;
        EXPECT_LE(snippet.size(), 100u) << line;
    }

    for (const char* query : {"zqxjzqxj", "", "   ", "\"\""}) {
        Result none = Qtf({"search", query});
        EXPECT_EQ(none.code, 0) << query;
        EXPECT_TRUE(none.out.empty()) << query;
    }
}

TEST_F(QtfToolTest, SearchOfFilesAndStandardInput) {
    const std::string simple = kFixtures + "simple.qtf", search = kFixtures + "search.qtf";
    Result files = Qtf({"search", "CAFE", simple, search});
    EXPECT_EQ(files.code, 0) << files.err;
    // The unaccented query finds the accented word because folding drops case and marks. No match
    // is in a heading and each paragraph holds one, so document order decides. The first file has
    // no match and adds no line.
    EXPECT_EQ(files.out, search + "#intro\tIntroduction\tThe caf\xC3\xA9 opens early.\n" + search +
                             "#intro\tIntroduction\tCaf\xC3\xA9 hours\n" + search +
                             "#menu\tMenu\tCoffee and tea, no menu of caf\xC3\xA9 food.\n");

    // Two terms, the quoted phrase and a single word, and a paragraph must hold both. Standard
    // input appears as "-" where a file name would stand.
    Result input = Qtf({"search", "\"no MENU\" coffee", "-"}, ReadFile(search));
    EXPECT_EQ(input.code, 0) << input.err;
    EXPECT_EQ(input.out, "-#menu\tMenu\tCoffee and tea, no menu of caf\xC3\xA9 food.\n");

    // The first file does have matches, yet nothing is printed: one unreadable input fails the
    // whole search instead of giving partial results.
    Result missing = Qtf({"search", "cafe", search, Path("missing.qtf")});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.out.empty());
    EXPECT_NE(missing.err.find("missing.qtf"), std::string::npos) << missing.err;
}

TEST_F(QtfToolTest, TextAndDumpOfFixtures) {
    struct Case {
        const char* file;
        std::string text;
    };
    // Paragraphs are joined by "\r\n" with none after the last, and each table cell counts as a
    // paragraph, read row by row.
    const Case cases[] = {
        {"simple.qtf", "Bold and plain\r\nSecond line"},
        {"table.qtf", "A\r\nB\r\ncaf\xc3\xa9 \xe2\x82\xac"},
    };
    for (const Case& c : cases) {
        std::string path = kFixtures + c.file;
        Result text = Qtf({"text", path});
        EXPECT_EQ(text.code, 0) << c.file << ": " << text.err;
        EXPECT_EQ(text.out, c.text) << c.file;

        // Both cases write to the same file. The second text is shorter, 15 bytes after 27, so the
        // exact comparison also shows that old contents are replaced and not merely overwritten
        // from the start.
        Result to_file = Qtf({"text", path, "-o", Path("out.txt")});
        EXPECT_EQ(to_file.code, 0);
        EXPECT_TRUE(to_file.out.empty());
        EXPECT_EQ(ReadFile(Path("out.txt")), c.text);

        Result dump = Qtf({"dump", path});
        EXPECT_EQ(dump.code, 0) << c.file;
        EXPECT_EQ(dump.out, DumpRichTextJson(ReadQtfDocument(ReadFile(path)))) << c.file;
    }
    Result empty = Qtf({"text", "-"}, "");
    EXPECT_EQ(empty.code, 0);
    EXPECT_EQ(empty.out, "");
}

TEST_F(QtfToolTest, ReaderErrorsAreReportedAndFailOnlyWhenStrict) {
    const std::string broken = kFixtures + "broken.qtf";
    for (const char* command : {"text", "dump"}) {
        Result lenient = Qtf({command, broken});
        EXPECT_EQ(lenient.code, 0) << command;
        EXPECT_NE(lenient.out.find("ERROR: "), std::string::npos) << command;
        EXPECT_NE(lenient.err.find("broken.qtf"), std::string::npos) << lenient.err;

        Result strict = Qtf({command, broken, "--strict"});
        EXPECT_EQ(strict.code, 2) << command;
        EXPECT_EQ(strict.out, lenient.out) << command; // the output is written all the same
    }
    Result text = Qtf({"text", broken});
    EXPECT_EQ(text.out.rfind("Before the fault\r\nERROR: Unmatched ']'", 0), 0u) << text.out;
    // The message names the error and the byte where reading stopped.
    EXPECT_NE(text.err.find("broken.qtf: byte 18: Unmatched ']'"), std::string::npos) << text.err;

    // The picture is written all the same, with the error line in dark red (128, 0, 0): its
    // underline is a solid run of that colour.
    Result png = Qtf({"png", broken, "-o", Path("broken.png"), "--strict"});
    EXPECT_EQ(png.code, 2);
    const Image picture = DecodePNG(ReadFile(Path("broken.png")));
    ASSERT_FALSE(picture.IsEmpty());
    int dark_red = 0;
    for (size_t i = 0; i < picture.GetLength(); ++i) {
        const RGBA& p = picture.Pixels()[i];
        if (p.r == 128 && p.g == 0 && p.b == 0) ++dark_red;
    }
    EXPECT_GT(dark_red, 50);

    // Red text that merely says "ERROR: ", in the middle or at the end, is no reader error.
    for (const char* qtf :
         {"[*_@(128.0.0) ERROR: not really]&After", "Before&[*_@(128.0.0) ERROR: not really]"}) {
        Result red = Qtf({"text", "-", "--strict"}, qtf);
        EXPECT_EQ(red.code, 0) << qtf << ": " << red.err;
        EXPECT_EQ(red.err, "") << qtf;
    }
}

TEST_F(QtfToolTest, PngOfTheHelpTopicIsWhatTheViewShows) {
    std::string qtf = FindTopicPage("topic://vellumora/app/help$en-us").text;
    RichText text = ReadQtfDocument(qtf);
    struct Case {
        std::vector<std::string> options;
        int width, zoom_m, zoom_d;
    };
    const Case cases[] = {
        {{}, 800, 160, 1000},
        {{"--width", "400", "--zoom", "1/10"}, 400, 1, 10},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"png", "-", "-o", Path("help.png")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        Result r = Qtf(args, qtf);
        ASSERT_EQ(r.code, 0) << r.err;
        Image image = DecodePNG(ReadFile(Path("help.png")));
        ASSERT_FALSE(image.IsEmpty());
        EXPECT_EQ(image.GetWidth(), c.width);
        EXPECT_EQ(image.GetHeight(), GetHeight(text, c.zoom_m, c.zoom_d, c.width));
        // White paper with dark text on it, and the topic's index entries unmarked, as on
        // screen and on paper (the engine marks them with a green bar by default).
        int white = 0, dark = 0, green = 0;
        for (size_t i = 0; i < image.GetLength(); ++i) {
            const RGBA& p = image.Pixels()[i];
            EXPECT_EQ(p.a, 255) << i;
            if (p.a != 255) break;
            if (p.r == 255 && p.g == 255 && p.b == 255) ++white;
            if (p.r + p.g + p.b < 200) ++dark;
            if (p.r == 0 && p.g == 255 && p.b == 0) ++green;
        }
        EXPECT_GT(white, int(image.GetLength()) / 2);
        EXPECT_GT(dark, 1000);
        EXPECT_EQ(green, 0);
    }
}

// --dark paints on dark grey paper with the document's colours mapped for it: the same size,
// light text, and each colour keeping its hue (navy and red stay apart, as light blue and red).
TEST_F(QtfToolTest, DarkPngMapsTheDocumentsColours) {
    const Color paper(36, 36, 36), navy(0, 0, 128), red(255, 0, 0);
    const std::string qtf = "[*+300@5 Navy heading]&[*+300@6 Red text]&[*+300 Black text]";
    // Counts exact matches only. Blended pixels at the edges of letters are left out, so the
    // limits below rest on the solid inside of the strokes, which is why the sample text is large
    // and bold.
    auto count = [](const Image& image, Color c) {
        int n = 0;
        for (size_t i = 0; i < image.GetLength(); ++i) {
            const RGBA& p = image.Pixels()[i];
            if (p.r == c.GetR() && p.g == c.GetG() && p.b == c.GetB()) ++n;
        }
        return n;
    };
    ASSERT_EQ(Qtf({"png", "-", "-o", Path("light.png")}, qtf).code, 0);
    Result r = Qtf({"png", "-", "-o", Path("dark.png"), "--dark"}, qtf);
    ASSERT_EQ(r.code, 0) << r.err;
    const Image light = DecodePNG(ReadFile(Path("light.png")));
    const Image dark = DecodePNG(ReadFile(Path("dark.png")));
    ASSERT_FALSE(dark.IsEmpty());
    EXPECT_EQ(dark.GetSize(), light.GetSize());
    EXPECT_GT(count(dark, paper), int(dark.GetLength()) / 2);
    // Each ink must be present in the light picture, gone from the dark one, and replaced there by
    // the colour that DarkInk gives for this paper.
    for (Color c : {navy, red, Color(0, 0, 0)}) {
        EXPECT_GT(count(light, c), 50);
        EXPECT_EQ(count(dark, c), 0);
        EXPECT_GT(count(dark, DarkInk(c, paper)), 50);
    }
    const Color heading = DarkInk(navy, paper);
    EXPECT_GT(heading.GetB(), heading.GetR() + 30) << "navy becomes light blue";

    // The help topic: mostly paper, with light text on it.
    r = Qtf({"png", "-", "-o", Path("help-dark.png"), "--dark"},
            FindTopicPage("topic://vellumora/app/help$en-us").text);
    ASSERT_EQ(r.code, 0) << r.err;
    const Image help = DecodePNG(ReadFile(Path("help-dark.png")));
    int lit = 0;
    for (size_t i = 0; i < help.GetLength(); ++i) {
        const RGBA& p = help.Pixels()[i];
        // The paper's channels add up to 108, far below 600, so only light text can count.
        if (p.r + p.g + p.b > 600) ++lit;
    }
    EXPECT_GT(count(help, paper), int(help.GetLength()) / 2);
    EXPECT_GT(lit, 1000);
}

TEST_F(QtfToolTest, PdfOfTheHelpTopicIsWhatPrintingPrints) {
    std::string qtf = FindTopicPage("topic://vellumora/app/help$en-us").text;
    std::string input = Path("help.qtf");
    std::ofstream(input, std::ios::binary) << qtf;
    int pages = GetHeight(ReadQtfDocument(qtf), Rect{0, 0, 3968, 6074}).page + 1;

    struct Case {
        std::vector<std::string> options;
        const char* size;
    };
    const Case cases[] = {
        {{}, "595 x 842 pts (A4)"},
        {{"--paper", "letter"}, "612 x 792 pts (letter)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"pdf", input, "-o", Path("help.pdf")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        Result r = Qtf(args);
        ASSERT_EQ(r.code, 0) << r.err;
        Result info = RunProgram("pdfinfo", {Path("help.pdf")});
        ASSERT_EQ(info.code, 0);
        EXPECT_TRUE(
            std::regex_search(info.out, std::regex("Pages: +" + std::to_string(pages) + "\n")))
            << pages << " pages expected:\n"
            << info.out;
        EXPECT_NE(info.out.find(c.size), std::string::npos) << info.out;
        Result words = RunProgram("pdftotext", {Path("help.pdf"), "-"});
        ASSERT_EQ(words.code, 0);
        size_t a = words.out.find("Vellumora Help");
        size_t b = words.out.find("The headless renderer qtf", a);
        size_t z = words.out.find("When something does not work", b);
        EXPECT_NE(a, std::string::npos);
        EXPECT_NE(b, std::string::npos);
        EXPECT_NE(z, std::string::npos) << words.out;
    }
    Result unwritable = Qtf({"pdf", input, "-o", Path("no/such/folder/out.pdf")});
    EXPECT_EQ(unwritable.code, 1);
    EXPECT_EQ(FirstLine(unwritable.err),
              "qtf: cannot write " + Path("no/such/folder/out.pdf") + ": " + std::strerror(ENOENT));
}

// Headings kept with the next paragraph, with space after, falling at many heights of the page:
// the printed pages hold every heading and body line exactly once, in order.
TEST_F(QtfToolTest, PdfPrintsEveryKeptHeadingOnce) {
    for (int space_after : {200, 600, 1500}) {
        std::string qtf;
        std::vector<std::string> expected;
        for (int i = 0; i < 60; ++i) {
            // Starting at 100 gives every heading three digits, so each word is unique and none is
            // the beginning of another heading's.
            const std::string n = std::to_string(100 + i);
            qtf += "[Kb30;a" + std::to_string(space_after) + "; H" + n + "&]";
            expected.push_back("H" + n);
            // Body paragraphs of one to three lines, each a space before of its own, move the
            // next heading to another height of the page.
            for (int k = 0; k <= i % 3; ++k) {
                const std::string word = "B" + n + char('a' + k);
                // Only the first body paragraph of a group gets a space before it, the others 0.
                // For i = 5 there are three, B105a to B105c, and the first gets 5 * 397 % 1900 =
                // 85.
                qtf += "[b" + std::to_string(k ? 0 : i * 397 % 1900) + "; " + word + "&]";
                expected.push_back(word);
            }
        }
        const std::string input = Path("kept.qtf");
        std::ofstream(input, std::ios::binary) << qtf;
        Result r = Qtf({"pdf", input, "-o", Path("kept.pdf")});
        ASSERT_EQ(r.code, 0) << r.err;
        Result text = RunProgram("pdftotext", {Path("kept.pdf"), "-"});
        ASSERT_EQ(text.code, 0);
        std::vector<std::string> printed;
        std::istringstream words(text.out);
        // Splits at any white space, including the form feeds between pages, so page breaks leave
        // no trace. This works because each paragraph is a single word.
        for (std::string w; words >> w;) printed.push_back(w);
        // Comparing the whole sequence, 60 headings and 120 body words, catches a word that is
        // lost, printed twice or out of order at a page break.
        EXPECT_EQ(printed, expected) << "space after " << space_after;
    }
}

// An output that is the input, under any of its names, is refused before anything is written:
// exit 1, the reason, the input as it was.
TEST_F(QtfToolTest, AnOutputThatIsTheInputIsRefused) {
    const std::string input = Path("in.qtf"), original = ReadFile(kFixtures + "simple.qtf");
    std::ofstream(input, std::ios::binary) << original;
    ASSERT_EQ(link(input.c_str(), Path("hard.qtf").c_str()), 0);
    ASSERT_EQ(symlink(input.c_str(), Path("soft.qtf").c_str()), 0);
    const std::string folder = dir_.path().toStdString();
    const std::string relative =
        std::filesystem::relative(input, std::filesystem::current_path()).string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string stdin_file, stdout_file; // empty: /dev/null, captured
        std::string error;
    };
    const Case cases[] = {
        {"same path",
         {"text", input, "-o", input},
         {},
         {},
         "cannot write " + input + ": it is the input file " + input},
        {"./path",
         {"dump", input, "-o", folder + "/./in.qtf"},
         {},
         {},
         "cannot write " + folder + "/./in.qtf: it is the input file " + input},
        {"relative path",
         {"text", relative, "-o", input},
         {},
         {},
         "cannot write " + input + ": it is the input file " + relative},
        {"hard link",
         {"png", input, "-o", Path("hard.qtf")},
         {},
         {},
         "cannot write " + Path("hard.qtf") + ": it is the input file " + input},
        {"symbolic link to the input",
         {"pdf", input, "-o", Path("soft.qtf")},
         {},
         {},
         "cannot write " + Path("soft.qtf") + ": it is the input file " + input},
        {"input through a symbolic link",
         {"text", Path("soft.qtf"), "-o", input},
         {},
         {},
         "cannot write " + input + ": it is the input file " + Path("soft.qtf")},
        {"standard input",
         {"text", "-", "-o", input},
         input,
         {},
         "cannot write " + input + ": it is the input file (standard input)"},
        {"standard output",
         {"dump", input},
         {},
         input,
         "cannot write standard output: it is the input file " + input},
        {"both standard",
         {"text", "-", "-o", "-"},
         input,
         Path("hard.qtf"),
         "cannot write standard output: it is the input file (standard input)"},
        {"a searched file",
         {"search", "plain", kFixtures + "search.qtf", input},
         {},
         input,
         "cannot write standard output: it is the input file " + input},
    };
    for (const Case& c : cases) {
        ChildSetup setup;
        if (!c.stdin_file.empty()) setup.input = c.stdin_file;
        setup.output = c.stdout_file;
        Result r = RunChild(c.args, setup, folder);
        EXPECT_EQ(r.code, 1) << c.name;
        EXPECT_EQ(FirstLine(r.err), "qtf: " + c.error) << c.name;
        EXPECT_EQ(ReadFile(input), original) << c.name;
    }
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"hard.qtf", "in.qtf", "soft.qtf"}));

    // Another file, or a terminal or pipe that is both standard input and output, is no conflict.
    ChildSetup from_input;
    from_input.input = input;
    Result other = RunChild({"text", "-", "-o", Path("copy.txt")}, from_input, folder);
    EXPECT_EQ(other.code, 0) << other.err;
    EXPECT_EQ(ReadFile(Path("copy.txt")), "Bold and plain\r\nSecond line");
    Result piped = Qtf({"text", "-"}, original);
    EXPECT_EQ(piped.code, 0) << piped.err;
    EXPECT_EQ(piped.out, "Bold and plain\r\nSecond line");
}

// Every command that writes says why writing failed, to a file or to standard output, and ends
// with 1: a full device, a closed standard output.
TEST_F(QtfToolTest, WriteFailuresGiveTheSystemsReason) {
    const std::string simple = kFixtures + "simple.qtf", folder = dir_.path().toStdString();
    const std::string full = std::strerror(ENOSPC), closed = std::strerror(EBADF);
    for (const char* command : {"text", "dump", "png", "pdf"}) {
        Result r = RunChild({command, simple, "-o", "/dev/full"}, {}, folder);
        EXPECT_EQ(r.code, 1) << command;
        EXPECT_EQ(FirstLine(r.err), "qtf: cannot write /dev/full: " + full) << command;
        EXPECT_EQ(r.out, "") << command;
    }
    const std::vector<std::vector<std::string>> to_stdout = {
        {"text", simple},
        {"dump", simple},
        {"text", simple, "-o", "-"},
        {"topics"},
        {"topic", "topic://vellumora/app/help$en-us"},
        {"search", "print"},
        {"--help"},
    };
    for (const auto& args : to_stdout) {
        ChildSetup to_full;
        to_full.output = "/dev/full";
        ChildSetup to_closed;
        to_closed.close_output = true;
        for (const auto& [setup, reason] :
             {std::pair{to_full, full}, std::pair{to_closed, closed}}) {
            Result r = RunChild(args, setup, folder);
            EXPECT_EQ(r.code, 1) << args[0] << " " << reason;
            EXPECT_EQ(FirstLine(r.err), "qtf: cannot write standard output: " + reason) << args[0];
        }
    }
    // With standard output closed, a file opened later does not take its place.
    ChildSetup to_closed;
    to_closed.close_output = true;
    Result r = RunChild({"text", simple, "-o", Path("out.txt")}, to_closed, folder);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadFile(Path("out.txt")), "Bold and plain\r\nSecond line");
}

// A write that fails halfway (the file size limit) leaves the older output as it was and no
// temporary file, and says why; a PDF whose last bytes could not be written is a failure too.
TEST_F(QtfToolTest, AFailedWriteKeepsTheOlderOutput) {
    const std::string input = Path("help.qtf"), folder = dir_.path().toStdString();
    std::ofstream(input, std::ios::binary)
        << FindTopicPage("topic://vellumora/app/help$en-us").text;
    const std::string older = "the older output\n";
    const std::string too_large = "File too large";
    for (const char* command : {"text", "dump", "png", "pdf"}) {
        const std::string out = Path("out");
        ASSERT_EQ(Qtf({command, input, "-o", out}).code, 0);
        const long size = long(ReadFile(out).size());
        ASSERT_GT(size, 16384) << command;
        // Halfway, and (for the PDF) all but the last byte, the end of its trailer.
        std::vector<long> limits = {8192};
        if (std::string(command) == "pdf") limits.push_back(size - 1);
        for (long limit : limits) {
            std::ofstream(out, std::ios::binary) << older;
            ChildSetup setup;
            setup.file_size_limit = limit;
            Result r = RunChild({command, input, "-o", out}, setup, folder);
            EXPECT_EQ(r.code, 1) << command << " " << limit;
            EXPECT_EQ(FirstLine(r.err), "qtf: cannot write " + out + ": " + too_large)
                << command << " " << limit;
            EXPECT_EQ(ReadFile(out), older) << command << " " << limit;
            EXPECT_EQ(Names(folder), (std::vector<std::string>{"help.qtf", "out"}))
                << command << " " << limit;
        }
        // Without the limit the older output is replaced whole.
        Result r = RunChild({command, input, "-o", out}, {}, folder);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(long(ReadFile(out).size()), size) << command;
    }
}

// A replaced output keeps what the older one had: its permission bits, and the symbolic link
// through which it was named (the file it names gets the output).
TEST_F(QtfToolTest, AReplacedOutputKeepsItsModeAndItsLink) {
    const std::string simple = kFixtures + "simple.qtf", text = "Bold and plain\r\nSecond line";
    const std::string out = Path("out.txt"), target = Path("target.txt"), link = Path("link.txt");
    std::ofstream(out) << "old";
    ASSERT_EQ(chmod(out.c_str(), 0640), 0);
    std::ofstream(target) << "old";
    ASSERT_EQ(symlink("target.txt", link.c_str()), 0);
    ASSERT_EQ(Qtf({"text", simple, "-o", out}).code, 0);
    ASSERT_EQ(Qtf({"text", simple, "-o", link}).code, 0);
    struct stat st;
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFile(out), text);
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile(target), text);
    // A device is written, not replaced.
    ASSERT_EQ(Qtf({"text", simple, "-o", "/dev/null"}).code, 0);
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// Ended by a signal while its output waits to be written into a pipe, qtf removes its temporary
// file.
TEST_F(QtfToolTest, ASignalRemovesTheTemporaryFile) {
    const std::string folder = dir_.path().toStdString(), temp = Path("tmp"), pipe = Path("pipe");
    ASSERT_EQ(mkdir(temp.c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ChildSetup setup;
    setup.tmpdir = temp;
    pid_t pid = -1;
    RunChild({"text", kFixtures + "simple.qtf", "-o", pipe}, setup, folder, false, &pid);
    ASSERT_GT(pid, 0);
    // The text waits in the temporary folder until the pipe has a reader.
    bool waiting = false;
    for (int i = 0; i < 3000 && !waiting; ++i) {
        waiting = !Names(temp).empty();
        if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(waiting);
    const std::vector<std::string> names = Names(temp);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].rfind(".pipe.", 0), 0u) << names[0];
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(Names(temp).empty());
}
