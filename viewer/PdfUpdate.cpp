// The update is built in three steps: read what the file has (its cross-reference table, its
// trailer, the catalog and the page tree down to the page objects), number the new objects from
// the trailer's /Size on, then write them, the rewritten catalog and pages, the new table and
// the new trailer at the end of the file in chunks.
//
// Only dictionaries are read back, with a small tokenizer that knows the shapes of PDF values
// (names, numbers, references, strings, arrays, dictionaries); streams are never needed.
#include "viewer/PdfUpdate.h"

#include "richtext/model/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The cross-reference table and trailer are at most this long: a table entry is 20 bytes.
constexpr int64_t kMaxTableBytes = int64_t(64) << 20;
// A dictionary the update rewrites (catalog, page tree node, page) is at most this long.
constexpr size_t kMaxObjectBytes = 1 << 20;
// Nested page tree nodes, and sheets, beyond which the file is not ours to understand.
constexpr int kMaxTreeDepth = 32;
constexpr size_t kMaxSheets = 1000000;
// The update is written whenever this much of it has been built.
constexpr size_t kWriteChunk = 1 << 20;

struct NotUnderstood {};
struct IoError {
    int error;
};

class File {
public:
    explicit File(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_CLOEXEC)) {
        if (fd_ < 0) throw IoError{errno};
        struct stat st;
        if (fstat(fd_, &st) != 0) throw IoError{errno};
        size_ = st.st_size;
    }
    ~File() {
        if (fd_ >= 0) close(fd_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    int64_t Size() const { return size_; }
    std::string Read(int64_t offset, size_t n) const {
        if (offset < 0 || offset > size_) throw NotUnderstood{};
        n = size_t(std::min<int64_t>(int64_t(n), size_ - offset));
        std::string data(n, '\0');
        size_t done = 0;
        while (done < n) {
            ssize_t got = pread(fd_, data.data() + done, n - done, off_t(offset + int64_t(done)));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) throw IoError{errno};
            if (got == 0) break;
            done += size_t(got);
        }
        data.resize(done);
        return data;
    }
    // Appends at the end of the file; the end moves on.
    void Append(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t put = pwrite(fd_, bytes.data(), bytes.size(), off_t(size_));
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) throw IoError{errno};
            if (put == 0) throw IoError{EIO};
            size_ += put;
            bytes.remove_prefix(size_t(put));
        }
    }

private:
    int fd_;
    int64_t size_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Reading values

bool IsWhite(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool IsDelimiter(char c) {
    return IsWhite(c) || std::strchr("()<>[]{}/%", c) != nullptr;
}

size_t SkipWhite(std::string_view s, size_t i) {
    while (i < s.size()) {
        if (IsWhite(s[i])) {
            ++i;
        } else if (s[i] == '%') {
            while (i < s.size() && s[i] != '\n' && s[i] != '\r') ++i;
        } else {
            break;
        }
    }
    return i;
}

size_t SkipDigits(std::string_view s, size_t i) {
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i;
}

size_t SkipValue(std::string_view s, size_t i, int depth = 0);

// A dictionary's entries: each key (without "/") with the text of its value.
using Entries = std::vector<std::pair<std::string, std::string>>;

Entries ParseDictionary(std::string_view s, size_t& i, int depth) {
    if (depth > 64) throw NotUnderstood{};
    i = SkipWhite(s, i);
    if (s.substr(i, 2) != "<<") throw NotUnderstood{};
    i += 2;
    Entries entries;
    for (;;) {
        i = SkipWhite(s, i);
        if (i >= s.size()) throw NotUnderstood{};
        if (s.substr(i, 2) == ">>") {
            i += 2;
            return entries;
        }
        if (s[i] != '/') throw NotUnderstood{};
        size_t k = i + 1;
        while (k < s.size() && !IsDelimiter(s[k])) ++k;
        std::string key(s.substr(i + 1, k - i - 1));
        size_t v = SkipWhite(s, k);
        size_t end = SkipValue(s, v, depth + 1);
        entries.emplace_back(std::move(key), std::string(s.substr(v, end - v)));
        i = end;
    }
}

size_t SkipValue(std::string_view s, size_t i, int depth) {
    if (depth > 64) throw NotUnderstood{};
    i = SkipWhite(s, i);
    if (i >= s.size()) throw NotUnderstood{};
    const char c = s[i];
    if (s.substr(i, 2) == "<<") {
        ParseDictionary(s, i, depth);
        return i;
    }
    if (c == '<') {
        size_t end = s.find('>', i);
        if (end == std::string_view::npos) throw NotUnderstood{};
        return end + 1;
    }
    if (c == '[') {
        ++i;
        for (;;) {
            i = SkipWhite(s, i);
            if (i >= s.size()) throw NotUnderstood{};
            if (s[i] == ']') return i + 1;
            i = SkipValue(s, i, depth + 1);
        }
    }
    if (c == '(') {
        int open = 0;
        for (; i < s.size(); ++i) {
            if (s[i] == '\\') {
                ++i;
            } else if (s[i] == '(') {
                ++open;
            } else if (s[i] == ')' && --open == 0) {
                return i + 1;
            }
        }
        throw NotUnderstood{};
    }
    if (c == '/') {
        ++i;
        while (i < s.size() && !IsDelimiter(s[i])) ++i;
        return i;
    }
    if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
        size_t end = i + 1;
        while (end < s.size() && ((s[end] >= '0' && s[end] <= '9') || s[end] == '.')) ++end;
        // "N G R" is one value, a reference.
        size_t g = SkipWhite(s, end);
        size_t g_end = SkipDigits(s, g);
        if (g_end > g && std::all_of(s.begin() + long(i), s.begin() + long(end),
                                     [](char d) { return d >= '0' && d <= '9'; })) {
            size_t r = SkipWhite(s, g_end);
            if (r < s.size() && s[r] == 'R' && (r + 1 == s.size() || IsDelimiter(s[r + 1])))
                return r + 1;
        }
        return end;
    }
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        while (i < s.size() && !IsDelimiter(s[i])) ++i;
        return i;
    }
    throw NotUnderstood{};
}

const std::string* Find(const Entries& entries, std::string_view key) {
    for (const auto& e : entries)
        if (e.first == key) return &e.second;
    return nullptr;
}

// The object number of a reference "N G R" (generation 0 only).
int Reference(std::string_view value) {
    size_t n_end = SkipDigits(value, 0);
    if (n_end == 0 || n_end > 9) throw NotUnderstood{};
    size_t g = SkipWhite(value, n_end);
    if (value.substr(g, 1) != "0") throw NotUnderstood{};
    return std::stoi(std::string(value.substr(0, n_end)));
}

// The references of an array of references.
std::vector<int> References(std::string_view array) {
    if (array.empty() || array.front() != '[') throw NotUnderstood{};
    std::vector<int> out;
    size_t i = 1;
    for (;;) {
        i = SkipWhite(array, i);
        if (i >= array.size()) throw NotUnderstood{};
        if (array[i] == ']') return out;
        size_t end = SkipValue(array, i);
        out.push_back(Reference(array.substr(i, end - i)));
        i = end;
    }
}

int64_t Integer(std::string_view value) {
    size_t end = SkipDigits(value, 0);
    if (end == 0 || end > 15 || end != value.size()) throw NotUnderstood{};
    return std::stoll(std::string(value));
}

// ---------------------------------------------------------------------------------------------
// The existing file

struct Existing {
    int64_t xref_offset = 0;
    int size = 0; // the trailer's /Size: the next free object number
    Entries trailer;
    std::vector<int64_t> offsets; // per object number; -1 when not in use
    int root = 0;
    Entries catalog;
    std::vector<int> pages; // page object numbers in sheet order
    std::vector<Entries> page_dicts;
    std::vector<std::vector<int>> page_annots; // the annotations each page has already
};

int64_t StartXref(const File& file) {
    const int64_t tail_start = std::max<int64_t>(0, file.Size() - 1024);
    std::string tail = file.Read(tail_start, size_t(file.Size() - tail_start));
    size_t key = tail.rfind("startxref");
    if (key == std::string::npos) throw NotUnderstood{};
    size_t i = SkipWhite(tail, key + 9);
    size_t end = SkipDigits(tail, i);
    if (end == i) throw NotUnderstood{};
    int64_t offset = Integer(std::string_view(tail).substr(i, end - i));
    if (offset >= file.Size()) throw NotUnderstood{};
    return offset;
}

void ReadTable(const File& file, Existing& e) {
    e.xref_offset = StartXref(file);
    if (file.Size() - e.xref_offset > kMaxTableBytes) throw NotUnderstood{};
    const std::string table = file.Read(e.xref_offset, size_t(file.Size() - e.xref_offset));
    std::string_view s = table;
    if (s.substr(0, 4) != "xref") throw NotUnderstood{};
    size_t i = 4;
    for (;;) {
        i = SkipWhite(s, i);
        if (s.substr(i, 7) == "trailer") {
            i += 7;
            break;
        }
        size_t a_end = SkipDigits(s, i);
        if (a_end == i || a_end - i > 9) throw NotUnderstood{};
        const int64_t first = Integer(s.substr(i, a_end - i));
        size_t b = SkipWhite(s, a_end);
        size_t b_end = SkipDigits(s, b);
        if (b_end == b || b_end - b > 9) throw NotUnderstood{};
        const int64_t count = Integer(s.substr(b, b_end - b));
        i = b_end;
        if (first + count > int64_t(kMaxSheets) * 64) throw NotUnderstood{};
        if (int64_t(e.offsets.size()) < first + count) e.offsets.resize(size_t(first + count), -1);
        for (int64_t k = 0; k < count; ++k) {
            i = SkipWhite(s, i);
            if (i + 18 > s.size()) throw NotUnderstood{};
            std::string_view entry = s.substr(i, 18);
            const int64_t offset = Integer(entry.substr(0, 10));
            const int64_t generation = Integer(entry.substr(11, 5));
            const char kind = entry[17];
            if (kind == 'n') {
                if (generation != 0) throw NotUnderstood{};
                e.offsets[size_t(first + k)] = offset;
            } else if (kind != 'f') {
                throw NotUnderstood{};
            }
            i += 18;
        }
    }
    e.trailer = ParseDictionary(s, i, 0);
    // An encrypted file, or one already updated, is not one this update is written for.
    if (Find(e.trailer, "Encrypt") || Find(e.trailer, "Prev") || Find(e.trailer, "XRefStm"))
        throw NotUnderstood{};
    const std::string* size = Find(e.trailer, "Size");
    const std::string* root = Find(e.trailer, "Root");
    if (!size || !root) throw NotUnderstood{};
    e.size = int(Integer(*size));
    e.root = Reference(*root);
    if (e.size < int(e.offsets.size())) throw NotUnderstood{};
}

// The dictionary of object `number`.
Entries ReadDictionary(const File& file, const Existing& e, int number) {
    if (number <= 0 || number >= int(e.offsets.size()) || e.offsets[size_t(number)] < 0)
        throw NotUnderstood{};
    const std::string data = file.Read(e.offsets[size_t(number)], kMaxObjectBytes);
    std::string_view s = data;
    const std::string head = std::to_string(number) + " 0 obj";
    if (s.substr(0, head.size()) != head) throw NotUnderstood{};
    size_t i = head.size();
    return ParseDictionary(s, i, 0);
}

// The value of an object that is no dictionary (an /Annots array kept in an object of its own).
std::string ReadValue(const File& file, const Existing& e, int number) {
    if (number <= 0 || number >= int(e.offsets.size()) || e.offsets[size_t(number)] < 0)
        throw NotUnderstood{};
    const std::string data = file.Read(e.offsets[size_t(number)], kMaxObjectBytes);
    std::string_view s = data;
    const std::string head = std::to_string(number) + " 0 obj";
    if (s.substr(0, head.size()) != head) throw NotUnderstood{};
    size_t start = SkipWhite(s, head.size());
    size_t end = SkipValue(s, start);
    return std::string(s.substr(start, end - start));
}

bool IsName(const std::string* value, std::string_view name) {
    return value && std::string_view(*value) == name;
}

void ReadPageTree(const File& file, Existing& e, int node, int depth) {
    if (depth > kMaxTreeDepth) throw NotUnderstood{};
    Entries dict = ReadDictionary(file, e, node);
    const std::string* type = Find(dict, "Type");
    if (IsName(type, "/Page")) {
        if (e.pages.size() >= kMaxSheets) throw NotUnderstood{};
        std::vector<int> annots;
        if (const std::string* old = Find(dict, "Annots"))
            annots = References(
                !old->empty() && old->front() == '[' ? *old : ReadValue(file, e, Reference(*old)));
        e.pages.push_back(node);
        e.page_dicts.push_back(std::move(dict));
        e.page_annots.push_back(std::move(annots));
        return;
    }
    if (!IsName(type, "/Pages")) throw NotUnderstood{};
    const std::string* kids = Find(dict, "Kids");
    if (!kids) throw NotUnderstood{};
    for (int kid : References(*kids)) ReadPageTree(file, e, kid, depth + 1);
}

Existing ReadExisting(const File& file) {
    Existing e;
    ReadTable(file, e);
    e.catalog = ReadDictionary(file, e, e.root);
    if (!IsName(Find(e.catalog, "Type"), "/Catalog")) throw NotUnderstood{};
    const std::string* pages = Find(e.catalog, "Pages");
    if (!pages) throw NotUnderstood{};
    ReadPageTree(file, e, Reference(*pages), 0);
    return e;
}

// ---------------------------------------------------------------------------------------------
// Writing

// A number of points with two decimals, whatever the C locale says of decimal points.
std::string Points(double v) {
    if (!std::isfinite(v)) v = 0;
    v = std::clamp(v, -1e7, 1e7);
    int64_t hundredths = int64_t(std::llround(v * 100));
    std::string sign = hundredths < 0 ? "-" : "";
    hundredths = hundredths < 0 ? -hundredths : hundredths;
    std::string cents = std::to_string(hundredths % 100);
    if (cents.size() < 2) cents.insert(0, "0");
    return sign + std::to_string(hundredths / 100) + "." + cents;
}

// A PDF string of bytes as hex digits, needing no escapes.
std::string HexString(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "<";
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out + ">";
}

// Text for the reader (an outline title): UTF-16BE with its byte order mark.
std::string TextString(std::string_view utf8) {
    std::string bytes = "\xFE\xFF";
    for (char16_t u : Utf8ToWide(utf8)) {
        bytes += char(u >> 8);
        bytes += char(u & 0xFF);
    }
    return HexString(bytes);
}

std::string Ref(int number) {
    return std::to_string(number) + " 0 R";
}

std::string Destination(int page_object, double top) {
    return "[" + Ref(page_object) + " /XYZ null " + Points(top) + " null]";
}

std::string DictionaryText(const Entries& entries) {
    std::string out = "<<";
    for (const auto& [key, value] : entries) out += "\n/" + key + " " + value;
    return out + "\n>>";
}

void Replace(Entries& entries, const std::string& key, std::string value) {
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const auto& e) { return e.first == key; }),
                  entries.end());
    entries.emplace_back(key, std::move(value));
}

class Writer {
public:
    Writer(File& file) : file_(file) {}
    void Object(int number, std::string_view body) {
        offsets_.emplace_back(number, file_.Size() + int64_t(buffer_.size()));
        buffer_ += std::to_string(number) + " 0 obj\n";
        buffer_ += body;
        buffer_ += "\nendobj\n";
        if (buffer_.size() >= kWriteChunk) Flush();
    }
    void Finish(const Existing& e, int size) {
        const int64_t xref = file_.Size() + int64_t(buffer_.size());
        std::sort(offsets_.begin(), offsets_.end());
        buffer_ += "xref\n";
        for (size_t i = 0; i < offsets_.size();) {
            size_t j = i + 1;
            while (j < offsets_.size() && offsets_[j].first == offsets_[j - 1].first + 1) ++j;
            buffer_ += std::to_string(offsets_[i].first) + " " + std::to_string(j - i) + "\n";
            for (size_t k = i; k < j; ++k) {
                char entry[32];
                std::snprintf(entry, sizeof entry, "%010lld 00000 n \n",
                              static_cast<long long>(offsets_[k].second));
                buffer_ += entry;
                if (buffer_.size() >= kWriteChunk) Flush();
            }
            i = j;
        }
        Entries trailer = e.trailer;
        Replace(trailer, "Size", std::to_string(size));
        Replace(trailer, "Prev", std::to_string(e.xref_offset));
        buffer_ += "trailer\n" + DictionaryText(trailer) + "\nstartxref\n" + std::to_string(xref) +
                   "\n%%EOF\n";
        Flush();
    }
    void Flush() {
        file_.Append(buffer_);
        buffer_.clear();
    }

private:
    File& file_;
    std::string buffer_;
    std::vector<std::pair<int, int64_t>> offsets_;
};

struct OutlineNode {
    int number = 0;
    int parent = -1; // index; -1 the outline root
    int first = -1, last = -1, prev = -1, next = -1;
    int descendants = 0;
};

void WriteUpdate(File& file, const Existing& e, const PdfNavigation& nav) {
    const int sheets = int(e.pages.size());
    auto valid_sheet = [&](int s) { return s >= 0 && s < sheets; };
    int next_number = e.size;
    Writer w(file);
    // The file began with the document's last byte; a line break sets the update apart.
    std::string last = file.Read(file.Size() - 1, 1);
    if (last != "\n") file.Append("\n");

    // Links, grouped by sheet.
    std::vector<std::vector<int>> annots(static_cast<size_t>(sheets));
    size_t links = 0;
    for (const PdfLink& link : nav.links) {
        if (links >= kMaxPdfLinks) break;
        if (!valid_sheet(link.sheet)) continue;
        std::string action;
        if (!link.uri.empty())
            action = "/A << /S /URI /URI " + HexString(link.uri) + " >>";
        else if (valid_sheet(link.dest_sheet))
            action = "/Dest " + Destination(e.pages[size_t(link.dest_sheet)], link.dest_top);
        else
            continue;
        const int number = next_number++;
        const PdfRect& r = link.rect;
        w.Object(number, "<< /Type /Annot /Subtype /Link /Rect [" + Points(r.left) + " " +
                             Points(r.bottom) + " " + Points(r.right) + " " + Points(r.top) +
                             "] /Border [0 0 0] " + action + " >>");
        annots[size_t(link.sheet)].push_back(number);
        ++links;
    }
    for (int s = 0; s < sheets; ++s) {
        if (annots[size_t(s)].empty()) continue;
        Entries page = e.page_dicts[size_t(s)];
        std::string list = "[";
        for (int ref : e.page_annots[size_t(s)]) list += Ref(ref) + " ";
        for (int ref : annots[size_t(s)]) list += Ref(ref) + " ";
        list += "]";
        Replace(page, "Annots", list);
        w.Object(e.pages[size_t(s)], DictionaryText(page));
    }

    // The outline: each item under the nearest shallower one before it.
    std::vector<OutlineNode> nodes;
    std::vector<const PdfOutlineItem*> items;
    std::vector<int> open; // indices of the items a deeper item may go under
    int root_first = -1, root_last = -1;
    for (const PdfOutlineItem& item : nav.outline) {
        if (nodes.size() >= kMaxPdfOutlineItems) break;
        if (!valid_sheet(item.sheet)) continue;
        while (!open.empty() && items[size_t(open.back())]->level >= item.level) open.pop_back();
        OutlineNode node;
        node.number = next_number++;
        node.parent = open.empty() ? -1 : open.back();
        const int index = int(nodes.size());
        int& first = node.parent < 0 ? root_first : nodes[size_t(node.parent)].first;
        int& tail = node.parent < 0 ? root_last : nodes[size_t(node.parent)].last;
        if (first < 0) first = index;
        node.prev = tail;
        nodes.push_back(node);
        items.push_back(&item);
        int& tail_again = node.parent < 0 ? root_last : nodes[size_t(node.parent)].last;
        if (tail_again >= 0) nodes[size_t(tail_again)].next = index;
        tail_again = index;
        for (int p = nodes[size_t(index)].parent; p >= 0; p = nodes[size_t(p)].parent)
            ++nodes[size_t(p)].descendants;
        open.push_back(index);
    }
    if (!nodes.empty()) {
        const int outlines = next_number++;
        auto number = [&](int index) { return index < 0 ? outlines : nodes[size_t(index)].number; };
        for (size_t i = 0; i < nodes.size(); ++i) {
            const OutlineNode& n = nodes[i];
            std::string body =
                "<< /Title " + TextString(items[i]->title) + " /Parent " + Ref(number(n.parent));
            if (n.prev >= 0) body += " /Prev " + Ref(number(n.prev));
            if (n.next >= 0) body += " /Next " + Ref(number(n.next));
            if (n.first >= 0) {
                body += " /First " + Ref(number(n.first)) + " /Last " + Ref(number(n.last)) +
                        " /Count " + std::to_string(n.descendants);
            }
            body +=
                " /Dest " + Destination(e.pages[size_t(items[i]->sheet)], items[i]->top) + " >>";
            w.Object(n.number, body);
        }
        w.Object(outlines, "<< /Type /Outlines /First " + Ref(number(root_first)) + " /Last " +
                               Ref(number(root_last)) + " /Count " + std::to_string(nodes.size()) +
                               " >>");
        Entries catalog = e.catalog;
        Replace(catalog, "Outlines", Ref(outlines));
        Replace(catalog, "PageMode", "/UseOutlines");
        w.Object(e.root, DictionaryText(catalog));
    }
    w.Finish(e, next_number);
}

} // namespace

int AddPdfNavigation(const std::string& path, const PdfNavigation& navigation) {
    if (navigation.Empty()) return 0;
    try {
        File file(path);
        const Existing existing = ReadExisting(file);
        WriteUpdate(file, existing, navigation);
        return 0;
    } catch (const IoError& e) {
        return e.error == 0 ? EIO : e.error;
    } catch (const NotUnderstood&) {
        return kNotUnderstood;
    } catch (const std::exception&) {
        // std::stoi and friends on numbers of a shape we did not expect.
        return kNotUnderstood;
    }
}
