// qtf view's window under the toolkit (offscreen): a save reads the file again at the same
// place with the same selection, an error shows in the bar with its line and column instead of
// at the end of the text, links between the files given work, and without a display the command
// says so.
#include "app/qtf/View.h"
#include "tests/app/qtf/QtfRun.h"
#include "toolkit/Toolkit.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Many paragraphs, so that the view scrolls; a label far down.
std::string LongText(const std::string& extra = {}) {
    std::string qtf;
    for (int i = 0; i < 120; ++i) qtf += "[s0; Paragraph " + std::to_string(i) + " of the file.&]";
    qtf += "[s0;:far: The far section.&]" + extra;
    return qtf;
}

// Saves as editors do: a new file renamed over the old one.
void Save(const std::string& path, const std::string& text) {
    qtf_run::WriteFile(path + ".new", text);
    ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
}

bool WaitForReads(FileViewer& w, int reads) {
    QElapsedTimer t;
    t.start();
    while (w.GetReads() < reads && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return w.GetReads() >= reads;
}

std::string PlainText(const RichText& text) {
    std::u16string all;
    text.WritePlainText([&](std::u16string_view s) { all += s; });
    return std::string(all.begin(), all.end()); // ASCII fixtures
}

} // namespace

TEST(QtfView, PlaceOfAnOffset) {
    EXPECT_EQ(PlaceOfOffset("abc", 0).line, 1);
    EXPECT_EQ(PlaceOfOffset("abc", 0).column, 1);
    EXPECT_EQ(PlaceOfOffset("ab\ncd", 4).line, 2);
    EXPECT_EQ(PlaceOfOffset("ab\ncd", 4).column, 2);
    // Columns count characters: "é" is two bytes, one column.
    EXPECT_EQ(PlaceOfOffset("\xC3\xA9x]", 3).column, 3);
    EXPECT_EQ(PlaceOfOffset("a", 99).column, 2); // clamped to the end
}

TEST(QtfView, ASaveReadsAgainAtTheSamePlaceAndAnErrorShowsInTheBar) {
    EnsureApplication();
    QTemporaryDir dir;
    const std::string path = dir.filePath("page.qtf").toStdString();
    qtf_run::WriteFile(path, LongText());
    FileViewer w({path});
    w.SetRect(0, 0, 600, 400);
    w.Show(0);
    w.Open();
    ASSERT_EQ(w.GetReads(), 1);
    EXPECT_EQ(w.GetBarText(), "No errors");
    RichTextView& view = w.GetView();
    view.SetScrollPosition(3000);
    const int scroll = view.ScrollPosition();
    ASSERT_GT(scroll, 0);
    view.SetSelection(40, 55);
    view.SetScrollPosition(scroll);

    Save(path, LongText("[s0; One more paragraph.&]"));
    ASSERT_TRUE(WaitForReads(w, 2));
    EXPECT_EQ(view.ScrollPosition(), scroll);
    EXPECT_EQ(view.GetSelectionStart(), 40);
    EXPECT_EQ(view.GetSelectionEnd(), 55);
    EXPECT_EQ(w.GetBarText(), "Read again: no errors");
    EXPECT_NE(PlainText(view.GetDocument()).find("One more paragraph."), std::string::npos);

    // An error on the third line: in the bar, not at the end of the text. Its place is where
    // reading stopped, just after the second "]" (column 17) of "[s0; Third] line]&]".
    Save(path, "[s0; First line&]\n[s0; Second&]\n[s0; Third] line]&]\n");
    ASSERT_TRUE(WaitForReads(w, 3));
    EXPECT_EQ(w.GetBarText(), "Line 3, column 18: Unmatched ']'");
    const std::string text = PlainText(view.GetDocument());
    EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;
    EXPECT_NE(text.find("Third line"), std::string::npos) << text;
    // The selection no longer exists in the shorter text: none is kept.
    EXPECT_EQ(view.GetSelectionStart(), view.GetSelectionEnd());

    // A file that goes away: the bar says so, the text shown stays.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    w.Reload();
    EXPECT_EQ(w.GetBarText(), path + ": no such file");
    EXPECT_NE(PlainText(view.GetDocument()).find("Third line"), std::string::npos);
}

TEST(QtfView, LinksBetweenTheFilesGiven) {
    EnsureApplication();
    QTemporaryDir dir;
    const std::string a = dir.filePath("a.qtf").toStdString();
    const std::string b = dir.filePath("b.qtf").toStdString();
    qtf_run::WriteFile(a, "[s0; To [^topic://b#far^ the far part of b].&]");
    qtf_run::WriteFile(b, LongText());
    FileViewer w({a, b});
    w.SetRect(0, 0, 600, 400);
    w.Show(0);
    w.Open();
    EXPECT_EQ(w.GetShownFile(), a);
    w.FollowLink("topic://b#far");
    EXPECT_EQ(w.GetShownFile(), b);
    EXPECT_GT(w.GetView().ScrollPosition(), 0);
    w.FollowLink("#far"); // a label of the file shown
    EXPECT_EQ(w.GetShownFile(), b);
    w.FollowLink("topic://c#x");
    EXPECT_EQ(w.GetBarText(), "No file given for topic://c#x");
    w.FollowLink("topic://a");
    EXPECT_EQ(w.GetShownFile(), a);
}

TEST(QtfView, WithoutADisplayItSaysSo) {
    qtf_run::EnsureApplication();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    p.setProcessEnvironment(env);
    p.start(QTF_BINARY, {"view", VELLUMORA_SOURCE_DIR "/tests/app/qtf/fixtures/simple.qtf"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(p.readAllStandardError().toStdString(),
              "qtf: view needs a display (set DISPLAY); without one, use qtf png or pdf\n");
}
