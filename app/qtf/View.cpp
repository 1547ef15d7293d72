#include "app/qtf/View.h"

#include "richtext/model/Utf8.h"
#include "richtext/qtf/Qtf.h"
#include "topics/TopicStore.h"
#include "viewer/PrintNavigation.h"

#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The viewer's starting text size, 160/1000 (96 pixels per inch).
constexpr int kTextSize = 160, kTextScale = 1000;
// Files beyond this size are not read (as for the other commands).
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

std::string Stem(const std::string& path) {
    return std::filesystem::path(path).stem().string();
}

// The file's bytes, or why they cannot be had.
bool ReadFile(const std::string& path, std::string& data, std::string& why) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        why = fs::exists(path, ec) ? "not a regular file" : "no such file";
        return false;
    }
    if (fs::file_size(path, ec) > kMaxFileBytes) {
        why = "larger than 64 MiB";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "cannot be opened";
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    data = s.str();
    return true;
}

// Removes the error run the reader appends at the end of the document.
void DropErrorRun(RichText& text) {
    const int last = text.GetPartCount() - 1;
    if (last < 0 || !text.IsPara(last)) return;
    RichParagraph para = text.GetPara(last);
    if (para.runs.empty() || !para.runs.back().IsText()) return;
    if (para.runs.back().text.rfind(u"ERROR: ", 0) != 0) return;
    para.runs.pop_back();
    text.SetPara(last, para);
}

} // namespace

TextPlace PlaceOfOffset(std::string_view text, size_t offset) {
    TextPlace place;
    offset = std::min(offset, text.size());
    for (size_t i = 0; i < offset; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++place.line;
            place.column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++place.column; // a character's first byte
        }
    }
    return place;
}

FileViewer::FileViewer(std::vector<std::string> files) : files_(std::move(files)) {
    Title("qtf view").Sizeable().MaximizeBox();
    AddFrame(bar_);
    Add(view_.SizePos());
    view_.SetZoom(1, 1);
    view_.LinkAction = [this](const std::string& link) { FollowLink(link); };
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    QObject::connect(&settle_, &QTimer::timeout, [this] { Reload(); });
    auto changed = [this](const QString&) { settle_.start(); };
    QObject::connect(&watcher_, &QFileSystemWatcher::fileChanged, changed);
    QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, changed);
}

FileViewer::~FileViewer() = default;

void FileViewer::Watch() {
    // The file, and its folder: an editor that saves by writing a new file and renaming it over
    // the old one leaves the watch on the old file's inode.
    const QString file = QString::fromStdString(files_[shown_]);
    const QString folder = QFileInfo(file).absolutePath();
    if (!watcher_.files().contains(file) && QFileInfo::exists(file)) watcher_.addPath(file);
    if (!watcher_.directories().contains(folder)) watcher_.addPath(folder);
}

void FileViewer::Show(size_t index, const std::string& label) {
    if (index >= files_.size()) return;
    if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    shown_ = index;
    shown_text_.clear();
    shown_once_ = false;
    Read(false);
    Title(files_[shown_] + " - qtf view");
    if (!label.empty()) view_.ScrollToLabel(label, true);
}

void FileViewer::Reload() {
    Read(true);
}

void FileViewer::Read(bool keep_place) {
    Watch();
    std::string data, why;
    if (!ReadFile(files_[shown_], data, why)) {
        bar_.Set(files_[shown_] + ": " + why);
        return;
    }
    // A change of the folder alone (another file saved) reads nothing new.
    if (shown_once_ && data == shown_text_) return;
    std::optional<QtfError> error;
    RichText text = ReadQtfDocument(data, error);
    if (error) DropErrorRun(text);
    const int scroll = view_.ScrollPosition();
    const int anchor = view_.GetAnchor(), cursor = view_.GetCursor();
    const bool selected = view_.GetSelectionStart() != view_.GetSelectionEnd();
    view_.SetDocument(std::move(text), kTextSize, kTextScale);
    if (keep_place) {
        const int length = view_.GetDocument().GetLength();
        if (selected && anchor <= length && cursor <= length) view_.SetSelection(anchor, cursor);
        view_.SetScrollPosition(scroll);
    }
    shown_text_ = std::move(data);
    shown_once_ = true;
    ++reads_;
    if (error) {
        const TextPlace at = PlaceOfOffset(shown_text_, error->offset);
        bar_.Set("Line " + std::to_string(at.line) + ", column " + std::to_string(at.column) +
                 ": " + error->message);
    } else {
        bar_.Set(keep_place ? "Read again: no errors" : "No errors");
    }
}

void FileViewer::FollowLink(const std::string& link) {
    if (link.empty()) return;
    if (IsWebLink(link)) {
        if (!LaunchWebBrowser(link)) bar_.Set("No program is set to open " + link);
        return;
    }
    const TopicAddress a = ParseTopicAddress(link);
    const bool here = link.front() == '#' || a.topic == Stem(files_[shown_]);
    if (!here) {
        for (size_t i = 0; i < files_.size(); ++i) {
            if (Stem(files_[i]) == a.topic) {
                Show(i, a.label);
                return;
            }
        }
    }
    if (!a.label.empty()) {
        for (const RichValuePos& v : view_.GetLabelPositions()) {
            if (WideToUtf8(v.data) == a.label) {
                view_.ScrollToLabel(a.label, true);
                return;
            }
        }
    }
    if (here && a.label.empty()) {
        view_.SetScrollPosition(0);
        return;
    }
    bar_.Set("No file given for " + link);
}

int ViewCommand(const std::vector<std::string>& files) {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("QT_QPA_PLATFORM")) {
        std::fputs("qtf: view needs a display (set DISPLAY); without one, use qtf png or pdf\n",
                   stderr);
        return 1;
    }
    for (const std::string& f : files) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(f, ec)) {
            std::fprintf(stderr, "qtf: cannot read %s: not a regular file\n", f.c_str());
            return 1;
        }
    }
    static char name[] = "qtf";
    static char* argv[] = {name, nullptr};
    return RunApplication(1, argv, [&] {
        FileViewer window(files);
        window.Show(0);
        window.Execute();
    });
}
