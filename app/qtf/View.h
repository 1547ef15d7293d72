// qtf view: the viewer's own rich text view on files, for authors.
//
// The window shows one of the files given (the first at start) as the viewer shows a topic, at
// the viewer's starting text size, and reads it again whenever it changes on disk (an editor's
// save, also one that replaces the file): the scroll place stays, and so does the selection
// where its positions still exist. The first reader error is not shown as the red line at the
// end of the document but in the bar at the bottom of the window, with its line and column
// ("Line 3, column 14: Unmatched ']'"); a file that cannot be read says so there too, and the
// last good text stays shown. Topic links to the other files ("topic://NAME#label", NAME a file's
// name without its extension), "#label" links and topic links with a label of the file shown
// go there; web and mail links go to the desktop's opener.
#pragma once

#include "toolkit/Toolkit.h"
#include "viewer/RichTextView.h"

#include <QFileSystemWatcher>
#include <QTimer>

#include <string>
#include <vector>

// Where a byte offset of a text is: 1-based line and column (columns in characters).
struct TextPlace {
    int line = 1, column = 1;
};
TextPlace PlaceOfOffset(std::string_view text, size_t offset);

class FileViewer : public TopWindow {
public:
    // Changes are read this long after the last one, so that an editor's save in steps is read
    // once.
    static constexpr int kSettleMs = 150;

    explicit FileViewer(std::vector<std::string> files);
    ~FileViewer() override;

    // Shows file `index` (of those given), scrolled to `label` when it has one.
    void Show(size_t index, const std::string& label = {});
    // Reads the file shown again, keeping the scroll place and the selection.
    void Reload();
    // What a click on the link does.
    void FollowLink(const std::string& link);

    RichTextView& GetView() { return view_; }
    std::string GetBarText() const { return bar_.GetText(); }
    const std::string& GetShownFile() const { return files_[shown_]; }
    // How many times the file shown was read (1 after Show).
    int GetReads() const { return reads_; }

private:
    void Read(bool keep_place);
    void Watch();

    std::vector<std::string> files_;
    size_t shown_ = 0;
    std::string shown_text_;
    bool shown_once_ = false;
    int reads_ = 0;
    RichTextView view_;
    StatusBar bar_;
    QFileSystemWatcher watcher_;
    QTimer settle_;
};

// The command: needs a display (else says so and answers 1); runs the window until it is closed.
int ViewCommand(const std::vector<std::string>& files);
