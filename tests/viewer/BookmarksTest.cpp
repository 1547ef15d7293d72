// The bookmark store and its file, without a window: what is written, what is read back, and
// what happens to a file that is not ours, in a fresh temporary folder per test.
#include "viewer/Bookmarks.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using Bookmark = Bookmarks::Bookmark;

void PrintTo(const Bookmark& b, std::ostream* os) {
    *os << "{" << b.link << ", " << b.scroll << ", " << b.title << "}";
}

namespace {

const std::string kHeader = "vellumora-bookmarks 1\n";

class BookmarksTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/bookmarks-test.XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root = name;
        folder = root + "/vellumora";
        path = folder + "/bookmarks";
    }
    void TearDown() override {
        chmod(folder.c_str(), 0700);
        (void)!system(("rm -rf '" + root + "'").c_str());
    }

    static std::string Read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void Write(const std::string& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
    }
    static bool Exists(const std::string& file) {
        struct stat st;
        return lstat(file.c_str(), &st) == 0;
    }
    // The names in a folder, sorted, without "." and "..".
    static std::vector<std::string> Names(const std::string& dir) {
        std::vector<std::string> names;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                    names.push_back(e->d_name);
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    void MakeFolder() { ASSERT_EQ(mkdir(folder.c_str(), 0700), 0); }

    std::string root, folder, path;
};

TEST_F(BookmarksTest, RoundTripWritesTheDocumentedLinesAndReadsThemBack) {
    Bookmarks marks(path);
    EXPECT_EQ(marks.Load(), std::nullopt) << "no file yet is no error";
    EXPECT_FALSE(Exists(folder)) << "reading creates nothing";
    const std::vector<Bookmark> list = {
        {"topic://vellumora/app/help$en-us#keys", 0, "Keys"},
        {"topic://vellumora/app/main$en-us", 1234, "Tab\there, line\nbreak, back\\slash\r"},
        {"topic://vellumora/app/about$en-us", 7, "Élan – 日本"},
        {"topic://vellumora/app/about$en-us", 0, ""},
    };
    for (const Bookmark& b : list) marks.Add(b);
    EXPECT_EQ(marks.Save(), std::nullopt);

    EXPECT_EQ(Read(path), kHeader + "topic://vellumora/app/help$en-us#keys\t0\tKeys\n"
                                    "topic://vellumora/app/main$en-us\t1234\t"
                                    "Tab\\there, line\\nbreak, back\\\\slash\\r\n"
                                    "topic://vellumora/app/about$en-us\t7\tÉlan – 日本\n"
                                    "topic://vellumora/app/about$en-us\t0\t\n");
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the data folder is the user's alone";
    EXPECT_EQ(Names(folder), std::vector<std::string>{"bookmarks"}) << "no temporary file left";

    Bookmarks again(path);
    EXPECT_EQ(again.Load(), std::nullopt);
    EXPECT_EQ(again.GetList(), list);

    // A hand-edited file without its last line feed reads the same.
    std::string bytes = Read(path);
    bytes.pop_back();
    EXPECT_EQ(Bookmarks::Parse(bytes), list);
    EXPECT_EQ(Bookmarks::Parse(kHeader), std::vector<Bookmark>{});
}

TEST_F(BookmarksTest, ListOperationsAndTheirEnds) {
    Bookmarks marks(path);
    for (const char* t : {"a", "b", "c"}) marks.Add({"topic://x/y/z", 5, t});
    auto titles = [&] {
        std::string s;
        for (const Bookmark& b : marks.GetList()) s += b.title;
        return s;
    };
    EXPECT_TRUE(marks.Move(0, 1));
    EXPECT_EQ(titles(), "bac");
    EXPECT_TRUE(marks.Move(2, -1));
    EXPECT_EQ(titles(), "bca");
    EXPECT_FALSE(marks.Move(0, -1));
    EXPECT_FALSE(marks.Move(2, 1));
    EXPECT_FALSE(marks.Move(3, -1));
    EXPECT_TRUE(marks.Rename(1, "C"));
    EXPECT_FALSE(marks.Rename(3, "D"));
    EXPECT_EQ(titles(), "bCa");
    EXPECT_TRUE(marks.Remove(0));
    EXPECT_FALSE(marks.Remove(2));
    EXPECT_FALSE(marks.Remove(-1));
    EXPECT_EQ(titles(), "Ca");

    // A long title is cut at a character boundary: "é" is two bytes.
    std::string long_title(Bookmarks::kMaxTitleBytes - 1, 'x');
    long_title += "é";
    marks.Add({"topic://x/y/z", -3, long_title});
    EXPECT_EQ(marks.GetList().back().title, std::string(Bookmarks::kMaxTitleBytes - 1, 'x'));
    EXPECT_EQ(marks.GetList().back().scroll, 0);
    EXPECT_EQ(Bookmarks::Parse(Bookmarks::Format(marks.GetList())), marks.GetList());
}

// Every deviation sets the whole file aside, unchanged, under a name of its own.
TEST_F(BookmarksTest, ABrokenOrForeignFileIsSetAsideAndNeverOverwritten) {
    const std::string good = "topic://vellumora/app/main$en-us\t0\tMain\n";
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"foreign text", "[Bookmarks]\nhttps://example.org\n"},
        {"a later version", "vellumora-bookmarks 2\n" + good},
        {"version with a trailing space", "vellumora-bookmarks 1 \n" + good},
        {"header only in the second line", "\n" + kHeader + good},
        {"an empty line", kHeader + good + "\n"},
        {"two fields", kHeader + "topic://vellumora/app/main$en-us\t0\n"},
        {"four fields", kHeader + "topic://vellumora/app/main$en-us\t0\tMain\textra\n"},
        {"a web link", kHeader + "https://example.org/\t0\tWeb\n"},
        {"a negative scroll", kHeader + "topic://vellumora/app/main$en-us\t-1\tMain\n"},
        {"a scroll of ten digits", kHeader + "topic://vellumora/app/main$en-us\t1000000000\tM\n"},
        {"an empty scroll", kHeader + "topic://vellumora/app/main$en-us\t\tMain\n"},
        {"an unknown escape", kHeader + "topic://vellumora/app/main$en-us\t0\tMa\\in\n"},
        {"a backslash at the end", kHeader + "topic://vellumora/app/main$en-us\t0\tMain\\\n"},
        {"a raw carriage return", kHeader + "topic://vellumora/app/main$en-us\t0\tMain\r\n"},
        {"invalid UTF-8", kHeader + "topic://vellumora/app/main$en-us\t0\tMa\xC3\n"},
        {"an overlong form", kHeader + "topic://vellumora/app/main$en-us\t0\t\xC0\xAF\n"},
        {"a surrogate", kHeader + "topic://vellumora/app/main$en-us\t0\t\xED\xA0\x80\n"},
        {"more than a megabyte", kHeader + std::string(Bookmarks::kMaxFileBytes, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (void)!system(("rm -rf '" + folder + "'").c_str());
        MakeFolder();
        Write(path, c.bytes);
        Bookmarks marks(path);
        std::optional<std::string> note = marks.Load();
        ASSERT_TRUE(note.has_value());
        EXPECT_TRUE(marks.GetList().empty());
        const std::vector<std::string> names = Names(folder);
        ASSERT_EQ(names.size(), 1u);
        EXPECT_TRUE(names[0].starts_with("bookmarks.broken-")) << names[0];
        EXPECT_NE(note->find(names[0]), std::string::npos) << *note;
        EXPECT_EQ(Read(folder + "/" + names[0]), c.bytes);
        EXPECT_FALSE(Bookmarks::Parse(c.bytes).has_value());
    }

    // A second broken file, set aside while the first one's name is taken, takes another name;
    // adding bookmarks after that writes a new file and leaves both set-aside files alone.
    const std::string first = Names(folder)[0];
    const std::string first_bytes = Read(folder + "/" + first);
    Write(path, "not a bookmarks file");
    Bookmarks marks(path);
    ASSERT_TRUE(marks.Load().has_value());
    marks.Add({"topic://vellumora/app/main$en-us", 0, "Main"});
    EXPECT_EQ(marks.Save(), std::nullopt);
    std::vector<std::string> names = Names(folder);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "bookmarks");
    EXPECT_EQ(Read(path), kHeader + good);
    for (size_t i = 1; i < 3; ++i) {
        if (names[i] == first)
            EXPECT_EQ(Read(folder + "/" + names[i]), first_bytes);
        else
            EXPECT_EQ(Read(folder + "/" + names[i]), "not a bookmarks file");
    }
}

TEST_F(BookmarksTest, SomethingElseThanAFileInItsPlaceIsSetAsideUnread) {
    MakeFolder();
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind == 0 ? "a folder" : "a named pipe");
        if (kind == 0)
            ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
        else
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); // reading it would wait forever
        Bookmarks marks(path);
        EXPECT_TRUE(marks.Load().has_value());
        EXPECT_FALSE(Exists(path));
        marks.Add({"topic://a/b/c", 1, "c"});
        EXPECT_EQ(marks.Save(), std::nullopt);
        (void)!system(("rm -rf '" + folder + "'/*").c_str());
    }
}

TEST_F(BookmarksTest, AFolderThatCannotBeWrittenFailsWithAMessageAndKeepsTheList) {
    // The data home is a file: the folder cannot be made, by anyone.
    Write(root + "/file", "x");
    Bookmarks blocked(root + "/file/vellumora/bookmarks");
    EXPECT_EQ(blocked.Load(), std::nullopt);
    blocked.Add({"topic://a/b/c", 0, "c"});
    std::optional<std::string> error = blocked.Save();
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->starts_with("Bookmarks not saved: ")) << *error;
    EXPECT_NE(error->find("Not a directory"), std::string::npos) << *error;
    EXPECT_EQ(blocked.GetCount(), 1) << "the bookmark stays for this run";
    EXPECT_EQ(Read(root + "/file"), "x");

    // No home at all: nothing to keep them in.
    Bookmarks nowhere("");
    EXPECT_EQ(nowhere.Load(), std::nullopt);
    EXPECT_TRUE(nowhere.Save().has_value());

    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    // A folder without write permission: the old file stays whole, no temporary file appears.
    MakeFolder();
    Write(path, kHeader);
    ASSERT_EQ(chmod(folder.c_str(), 0500), 0);
    Bookmarks marks(path);
    EXPECT_EQ(marks.Load(), std::nullopt);
    marks.Add({"topic://a/b/c", 0, "c"});
    error = marks.Save();
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("Permission denied"), std::string::npos) << *error;
    EXPECT_EQ(Read(path), kHeader);
    EXPECT_EQ(Names(folder), std::vector<std::string>{"bookmarks"});

    // A broken file that cannot be set aside there is never replaced.
    Write(path, "foreign");
    Bookmarks stuck(path);
    ASSERT_TRUE(stuck.Load().has_value());
    ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
    stuck.Add({"topic://a/b/c", 0, "c"});
    EXPECT_TRUE(stuck.Save().has_value());
    EXPECT_EQ(Read(path), "foreign");
}

TEST_F(BookmarksTest, ReloadTakesInWhatAnotherWriterSaved) {
    Bookmarks one(path), two(path);
    EXPECT_EQ(one.Load(), std::nullopt);
    EXPECT_EQ(two.Load(), std::nullopt);
    one.Add({"topic://a/b/one", 0, "one"});
    ASSERT_EQ(one.Save(), std::nullopt);
    EXPECT_EQ(two.Reload(), std::nullopt);
    ASSERT_EQ(two.GetCount(), 1);
    two.Add({"topic://a/b/two", 0, "two"});
    ASSERT_EQ(two.Save(), std::nullopt);
    EXPECT_EQ(one.Reload(), std::nullopt);
    EXPECT_EQ(one.GetCount(), 2);
    // Unchanged on disk: the list in memory stays as it is.
    one.Add({"topic://a/b/three", 0, "three"});
    EXPECT_EQ(one.Reload(), std::nullopt);
    EXPECT_EQ(one.GetCount(), 3);
    // A file broken meanwhile is set aside at the reload, as at the start.
    Write(path, "broken");
    EXPECT_TRUE(two.Reload().has_value());
    EXPECT_EQ(two.GetCount(), 0);
    EXPECT_FALSE(Exists(path));
}

TEST(BookmarksPath, DataHomeOrHome) {
    const char* old_data = getenv("XDG_DATA_HOME");
    const char* old_home = getenv("HOME");
    const std::string saved_data = old_data ? old_data : "", saved_home = old_home ? old_home : "";
    struct Case {
        const char* data; // nullptr: unset
        const char* home;
        std::string expected;
    } cases[] = {
        {"/d", "/h", "/d/vellumora/bookmarks"},
        {"/d/", "/h", "/d/vellumora/bookmarks"},
        {"", "/h", "/h/.local/share/vellumora/bookmarks"},
        {"relative", "/h", "/h/.local/share/vellumora/bookmarks"},
        {nullptr, "/h", "/h/.local/share/vellumora/bookmarks"},
        {nullptr, nullptr, ""},
        {nullptr, "relative", ""},
    };
    for (const Case& c : cases) {
        if (c.data)
            setenv("XDG_DATA_HOME", c.data, 1);
        else
            unsetenv("XDG_DATA_HOME");
        if (c.home)
            setenv("HOME", c.home, 1);
        else
            unsetenv("HOME");
        EXPECT_EQ(Bookmarks::DefaultPath(), c.expected)
            << (c.data ? c.data : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
    if (old_data)
        setenv("XDG_DATA_HOME", saved_data.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    if (old_home)
        setenv("HOME", saved_home.c_str(), 1);
    else
        unsetenv("HOME");
}

} // namespace
