// Bookmarks: the reader's list of places, kept in one small file of their own.
//
//     Bookmarks marks(Bookmarks::DefaultPath());
//     if (auto note = marks.Load()) Status(*note);          // a broken file was set aside
//     marks.Add({link, scroll, title});
//     if (auto error = marks.Save()) Status(*error);        // "Bookmarks not saved: ..."
//
// The file ($XDG_DATA_HOME/vellumora/bookmarks, or ~/.local/share/vellumora/bookmarks) is
// UTF-8 text, one line each:
//
//     vellumora-bookmarks 1
//     <link> TAB <scroll> TAB <title>
//     ...
//
// A backslash, a tab, a line feed or a carriage return inside a field is written as "\\",
// "\t", "\n", "\r". The link is a "topic://" link (with "#label" when the place had one), the
// scroll a decimal number of dots from the topic's top, at the size the topic is written in.
//
// Reading is lenient with the reader, strict with the file: a file that is not exactly this
// (another program's file, a later version's, a line that does not parse, more than
// kMaxFileBytes) is renamed aside to "bookmarks.broken-YYYYMMDD-HHMMSS" (with "-N" when that
// is taken; nothing is ever replaced), the list starts empty and Load says so. When the file
// cannot even be set aside it stays untouched and Save refuses to write over it. A missing
// file is an empty list, not an error, and Load creates nothing: only Save makes the folder
// (mode 0700) and the file. Save writes through OutputFile, so the file is replaced whole
// (temporary file beside it, fsync, rename) or not at all.
//
// Nothing here throws; failures are messages in words for the status bar. Not thread-safe: one
// object per window, used on one thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

class Bookmarks {
public:
    struct Bookmark {
        std::string link;  // a topic link, with "#label" when the place had one
        int scroll = 0;    // dots from the topic's top, unzoomed
        std::string title; // what the menu shows
        friend bool operator==(const Bookmark&, const Bookmark&) = default;
    };

    // The first line of the file, and the version this program reads and writes.
    static constexpr std::string_view kMagic = "vellumora-bookmarks";
    static constexpr int kVersion = 1;
    // A bookmarks file is a few kilobytes; one larger than this is not ours.
    static constexpr size_t kMaxFileBytes = 1 << 20;
    // Titles longer than this are cut (at a character boundary) when added or renamed.
    static constexpr size_t kMaxTitleBytes = 1000;

    // $XDG_DATA_HOME/vellumora/bookmarks when XDG_DATA_HOME is an absolute path, else
    // $HOME/.local/share/vellumora/bookmarks; empty when neither is set (nothing can be kept).
    static std::string DefaultPath();

    Bookmarks() = default;
    explicit Bookmarks(std::string path) : path_(std::move(path)) {}

    const std::string& GetPath() const { return path_; }

    // Reads the file. A missing file gives an empty list and nothing to say; a file that cannot
    // be read or parsed is set aside (see above) and the list is empty. Answers the message for
    // the user in that case: "Bookmarks file was broken and was set aside as <name>", or that
    // it could not be read or set aside.
    std::optional<std::string> Load();
    // Load again when the file changed on disk since the last Load or Save (another window or
    // another run of the program wrote it), so that a change made next keeps theirs. Answers
    // what Load answers; nothing when the file is as it was.
    std::optional<std::string> Reload();
    // Writes the list to the file, replacing it whole; the message when that failed (the
    // folder cannot be made or written, no path, a broken file that could not be set aside).
    std::optional<std::string> Save();

    // --- The list, in menu order -----------------------------------------------------------
    const std::vector<Bookmark>& GetList() const { return list_; }
    int GetCount() const { return int(list_.size()); }
    // Appends a bookmark (the title cut to kMaxTitleBytes).
    void Add(Bookmark mark);
    // Out-of-range indices change nothing and answer false.
    bool Rename(int i, std::string_view title);
    bool Remove(int i);
    // Moves bookmark i one place up (delta -1) or down (+1); false at the ends.
    bool Move(int i, int delta);

    // --- The file format --------------------------------------------------------------------
    static std::string Format(const std::vector<Bookmark>& list);
    // The list a file's bytes hold, or nothing when they are not a bookmarks file of this
    // version (any deviation: the file is set aside rather than partly read).
    static std::optional<std::vector<Bookmark>> Parse(std::string_view bytes);

private:
    // Renames the file at path_ aside; its new name, or nothing when it could not be renamed.
    std::optional<std::string> SetAside();
    // Remembers what the file on disk is now (after Load or Save).
    void NoteFile();

    std::string path_;
    std::vector<Bookmark> list_;
    bool blocked_ = false; // a broken file could not be set aside: Save must not replace it
    // What the file was at the last Load or Save: present, inode, size, modification time.
    bool seen_ = false;
    ino_t seen_inode_ = 0;
    off_t seen_size_ = 0;
    long long seen_mtime_ns_ = 0;
};
