#include "ToolkitFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>

namespace {

class Services : public ToolkitTest {};

TEST_F(Services, ClipboardHoldsUnicodeAndEightBitTextTogether) {
    ClearClipboard();
    EXPECT_EQ(ReadClipboardText(), "");
    EXPECT_EQ(ReadClipboardUnicodeText(), u"");

    // The text mixes umlauts, a CR LF pair and a euro sign. The Unicode form must return all of it
    // even where the system character set cannot hold it, so the 8-bit form is compared with the
    // converted text and not with the original.
    std::u16string text = u"Grüße\r\nline two \u20ac";
    AppendClipboardText(ToSystemCharset(text));
    AppendClipboardUnicodeText(text);
    EXPECT_EQ(ReadClipboardUnicodeText(), text);
    EXPECT_EQ(ReadClipboardText(), ToSystemCharset(text));

    // Clearing drops both forms; either form alone answers for the other.
    ClearClipboard();
    AppendClipboardText("plain 8-bit");
    EXPECT_EQ(ReadClipboardUnicodeText(), u"plain 8-bit");
    ClearClipboard();
    AppendClipboardUnicodeText(u"only unicode");
    EXPECT_EQ(ReadClipboardText(), "only unicode");
}

// The system code page is the character set of the locale in effect: under each locale the
// name iconv knows, a text it holds both ways, a character it cannot hold as '?', and a byte
// that does not decode as U+FFFD (where the character set has one).
TEST(SystemCharset, ConvertsAndReplacesWhatItCannotHold) {
#ifndef TOOLKIT_TEST_LOCALES
    GTEST_SKIP() << "localedef was not found at build time: no test locales";
#else
    struct Case {
        const char* locale;
        const char* charset;
        std::u16string text;
        std::string bytes;       // `text` in the charset
        std::u16string foreign;  // "a", a unit the charset cannot hold (a lone surrogate), "b"
        const char* undecodable; // a byte sequence that does not decode, or nullptr
    };
    const Case cases[] = {
        {"C", "ANSI_X3.4-1968", u"plain ~", "plain ~", u"a\u00e9b",
         "a\xE9"
         "b"},
        {"C.UTF-8", "UTF-8", u"\u00e9\u20ac\u0416", "\xC3\xA9\xE2\x82\xAC\xD0\x96",
         std::u16string{u'a', char16_t(0xD800), u'b'},
         "a\xFF"
         "b"},
        {"en_US.ISO-8859-15", "ISO-8859-15", u"\u00e9\u20ac", "\xE9\xA4", u"a\u0416b", nullptr},
        {"ru_RU.KOI8-R", "KOI8-R", u"\u0416\u0436", "\xF6\xD6", u"a\u00e9b", nullptr},
        {"en_US.CP1252", "CP1252", u"\u20ac\u00e9", "\x80\xE9", u"a\u0416b",
         "a\x81"
         "b"},
    };
    const std::string saved = setlocale(LC_ALL, nullptr);
    const char* old_path = getenv("LOCPATH");
    const std::string saved_path = old_path ? old_path : "";
    setenv("LOCPATH", TOOLKIT_TEST_LOCALES, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        if (!setlocale(LC_ALL, c.locale)) {
            ADD_FAILURE() << "the test locale could not be set";
            continue;
        }
        EXPECT_EQ(GetSystemCharset(), c.charset);
        EXPECT_EQ(ToSystemCharset(u"plain"), "plain");
        EXPECT_EQ(FromSystemCharset("plain"), u"plain");
        EXPECT_EQ(ToSystemCharset(c.text), c.bytes);
        EXPECT_EQ(FromSystemCharset(c.bytes), c.text);
        EXPECT_EQ(ToSystemCharset(c.foreign), "a?b");
        if (c.undecodable) {
            EXPECT_EQ(FromSystemCharset(c.undecodable), u"a\uFFFDb");
        }
    }
    setlocale(LC_ALL, saved.c_str());
    if (old_path)
        setenv("LOCPATH", saved_path.c_str(), 1);
    else
        unsetenv("LOCPATH");
#endif
}

// --- User log ------------------------------------------------------------------------------------

TEST(UserLog, NameReplacesTheExtensionWithTheLocalTime) {
    // In struct tm years count from 1900 and months from 0, so 126 and 0 stand for January 2026.
    // The single digits that follow show that each part of the name is padded to two places.
    struct tm t {};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 5;
    t.tm_hour = 7;
    t.tm_min = 8;
    t.tm_sec = 9;
    EXPECT_EQ(UserLogPath("/opt/app/vellumora", t),
              "/opt/app/vellumora.2026-01-05-07-08-09.usrlog");
    EXPECT_EQ(UserLogPath("/opt/app/viewer.bin", t), "/opt/app/viewer.2026-01-05-07-08-09.usrlog");
    // The dot in "my.dir" belongs to a folder, so nothing is cut off there. Only a dot in the file
    // name itself starts an extension.
    EXPECT_EQ(UserLogPath("/opt/my.dir/viewer", t),
              "/opt/my.dir/viewer.2026-01-05-07-08-09.usrlog");
}

TEST(UserLog, IsCreatedWithItsHeaderAndDeleted) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // No such program exists in the folder; its path just supplies the log's name and the header
    // text.
    std::string exe = dir.path().toStdString() + "/vellumora";
    std::string path = CreateUserLog(exe);
    ASSERT_FALSE(path.empty());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(path.rfind(exe + ".", 0), 0u);
    EXPECT_EQ(path.substr(path.size() - 7), ".usrlog");
    std::ifstream in(path);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first.rfind("* " + exe + " ", 0), 0u) << first;
    EXPECT_NE(first.find(", user: "), std::string::npos) << first;
    // "* <exe> DD.MM.YYYY hh:mm:ss, user: ..."
    std::string stamp = first.substr(exe.size() + 3, 19);
    // The stamp was cut out after "* ", the path and a space, which is the path's length plus 3.
    // Its 19 characters are a 10-character date, a space and an 8-character time, so the
    // separators fall at 2, 5, 10 and 13.
    EXPECT_EQ(stamp[2], '.');
    EXPECT_EQ(stamp[5], '.');
    EXPECT_EQ(stamp[10], ' ');
    EXPECT_EQ(stamp[13], ':');
    EXPECT_TRUE(DeleteUserLog(path));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
    // Nothing but the log was made in the folder, so deleting it leaves the folder empty.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(UserLog, EndingLeavesNothingBehindAndFailuresAreQuietOrReported) {
    // EndUserLog works beside the test program itself.
    std::string exe = GetExeFilePath();
    ASSERT_FALSE(exe.empty());
    QDir folder(QString::fromStdString(exe.substr(0, exe.find_last_of('/'))));
    // Counts the logs beside the test program. The counts before and after are compared because
    // older logs may already lie there.
    auto logs = [&] { return folder.entryList({"*.usrlog"}, QDir::Files).size(); };
    auto before = logs();
    UsrLog("not written: the log is off");
    EndUserLog();
    EXPECT_EQ(logs(), before);

    // A folder we cannot write to (here: one that does not exist) is a silent no-op.
    testing::internal::CaptureStderr();
    // An empty path is how CreateUserLog reports failure; nothing goes to the error output.
    EXPECT_EQ(CreateUserLog("/nonexistent-folder/vellumora"), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    testing::internal::CaptureStderr();
    // Deleting, unlike creating, does report its failure, with the system's error text after the
    // fixed words.
    EXPECT_FALSE(DeleteUserLog("/nonexistent-folder/vellumora.usrlog"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Unable to delete UsrLog, No such file or directory\n");
}

// --- Image lists
// ------------------------------------------------------------------------------------

TEST(ImageLists, RegistryKeepsOrderAndDecodesOnFirstUse) {
    // Static, so that the encoded bytes outlive this test: the registration passes a pointer and a
    // length, and the list stays registered after the test ends.
    static const std::string png =
        EncodePNG(Image({2, 3}, std::vector<RGBA>(6, RGBA{1, 2, 3, 255})));
    RegisterImageData("TestImg", "first", reinterpret_cast<const unsigned char*>(png.data()),
                      png.size());
    RegisterImage("TestImg", "second", Image({1, 1}, {RGBA{9, 9, 9, 255}}));
    static const unsigned char junk[] = {1, 2, 3};
    // Undecodable data still takes a place in the list. It counts and keeps its name, and only
    // fetching it shows the problem, as an empty image.
    RegisterImageData("TestImg", "broken", junk, sizeof junk);
    EXPECT_EQ(GetImageCount("TestImg"), 3);
    EXPECT_EQ(GetImageNames("TestImg"), (std::vector<std::string>{"first", "second", "broken"}));
    EXPECT_EQ(GetImage("TestImg", "first").GetSize(), (Size{2, 3}));
    EXPECT_EQ(GetImage("TestImg", 1).GetSize(), (Size{1, 1}));
    EXPECT_TRUE(GetImage("TestImg", "broken").IsEmpty());
    // An index past the end and an unknown list both give an empty image rather than an error.
    EXPECT_TRUE(GetImage("TestImg", 7).IsEmpty());
    EXPECT_TRUE(GetImage("NoSuchList", "first").IsEmpty());

    // Registering a name again replaces the image in its place.
    RegisterImage("TestImg", "first", Image({4, 4}, std::vector<RGBA>(16)));
    EXPECT_EQ(GetImage("TestImg", 0).GetSize(), (Size{4, 4}));
    // Still three, because the second "first" took over index 0 instead of being appended.
    EXPECT_EQ(GetImageCount("TestImg"), 3);
}

TEST(ImageLists, ToolkitImagesAreEmbedded) {
    for (const char* name : {"help", "copy", "go_back", "go_forward", "font_size", "print"}) {
        Image img = GetImage("CtrlImg", name);
        EXPECT_EQ(img.GetSize(), (Size{16, 16})) << name;
        // Equal ids mean the very same image, not just equal pixels. FindImage gets the name
        // without its list.
        EXPECT_EQ(FindImage(name).GetId(), img.GetId()) << name;
    }
    EXPECT_EQ(GetImage("CtrlImg", "HandCursor").GetId(), HandCursor().GetId());
    EXPECT_EQ(GetImage("CtrlImg", "ibeam0").GetId(), IBeamCursor().GetId());
    EXPECT_EQ(GetImage("CtrlImg", "arrow").GetId(), ArrowCursor().GetId());
}

// --- Texts, arguments, links
// -----------------------------------------------------------------------

TEST(Translation, TextsComeBackAsWrittenAndAreTabledBeforeUse) {
    // "Ready" is registered by the status bar's code without any status bar being made.
    std::vector<std::string> table = GetTranslationTable();
    EXPECT_NE(std::find(table.begin(), table.end(), "Ready"), table.end());
    // The quotes inside the text must come back untouched; in the exported table they are escaped.
    EXPECT_STREQ(t_("Only in \"this\" test"), "Only in \"this\" test");
    // Fetched again, since the first copy was taken before the call above.
    table = GetTranslationTable();
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end()));
    EXPECT_NE(std::find(table.begin(), table.end(), "Only in \"this\" test"), table.end());
}

// Places are filled in one pass; what is not a place with an argument stays as written.
TEST(Translation, FormatFillsThePlacesOnce) {
    struct Case {
        const char* text;
        std::initializer_list<std::string_view> args;
        const char* want;
    };
    const Case cases[] = {
        {"Topic not found: %1", {"topic://a/b"}, "Topic not found: topic://a/b"},
        {"%1 of %2", {"3", "12"}, "3 of 12"},
        {"%2 before %1", {"one", "two"}, "two before one"},
        {"%1 and %1", {"x"}, "x and x"},
        {"an argument's %2 is text: %1, %2", {"%2", "b"}, "an argument's b is text: %2, b"},
        {"Text size 112 %", {}, "Text size 112 %"},
        {"Text size %1 %", {"112"}, "Text size 112 %"},
        {"no argument for %3, %0 or %", {"a", "b"}, "no argument for %3, %0 or %"},
        {"\xc3\xa9l\xc3\xa8ve %1", {"\xe2\x80\x94"}, "\xc3\xa9l\xc3\xa8ve \xe2\x80\x94"},
        {"file %1", {"a\xff.txt"}, "file a\xef\xbf\xbd.txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(Format(c.text, c.args), c.want) << c.text;
}

TEST(Translation, ExportTrPrintsTheTableAndEndsBeforeTheBody) {
    char exe[] = "vellumora";
    char opt[] = "--export-tr";
    char other[] = "ignored";
    // The option stands second, after another argument, to show that it is found in any position.
    // The count passed below is 3 and leaves out the closing null.
    char* argv[] = {exe, other, opt, nullptr};
    bool ran = false;
    testing::internal::CaptureStdout();
    int code = RunApplication(3, argv, [&] { ran = true; });
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(ran);
    // The line breaks on both sides show that the text has a line to itself, in quotes.
    EXPECT_NE(out.find("\n\"Ready\"\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\"Only in \\\"this\\\" test\""), std::string::npos) << out;
    // The program's own name is left out, while the export option stays in the list.
    EXPECT_EQ(CommandLine(), (std::vector<std::string>{"ignored", "--export-tr"}));
    EXPECT_FALSE(Environment().empty());
}

// Arguments, Qt's own options among them, change nothing about the toolkit. Run in a fresh
// process (the death test's), where Qt has not been started yet.
TEST(StartUp, ArgumentsDoNotReachQt) {
    auto run = [] {
        char a0[] = "vellumora", a1[] = "-reverse", a2[] = "-style", a3[] = "windows",
             a4[] = "-platform", a5[] = "nowhere", a6[] = "--anything";
        char* argv[] = {a0, a1, a2, a3, a4, a5, a6, nullptr};
        return RunApplication(7, argv, [] {
            // Reaching the body at all: "-platform nowhere" would have stopped the program.
            QString style = QApplication::style()->name();
            bool mirrored = QGuiApplication::layoutDirection() != Qt::LeftToRight;
            std::fprintf(stderr, "style %s, mirrored %d\n", qPrintable(style), int(mirrored));
            // Three things must hold: the layout is not mirrored, the style is not the one asked
            // for, and the six arguments after the program name still reach the program itself.
            bool same = !mirrored && style.compare("windows", Qt::CaseInsensitive) != 0 &&
                        CommandLine().size() == 6 && CommandLine()[5] == "--anything";
            // The body runs in a child process, so its verdict can travel back only as the exit
            // code, through RunApplication's result and std::exit.
            SetExitCode(same ? 0 : 1);
        });
    };
    // The "threadsafe" style runs the test program anew for the child instead of just forking,
    // which is what gives a process where Qt has not started.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(run()), testing::ExitedWithCode(0), "");
}

TEST(Links, HookReceivesTheLinkExactlyAsWritten) {
    std::vector<std::string> links;
    SetLaunchHook([&](const std::string& link) { links.push_back(link); });
    // The space, the ampersand and the backticks would change if the link were escaped or passed
    // through a shell on its way to the hook.
    EXPECT_TRUE(LaunchWebBrowser("https://example.org/a b?x=1&y=`rm -rf`"));
    EXPECT_TRUE(LaunchWebBrowser("mailto:someone@example.org"));
    // The hook refers to the local list, so it has to be removed before the test returns.
    SetLaunchHook({});
    EXPECT_EQ(links, (std::vector<std::string>{"https://example.org/a b?x=1&y=`rm -rf`",
                                               "mailto:someone@example.org"}));
}

TEST_F(Services, ErrorBoxShowsTheTextModallyUnlessHooked) {
    std::vector<std::string> hooked;
    SetErrorBoxHook([&](const std::string& text) { hooked.push_back(text); });
    ErrorBox("hooked");
    // Without this the second half would go to the hook again and no box would appear.
    SetErrorBoxHook({});
    EXPECT_EQ(hooked, std::vector<std::string>{"hooked"});

    // Without the hook a modal box with a warning sign shows until OK is pressed.
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer poll; // the box runs its own loop; look for it from there
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The timer may fire before the box is up; it then simply tries again 20 ms later.
        if (!box) return;
        poll.stop();
        // Text and icon are read before the click, because the click ends the box.
        text = box->text();
        icon = box->icon();
        box->button(QMessageBox::Ok)->click();
    });
    // Started before ErrorBox, which does not return until the box is closed.
    poll.start(20);
    ErrorBox("Printing failed: the printer could not start sheet 2");
    EXPECT_EQ(text.toStdString(), "Printing failed: the printer could not start sheet 2");
    EXPECT_EQ(icon, QMessageBox::Warning);
}

TEST_F(Services, DesktopSettingsReachTheDrawingLayer) {
    SetZoomTextSize({1, 1});
    SyncDesktopSettings();
    // The zoom base: "OK Cancel Exit Retry" in the desktop's font, as Qt measures it; the
    // standard font: that font's family at its pixel size.
    const QFont font = QApplication::font();
    const QFontMetrics metrics(font);
    const QFontInfo info(font);
    ASSERT_GT(info.pixelSize(), 0);
    EXPECT_EQ(GetZoomTextSize(),
              (Size{metrics.horizontalAdvance(QStringLiteral("OK Cancel Exit Retry")),
                    metrics.height()}));
    EXPECT_EQ(StdFontHeight(), info.pixelSize());
    EXPECT_EQ(GetFaceName(StdFont().face), info.family().toStdString());
    QPalette palette = QGuiApplication::palette();
    QColor paper = palette.color(QPalette::Active, QPalette::Base);
    EXPECT_EQ(SColorPaper(), Color(paper.red(), paper.green(), paper.blue()));
}

TEST(Links, AResultHookAnswersForTheDesktop) {
    std::vector<std::string> links;
    SetLaunchResultHook([&](const std::string& link) {
        links.push_back(link);
        return link.starts_with("mailto:");
    });
    EXPECT_FALSE(LaunchWebBrowser("https://example.org/"));
    EXPECT_TRUE(LaunchWebBrowser("mailto:someone@example.org"));
    SetLaunchResultHook({});
    EXPECT_EQ(links,
              (std::vector<std::string>{"https://example.org/", "mailto:someone@example.org"}));
}

// The primary selection stands beside the clipboard: offering one never changes the other.
// (Qt's offscreen platform has no primary selection: the toolkit keeps the text itself; the
// end-to-end run reads the X11 one with xclip.)
TEST_F(Services, PrimarySelectionIsApartFromTheClipboard) {
    ClearClipboard();
    AppendClipboardUnicodeText(u"clipboard");
    SetSelectionText(u"primary \u00E9t\u00E9");
    EXPECT_EQ(ReadSelectionText(), u"primary \u00E9t\u00E9");
    EXPECT_EQ(ReadClipboardUnicodeText(), u"clipboard");
    ClearClipboard();
    AppendClipboardUnicodeText(u"new clipboard");
    EXPECT_EQ(ReadSelectionText(), u"primary \u00E9t\u00E9");
    SetSelectionText(u"second");
    EXPECT_EQ(ReadSelectionText(), u"second");
    EXPECT_EQ(ReadClipboardUnicodeText(), u"new clipboard");
    EXPECT_EQ(HasSystemSelection(), QGuiApplication::clipboard()->supportsSelection());
}

} // namespace
