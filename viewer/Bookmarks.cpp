#include "viewer/Bookmarks.h"

#include "toolkit/Translate.h"
#include "viewer/OutputFile.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kTopicScheme = "topic://";
// The folder under the data home, and the file in it.
constexpr std::string_view kFolder = "vellumora";
constexpr std::string_view kFileName = "bookmarks";
// A link longer than this is not one the program made.
constexpr size_t kMaxLinkBytes = 4096;
// Scroll positions have at most this many digits (a topic is far shorter than 10^9 dots).
constexpr size_t kMaxScrollDigits = 9;
// Names tried for a broken file set aside before giving up ("-2" ... "-99").
constexpr int kMaxAsideNames = 99;

std::string Message(const char* format, const std::string& arg) {
    return Format(format, {arg});
}

std::string Reason(int error) {
    return std::strerror(error);
}

void AppendEscaped(std::string& out, std::string_view field) {
    for (char c : field) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

// The field's text with its escapes undone; nothing for an unknown escape or a raw control
// character.
std::optional<std::string> Unescape(std::string_view field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == field.size()) return std::nullopt;
        switch (field[i]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong forms, no surrogates.
bool IsUtf8(std::string_view s) {
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int more = 0;
        char32_t code = c;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            more = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (s.size() - i <= size_t(more)) return false;
        for (int k = 1; k <= more; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((d & 0xC0) != 0x80) return false;
            code = (code << 6) | (d & 0x3F);
        }
        if (code < kLeast[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += size_t(more) + 1;
    }
    return true;
}

// `text` cut to at most `limit` bytes, not inside a character.
std::string CutTitle(std::string_view text, size_t limit) {
    if (text.size() <= limit) return std::string(text);
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

std::optional<Bookmarks::Bookmark> ParseLine(std::string_view line) {
    const size_t tab1 = line.find('\t');
    if (tab1 == std::string_view::npos) return std::nullopt;
    const size_t tab2 = line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos) return std::nullopt;
    if (line.find('\t', tab2 + 1) != std::string_view::npos) return std::nullopt;
    Bookmarks::Bookmark mark;
    std::optional<std::string> link = Unescape(line.substr(0, tab1));
    std::optional<std::string> title = Unescape(line.substr(tab2 + 1));
    if (!link || !title) return std::nullopt;
    if (!link->starts_with(kTopicScheme) || link->size() > kMaxLinkBytes || !IsUtf8(*link))
        return std::nullopt;
    if (title->size() > Bookmarks::kMaxTitleBytes || !IsUtf8(*title)) return std::nullopt;
    const std::string_view scroll = line.substr(tab1 + 1, tab2 - tab1 - 1);
    if (scroll.empty() || scroll.size() > kMaxScrollDigits) return std::nullopt;
    for (char c : scroll)
        if (c < '0' || c > '9') return std::nullopt;
    std::from_chars(scroll.data(), scroll.data() + scroll.size(), mark.scroll);
    mark.link = std::move(*link);
    mark.title = std::move(*title);
    return mark;
}

std::string HeaderLine(int version) {
    return std::string(Bookmarks::kMagic) + " " + std::to_string(version);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes `folder` and its missing parents, new ones with mode 0700; 0 or an errno.
int MakeFolders(const std::string& folder) {
    struct stat st;
    if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT) return errno;
    const std::string parent = FolderOf(folder);
    if (parent != folder) {
        if (int error = MakeFolders(parent)) return error;
    }
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    return 0;
}

// Renames `from` to `to` unless `to` exists; 0 or an errno (EEXIST when it exists).
int RenameNoReplace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without that flag: a second name, then the first one dropped.
    if (link(from.c_str(), to.c_str()) != 0) return errno;
    unlink(from.c_str());
    return 0;
}

} // namespace

std::string Bookmarks::DefaultPath() {
    std::string home;
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') {
        home = data;
    } else {
        const char* user = std::getenv("HOME");
        if (!user || user[0] != '/') return {};
        home = std::string(user) + "/.local/share";
    }
    if (home.back() != '/') home += '/';
    return home + std::string(kFolder) + "/" + std::string(kFileName);
}

std::string Bookmarks::Format(const std::vector<Bookmark>& list) {
    std::string out = HeaderLine(kVersion) + "\n";
    for (const Bookmark& mark : list) {
        AppendEscaped(out, mark.link);
        out += '\t';
        out += std::to_string(std::max(mark.scroll, 0));
        out += '\t';
        AppendEscaped(out, mark.title);
        out += '\n';
    }
    return out;
}

std::optional<std::vector<Bookmarks::Bookmark>> Bookmarks::Parse(std::string_view bytes) {
    if (bytes.size() > kMaxFileBytes) return std::nullopt;
    // The last line may lack its line feed (a file edited by hand).
    if (bytes.ends_with('\n')) bytes.remove_suffix(1);
    std::vector<Bookmark> list;
    bool first = true;
    while (true) {
        const size_t end = bytes.find('\n');
        const std::string_view line = bytes.substr(0, end);
        if (first) {
            if (line != HeaderLine(kVersion)) return std::nullopt;
            first = false;
        } else {
            std::optional<Bookmark> mark = ParseLine(line);
            if (!mark) return std::nullopt;
            list.push_back(std::move(*mark));
        }
        if (end == std::string_view::npos) break;
        bytes.remove_prefix(end + 1);
    }
    return list;
}

std::optional<std::string> Bookmarks::Load() {
    list_.clear();
    blocked_ = false;
    seen_ = false;
    if (path_.empty()) return std::nullopt;
    // Not blocking on a named pipe: anything but a regular file is set aside unread.
    const int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // No file, or no folder for it (a file in its place fails when saving).
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        blocked_ = true;
        NoteFile();
        return Message(t_("Bookmarks cannot be read: %1"), path_ + ": " + Reason(errno));
    }
    struct stat st;
    std::string bytes;
    bool readable =
        fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) <= kMaxFileBytes;
    int error = 0;
    if (readable) {
        char buffer[65536];
        while (bytes.size() <= kMaxFileBytes) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) error = errno;
            if (n <= 0) break;
            bytes.append(buffer, size_t(n));
        }
    }
    close(fd);
    if (error != 0) {
        blocked_ = true;
        NoteFile();
        return Message(t_("Bookmarks cannot be read: %1"), path_ + ": " + Reason(error));
    }
    std::optional<std::vector<Bookmark>> list;
    if (readable) list = Parse(bytes);
    if (list) {
        list_ = std::move(*list);
        NoteFile();
        return std::nullopt;
    }
    if (std::optional<std::string> aside = SetAside()) {
        NoteFile();
        return Message(t_("The bookmarks file was not readable and was set aside as %1"), *aside);
    }
    blocked_ = true;
    NoteFile();
    return Message(t_("The bookmarks file %1 is not readable and could not be set aside; "
                      "new bookmarks are not saved"),
                   path_);
}

std::optional<std::string> Bookmarks::Reload() {
    struct stat st;
    const bool exists = stat(path_.c_str(), &st) == 0;
    if (exists == seen_ &&
        (!exists || (st.st_ino == seen_inode_ && st.st_size == seen_size_ &&
                     st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec == seen_mtime_ns_)))
        return std::nullopt;
    return Load();
}

std::optional<std::string> Bookmarks::Save() {
    if (path_.empty())
        return std::string(t_("Bookmarks not saved: there is no home folder to keep them in"));
    if (blocked_)
        return Message(t_("Bookmarks not saved: %1 is not readable and is left as it is"), path_);
    if (int error = MakeFolders(FolderOf(path_)))
        return Message(t_("Bookmarks not saved: %1"), FolderOf(path_) + ": " + Reason(error));
    OutputFile out;
    std::optional<std::string> error = out.Open(path_);
    if (!error) {
        out.Write(Format(list_));
        error = out.Commit();
    }
    NoteFile();
    if (error) return Message(t_("Bookmarks not saved: %1"), *error);
    return std::nullopt;
}

std::optional<std::string> Bookmarks::SetAside() {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path_ + ".broken-" + stamp;
    for (int n = 1; n <= kMaxAsideNames; ++n) {
        const std::string aside = n == 1 ? base : base + "-" + std::to_string(n);
        const int error = RenameNoReplace(path_, aside);
        if (error == 0) return aside.substr(aside.rfind('/') + 1);
        if (error != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

void Bookmarks::NoteFile() {
    struct stat st;
    seen_ = !path_.empty() && stat(path_.c_str(), &st) == 0;
    if (!seen_) return;
    seen_inode_ = st.st_ino;
    seen_size_ = st.st_size;
    seen_mtime_ns_ = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
}

void Bookmarks::Add(Bookmark mark) {
    mark.title = CutTitle(mark.title, kMaxTitleBytes);
    mark.scroll = std::max(mark.scroll, 0);
    list_.push_back(std::move(mark));
}

bool Bookmarks::Rename(int i, std::string_view title) {
    if (i < 0 || i >= GetCount()) return false;
    list_[size_t(i)].title = CutTitle(title, kMaxTitleBytes);
    return true;
}

bool Bookmarks::Remove(int i) {
    if (i < 0 || i >= GetCount()) return false;
    list_.erase(list_.begin() + i);
    return true;
}

bool Bookmarks::Move(int i, int delta) {
    const int j = i + delta;
    if (i < 0 || i >= GetCount() || j < 0 || j >= GetCount() || (delta != 1 && delta != -1))
        return false;
    std::swap(list_[size_t(i)], list_[size_t(j)]);
    return true;
}
